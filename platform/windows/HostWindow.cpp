#include <windows.h>

#include <GL/freeglut.h>
#include <cstdlib>

#include "platform/HostWindow.h"

// Windows draws OpenGL in child windows, but Wine, where this build is
// tested, keeps a child window's OpenGL off screen. So here the saver's GLUT
// window is itself the square in which the well is drawn, centred on the
// primary monitor, and plain black windows cover the rest of every monitor.

namespace {

constexpr const wchar_t* CoverClass = L"3DVoxtraCover";

// The square on the primary monitor.
RECT Square() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const int side = width < height ? width : height;
    RECT square = {(width - side) / 2, (height - side) / 2, 0, 0};
    square.right = square.left + side;
    square.bottom = square.top + side;
    return square;
}

// Input on the black covers ends the saver as it does in the GLUT window.
LRESULT CALLBACK CoverProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_CLOSE:
            std::exit(0);
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
    }
    return DefWindowProcW(window, message, w, l);
}

void Cover(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CoverClass, L"", WS_POPUP, left, top,
                                 right - left, bottom - top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (cover) ShowWindow(cover, SW_SHOWNOACTIVATE);
}

// Every monitor but the square: a monitor the square meets around it, the
// others whole. Not only the primary one may meet it: Wine can report
// another monitor on the very place of the primary, and a cover laid on top
// of the square would hide the well.
BOOL CALLBACK CoverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& m = info.rcMonitor;
    const RECT square = Square();
    RECT s;
    if (!IntersectRect(&s, &m, &square)) {
        Cover(m.left, m.top, m.right, m.bottom);
        return TRUE;
    }
    Cover(m.left, m.top, m.right, s.top);        // above
    Cover(m.left, s.bottom, m.right, m.bottom);  // below
    Cover(m.left, s.top, s.left, s.bottom);      // left
    Cover(s.right, s.top, m.right, s.bottom);    // right
    return TRUE;
}

}  // namespace

bool ConnectToHostWindow(int, char**) {
    // Under Wine the X display's name reaches the Windows environment, and
    // freeglut would take it for a display of its own and complain.
    _putenv("DISPLAY=");
    return true;
}

void SaverWindowSize(int& width, int& height) {
    const RECT square = Square();
    width = square.right - square.left;
    height = square.bottom - square.top;
}

bool SaverWindowIsTheSquare() { return true; }

void CreateSaverWindow(const char* title) {
    const RECT square = Square();
    glutInitWindowPosition(square.left, square.top);
    glutInitWindowSize(square.right - square.left, square.bottom - square.top);
    glutCreateWindow(title);
}

void ShowSaverWindow() {
    // The GLUT window, current with its context, loses its frame and sits
    // exactly on the square, above everything.
    const RECT square = Square();
    if (HWND window = WindowFromDC(wglGetCurrentDC())) {
        SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        SetWindowLongPtrW(window, GWL_EXSTYLE, WS_EX_TOPMOST);
        SetWindowPos(window, HWND_TOPMOST, square.left, square.top, square.right - square.left,
                     square.bottom - square.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        SetForegroundWindow(window);
    }
    WNDCLASSW coverClass{};
    coverClass.lpfnWndProc = CoverProcedure;
    coverClass.hInstance = GetModuleHandleW(nullptr);
    coverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = CoverClass;
    if (RegisterClassW(&coverClass)) EnumDisplayMonitors(nullptr, nullptr, CoverMonitor, 0);
}

void PollHostWindow() {}

IdleFunction WithHostPolling(IdleFunction idle) { return idle; }
