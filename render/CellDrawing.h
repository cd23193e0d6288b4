#pragma once

// Draws one grid cell as a unit cube centred at (x, y, z): a wire cube in
// wireframe mode, a textured cube for settled cells when textures are on,
// else a solid cube in the value's colour. Solid and textured cubes leave
// out the faces that touch a filled cell of sceneGrid, the composed scene
// being drawn: such a face lies inside the blocks and is hidden behind its
// neighbour from every side, so the picture is the same with fewer pixels
// to fill.
void DrawCell(int x, int y, int z, int value);
void SetCellColor(int value);
void DrawTexturedCube();
void DrawTexturedFace(int i0, int i1, int i2, int i3, const float* vertices);

// The faces of a cube, one bit each.
enum CubeFace : unsigned {
    FacePlusX = 1u << 0,
    FaceMinusX = 1u << 1,
    FacePlusY = 1u << 2,
    FaceMinusY = 1u << 3,
    FacePlusZ = 1u << 4,
    FaceMinusZ = 1u << 5,
    AllCubeFaces = (1u << 6) - 1,
};
// The faces of the cell at (x, y, z) whose neighbour in sceneGrid is empty
// or outside the well.
unsigned VisibleFaces(int x, int y, int z);
// The faces of the mask of the textured cube, as DrawTexturedCube draws them.
void DrawTexturedCubeFaces(unsigned faces);
// The faces of the mask of the solid unit cube, with the corners, normals
// and triangles of glutSolidCube, so that a whole cube looks exactly like one.
void DrawSolidCubeFaces(unsigned faces);

// On, every cell is drawn with all six faces, hidden ones too (glutSolidCube
// for solid cubes): for comparing pictures and for benchmarks. Off by default.
void SetDrawEveryFace(bool on);

extern const float cubeVertices[8 * 3];
