// A GNOME session manager keeps a list of what asks that the session not go
// idle (a video playing, a presentation); mutter's idle count ignores it, so
// the launcher asks the session manager as well.
#include "idle/IdleWatch.h"
#include "idle/SessionBus.h"

#include <gio/gio.h>

namespace {

// gnome-session's flags: bit 3 asks that the session not be marked idle.
const guint32 InhibitIdle = 8;
const char SessionService[] = "org.gnome.SessionManager";
const char SessionPath[] = "/org/gnome/SessionManager";

class SessionInhibitorWatch : public IdleWatch {
public:
    SessionInhibitorWatch(GDBusConnection* bus, IdleEvents& events) : bus(bus), events(events) {
        for (const char* member : {"InhibitorAdded", "InhibitorRemoved"}) {
            signals[signalCount++] = g_dbus_connection_signal_subscribe(
                bus, SessionService, SessionService, member, SessionPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                OnChange, this, nullptr);
        }
        cancel = g_cancellable_new();
        Ask();
    }

    ~SessionInhibitorWatch() override {
        g_cancellable_cancel(cancel);
        g_object_unref(cancel);
        for (guint i = 0; i < signalCount; ++i) g_dbus_connection_signal_unsubscribe(bus, signals[i]);
        g_object_unref(bus);
    }

private:
    void Ask() {
        g_dbus_connection_call(bus, SessionService, SessionPath, SessionService, "IsInhibited",
                               g_variant_new("(u)", InhibitIdle), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
                               cancel, OnAnswer, this);
    }

    static void OnChange(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                         gpointer data) {
        static_cast<SessionInhibitorWatch*>(data)->Ask();
    }

    static void OnAnswer(GObject* source, GAsyncResult* result, gpointer data) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return;  // cancelled, or the session manager has gone: nothing is inhibited by it
        gboolean inhibited = FALSE;
        g_variant_get(reply, "(b)", &inhibited);
        g_variant_unref(reply);
        static_cast<SessionInhibitorWatch*>(data)->events.inhibitedChanged(inhibited);
    }

    GDBusConnection* bus;
    IdleEvents& events;
    GCancellable* cancel = nullptr;
    guint signals[2] = {};
    guint signalCount = 0;
};

}  // namespace

std::unique_ptr<IdleWatch> WatchSessionInhibitor(IdleEvents& events) {
    std::string why;
    GDBusConnection* bus = SessionBus(why);
    if (!bus) return nullptr;
    if (!HasOwner(bus, SessionService)) {
        g_object_unref(bus);
        return nullptr;
    }
    return std::make_unique<SessionInhibitorWatch>(bus, events);
}
