/*
 * Opens, checks and replaces files by POSIX calls. Opening for reading refuses everything but a
 * regular file, judged on the open descriptor, while the checks that open nothing ask stat about
 * the name. A message is built from errno right after the call that failed. Replacement writes a
 * temporary file in the target's folder and renames it over the target, so that a reader finds
 * either the old content or the new.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

// fstat looks at the descriptor, not the name, so the file checked is the file read even if the
// name changes hands in between. The caller closes the stream.
std::FILE* OpenRegularFileForReading(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    // Only the open had to be non-blocking; the reader gets ordinary blocking reads.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "r");
    // fdopen owns the descriptor only when it succeeds.
    if (file == nullptr) close(fd);
    return file;
}

bool OpensAsRegularFile(const std::string& path) {
    std::FILE* file = OpenRegularFileForReading(path.c_str());
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// Asks stat alone, which follows links and needs no read permission on the file: an empty answer
// means regular, not readable.
std::string RegularFileProblem(const char* path) {
    struct stat info;
    if (path == nullptr || path[0] == '\0') return std::strerror(ENOENT);
    if (stat(path, &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    return "";
}

bool IsRunnableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ExecutableFolder() {
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n <= 0) return "";
    // readlink adds no terminating zero, so the length comes from n.
    std::string own(path.data(), size_t(n));
    return own.substr(0, own.rfind('/') + 1);
}

// bin/ and share/ side by side, as the install rules put them.
std::string InstalledDataFolder() {
    // An empty folder stays empty; otherwise the result would be a path relative to the working
    // directory.
    const std::string own = ExecutableFolder();
    return own.empty() ? own : own + "../share/3dvoxtra/";
}

// The installed copy in share/ serves instead.
bool BuiltInPicture(const unsigned char*&, size_t&) { return false; }

bool IsAbsolutePath(const std::string& name) { return !name.empty() && name[0] == '/'; }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Compares text only, resolving neither links nor dots. The slash that JoinPath adds keeps /a/bc
// out of /a/b, while /a/b/c.jpg gives c.jpg; the folder itself gives an empty string.
std::string NameInsideFolder(const std::string& folder, const std::string& file) {
    const std::string prefix = JoinPath(folder, "");
    if (prefix.empty() || file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) return "";
    return file.substr(prefix.size());
}

namespace {

std::string Describe(const char* what, const std::string& name, int error) {
    return std::string(what) + " " + name + ": " + std::strerror(error);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; an interrupted
// call is repeated.
bool WriteAll(int fd, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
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

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string& reason) {
    std::string target = path;
    struct stat info;
    // lstat sees a link itself; stat would follow it, and the rename below would then replace the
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
        exists = stat(target.c_str(), &info) == 0;
    }
    if (exists && S_ISDIR(info.st_mode)) {
        reason = Describe("cannot replace", target, EISDIR);
        return false;
    }

    // The temporary file shares the target's folder because rename cannot cross file systems.
    // /home/u/x gives /home/u/.x.XXXXXX, and a bare x gives .x.XXXXXX with the folder "." for the
    // flush at the end.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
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
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        const mode_t mask = umask(022);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int error = 0;
    const char* step = "";
    // The chain stops at the first failure and keeps its errno. The flush comes before the rename,
    // so that the new name does not reach the disk ahead of the content.
    if (fchmod(fd, mode) != 0) {
        error = errno, step = "cannot set the mode of";
    } else if (!WriteAll(fd, content)) {
        error = errno, step = "cannot write";
    } else if (fsync(fd) != 0) {
        error = errno, step = "cannot flush";
    }
    // The descriptor is closed on every path, but an earlier error is the one reported.
    if (close(fd) != 0 && error == 0) error = errno, step = "cannot write";
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        error = errno, step = "cannot replace";
    if (error != 0) {
        unlink(temporary.c_str());
        reason = Describe(step, target, error);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, as the new content is already in place.
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (file == nullptr) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose comes first so that it runs even after a short write; its result counts because
    // buffered bytes may be written only then.
    return std::fclose(file) == 0 && written;
}

bool LinkFile(const std::string& target, const std::string& link) {
    // symlink refuses a name that exists, so an old link goes first.
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

// Hosts start the saver in a folder of the user's (XScreenSaver: its own
// working directory, usually home), so the working directory stays.
bool EnterSettingsFolder() { return false; }
