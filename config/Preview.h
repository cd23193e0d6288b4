#pragma once
// The live preview: the saver itself, drawing into a window of the dialog
// (the host window convention), started in a private folder that holds a
// draft settings file. Neither the saver nor the folder outlives the dialog.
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
    // Ends the running saver and waits until it is gone.
    void Stop() { saverProcess.Stop(); }
    // Stop, then remove the private folder.
    void Close();
    // True, once, when the running saver ended by itself.
    bool EndedByItself() { return saverProcess.EndedByItself(); }


private:
    std::string saver;
    PrivateFolder folder;
    ChildProcess saverProcess;
};

// The picture line of the draft: the picture the saver would wear when run in
// workingFolder, named so that it is found from any folder (an absolute path,
// or a link in draftFolder when the path is too long for the file).
std::string DraftPictureName(const std::string& name, const std::string& workingFolder,
                             const std::string& draftFolder);
