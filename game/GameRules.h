#pragma once
#include <cstdint>

// Counts of what has happened since start-up; the rules keep no other record
// of a game (no score, no level).
struct GameStats {
    int64_t games = 0;          // runs of NewGame
    int64_t landings = 0;       // pieces that landed
    int64_t layersRemoved = 0;  // full layers that vanished
};

// The game's start, once the process-wide objects stand: the first piece,
// which fallingPiece's construction seeded the generator for and spawned,
// gets its place before the first autoplayer step. The saver calls it before
// its window opens.
void StartPlay();
// The same from a chosen seed: the generator is seeded with it and the first
// piece drawn again, so a simulator's games can be replayed.
void StartPlay(unsigned seed);

// Lowers the falling piece one layer, or lands it: its cells settle, the next
// piece enters and is planned for, and then either the game restarts (the
// new piece has no room) or every full layer vanishes.
void DropStep();

// Empties the well, resets the spin and brings in a new first piece.
void NewGame();
