#pragma once

// The single entry point through which both the viewer and the autoplayer
// act: one character, one action on the game or the view. Moves are made by
// trying them and undoing them when the piece leaves the well or overlaps a
// settled block. Every call ends with one redraw request.
class CommandInterpreter {
public:
    static void HandleCommand(unsigned char key, int x, int y);
};
