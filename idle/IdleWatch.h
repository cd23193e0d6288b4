#pragma once
// The desktop's own report of idle time, from whichever interface the
// session offers. Each watch runs on GLib's main loop of this thread and
// calls back from it.
#include <functional>
#include <memory>
#include <string>

struct IdleEvents {
    // true: the session has now been idle for the delay; false: input again.
    std::function<void(bool idle)> idleChanged;
    // Something asks the desktop not to go idle (only where the interface
    // does not already leave such time out of its count).
    std::function<void(bool inhibited)> inhibitedChanged;
    // The interface is gone (the compositor or the X server ended): why.
    std::function<void(const std::string& why)> lost;
};

class IdleWatch {
public:
    virtual ~IdleWatch() = default;
};

// Each gives a running watch, or nullptr with why when the session does not
// offer that interface.
//
// GNOME's compositor: org.gnome.Mutter.IdleMonitor on the session bus.
std::unique_ptr<IdleWatch> WatchMutterIdleMonitor(unsigned delayMilliseconds, IdleEvents& events,
                                                  std::string& why);
// Wayland compositors with ext-idle-notify-v1 (KWin, wlroots' and others).
// The compositor itself leaves out the time that idle inhibitors cover.
std::unique_ptr<IdleWatch> WatchWaylandIdleNotify(unsigned delayMilliseconds, IdleEvents& events,
                                                  std::string& why);
// An X11 session: the X server's IDLETIME counter (the SYNC extension).
std::unique_ptr<IdleWatch> WatchX11IdleTime(unsigned delayMilliseconds, IdleEvents& events, std::string& why);
// Where a GNOME session manager runs: its flag that idle is inhibited.
std::unique_ptr<IdleWatch> WatchSessionInhibitor(IdleEvents& events);
