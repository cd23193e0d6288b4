// GNOME: mutter counts idle time for the whole session (every input device,
// remote desktops included) and tells its clients over the session bus. An
// idle watch fires each time the count passes the delay; a user-active watch
// fires once, at the next input, and is then gone.
#include "idle/IdleWatch.h"

#include "idle/SessionBus.h"

#include <gio/gio.h>

namespace {

const char Service[] = "org.gnome.Mutter.IdleMonitor";
const char ObjectPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
const char Interface[] = "org.gnome.Mutter.IdleMonitor";

// Owns one reference to bus and borrows events, which must outlive it. The callbacks get this as
// their data, so the object must stay at one address until the destructor has unsubscribed them.
class MutterIdleWatch : public IdleWatch {
public:
    MutterIdleWatch(GDBusConnection* bus, IdleEvents& events) : bus(bus), events(events) {}

    // Subscribes before asking for the idle watch, so that a signal sent right after the reply is
    // not missed. On false the caller destroys the object, and the destructor undoes what had been
    // set up.
    bool Start(unsigned delayMilliseconds, std::string& why) {
        signal = g_dbus_connection_signal_subscribe(bus, Service, Interface, "WatchFired", ObjectPath, nullptr,
                                                    G_DBUS_SIGNAL_FLAGS_NONE, OnWatchFired, this, nullptr);
        nameWatch = g_bus_watch_name_on_connection(bus, Service, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                   OnVanished, this, nullptr);
        // The cast matters: g_variant_new reads varargs, and t takes exactly 64 bits.
        GVariant* reply = Call("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(delayMilliseconds)),
                               "(u)", why);
        if (!reply) return false;
        g_variant_get(reply, "(u)", &idleWatch);
        g_variant_unref(reply);
        // Already idle longer than the delay when started: the idle watch
        // fires only when the count next passes it.
        reply = Call("GetIdletime", nullptr, "(t)", why);
        if (!reply) return false;
        guint64 idleTime = 0;
        g_variant_get(reply, "(t)", &idleTime);
        g_variant_unref(reply);
        // With a delay of 300000 ms and a count of 420000 the session is reported idle at once;
        // with a count of 10000 the idle watch does it later.
        if (idleTime >= delayMilliseconds) {
            if (!WatchActivity(why)) return false;
            events.idleChanged(true);
        }
        return true;
    }

    ~MutterIdleWatch() override {
        if (signal) g_dbus_connection_signal_unsubscribe(bus, signal);
        if (nameWatch) g_bus_unwatch_name(nameWatch);
        g_object_unref(bus);
    }

private:
    // Blocks until the reply or the default timeout (-1). parameters may be null or a floating
    // variant, which the call consumes; the reply belongs to the caller. A reply of another type
    // than replyType comes back as an error, so callers can unpack it without a check.
    GVariant* Call(const char* method, GVariant* parameters, const char* replyType, std::string& why) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus, Service, ObjectPath, Interface, method, parameters,
                                                      G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, -1,
                                                      nullptr, &error);
        if (!reply) {
            why = std::string(Service) + "." + method + ": " + error->message;
            g_error_free(error);
        }
        return reply;
    }

    // Called before each idleChanged(true): were it to fail after that report, nothing would
    // announce the end of the idle period.
    bool WatchActivity(std::string& why) {
        GVariant* reply = Call("AddUserActiveWatch", nullptr, "(u)", why);
        if (!reply) return false;
        g_variant_get(reply, "(u)", &activeWatch);
        g_variant_unref(reply);
        return true;
    }

    static void OnWatchFired(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant* parameters, gpointer data) {
        auto* self = static_cast<MutterIdleWatch*>(data);
        guint32 id = 0;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)"))) return;
        g_variant_get(parameters, "(u)", &id);
        if (id == self->idleWatch) {
            std::string why;
            if (!self->WatchActivity(why)) {
                self->events.lost(why);
                return;
            }
            self->events.idleChanged(true);
        } else if (id != 0 && id == self->activeWatch) {
            // Zero means that no user-active watch is pending, hence the test for 0 above.
            self->activeWatch = 0;
            self->events.idleChanged(false);
        }
    }

    // GLib calls this not only when the name goes, but also when it has no owner as the name watch
    // begins.
    static void OnVanished(GDBusConnection*, const char*, gpointer data) {
        static_cast<MutterIdleWatch*>(data)->events.lost(std::string(Service) + " left the session bus");
    }

    GDBusConnection* bus;
    IdleEvents& events;
    guint signal = 0;
    guint nameWatch = 0;
    guint32 idleWatch = 0;
    guint32 activeWatch = 0;
};

}  // namespace

std::unique_ptr<IdleWatch> WatchMutterIdleMonitor(unsigned delayMilliseconds, IdleEvents& events,
                                                  std::string& why) {
    GDBusConnection* bus = SessionBus(why);
    if (!bus) {
        why = std::string("GNOME's ") + Service + ": " + why;
        return nullptr;
    }
    // Asked first, because a call with G_DBUS_CALL_FLAGS_NONE may have the bus start an absent
    // service.
    if (!HasOwner(bus, Service)) {
        why = std::string("GNOME's ") + Service + ": not on the session bus";
        g_object_unref(bus);
        return nullptr;
    }
    // From here the watch holds the bus reference, so a failed Start needs no unref.
    auto watch = std::make_unique<MutterIdleWatch>(bus, events);
    if (!watch->Start(delayMilliseconds, why)) return nullptr;
    return watch;
}

