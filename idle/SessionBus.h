#pragma once
// The session bus, as the D-Bus watches reach it.
#include <gio/gio.h>

#include <string>

// A new reference to the session bus, or nullptr with why.
GDBusConnection* SessionBus(std::string& why);
// Whether some client owns name on the bus now.
bool HasOwner(GDBusConnection* bus, const char* name);
