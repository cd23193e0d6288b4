#include "platform/Files.h"

#include <fcntl.h>
#include <io.h>
#include <cctype>
#include <windows.h>

#include <string>

#include "platform/windows/WideNames.h"

namespace {

// Opens name for reading without waiting on anything and only if it is a
// file on a disk: device names (CON, NUL, COM1, aux.jpg in any folder),
// pipes, folders and drive roots are refused.
HANDLE OpenDiskFile(const std::string& name) {
    if (name.empty()) return INVALID_HANDLE_VALUE;
    const std::wstring wide = WideName(name);
    if (wide.empty()) return INVALID_HANDLE_VALUE;
    // Pipes and devices by their own names, before anything is opened.
    if (wide.rfind(L"\\\\.\\", 0) == 0 || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"//./", 0) == 0)
        return INVALID_HANDLE_VALUE;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

}  // namespace

std::FILE* OpenRegularFileForReading(const char* path) {
    if (path == nullptr) return nullptr;
    HANDLE file = OpenDiskFile(path);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) _close(fd);
    return stream;
}

bool OpensAsRegularFile(const std::string& path) {
    HANDLE file = OpenDiskFile(path);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::string RegularFileProblem(const char* path) {
    if (path == nullptr || path[0] == '\0') return SystemMessage(ERROR_FILE_NOT_FOUND);
    HANDLE file = OpenDiskFile(path);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return "";
    }
    const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Device names answer with attributes on some systems and not on others.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SystemMessage(error)
                                                                               : "not a regular file";
    }
    return "not a regular file";
}

bool IsRunnableFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExecutableFolder() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
    if (n == 0 || n >= path.size()) return "";
    path.resize(n);
    return Utf8Name(path.substr(0, path.find_last_of(L"\\/") + 1));
}

namespace {

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// True when folder is one of Windows' own: the system folder (System32), its
// 32-bit twin (SysWOW64) or the Windows folder itself.
bool IsWindowsFolder(const std::wstring& folder) {
    const std::wstring here = WithoutTrailingSeparators(folder);
    if (here.empty()) return false;
    wchar_t path[MAX_PATH + 1];
    using Query = UINT(WINAPI*)(LPWSTR, UINT);
    for (Query query : {Query(&GetSystemDirectoryW), Query(&GetSystemWow64DirectoryW), Query(&GetWindowsDirectoryW)}) {
        const UINT n = query(path, MAX_PATH + 1);
        if (n == 0 || n > MAX_PATH) continue;
        if (CompareStringOrdinal(here.c_str(), -1, WithoutTrailingSeparators(path).c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

}  // namespace

// A portable copy keeps its picture beside the programs. The installed ones
// carry it inside (BuiltInPicture): a default.JPG in a Windows folder is some
// other program's.
std::string InstalledDataFolder() {
    const std::string own = ExecutableFolder();
    return IsWindowsFolder(WideName(own)) ? std::string() : own;
}

bool BuiltInPicture(const unsigned char*& data, size_t& size) {
    HMODULE program = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(program, L"DEFAULT_PICTURE", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(program, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return false;
    data = static_cast<const unsigned char*>(bytes);
    size = SizeofResource(program, found);
    return size > 0;
}

bool IsAbsolutePath(const std::string& name) {
    if (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
        (name[2] == '\\' || name[2] == '/'))
        return true;
    return name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

std::string NameInsideFolder(const std::string& folder, const std::string& file) {
    std::wstring prefix = WideName(folder);
    const std::wstring wide = WideName(file);
    if (prefix.empty()) return "";
    if (prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
    if (wide.size() <= prefix.size() ||
        CompareStringOrdinal(wide.c_str(), int(prefix.size()), prefix.c_str(), int(prefix.size()), TRUE) != CSTR_EQUAL)
        return "";
    return Utf8Name(wide.substr(prefix.size()));
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string& reason) {
    const std::wstring target = WideName(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = "cannot replace " + path + ": " + SystemMessage(ERROR_ACCESS_DENIED) + " (it is a folder)";
        return false;
    }
    const size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    std::wstring temporary(MAX_PATH + 1, L'\0');
    if (GetTempFileNameW(folder.c_str(), L"vox", 0, &temporary[0]) == 0) {
        reason = "cannot create a temporary file beside " + path + ": " + SystemMessage(GetLastError());
        return false;
    }
    temporary.resize(wcslen(temporary.c_str()));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    const char* step = "cannot write";
    if (error == 0) {
        DWORD written = 0;
        if (!WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) ||
            written != content.size())
            error = GetLastError();
        else if (!FlushFileBuffers(file))
            error = GetLastError(), step = "cannot flush";
        CloseHandle(file);
    }
    if (error == 0 &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError(), step = "cannot replace";
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        reason = std::string(step) + " " + path + ": " + SystemMessage(error);
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
    std::FILE* file = _wfopen(WideName(path).c_str(), L"wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

// Windows reads long paths without help; a link would need rights that a
// standard user lacks.
bool LinkFile(const std::string&, const std::string&) { return false; }

// Installed (the programs in a Windows folder) or started in a Windows
// folder, which a standard user cannot write, the programs use the user's
// own folder, whatever folder Windows started them in; a portable copy
// elsewhere keeps its working folder.
bool EnterSettingsFolder() {
    wchar_t current[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, current);
    const bool startedInWindows = n != 0 && n <= MAX_PATH && IsWindowsFolder(current);
    if (!startedInWindows && !IsWindowsFolder(WideName(ExecutableFolder()))) return false;
    // %APPDATA%\3D Voxtra: the user's own, roaming with the profile.
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", current, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return false;
    const std::wstring folder = std::wstring(current) + L"\\3D Voxtra";
    CreateDirectoryW(folder.c_str(), nullptr);
    return SetCurrentDirectoryW(folder.c_str()) != FALSE;
}
