// Prints the texts of the visible top-level windows whose title starts with
// the argument, and of every window inside them, one "class: text" line each
// in UTF-8: what a test cannot read off the screen (a label, a page of the
// setup program). Ends with 1 when no such window is shown.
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

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-texts TITLE-PREFIX\n");
        return 2;
    }
    prefix = argv[1];
    EnumWindows(OnTopLevel, 0);
    return found ? 0 : 1;
}
