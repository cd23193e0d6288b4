#pragma once
// The live preview: the saver itself, drawing into a window of the dialog
// (XSCREENSAVER_WINDOW), started in a private folder that holds a draft
// settings file. It runs in a process group of its own and gets SIGTERM when
// the dialog dies, so no preview outlives the dialog.
#include <sys/types.h>

#include <string>

#include "config/SettingsFile.h"

// The saver beside this program's own executable, else the one on PATH;
// empty when there is none.
std::string FindSaverProgram();
// The folder of this program's own executable, with a trailing slash.
std::string OwnProgramFolder();

class Preview {
public:
    Preview() = default;
    ~Preview() { Close(); }
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // Makes the private folder and finds the saver.
    bool Open(std::string& reason);
    // Ends the running saver, writes the draft and starts a saver that draws
    // into window. Picture names are made absolute against workingFolder.
    bool Restart(unsigned long window, const SettingsRecord& record,
                 const std::string& workingFolder, std::string& reason);
    // Ends the running saver and waits until it is gone.
    void Stop();
    // Stop, then remove the private folder.
    void Close();
    // True, once, when the running saver ended by itself; status as from waitpid.
    bool EndedByItself(int& status);

    pid_t Running() const { return pid; }
    const std::string& Folder() const { return folder; }

private:
    std::string saver;
    std::string folder;
    pid_t pid = -1;
};

// The picture line of the draft: the picture the saver would wear when run in
// workingFolder, named so that it is found from any folder (an absolute path,
// or a link in draftFolder when the path is too long for the file).
std::string DraftPictureName(const std::string& name, const std::string& workingFolder,
                             const std::string& draftFolder);

// On a crash of the dialog (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL), end the
// running preview and remove its folder before the process dies.
void InstallCrashCleanup();
