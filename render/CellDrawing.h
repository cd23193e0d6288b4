#pragma once

// Draws one grid cell as a unit cube centred at (x, y, z): a wire cube in
// wireframe mode, a textured cube for settled cells when textures are on,
// else a solid cube in the value's colour.
void DrawCell(int x, int y, int z, int value);
void SetCellColor(int value);
void DrawTexturedCube();
void DrawTexturedFace(int i0, int i1, int i2, int i3, const float* vertices);

extern const float cubeVertices[8 * 3];
