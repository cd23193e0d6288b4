/*
 * Moves settings between the process-wide objects, a plain record and the text of the settings
 * file, and replaces files without exposing half-written content. FormatSettings does not check
 * the picture name, so callers run PictureNameProblem on a new name first. WriteFileAtomically
 * works on a temporary file and touches the target only by the final rename.
 */
#include "config/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "shell/ProcessObjects.h"

bool SettingsRecord::operator==(const SettingsRecord& o) const {
    return tickIntervalMs == o.tickIntervalMs && spinPeriodMs == o.spinPeriodMs &&
           showGridLines == o.showGridLines && spinAboutX == o.spinAboutX &&
           spinAboutY == o.spinAboutY && spinAboutZ == o.spinAboutZ &&
           texturesEnabled == o.texturesEnabled && textureFile == o.textureFile;
}

SettingsRecord LoadSettingsRecord() {
    // Must run before the copying below, which takes its values from the shared settings and
    // viewState.
    LoadSettings();
    SettingsRecord record;
    record.tickIntervalMs = settings.tickIntervalMs;
    record.spinPeriodMs = settings.spinPeriodMs;
    record.showGridLines = viewState.showGridLines;
    record.spinAboutX = settings.spinAboutX;
    record.spinAboutY = settings.spinAboutY;
    record.spinAboutZ = settings.spinAboutZ;
    record.texturesEnabled = settings.texturesEnabled;
    // A null name cannot be turned into a std::string, so the default stands in for it.
    record.textureFile = settings.textureFile ? settings.textureFile : DefaultTextureFile;
    return record;
}

std::string FormatSettings(const SettingsRecord& r) {
    std::string text;
    // The numbers carry no labels, so a line's position is its only meaning; reordering this list
    // would change the file format. A pause of 50 and a period of 4000 begin the text with "50"
    // and "4000" on separate lines.
    for (int32_t value : {r.tickIntervalMs, r.spinPeriodMs, r.showGridLines, r.spinAboutX,
                          r.spinAboutY, r.spinAboutZ, r.texturesEnabled})
        text += std::to_string(value) + "\n";
    return text + r.textureFile + "\n";
}

const char* PictureNameProblem(const std::string& name) {
    if (name.empty()) return "the picture name is empty";
    if (name.size() > size_t(SettingsLineMax))
        return "the settings file holds picture names of at most 255 characters";
    // The name takes up one line, so a break inside it would cut it short.
    if (name.find_first_of("\n\r") != std::string::npos)
        return "a picture name in the settings file cannot hold a line break";
    if (name.find('\0') != std::string::npos) return "the picture name holds a zero byte";
    return nullptr;
}

namespace {

std::string Describe(const char* what, const std::string& name, int error) {
    return std::string(what) + " " + name + ": " + std::strerror(error);
}

bool WriteAll(int fd, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        // write may accept only part: if 60 of 100 bytes go out, the loop continues with the
        // remaining 40. An interrupted call is simply repeated.
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& reason) {
    std::string target = path;
    struct stat info;
    // lstat looks at the link itself; stat would hide it, and the rename would then replace the
    // link with a plain file.
    bool exists = lstat(path.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        // Keep the link: the file it points to gets the new content.
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            reason = Describe("cannot follow the link", path, errno);
            return false;
        }
        target = resolved;
        std::free(resolved);
        // Refreshes info for the file behind the link, since its mode is copied below.
        exists = stat(target.c_str(), &info) == 0;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        reason = Describe("cannot replace", target, EISDIR);
        return false;
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "conf/a.cfg" the pattern is "conf/.a.cfg.XXXXXX", and for a bare "a.cfg" it is
    // ".a.cfg.XXXXXX".
    std::string temporary = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        reason = Describe("cannot create a temporary file beside", target, errno);
        return false;
    }
    // mkostemp makes the file private; give it the old file's mode, or the
    // mode a newly created file would have.
    mode_t mode;
    if (exists && S_ISREG(info.st_mode)) {
        mode = info.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        const mode_t mask = umask(022);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Holds the first failure only; errno is saved at once because later calls may overwrite it.
    int error = 0;
    const char* step = "";
    if (fchmod(fd, mode) != 0) {
        error = errno, step = "cannot set the mode of";
    } else if (!WriteAll(fd, content)) {
        error = errno, step = "cannot write";
    } else if (fsync(fd) != 0) {
        error = errno, step = "cannot flush";
    }
    // The descriptor is closed on success and failure alike, and a close error counts only if
    // nothing failed earlier.
    if (close(fd) != 0 && error == 0) error = errno, step = "cannot write";
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        error = errno, step = "cannot replace";
    if (error != 0) {
        // The target still has its old content here, so only the temporary file needs removing.
        unlink(temporary.c_str());
        reason = Describe(step, target, error);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so a failure to open or flush the folder is not
    // reported.
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
