#pragma once
// The names under which the two programs find each other.

// The saver, as the dialog looks for it (beside itself, then on PATH).
// Windows lists and starts screen savers by their .scr files.
#ifdef _WIN32
constexpr const char* SaverProgram = "3dvoxtrass.scr";
#else
constexpr const char* SaverProgram = "3dvoxtrass";
#endif

// The configuration program, which the saver's configure switches start
// and wait for (RunProgramAndWait).
constexpr const char* ConfigurationProgram = "3DVoxtraSSConfig.exe";
