// An X11 session: the X server counts the milliseconds since the last input
// in the SYNC extension's IDLETIME counter. Two alarms on it: one when the
// count climbs past the delay, one when it falls back below (input).
#include "idle/IdleWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <glib-unix.h>

#include <cstdlib>
#include <string>

namespace {

// Xlib hands its I/O error handler only the Display, so the events reach it through this global.
// It serves one watch at a time and is null while none is running.
IdleEvents* ioErrorEvents = nullptr;

// Xlib ends the process after this returns; the launcher's own end (the
// saver told to stop) must come first.
int OnIoError(Display*) {
    // lost has to finish its work before it returns, as exit follows at once and the main loop
    // does not run again.
    if (ioErrorEvents) ioErrorEvents->lost("the X server closed the connection");
    std::exit(1);
}

class X11IdleWatch : public IdleWatch {
public:
    X11IdleWatch(Display* display, IdleEvents& events) : display(display), events(events) {}

    bool Start(unsigned delayMilliseconds, std::string& why) {
        int error = 0;
        int major = 0, minor = 0;
        if (!XSyncQueryExtension(display, &eventBase, &error) || !XSyncInitialize(display, &major, &minor)) {
            why = "the X server's IDLETIME counter: the server has no SYNC extension";
            return false;
        }
        XSyncCounter counter = IdleCounter();
        if (!counter) {
            why = "the X server's IDLETIME counter: the server has none";
            return false;
        }
        XSyncValue delay;
        // The cast keeps its value up to 2147483647; the longest delay ParseDuration gives is
        // 86400000.
        XSyncIntToValue(&delay, static_cast<int>(delayMilliseconds));
        // Both alarms share one threshold: at 300000 ms the first fires as the count climbs from
        // below to 300000, the second when input drops it from above that to near 0.
        idleAlarm = MakeAlarm(counter, XSyncPositiveTransition, delay);
        activeAlarm = MakeAlarm(counter, XSyncNegativeTransition, delay);
        ioErrorEvents = &events;
        XSetIOErrorHandler(OnIoError);
        XFlush(display);
        source = g_unix_fd_add(ConnectionNumber(display), G_IO_IN, OnReadable, this);
        // Already idle for the delay when started: no transition will say so.
        XSyncValue now;
        // A count equal to the delay is idle here, as it is for the positive transition.
        if (XSyncQueryCounter(display, counter, &now) && !XSyncValueLessThan(now, delay)) events.idleChanged(true);
        return true;
    }

    // The source goes first, so that OnReadable no longer runs, and the display last, as
    // destroying the alarms needs it. ioErrorEvents is cleared in between, so an I/O error while
    // closing no longer reaches events.
    ~X11IdleWatch() override {
        if (source) g_source_remove(source);
        if (idleAlarm) XSyncDestroyAlarm(display, idleAlarm);
        if (activeAlarm) XSyncDestroyAlarm(display, activeAlarm);
        ioErrorEvents = nullptr;
        XCloseDisplay(display);
    }

private:
    // Returns 0 when no system counter has that name. The names belong to the list, so only the
    // counter's id outlasts the freeing.
    XSyncCounter IdleCounter() {
        int count = 0;
        XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
        XSyncCounter found = 0;
        for (int i = 0; i < count && !found; ++i) {
            if (std::string(counters[i].name) == "IDLETIME") found = counters[i].counter;
        }
        if (counters) XSyncFreeSystemCounterList(counters);
        return found;
    }

    // The mask names the attributes that are sent; a field set here but left out of it would keep
    // the server's default. XSyncAbsolute makes value a threshold on the count itself, not an
    // offset from its present value.
    XSyncAlarm MakeAlarm(XSyncCounter counter, XSyncTestType test, XSyncValue value) {
        XSyncAlarmAttributes attributes{};
        attributes.trigger.counter = counter;
        attributes.trigger.value_type = XSyncAbsolute;
        attributes.trigger.test_type = test;
        attributes.trigger.wait_value = value;
        XSyncIntToValue(&attributes.delta, 0);  // a transition alarm stays armed
        attributes.events = True;
        const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCATestType | XSyncCAValue |
                                   XSyncCADelta | XSyncCAEvents;
        return XSyncCreateAlarm(display, mask, &attributes);
    }

    static gboolean OnReadable(int, GIOCondition, gpointer data) {
        auto* self = static_cast<X11IdleWatch*>(data);
        // Drains the queue to its end: Xlib may read several events from the socket at once, and
        // those left over would not make it readable again. A lost connection also shows here, as
        // XPending then runs OnIoError.
        while (XPending(self->display)) {
            XEvent event;
            XNextEvent(self->display, &event);
            // The server assigns the extension's event numbers, hence the offset from eventBase.
            if (event.type != self->eventBase + XSyncAlarmNotify) continue;
            const auto& alarm = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
            if (alarm.alarm == self->idleAlarm) self->events.idleChanged(true);
            else if (alarm.alarm == self->activeAlarm) self->events.idleChanged(false);
        }
        return G_SOURCE_CONTINUE;
    }

    Display* display;
    IdleEvents& events;
    int eventBase = 0;
    XSyncAlarm idleAlarm = 0;
    XSyncAlarm activeAlarm = 0;
    guint source = 0;
};

}  // namespace

std::unique_ptr<IdleWatch> WatchX11IdleTime(unsigned delayMilliseconds, IdleEvents& events, std::string& why) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        why = "the X server's IDLETIME counter: DISPLAY is not set";
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        why = std::string("the X server's IDLETIME counter: cannot open the X display ") + name;
        return nullptr;
    }
    // XScreenSaver marks the screen it serves; it starts its savers itself.
    if (XInternAtom(display, "_SCREENSAVER_VERSION", True) != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* value = nullptr;
        // An atom outlives the property it named, so its existence alone proves nothing; a
        // returned type of None means the root window does not have the property now. The value
        // itself is not used.
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_SCREENSAVER_VERSION", True),
                           0, 64, False, AnyPropertyType, &type, &format, &items, &left, &value);
        if (value) XFree(value);
        if (type != None) {
            why = std::string("the X server's IDLETIME counter: not used, as XScreenSaver already runs screen savers on ") + name;
            // No watch owns the display yet, so it is closed here; once one is made, its
            // destructor does it.
            XCloseDisplay(display);
            return nullptr;
        }
    }
    auto watch = std::make_unique<X11IdleWatch>(display, events);
    if (!watch->Start(delayMilliseconds, why)) return nullptr;
    return watch;
}
