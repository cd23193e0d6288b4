#include "config/Preview.h"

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
#include <vector>

extern char** environ;

namespace {

constexpr const char* SaverProgram = "3dvoxtrass";
constexpr const char* DraftLinkName = "picture";

// What the crash handler needs, kept where a signal handler may read it.
volatile sig_atomic_t crashGroup = 0;
char crashDraft[PATH_MAX];
char crashLink[PATH_MAX];
char crashFolder[PATH_MAX];

void CopyForCrash(char* target, const std::string& text) {
    const size_t n = text.size() < PATH_MAX - 1 ? text.size() : 0;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

void OnCrash(int signalNumber) {
    const pid_t group = crashGroup;
    if (group > 0) kill(-group, SIGKILL);
    if (crashDraft[0]) unlink(crashDraft);
    if (crashLink[0]) unlink(crashLink);
    if (crashFolder[0]) rmdir(crashFolder);
    // The handler was installed to run once; the default action ends the
    // process as the crash would have.
    raise(signalNumber);
}

bool IsExecutable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool OpensAsRegularFile(const std::string& path) {
    std::FILE* file = OpenRegularFileForReading(path.c_str());
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool WriteWhole(const std::string& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (file == nullptr) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

void Pause(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::string OwnProgramFolder() {
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n <= 0) return "";
    std::string own(path.data(), size_t(n));
    return own.substr(0, own.rfind('/') + 1);
}

std::string FindSaverProgram() {
    const std::string beside = OwnProgramFolder() + SaverProgram;
    if (!OwnProgramFolder().empty() && IsExecutable(beside)) return beside;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + SaverProgram;
        if (IsExecutable(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

std::string DraftPictureName(const std::string& name, const std::string& workingFolder,
                             const std::string& draftFolder) {
    auto absolute = [&](const std::string& n) { return n[0] == '/' ? n : workingFolder + "/" + n; };
    // The loader's rule: a picture that cannot be opened gives way to the
    // default, which is looked up in the working folder.
    std::string picture;
    if (!name.empty() && OpensAsRegularFile(absolute(name)))
        picture = absolute(name);
    else if (OpensAsRegularFile(absolute(DefaultTextureFile)))
        picture = absolute(DefaultTextureFile);
    else
        return DefaultTextureFile;  // the saver's own fallback, found from its folder
    if (picture.size() <= size_t(SettingsLineMax)) return picture;
    const std::string link = draftFolder + "/" + DraftLinkName;
    unlink(link.c_str());
    if (symlink(picture.c_str(), link.c_str()) != 0) return DefaultTextureFile;
    return DraftLinkName;
}

bool Preview::Open(std::string& reason) {
    saver = FindSaverProgram();
    if (saver.empty()) {
        reason = std::string("the saver ") + SaverProgram + " was found neither beside this program nor on PATH";
        return false;
    }
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && temp[0] ? temp : "/tmp") + "/3dvoxtra-preview-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        reason = std::string("cannot make a folder for the preview: ") + std::strerror(errno);
        return false;
    }
    folder = pattern;
    CopyForCrash(crashFolder, folder);
    CopyForCrash(crashDraft, folder + "/" + SettingsFileName);
    CopyForCrash(crashLink, folder + "/" + DraftLinkName);
    return true;
}

bool Preview::Restart(unsigned long window, const SettingsRecord& record,
                      const std::string& workingFolder, std::string& reason) {
    Stop();
    if (folder.empty()) {
        reason = "the preview has no folder";
        return false;
    }
    SettingsRecord draft = record;
    draft.textureFile = DraftPictureName(record.textureFile, workingFolder, folder);
    if (!WriteWhole(folder + "/" + SettingsFileName, FormatSettings(draft))) {
        reason = std::string("cannot write the preview's settings: ") + std::strerror(errno);
        return false;
    }

    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a forked copy of a threaded process.
    char windowVariable[64];
    std::snprintf(windowVariable, sizeof windowVariable, "XSCREENSAVER_WINDOW=0x%lx", window);
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XSCREENSAVER_WINDOW=", 20) != 0) environment.push_back(*e);
    environment.push_back(windowVariable);
    environment.push_back(nullptr);
    std::vector<char> program(saver.begin(), saver.end());
    program.push_back('\0');
    char* arguments[] = {program.data(), nullptr};
    const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();

    const pid_t child = fork();
    if (child < 0) {
        reason = std::string("cannot start the preview: ") + std::strerror(errno);
        if (quiet >= 0) close(quiet);
        return false;
    }
    if (child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);  // the dialog died before the line above
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) signal(s, SIG_DFL);
        if (quiet >= 0) {
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(arguments[0], arguments, environment.data());
        _exit(127);
    }
    setpgid(child, child);
    if (quiet >= 0) close(quiet);
    pid = child;
    crashGroup = child;
    return true;
}

void Preview::Stop() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int waited = 0; waited < 1500 && !gone; waited += 10) {
        gone = waitpid(pid, &status, WNOHANG) == pid;
        if (!gone) Pause(10);
    }
    kill(-pid, SIGKILL);  // whatever is left of the group
    if (!gone) waitpid(pid, &status, 0);
    pid = -1;
    crashGroup = 0;
}

void Preview::Close() {
    Stop();
    if (folder.empty()) return;
    unlink((folder + "/" + SettingsFileName).c_str());
    unlink((folder + "/" + DraftLinkName).c_str());
    rmdir(folder.c_str());
    folder.clear();
    crashFolder[0] = crashDraft[0] = crashLink[0] = '\0';
}

bool Preview::EndedByItself(int& status) {
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return false;
    kill(-pid, SIGKILL);
    pid = -1;
    crashGroup = 0;
    return true;
}

void InstallCrashCleanup() {
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) sigaction(s, &action, nullptr);
}
