#pragma once
// The saver as the launcher's child: started in the home folder, where the
// screen-saver hosts also run it, so the settings the dialog saved there
// apply; told to end with SIGTERM, and killed should it not end soon after.
#include <functional>
#include <string>

#include <glib.h>

class SaverProcess {
public:
    // ended(how) runs on the main loop once the saver is gone: how is empty
    // when it ended as asked or on its own with status 0, else what went wrong.
    explicit SaverProcess(std::function<void(const std::string& how)> ended) : ended(std::move(ended)) {}
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    bool Start(const std::string& program, const std::string& folder, std::string& why);
    // SIGTERM now, SIGKILL if it is still there KillAfterSeconds later.
    void Stop();
    bool Running() const { return pid > 0; }

    static constexpr unsigned KillAfterSeconds = 5;

private:
    static void OnExit(GPid pid, gint status, gpointer data);
    static gboolean OnKillTimeout(gpointer data);

    std::function<void(const std::string&)> ended;
    GPid pid = 0;
    guint watch = 0;
    guint killTimer = 0;
    bool stopping = false;
    bool killed = false;
};
