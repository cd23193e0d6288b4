// 3dvoxtrass-idle: starts the saver when the desktop reports the session idle
// and ends it at the first input, on desktops that run no screen-saver
// programs themselves (GNOME and KDE Plasma on Wayland, wlroots compositors,
// X11 window managers). One GLib main loop carries everything: the desktop's
// idle reports, the saver's end and the launcher's own signals.
#include "idle/IdleWatch.h"
#include "idle/LauncherOptions.h"
#include "idle/SaverProcess.h"
#include "idle/SaverSchedule.h"
#include "idle/SessionBus.h"
#include "platform/InstalledNames.h"
#include "platform/Process.h"

#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char Program[] = "3dvoxtrass-idle";

const char Usage[] =
    "usage: 3dvoxtrass-idle [--after DURATION]\n"
    "Starts the 3D Voxtra screen saver once the desktop session has been idle\n"
    "for DURATION (90s, 5m, 1h; 5m unless given) and ends it at the first input.\n"
    "Idle time comes from GNOME's mutter, the Wayland ext-idle-notify protocol\n"
    "(KWin, sway and other wlroots compositors) or the X server. See man 6 3dvoxtrass-idle.\n";

void Say(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", Program, text.c_str());
}

class Launcher {
public:
    Launcher(std::string saverPath, std::string folder)
        : saverPath(std::move(saverPath)), folder(std::move(folder)),
          saver([this](const std::string& how) { OnSaverEnded(how); }) {
        events.idleChanged = [this](bool idle) { Do(idle ? schedule.SessionIdle() : schedule.SessionActive()); };
        events.inhibitedChanged = [this](bool inhibited) { Do(schedule.Inhibited(inhibited)); };
        events.lost = [this](const std::string& why) { Lose(why); };
    }

    // Takes the first interface the session offers, in the order that
    // reports idle time best: GNOME's own count covers remote desktops and
    // every device; a Wayland compositor's covers its seat; an X server's
    // in a Wayland session would count only what goes through XWayland.
    bool Watch(unsigned delayMilliseconds) {
        std::vector<std::string> tried;
        std::string why;
        if (!(watch = WatchMutterIdleMonitor(delayMilliseconds, events, why))) {
            tried.push_back(why);
            watch = WatchWaylandIdleNotify(delayMilliseconds, events, why);
        }
        if (!watch) {
            tried.push_back(why);
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            if (wayland && *wayland) {
                why = "the X server's IDLETIME counter: not used in a Wayland session, where it counts only "
                      "XWayland's input";
            } else if (!OtherSaverHost(why)) {
                watch = WatchX11IdleTime(delayMilliseconds, events, why);
            }
        }
        if (watch) {
            inhibitor = WatchSessionInhibitor(events);
            return true;
        }
        tried.push_back(why);
        // One line, as a journal shows it.
        std::string text = "found no idle interface in this session; looked for ";
        for (size_t i = 0; i < tried.size(); ++i) text += (i ? "; " : "") + tried[i];
        Say(text);
        return false;
    }

    int Run() {
        if (quitting && !saver.Running()) return status;
        loop = g_main_loop_new(nullptr, FALSE);
        g_unix_signal_add(SIGTERM, OnQuitSignal, this);
        g_unix_signal_add(SIGINT, OnQuitSignal, this);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
        return status;
    }

private:
    // MATE's and Xfce's screen savers start savers on their own.
    static bool OtherSaverHost(std::string& why) {
        std::string unused;
        GDBusConnection* bus = SessionBus(unused);
        if (!bus) return false;
        bool found = false;
        for (const char* name : {"org.mate.ScreenSaver", "org.xfce.ScreenSaver"}) {
            if (!found && HasOwner(bus, name)) {
                why = std::string("the X server's IDLETIME counter: not used, as ") + name + " already runs screen savers in this session";
                found = true;
            }
        }
        g_object_unref(bus);
        return found;
    }

    void Do(SaverAction action) {
        if (action == SaverAction::Start) {
            std::string why;
            if (!saver.Start(saverPath, folder, why)) {
                Say("cannot start the saver " + saverPath + ": " + why + "; trying again at the next idle period");
                Do(schedule.StartFailed());
            }
        } else if (action == SaverAction::Stop) {
            saver.Stop();
        }
    }

    void OnSaverEnded(const std::string& how) {
        if (!how.empty()) Say("the saver " + how + "; trying again at the next idle period");
        if (quitting) {
            g_main_loop_quit(loop);
            return;
        }
        Do(schedule.SaverEnded());
    }

    // Ends the saver first, then the loop.
    void Quit(int exitStatus) {
        status = exitStatus;
        quitting = true;
        if (saver.Running()) saver.Stop();
        else if (loop) g_main_loop_quit(loop);
    }

    void Lose(const std::string& why) {
        if (quitting) return;
        Say(why);
        Quit(1);
    }

    static gboolean OnQuitSignal(gpointer data) {
        static_cast<Launcher*>(data)->Quit(0);
        return G_SOURCE_CONTINUE;
    }

    const std::string saverPath;
    const std::string folder;
    IdleEvents events;
    SaverSchedule schedule;
    SaverProcess saver;
    std::unique_ptr<IdleWatch> watch;
    std::unique_ptr<IdleWatch> inhibitor;
    GMainLoop* loop = nullptr;
    int status = 0;
    bool quitting = false;
};

}  // namespace

int main(int argc, char** argv) {
    LauncherOptions options;
    std::string why;
    if (!ParseLauncherOptions(argc, argv, options, why)) {
        Say(why);
        std::fputs(Usage, stderr);
        return 2;
    }
    if (options.help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", Program, VOXTRA_VERSION_SHORT);
        return 0;
    }
    const std::string saverPath = FindProgram(SaverProgram);
    if (saverPath.empty()) {
        Say(std::string("the saver ") + SaverProgram + " is neither beside this program nor on PATH");
        return 1;
    }
    Launcher launcher(saverPath, g_get_home_dir());
    if (!launcher.Watch(options.delayMilliseconds)) return 1;
    return launcher.Run();
}
