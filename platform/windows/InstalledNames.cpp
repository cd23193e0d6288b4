/*
 * Holds two fixed strings, a program file name and a README pointer.
 */
#include "platform/InstalledNames.h"

const char SaverProgram[] = "3dvoxtrass.scr";
const char MoreToReadLine[] = "See README.md in Program Files\\3D Voxtra for more";
