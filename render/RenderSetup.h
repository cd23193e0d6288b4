#pragma once

// One-time OpenGL set-up before the first frame: lighting, material, culling,
// depth test and the picture texture.
void SetupRendering();
// Loads settings.textureFile into textureId.
void LoadTexture();
