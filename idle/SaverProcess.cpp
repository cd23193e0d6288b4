/*
 * Runs one child process at a time and reports its end through the ended callback. Start spawns it
 * and sets a child watch; Stop sends SIGTERM and arms a timer that falls back to SIGKILL; OnExit
 * clears the state and words the outcome. A pid above 0 marks a running child, and Start
 * overwrites it, so call Start only while Running() is false.
 */
#include "idle/SaverProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

// Should the launcher itself be killed outright, its saver goes too.
void EndWithParent(gpointer) {
    // Runs in the child between fork and exec; the setting survives the exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace

// Removes the sources first, so that no callback reaches a dead object, then reaps the child
// itself. ended is not called.
SaverProcess::~SaverProcess() {
    if (watch) g_source_remove(watch);
    if (killTimer) g_source_remove(killTimer);
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        g_spawn_close_pid(pid);
    }
}

bool SaverProcess::Start(const std::string& program, const std::string& folder, std::string& why) {
    gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
    GError* error = nullptr;
    GPid child = 0;
    if (!g_spawn_async(folder.c_str(), argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, EndWithParent, nullptr, &child,
                       &error)) {
        why = error->message;
        g_error_free(error);
        return false;
    }
    pid = child;
    stopping = killed = false;
    watch = g_child_watch_add(pid, OnExit, this);
    return true;
}

void SaverProcess::Stop() {
    if (pid <= 0 || stopping) return;
    stopping = true;
    kill(pid, SIGTERM);
    killTimer = g_timeout_add_seconds(KillAfterSeconds, OnKillTimeout, this);
}

gboolean SaverProcess::OnKillTimeout(gpointer data) {
    auto* self = static_cast<SaverProcess*>(data);
    // Returning G_SOURCE_REMOVE ends the timer, so its id is dropped lest it be removed again
    // later.
    self->killTimer = 0;
    if (self->pid > 0) {
        self->killed = true;
        kill(self->pid, SIGKILL);
    }
    return G_SOURCE_REMOVE;
}

void SaverProcess::OnExit(GPid pid, gint status, gpointer data) {
    auto* self = static_cast<SaverProcess*>(data);
    g_spawn_close_pid(pid);
    // Cleared before ended runs, so that the callback finds Running() false and can call Start
    // again.
    self->pid = 0;
    self->watch = 0;
    if (self->killTimer) {
        g_source_remove(self->killTimer);
        self->killTimer = 0;
    }
    std::string how;
    // Tested first, as the status alone would only show signal 9.
    if (self->killed) {
        how = "did not end within " + std::to_string(KillAfterSeconds) + " s of SIGTERM and was killed";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        how = "ended with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status) && !(self->stopping && WTERMSIG(status) == SIGTERM)) {
        how = std::string("was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
              strsignal(WTERMSIG(status)) + ")";
    }
    self->ended(how);
}
