/*
 * Starts and ends a child program and cleans up the private folder made for it. The child leads
 * its own process group, so a signal sent to its negated id also reaches what it started.
 * File-wide variables repeat the group and the paths for the crash handler: Start, Make and Holds
 * fill them, and Stop, EndedByItself and Remove clear them. They have room for one child and one
 * folder at a time. Make comes before Holds, which records crash paths only when there is a
 * folder.
 */
#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Files.h"

extern char** environ;

namespace {

// What the crash handler needs, kept where a signal handler may read it.
constexpr int CrashFileSlots = 4;
// This type can be read whole in a signal handler; 0 means no child.
volatile sig_atomic_t crashGroup = 0;
char crashFiles[CrashFileSlots][PATH_MAX];
char crashFolder[PATH_MAX];

// Text that does not fit becomes empty instead of being cut, since a cut path could name some
// other file. OnCrash skips empty entries.
void CopyForCrash(char* target, const std::string& text) {
    const size_t n = text.size() < PATH_MAX - 1 ? text.size() : 0;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// Uses only calls allowed in a signal handler, so no heap and no strings. The group dies first so
// that it makes no more files, and the files go before the folder because rmdir takes only an
// empty one.
void OnCrash(int signalNumber) {
    const pid_t group = crashGroup;
    if (group > 0) kill(-group, SIGKILL);
    for (char* file : crashFiles)
        if (file[0]) unlink(file);
    if (crashFolder[0]) rmdir(crashFolder);
    // The handler was installed to run once; the default action ends the
    // process as the crash would have.
    raise(signalNumber);
}

void Pause(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in pause, and the next round sleeps just that.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

std::string TemporaryFolder() {
    const char* temp = std::getenv("TMPDIR");
    return temp && temp[0] ? temp : "/tmp";
}

// Removes the folders <prefix><pid>-* of this user whose process is gone
// (a dialog killed outright cannot clean up after itself). Only plain files
// and links directly inside are removed, as a private folder holds nothing
// else; anything more leaves the folder in place.
void RemoveAbandonedFolders(const std::string& temp, const std::string& prefix) {
    DIR* listing = opendir(temp.c_str());
    if (listing == nullptr) return;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        // With the prefix vox-, the name vox-123-ab gives 123 and leaves end at the hyphen; a name
        // without that hyphen is passed over.
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-') continue;
        // Signal 0 is not delivered, it only asks. ESRCH alone proves the process gone; EPERM
        // means it runs as another user.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to ask
        const std::string folder = temp + "/" + name;
        struct stat info;
        // lstat keeps a link from being followed to a folder elsewhere, and the owner is checked
        // because other users may share the temporary folder.
        if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) continue;
        if (DIR* inside = opendir(folder.c_str())) {
            while (dirent* file = readdir(inside)) {
                const std::string path = folder + "/" + file->d_name;
                // The entries . and .. are folders, so this test passes over them too.
                if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) unlink(path.c_str());
            }
            closedir(inside);
        }
        rmdir(folder.c_str());
    }
    closedir(listing);
}

}  // namespace

int ExitStatusFromSystem(int status) {
    if (status == -1) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

int RunProgramAndWait(const std::string& name) { return ExitStatusFromSystem(std::system(name.c_str())); }

std::string FindProgram(const std::string& name) {
    const std::string own = ExecutableFolder();
    if (!own.empty() && IsRunnableFile(own + name)) return own + name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= allows one more round for an empty last entry: "/a:" tries /a and then the working
    // directory, which is what an empty entry in PATH means.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        if (IsRunnableFile(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

bool PrivateFolder::Make(const std::string& prefix, std::string& reason) {
    Remove();
    const std::string temp = TemporaryFolder();
    RemoveAbandonedFolders(temp, prefix);
    // The process id in the name is what RemoveAbandonedFolders reads back later; mkdtemp fills in
    // the X's and gives the folder mode 0700.
    std::string pattern = temp + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        reason = std::string("cannot make a private folder: ") + std::strerror(errno);
        return false;
    }
    path = pattern;
    CopyForCrash(crashFolder, path);
    return true;
}

void PrivateFolder::Holds(const std::vector<std::string>& held) {
    names = held;
    // Slots past the end of names are emptied, so no path from an earlier call remains. The crash
    // handler knows the first four names, Remove all of them.
    for (int i = 0; i < CrashFileSlots; ++i)
        CopyForCrash(crashFiles[i], i < int(names.size()) && !path.empty() ? path + "/" + names[i] : "");
}

void PrivateFolder::Remove() {
    // No path means nothing to remove, so repeated calls, the destructor's included, do nothing.
    if (path.empty()) return;
    for (const std::string& name : names) unlink((path + "/" + name).c_str());
    rmdir(path.c_str());
    path.clear();
    crashFolder[0] = '\0';
    for (char* file : crashFiles) file[0] = '\0';
}

bool ChildProcess::Start(const std::string& program, const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& variables,
                         std::string& reason) {
    Stop();
    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a forked copy of a threaded process.
    std::vector<std::string> settings;
    for (const auto& variable : variables) settings.push_back(variable.first + "=" + variable.second);
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        // The '=' must follow directly, so that setting HOME does not drop HOMEPAGE.
        for (const auto& variable : variables)
            replaced |= std::strncmp(*e, variable.first.c_str(), variable.first.size()) == 0 &&
                        (*e)[variable.first.size()] == '=';
        if (!replaced) environment.push_back(*e);
    }
    // Pointers are taken only now that settings has its full size; growing it could move the
    // strings.
    for (std::string& setting : settings) environment.push_back(&setting[0]);
    environment.push_back(nullptr);
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    char* arguments[] = {path.data(), nullptr};
    const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();

    const pid_t child = fork();
    if (child < 0) {
        reason = std::string("cannot start ") + program + ": " + std::strerror(errno);
        if (quiet >= 0) close(quiet);
        return false;
    }
    if (child == 0) {
        // Its own process group, so that ending it ends whatever it starts;
        // SIGTERM when the parent dies, however it dies.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);  // the parent died before the line above
        sigset_t none;
        sigemptyset(&none);
        // A blocked mask and ignored signals survive execve, so both are reset for the new
        // program.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) signal(s, SIG_DFL);
        // The copies made by dup2 lack the close-on-exec flag and stay open in the program, while
        // quiet itself closes.
        if (quiet >= 0) {
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        // The parent does not see these exits in Start, which has returned true by then; they show
        // up as a child that ended by itself.
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(arguments[0], arguments, environment.data());
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first and Stop can signal
    // it at once.
    setpgid(child, child);
    if (quiet >= 0) close(quiet);
    id = child;
    crashGroup = child;
    return true;
}

// Asks with SIGTERM, looks every 10 ms for up to 150 rounds, then kills. The last waitpid may
// block, but only after SIGKILL, and it leaves no zombie.
void ChildProcess::Stop() {
    if (id <= 0) return;
    const pid_t pid = pid_t(id);
    kill(-pid, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int waited = 0; waited < 1500 && !gone; waited += 10) {
        gone = waitpid(pid, &status, WNOHANG) == pid;
        if (!gone) Pause(10);
    }
    kill(-pid, SIGKILL);  // whatever is left of the group
    if (!gone) waitpid(pid, &status, 0);
    id = -1;
    crashGroup = 0;
}

// A successful waitpid reaps the child, so id is dropped at once and a second call returns false.
// Whatever the child left running in its group is killed.
bool ChildProcess::EndedByItself() {
    int status = 0;
    if (id <= 0 || waitpid(pid_t(id), &status, WNOHANG) != pid_t(id)) return false;
    kill(-pid_t(id), SIGKILL);
    id = -1;
    crashGroup = 0;
    return true;
}

void InstallCrashCleanup() {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action before OnCrash runs, and SA_NODEFER leaves the
    // signal unblocked, so the raise there ends the process immediately.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) sigaction(s, &action, nullptr);
}
