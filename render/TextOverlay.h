#pragma once

// Text over the scene in a fixed 600 x 600 space, origin top-left, y down.
void DrawOverlayText(float x, float y, const char* text, void* font);
void BeginOverlay2D();
void EndOverlay2D();
void DrawBitmapString(float x, float y, int spacing, void* font, const char* text);
