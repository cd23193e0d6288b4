/*
 * Defines the POSIX strings; the header's extern gives them external linkage.
 */
#include "platform/InstalledNames.h"

const char SaverProgram[] = "3dvoxtrass";
const char MoreToReadLine[] = "See man 6 3dvoxtrass for more about 3D Voxtra Screen Saver";
