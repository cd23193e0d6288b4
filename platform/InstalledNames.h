#pragma once
// What differs in how each system installs the programs, defined once per
// platform beside this header.

// The saver's file name, as the dialog looks for it (beside itself, then on
// PATH). Windows lists and starts screen savers by their .scr files.
extern const char SaverProgram[];

// The credit line saying where more is to be read on the installed system:
// the setup program puts the README beside its uninstaller on Windows; on
// Linux the manual page is installed.
extern const char MoreToReadLine[];
