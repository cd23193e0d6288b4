#pragma once
// The preview: the saver itself, started in a private folder that holds a
// draft settings file, either drawing into a window of the dialog (the X
// host window convention) or, where there is no such convention, on the
// whole screen until it ends. Neither the saver nor the folder outlives the
// dialog.
#include <string>

#include "platform/Process.h"
#include "shell/Settings.h"

class Preview {
public:
    // Makes the private folder and finds the saver.
    bool Open(std::string& reason);
    // Ends the running saver, writes the draft and starts a saver that draws
    // into window. Picture names are made absolute against workingFolder.
    bool Restart(unsigned long window, const SettingsRecord& record,
                 const std::string& workingFolder, std::string& reason);
    // Ends the running saver, writes the draft and starts a saver on its
    // own, which covers the screen until a key ends it.
    bool RunFullScreen(const SettingsRecord& record, const std::string& workingFolder, std::string& reason);
    // Ends the running saver and waits until it is gone.
    void Stop() { saverProcess.Stop(); }
    // Stop, then remove the private folder.
    void Close();
    // True, once, when the running saver ended by itself.
    bool EndedByItself() { return saverProcess.EndedByItself(); }

private:
    bool WriteDraft(const SettingsRecord& record, const std::string& workingFolder, std::string& reason);

    std::string saver;
    PrivateFolder folder;
    ChildProcess saverProcess;
};

// The picture line of the draft: the picture the saver would wear when run in
// workingFolder, named so that it is found from any folder (an absolute path,
// or a link in draftFolder when the path is too long for the file).
std::string DraftPictureName(const std::string& name, const std::string& workingFolder,
                             const std::string& draftFolder);
