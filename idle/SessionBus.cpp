/*
 * Fetches GLib's shared session bus connection and asks the bus daemon itself whether a name has
 * an owner, both by blocking calls.
 */
#include "idle/SessionBus.h"

bool HasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // An error counts as no owner; the caller cannot tell the two apart.
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

GDBusConnection* SessionBus(std::string& why) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        why = std::string("no session bus: ") + error->message;
        g_error_free(error);
    }
    return bus;
}

