#pragma once
#include <cstdint>

#include "shell/Settings.h"

// View switches and spin state. Keys '1' to '4' change the switches, the
// frame renderer advances the spin and a new game resets the angles.
struct ViewState {
    int32_t orthographic = 1;
    int32_t showGridLines = DefaultShowGridLines;
    int32_t wireframe = 0;
    float spinAngleX = 0.0f;  // degrees, never reduced modulo 360
    float spinAngleY = 0.0f;
    float spinAngleZ = 0.0f;
    int32_t nextSpinUpdate = 0;  // process-clock deadline of the next spin step
};

// Every 0/1 switch counts any non-zero value as on; toggling keeps the
// remainder with the sign of the dividend, so 0 and 1 swap.
inline int32_t ToggleSwitch(int32_t value) {
    return static_cast<int32_t>((static_cast<int64_t>(value) + 1) % 2);
}
