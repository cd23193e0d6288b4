/*
 * Prepares a draft of the settings in a private folder and starts the saver on it. Open comes
 * first, since it finds the program and makes the folder that the other calls rely on. Restart and
 * RunFullScreen both go through WriteDraft, and differ only in whether the saver is handed a host
 * window. Failures come back as false with a reason.
 */
#include "config/Preview.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Files.h"
#include "platform/HostWindow.h"
#include "shell/ProgramNames.h"

namespace {

constexpr const char* FolderPrefix = "3dvoxtra-preview-";
constexpr const char* DraftLinkName = "picture";

}  // namespace

std::string DraftPictureName(const std::string& name, const std::string& workingFolder,
                             const std::string& draftFolder) {
    // The draft is read from another folder, where a relative name would no longer lead to the
    // user's picture.
    auto absolute = [&](const std::string& n) { return IsAbsolutePath(n) ? n : JoinPath(workingFolder, n); };
    // The loader's rule: a picture that cannot be opened gives way to the
    // default, which is looked up in the working folder.
    std::string picture;
    if (!name.empty() && OpensAsRegularFile(absolute(name)))
        picture = absolute(name);
    else if (OpensAsRegularFile(absolute(DefaultTextureFile)))
        picture = absolute(DefaultTextureFile);
    else
        return DefaultTextureFile;  // the saver's own fallback, found from its folder
    // A longer path would not fit the settings line, so the draft then names a short link beside
    // itself.
    if (picture.size() <= size_t(SettingsLineMax)) return picture;
    if (!LinkFile(picture, JoinPath(draftFolder, DraftLinkName))) return DefaultTextureFile;
    return DraftLinkName;
}

bool Preview::Open(std::string& reason) {
    saver = FindProgram(SaverProgram);
    if (saver.empty()) {
        reason = std::string("the saver ") + SaverProgram + " was found neither beside this program nor on PATH";
        return false;
    }
    if (!folder.Make(FolderPrefix, reason)) {
        reason = "cannot make a folder for the preview: " + reason;
        return false;
    }
    // These are the two names the preview creates in the folder: the draft settings and the link
    // for long paths.
    folder.Holds({SettingsFileName, DraftLinkName});
    return true;
}

bool Preview::WriteDraft(const SettingsRecord& record, const std::string& workingFolder, std::string& reason) {
    // The old saver ends before its files are rewritten. It is therefore gone even when a later
    // step fails, and no outdated preview keeps running.
    Stop();
    // The path is empty when Open has not made the folder; joining it anyway would put the draft
    // somewhere else.
    if (folder.Path().empty()) {
        reason = "the preview has no folder";
        return false;
    }
    SettingsRecord draft = record;
    draft.textureFile = DraftPictureName(record.textureFile, workingFolder, folder.Path());
    if (!WriteWholeFile(JoinPath(folder.Path(), SettingsFileName), FormatSettings(draft))) {
        reason = std::string("cannot write the preview's settings: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool Preview::Restart(unsigned long window, const SettingsRecord& record,
                      const std::string& workingFolder, std::string& reason) {
    if (!WriteDraft(record, workingFolder, reason)) return false;
    char id[32];
    // The window id travels as hexadecimal text, so window 255 becomes "0xff"; 32 bytes hold even
    // a 64-bit id.
    std::snprintf(id, sizeof id, "0x%lx", window);
    return saverProcess.Start(saver, folder.Path(), {{HostWindowVariable, id}}, reason);
}

bool Preview::RunFullScreen(const SettingsRecord& record, const std::string& workingFolder,
                            std::string& reason) {
    return WriteDraft(record, workingFolder, reason) && saverProcess.Start(saver, folder.Path(), {}, reason);
}

void Preview::Close() {
    // The saver was started on this folder, so it must be gone before the folder is removed.
    Stop();
    folder.Remove();
}
