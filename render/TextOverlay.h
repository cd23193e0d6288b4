#pragma once

// Text over the scene in a fixed OverlaySpaceSize x OverlaySpaceSize space,
// origin top-left, y down; the window opens at that size too.
constexpr int OverlaySpaceSize = 600;
// The ticker's line: 5 units in from the left edge and up from the bottom.
constexpr float TickerLineX = 5.0f;
constexpr float TickerLineY = OverlaySpaceSize - 5.0f;

void DrawOverlayText(float x, float y, const char* text, void* font);
void BeginOverlay2D();
void EndOverlay2D();
void DrawBitmapString(float x, float y, int spacing, void* font, const char* text);
