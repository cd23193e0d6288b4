#pragma once
// Resource and control ids shared by ConfigDialog.rc and ConfigDialog.cpp.

#define IDI_PROGRAM 1  // the lowest icon id is the one Explorer shows
#define IDD_SETTINGS 100
#define IDA_SETTINGS 101

#define IDC_TICK_LABEL 1001
#define IDC_TICK 1002
#define IDC_TICK_ARROWS 1003
#define IDC_TICK_NOTE 1004
#define IDC_SPIN_LABEL 1005
#define IDC_SPIN 1006
#define IDC_SPIN_ARROWS 1007
#define IDC_SPIN_NOTE 1008
#define IDC_GRID_LINES 1010
#define IDC_SPIN_X 1011
#define IDC_SPIN_Y 1012
#define IDC_SPIN_Z 1013
#define IDC_TEXTURES 1014
#define IDC_PICTURE_LABEL 1020
#define IDC_PICTURE_NAME 1021
#define IDC_BROWSE 1022
#define IDC_THUMBNAIL 1023
#define IDC_VERDICT 1024
#define IDC_DEFAULTS 1030
#define IDC_PREVIEW 1031
#define IDC_SETTINGS_FILE 1040
// Save and Cancel are IDOK and IDCANCEL, so that Enter and Escape reach them.
