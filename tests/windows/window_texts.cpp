// Prints the texts of the visible top-level windows whose title starts with
// the argument, and of every window inside them, one "class: text" line each
// in UTF-8: what a test cannot read off the screen (a label, a page of the
// setup program). Ends with 1 when no such window is shown.
//
//   window-texts --manifest PROGRAM SETTING
//
// prints instead what the system's own reading of PROGRAM's manifest gives
// for SETTING (dpiAware, dpiAwareness): what Windows decides the program's
// DPI awareness from.
//
//   window-texts --monitors
//
// prints instead the monitors the system reports, one "LEFT,TOP,RIGHT,BOTTOM
// primary|secondary" line each: where a test's screen lies in Windows' eyes.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring prefix;
bool found = false;

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

void Print(HWND window) {
    wchar_t className[256] = L"";
    GetClassNameW(window, className, 256);
    // WM_GETTEXT reaches into the other process, which GetWindowText does not.
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(size_t(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(&text[0]), SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(size_t(copied));
    std::printf("%s: %s\n", Utf8(className).c_str(), Utf8(text).c_str());
}

BOOL CALLBACK OnChild(HWND window, LPARAM) {
    Print(window);
    return TRUE;
}

BOOL CALLBACK OnTopLevel(HWND window, LPARAM) {
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    if (!IsWindowVisible(window) || std::wstring(title).compare(0, prefix.size(), prefix) != 0) return TRUE;
    found = true;
    Print(window);
    EnumChildWindows(window, OnChild, 0);
    return TRUE;
}

}  // namespace

int ManifestSetting(const wchar_t* program, const wchar_t* setting) {
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = program;
    context.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE handle = CreateActCtxW(&context);
    if (handle == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "no manifest: error %lu\n", GetLastError());
        return 1;
    }
    wchar_t value[256] = L"";
    SIZE_T length = 0;
    const BOOL read = QueryActCtxSettingsW(0, handle, nullptr, setting, value, 256, &length);
    ReleaseActCtx(handle);
    if (!read) return 1;
    std::printf("%s\n", Utf8(value).c_str());
    return 0;
}

BOOL CALLBACK OnMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& m = info.rcMonitor;
    std::printf("%ld,%ld,%ld,%ld %s\n", m.left, m.top, m.right, m.bottom,
                (info.dwFlags & MONITORINFOF_PRIMARY) ? "primary" : "secondary");
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"--monitors") return EnumDisplayMonitors(nullptr, nullptr, OnMonitor, 0) ? 0 : 1;
    if (argc == 4 && std::wstring(argv[1]) == L"--manifest") return ManifestSetting(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-texts TITLE-PREFIX\n");
        return 2;
    }
    prefix = argv[1];
    EnumWindows(OnTopLevel, 0);
    return found ? 0 : 1;
}
