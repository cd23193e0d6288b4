// Wayland compositors that offer ext-idle-notify-v1: one notification for the
// delay on the first seat, "idled" once the seat has had no input for that
// long (time an idle inhibitor covers does not count), "resumed" at input.
#include "idle/IdleWatch.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <glib-unix.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace {

// Owns the display connection from construction and borrows events, which must outlive it.
// seatName is the registry's number for the bound seat, kept because a removal names the global
// only by that number.
class WaylandIdleWatch : public IdleWatch {
public:
    WaylandIdleWatch(wl_display* display, IdleEvents& events) : display(display), events(events) {}

    bool Start(unsigned delayMilliseconds, std::string& why) {
        registry = wl_display_get_registry(display);
        static const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};
        wl_registry_add_listener(registry, &RegistryListener, this);
        // OnGlobal runs inside this round trip: the compositor announces its globals before it
        // answers, so on return notifier and seat are set if they were offered.
        if (wl_display_roundtrip(display) < 0) {
            why = "Wayland's ext_idle_notifier_v1: the compositor did not answer";
            return false;
        }
        if (!notifier) {
            why = "Wayland's ext_idle_notifier_v1: the compositor does not offer it";
            return false;
        }
        if (!seat) {
            why = "Wayland's ext_idle_notifier_v1: the compositor has no seat";
            return false;
        }
        notification = ext_idle_notifier_v1_get_idle_notification(notifier, delayMilliseconds, seat);
        static const ext_idle_notification_v1_listener NotificationListener = {OnIdled, OnResumed};
        ext_idle_notification_v1_add_listener(notification, &NotificationListener, this);
        // Requests wait in the client's buffer; without the flush the main loop could wait for
        // events of a notification the compositor has not yet been asked for.
        if (wl_display_flush(display) < 0) {
            why = "Wayland's ext_idle_notifier_v1: the connection failed";
            return false;
        }
        source = g_unix_fd_add(wl_display_get_fd(display), static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP),
                               OnReadable, this);
        return true;
    }

    // Also cleans up after a Start that failed halfway, hence the tests. The source goes first, so
    // that OnReadable cannot run on a half-destroyed object, and the proxies go before the display
    // they belong to.
    ~WaylandIdleWatch() override {
        if (source) g_source_remove(source);
        if (notification) ext_idle_notification_v1_destroy(notification);
        if (notifier) ext_idle_notifier_v1_destroy(notifier);
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        wl_display_disconnect(display);
    }

private:
    // Takes the first global of each kind and ignores later ones, so with two seats only the first
    // is watched. Binding version 1 works with whatever version the compositor announces.
    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<WaylandIdleWatch*>(data);
        if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->notifier) {
            self->notifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            self->seatName = name;
        }
    }

    // Called for any global that goes, such as an output; only the number of the bound seat
    // matters.
    static void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
        auto* self = static_cast<WaylandIdleWatch*>(data);
        if (self->seat && name == self->seatName) self->events.lost("the Wayland compositor removed its seat");
    }

    static void OnIdled(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdleWatch*>(data)->events.idleChanged(true);
    }

    static void OnResumed(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdleWatch*>(data)->events.idleChanged(false);
    }

    // Dispatches the waiting events and flushes the requests queued meanwhile. An error in either,
    // or a hang-up, ends the watch through lost: when G_IO_IN and G_IO_HUP come together, the
    // events are dispatched first and lost follows.
    static gboolean OnReadable(int, GIOCondition condition, gpointer data) {
        auto* self = static_cast<WaylandIdleWatch*>(data);
        // Read what is there, even with a hang-up: the last events may be in it.
        if ((condition & G_IO_IN) && wl_display_dispatch(self->display) >= 0 && wl_display_flush(self->display) >= 0
            && !(condition & (G_IO_ERR | G_IO_HUP))) {
            return G_SOURCE_CONTINUE;
        }
        // G_SOURCE_REMOVE ends the source; with the id cleared, the destructor does not remove it
        // a second time.
        self->source = 0;
        self->events.lost("the Wayland compositor closed the connection");
        return G_SOURCE_REMOVE;
    }

    wl_display* display;
    IdleEvents& events;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatName = 0;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    guint source = 0;
};

}  // namespace

std::unique_ptr<IdleWatch> WatchWaylandIdleNotify(unsigned delayMilliseconds, IdleEvents& events,
                                                  std::string& why) {
    // Without WAYLAND_DISPLAY libwayland would still try wayland-0, which in
    // an X11 session is at best another session's.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        why = "Wayland's ext_idle_notifier_v1: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    // With nullptr libwayland takes the name from the environment itself; name serves only the
    // check and the message.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        why = std::string("Wayland's ext_idle_notifier_v1: no compositor answers at ") + name;
        return nullptr;
    }
    auto watch = std::make_unique<WaylandIdleWatch>(display, events);
    // On failure the watch's destructor disconnects the display.
    if (!watch->Start(delayMilliseconds, why)) return nullptr;
    return watch;
}
