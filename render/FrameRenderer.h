#pragma once

// GLUT display callback: draws one whole frame and advances the spin.
void OnDisplay();
