#pragma once
// The names under which the two programs find each other.

// The saver's name, SaverProgram, is the platform's.
#include "platform/InstalledNames.h"

// The configuration program, which the saver's configure switches start
// and wait for (RunProgramAndWait).
constexpr const char* ConfigurationProgram = "3DVoxtraSSConfig.exe";
