#pragma once

// The command keys, one byte each, shared by the viewer's keyboard and the
// autoplayer.
constexpr unsigned char KeyMoveXPlus = 'd';
constexpr unsigned char KeyMoveXMinus = 'a';
constexpr unsigned char KeyMoveZPlus = 'x';
constexpr unsigned char KeyMoveZMinus = 'w';
constexpr unsigned char KeyRotate = 's';
constexpr unsigned char KeyDrop = ' ';
constexpr unsigned char KeyNewGame = 'p';
constexpr unsigned char KeyOrthographic = '1';
constexpr unsigned char KeyPerspective = '2';
constexpr unsigned char KeyGridLines = '3';
constexpr unsigned char KeyWireframe = '4';

// The single entry point through which both the viewer and the autoplayer
// act: one character, one action on the game or the view. Moves are made by
// trying them and undoing them when the piece leaves the well or overlaps a
// settled block. Every call ends with one redraw request.
class CommandInterpreter {
public:
    static void HandleCommand(unsigned char key, int x, int y);
};
