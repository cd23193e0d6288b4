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
//
//   window-texts --state TITLE
//
// prints instead the state of the shown top-level window titled exactly
// TITLE, as its own thread holds it (see State below); ends with 1 when no
// such window is shown.
//
//   window-texts --watch
//
// answers the same for each line read, until standard input ends: a test
// waiting for a key's effect asks many times, and a Wine process per question
// would take longer than the dialog. A line "=TITLE" asks about the window
// titled exactly TITLE, "^TITLE" about the first whose title starts so.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring prefix;
bool found = false;

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring TextOf(HWND window);

void Print(HWND window) {
    wchar_t className[256] = L"";
    GetClassNameW(window, className, 256);
    std::printf("%s: %s\n", Utf8(className).c_str(), Utf8(TextOf(window)).c_str());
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

// A text on one line: backslash, line feed, carriage return and tab escaped.
std::string Escaped(const std::wstring& text) {
    std::string out;
    for (char c : Utf8(text)) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// WM_GETTEXT reaches into the other process, which GetWindowText does not.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
    std::wstring text(size_t(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(&text[0]), SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(std::min(size_t(copied), text.size()));
    return text;
}

// A check box's or radio button's BM_GETCHECK; -1 for every other window.
long CheckState(HWND window) {
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    if (lstrcmpiW(className, L"Button") != 0) return -1;
    switch (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: break;
    default: return -1;
    }
    DWORD_PTR check = 0;
    SendMessageTimeoutW(window, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &check);
    return long(check);
}

struct Search {
    std::wstring title;
    bool wholeTitle;
    HWND found;
};

bool Matches(const Search& search, HWND window) {
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    const std::wstring shown(title);
    return IsWindowVisible(window) &&
           (search.wholeTitle ? shown == search.title : shown.compare(0, search.title.size(), search.title) == 0);
}

BOOL CALLBACK OnTitled(HWND window, LPARAM lParam) {
    Search& search = *reinterpret_cast<Search*>(lParam);
    if (!Matches(search, window)) return TRUE;
    search.found = window;
    return FALSE;
}

BOOL CALLBACK OnControl(HWND window, LPARAM) {
    wchar_t className[256] = L"";
    GetClassNameW(window, className, 256);
    // An edit box's selection: what typing replaces.
    DWORD_PTR selection = 0;
    const bool edit = lstrcmpiW(className, L"Edit") == 0 &&
                      SendMessageTimeoutW(window, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection);
    std::printf("control %llu %d %ld %d %ld %ld %s\t%s\n", (unsigned long long)(UINT_PTR)window,
                GetDlgCtrlID(window), CheckState(window), IsWindowVisible(window) ? 1 : 0,
                edit ? long(LOWORD(selection)) : -1L, edit ? long(HIWORD(selection)) : -1L, Utf8(className).c_str(),
                Escaped(TextOf(window)).c_str());
    return TRUE;
}

unsigned long long Number(HWND window) { return (unsigned long long)(UINT_PTR)window; }

// What input goes to: the system's foreground window, and within the window's
// own thread the active window and the window with the keyboard focus
// (GetGUIThreadInfo, which reads another thread's state); then every window
// inside it, with its control id, check state, visibility, class and text.
// "window 0" alone when none is shown; "end" after each answer. SELECTION
// is an edit box's "START END", "-1 -1" for other windows.
//
//   window HWND
//   foreground HWND TITLE
//   active HWND
//   focus HWND
//   control HWND ID CHECK VISIBLE SELECTION CLASS<tab>TEXT
//   end
bool State(const std::wstring& title, bool wholeTitle) {
    // Of several windows so titled, the one input goes to.
    Search search{title, wholeTitle, nullptr};
    if (GetForegroundWindow() && Matches(search, GetForegroundWindow())) search.found = GetForegroundWindow();
    else EnumWindows(OnTitled, LPARAM(&search));
    std::printf("window %llu\n", Number(search.found));
    if (search.found) {
        HWND foreground = GetForegroundWindow();
        wchar_t foregroundTitle[512] = L"";
        if (foreground) GetWindowTextW(foreground, foregroundTitle, 512);
        std::printf("foreground %llu %s\n", Number(foreground), Escaped(foregroundTitle).c_str());
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(search.found, nullptr), &thread)) thread = GUITHREADINFO{};
        std::printf("active %llu\nfocus %llu\n", Number(thread.hwndActive), Number(thread.hwndFocus));
        EnumChildWindows(search.found, OnControl, 0);
    }
    std::printf("end\n");
    std::fflush(stdout);
    return search.found != nullptr;
}

int Watch() {
    std::vector<char> line(4096);
    while (std::fgets(line.data(), int(line.size()), stdin)) {
        std::string request(line.data());
        while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) request.pop_back();
        if (request.empty() || (request[0] != '=' && request[0] != '^')) {
            std::printf("error: a line is =TITLE or ^TITLE\nend\n");
            std::fflush(stdout);
            continue;
        }
        const std::string utf8 = request.substr(1);
        std::wstring title(utf8.size() + 1, L'\0');
        title.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), &title[0],
                                                int(title.size()))));
        State(title, request[0] == '=');
    }
    return 0;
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
    if (argc == 2 && std::wstring(argv[1]) == L"--monitors")
        return EnumDisplayMonitors(nullptr, nullptr, OnMonitor, 0) ? 0 : 1;
    if (argc == 4 && std::wstring(argv[1]) == L"--manifest") return ManifestSetting(argv[2], argv[3]);
    if (argc == 2 && std::wstring(argv[1]) == L"--watch") return Watch();
    if (argc == 3 && std::wstring(argv[1]) == L"--state") return State(argv[2], true) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-texts TITLE-PREFIX\n");
        return 2;
    }
    prefix = argv[1];
    EnumWindows(OnTopLevel, 0);
    return found ? 0 : 1;
}
