#pragma once

// Asks Mesa's software rasteriser (llvmpipe) to draw on the calling thread
// rather than on its worker threads, unless the user has chosen otherwise
// (LP_NUM_THREADS). Takes effect only before the first OpenGL context is
// made; other drivers ignore it.
void PreferRasterisingOnOneThread();
