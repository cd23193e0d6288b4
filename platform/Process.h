#pragma once
// Processes: what system() returned, and a program that the dialog starts
// (the saver, previewing) with the private folder it runs in. Neither may
// outlive the dialog: the child ends when the dialog ends, however it ends,
// and a folder left by a dialog that was killed outright is removed by the
// next dialog that makes one.
#include <string>
#include <utility>
#include <vector>

// The exit status that passes on what system() returned: the program's own
// exit code. Where system() returns a wait status (POSIX), also 127 from the
// shell when the program cannot be found, 128 plus the signal number when a
// signal ended it, and 1 when no shell could be started at all (-1).
int ExitStatusFromSystem(int status);

// The program called name beside this program's own executable, else the
// one found on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// Runs the program called name with no arguments, waits for it and returns
// the exit status that passes on its own. POSIX hands it to the shell as
// system() does. Windows starts it directly, with no command processor and
// so no console window, looking beside this program first and then where
// the command processor would; one that cannot be found gives the command
// processor's status for it, 9009, and a line on standard error.
int RunProgramAndWait(const std::string& name);

class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder() { Remove(); }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Makes a new folder that only this user can enter, named after prefix,
    // in the system's place for temporary files; first removes the folders
    // of that prefix whose dialogs are no longer running.
    bool Make(const std::string& prefix, std::string& reason);
    // The names of the files that will be made inside: removed with the
    // folder, also when the process crashes.
    void Holds(const std::vector<std::string>& names);
    // Removes the files named by Holds and the folder.
    void Remove();

    const std::string& Path() const { return path; }

private:
    std::string path;
    std::vector<std::string> names;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program in folder with no arguments, its output discarded, the
    // environment as this process's with the given variables set.
    bool Start(const std::string& program, const std::string& folder,
               const std::vector<std::pair<std::string, std::string>>& variables, std::string& reason);
    // Ends the child, and whatever it started, and waits until it is gone.
    void Stop();
    // True, once, when the child ended by itself.
    bool EndedByItself();

private:
    long long id = -1;  // the process id, or the process handle where the system has one
};

// On a crash of this process, end the running child and remove the private
// folder before the process dies.
void InstallCrashCleanup();
