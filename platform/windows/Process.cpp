#include "platform/Process.h"

#include <windows.h>

#include <cstdio>

#include "platform/Files.h"
#include "platform/windows/WideNames.h"

namespace {

// Every child goes into this job; closing the dialog's last handle to it,
// which the system does however the dialog ends, kills what is inside.
HANDLE KillOnCloseJob() {
    static HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        return created;
    }();
    return job;
}

std::wstring TemporaryFolder() {
    wchar_t path[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, path);
    return n == 0 || n > MAX_PATH + 1 ? std::wstring(L".\\") : std::wstring(path, n);
}

bool ProcessRunning(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// Removes the folders <prefix><pid>-* whose process is gone, with the plain
// files directly inside them.
void RemoveAbandonedFolders(const std::wstring& temp, const std::wstring& prefix) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((temp + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::wstring name = found.cFileName;
        wchar_t* end = nullptr;
        const unsigned long pid = wcstoul(name.c_str() + prefix.size(), &end, 10);
        if (pid == 0 || end == nullptr || *end != L'-' || ProcessRunning(DWORD(pid))) continue;
        const std::wstring folder = temp + name + L"\\";
        WIN32_FIND_DATAW inside;
        HANDLE files = FindFirstFileW((folder + L"*").c_str(), &inside);
        if (files != INVALID_HANDLE_VALUE) {
            do {
                if (!(inside.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((folder + inside.cFileName).c_str());
            } while (FindNextFileW(files, &inside));
            FindClose(files);
        }
        RemoveDirectoryW(folder.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

// system() returns the program's own exit code here; -1 when no command
// processor could be started.
int ExitStatusFromSystem(int status) { return status == -1 ? 1 : status; }

std::string FindProgram(const std::string& name) {
    const std::string own = ExecutableFolder();
    if (!own.empty() && IsRunnableFile(own + name)) return own + name;
    wchar_t found[MAX_PATH + 1];
    const DWORD n = SearchPathW(nullptr, WideName(name).c_str(), nullptr, MAX_PATH + 1, found, nullptr);
    return n == 0 || n > MAX_PATH ? std::string() : Utf8Name(found);
}

int RunProgramAndWait(const std::string& name) {
    // The status cmd.exe gives for a command it cannot find.
    constexpr int NotFound = 9009;
    const std::string program = FindProgram(name);
    if (program.empty()) {
        std::fprintf(stderr, "cannot find %s beside %s or on the search path\n", name.c_str(),
                     ExecutableFolder().c_str());
        return NotFound;
    }
    const std::wstring wide = WideName(program);
    std::wstring commandLine = L"\"" + wide + L"\"";
    // The standard handles go on to the program, as system() passes them,
    // so what it says reaches whoever started the saver.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(wide.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &created)) {
        const DWORD error = GetLastError();
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), SystemMessage(error).c_str());
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NotFound : 1;
    }
    CloseHandle(created.hThread);
    WaitForSingleObject(created.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(created.hProcess, &status);
    CloseHandle(created.hProcess);
    return int(status);
}

bool PrivateFolder::Make(const std::string& prefix, std::string& reason) {
    Remove();
    const std::wstring temp = TemporaryFolder();
    RemoveAbandonedFolders(temp, WideName(prefix));
    const std::wstring base = temp + WideName(prefix) + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = base + std::to_wstring((GetTickCount() + attempt * 7919u) % 1000000u);
        // Made with the default security of the user's temporary folder,
        // which only the user (and administrators) may enter.
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path = Utf8Name(candidate);
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    reason = "cannot make a private folder: " + SystemMessage(GetLastError());
    return false;
}

void PrivateFolder::Holds(const std::vector<std::string>& held) { names = held; }

void PrivateFolder::Remove() {
    if (path.empty()) return;
    for (const std::string& name : names) DeleteFileW(WideName(JoinPath(path, name)).c_str());
    RemoveDirectoryW(WideName(path).c_str());
    path.clear();
}

bool ChildProcess::Start(const std::string& program, const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& variables,
                         std::string& reason) {
    Stop();
    // The child inherits this environment with the variables set; set them
    // here for the moment of the start and put them back after.
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    for (const auto& variable : variables) {
        const std::wstring name = WideName(variable.first);
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(name.c_str(), old, 32768);
        saved.push_back({name, n ? std::wstring(old, n) : std::wstring(1, L'\0')});
        SetEnvironmentVariableW(name.c_str(), WideName(variable.second).c_str());
    }
    std::wstring commandLine = L"\"" + WideName(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    const BOOL started = CreateProcessW(WideName(program).c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                        CREATE_SUSPENDED, nullptr, WideName(folder).c_str(), &startup, &created);
    const DWORD error = GetLastError();
    for (const auto& variable : saved)
        SetEnvironmentVariableW(variable.first.c_str(),
                                variable.second == std::wstring(1, L'\0') ? nullptr : variable.second.c_str());
    if (!started) {
        reason = "cannot start " + program + ": " + SystemMessage(error);
        return false;
    }
    // In the job before it runs, so nothing it starts escapes.
    if (HANDLE job = KillOnCloseJob()) AssignProcessToJobObject(job, created.hProcess);
    ResumeThread(created.hThread);
    CloseHandle(created.hThread);
    id = reinterpret_cast<long long>(created.hProcess);
    return true;
}

void ChildProcess::Stop() {
    if (id == -1) return;
    HANDLE process = reinterpret_cast<HANDLE>(id);
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
    id = -1;
}

bool ChildProcess::EndedByItself() {
    if (id == -1) return false;
    HANDLE process = reinterpret_cast<HANDLE>(id);
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(process);
    id = -1;
    return true;
}

// The job object ends the child when this process ends, crash or not; the
// next dialog removes the folder.
void InstallCrashCleanup() {}
