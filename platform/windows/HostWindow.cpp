#include <windows.h>

#include <GL/freeglut.h>
#include <cstdlib>

#include "platform/HostWindow.h"

namespace {

constexpr const wchar_t* CoverClass = L"3DVoxtraCover";

// The black windows over the monitors that the GLUT window leaves: input
// there ends the saver as it does in the GLUT window.
LRESULT CALLBACK CoverProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            std::exit(0);
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
        case WM_CLOSE:
            std::exit(0);
    }
    return DefWindowProcW(window, message, w, l);
}

BOOL CALLBACK CoverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
    const RECT& r = info.rcMonitor;
    HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CoverClass, L"", WS_POPUP, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (cover) ShowWindow(cover, SW_SHOWNOACTIVATE);
    return TRUE;
}

}  // namespace

bool IsWindowIdSwitch(const char*) { return false; }

bool ConnectToHostWindow(int, char**) {
    // Under Wine the X display's name reaches the Windows environment, and
    // freeglut would take it for a display of its own and complain.
    _putenv("DISPLAY=");
    return true;
}

// The primary monitor, where the well is drawn.
void SaverWindowSize(int& width, int& height) {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

void CreateSaverWindow(const char* title) { glutCreateWindow(title); }

void ShowSaverWindow() {
    glutFullScreen();
    WNDCLASSW coverClass{};
    coverClass.lpfnWndProc = CoverProcedure;
    coverClass.hInstance = GetModuleHandleW(nullptr);
    coverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = CoverClass;
    if (RegisterClassW(&coverClass)) EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, 0);
}

void PollHostWindow() {}

IdleFunction WithHostPolling(IdleFunction idle) { return idle; }
