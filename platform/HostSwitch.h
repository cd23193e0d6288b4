#pragma once
// How a screen-saver host hands the saver its window on the command line.
// A rule about arguments only, apart from HostWindow.h so that the launch
// decision can be made (and tested) without the window code.

// The switch with which XScreenSaver's settings dialog starts its preview,
// followed by the id of the window to draw in; older hosts spell it with one
// hyphen. Where there is no such host, no argument is this switch.
constexpr const char* WindowIdSwitch = "--window-id";
constexpr const char* ShortWindowIdSwitch = "-window-id";
bool IsWindowIdSwitch(const char* argument);
