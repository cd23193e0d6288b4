#include "platform/HostWindow.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/x11/ScreenCover.h"

namespace {

// The host's window, watched over a connection of our own: GLUT reads every
// event of its own connection and drops those of windows it did not make.
struct Host {
    Display* watch = nullptr;  // null when not hosted
    Window window = 0;
    int width = 0;
    int height = 0;
    bool gone = false;  // its DestroyNotify has been read
    int glutWindow = 0;  // the saver's window inside it, or on its own
};
Host host;

// Without a host, whether the saver covers the screen itself: false only
// when the display cannot be opened, which glutInit then reports.
bool covering = false;



// A window id's text for a message: quoted, on one line whatever it holds.
std::string Quoted(const char* value) {
    std::string text = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
        if (*p < 0x20 || *p == 0x7f || *p == '"' || *p == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", *p);
            text += escaped;
        } else {
            text += static_cast<char>(*p);
        }
    }
    return text + "\"";
}

// Where the window id came from, for messages: the variable or the switch.
const char* hostSource = HostWindowVariable;

void ReportBadHost(const char* value, const char* problem) {
    std::fprintf(stderr, "3dvoxtrass: %s %s %s\n", hostSource, Quoted(value).c_str(), problem);
}

int trappedError = 0;
int TrapError(Display*, XErrorEvent* error) {
    trappedError = error->error_code;
    return 0;
}

// Whether the host's window has been destroyed. Called from an error handler
// of GLUT's connection, so it only makes requests on the watching one; the
// round trip there brings in every event sent before the failed request.
bool HostWindowGone() {
    if (host.gone) return true;
    XSync(host.watch, False);
    XEvent event;
    host.gone = XCheckTypedWindowEvent(host.watch, host.window, DestroyNotify, &event);
    return host.gone;
}

// Hosted, an X error on GLUT's connection usually means the host destroyed
// its window while a frame was drawn into the saver's child of it: that ends
// the saver quietly, as a destroyed window should. Any other error ends it
// with one line instead of Xlib's report. Inside Xlib, so _exit.
int OnHostedXError(Display* display, XErrorEvent* error) {
    if (HostWindowGone()) _exit(0);
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "3dvoxtrass: X error in the host's window: %s (request %d)\n", text,
                 error->request_code);
    _exit(1);
}

int OnHostedIOError(Display*) {
    std::fprintf(stderr, "3dvoxtrass: lost the connection to the X display\n");
    _exit(1);
}

void PollThenIdle();
void (*hostedIdle)() = nullptr;

// Reads a host window id: decimal digits, or 0x / 0X and hexadecimal digits,
// with optional blanks around them. False for anything else, for 0 and for
// values beyond 32 bits, which no X resource id can have.
bool ParseHostWindowId(const char* text, unsigned long& id) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t value = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        value = value * base + digit;
        if (value > UINT32_MAX) return false;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (*p != '\0' || digits == 0 || value == 0) return false;
    id = static_cast<unsigned long>(value);
    return true;
}

}  // namespace

// freeglut maps every window that it creates at the top level before
// glutCreateWindow returns, and offers no way to give that window a parent.
// Reparenting it afterwards comes too late: by then it has been mapped at
// the top level, so it would flash on the screen and the host's window
// manager would see a stray window. The saver therefore provides Xlib's
// XCreateWindow itself and, only while CreateSaverWindow is making the
// hosted window, puts the window GLUT asks for at the root inside the host's
// window instead; every other call goes straight on to libX11's.
//
// This relies on dynamic linking: libglut.so resolves XCreateWindow through
// the global symbol scope, where the executable comes before libX11.so,
// provided the executable exports the symbol (GNU ld does so because
// libglut.so refers to it; -Wl,--export-dynamic-symbol, set where the saver
// is linked, says so outright); glibc's dlsym(RTLD_NEXT) then finds libX11's
// own. A build that links freeglut or libX11 statically, or hides the
// symbol, silently bypasses this function and the hosted window opens at the
// top level: the host tests watch the root window for exactly that and fail
// (checked with the symbol made local in this object).
//
// Without a host the same way makes the saver's window inside the screen
// cover from the start, at its monitor's place: a window mapped at the top
// level would already be the window manager's. Bypassed, the saver falls
// back to GLUT's full screen, which leaves the desktop showing where the
// monitor tests look.
//
// Set only while GLUT creates the saver's window: the window that GLUT asks
// for at the top level is made inside this one instead.
static Window adoptingParent = 0;

// Set only while GLUT creates the saver's window without a host: the window
// GLUT asks for at the top level is made inside this cover, at the well's
// monitor; here it is recorded, with its connection.
static Window placingInCover = 0;
static Display* placedDisplay = nullptr;
static Window placedWindow = 0;

extern "C" Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width,
                                unsigned int height, unsigned int borderWidth, int depth,
                                unsigned int windowClass, Visual* visual, unsigned long valueMask,
                                XSetWindowAttributes* attributes) {
    using CreateWindowFunction =
        Window (*)(Display*, Window, int, int, unsigned int, unsigned int, unsigned int, int,
                   unsigned int, Visual*, unsigned long, XSetWindowAttributes*);
    static const auto createWindow =
        reinterpret_cast<CreateWindowFunction>(dlsym(RTLD_NEXT, "XCreateWindow"));
    if (createWindow == nullptr) {
        std::fprintf(stderr, "3dvoxtrass: libX11's XCreateWindow not found\n");
        _exit(1);
    }
    if (adoptingParent != 0 && parent == DefaultRootWindow(display)) {
        parent = adoptingParent;
        adoptingParent = 0;
    }
    if (placingInCover != 0 && parent == DefaultRootWindow(display)) {
        parent = placingInCover;
        placingInCover = 0;
        const ScreenBox monitor = WellMonitor();
        placedDisplay = display;
        placedWindow = createWindow(display, parent, monitor.x, monitor.y, monitor.width, monitor.height,
                                    borderWidth, depth, windowClass, visual, valueMask, attributes);
        return placedWindow;
    }
    return createWindow(display, parent, x, y, width, height, borderWidth, depth, windowClass,
                        visual, valueMask, attributes);
}

bool ConnectToHostWindow(int argc, char** argv) {
    const char* value = nullptr;
    if (argc >= 2 && IsWindowIdSwitch(argv[1])) {
        hostSource = argv[1];
        if (argc < 3) {
            std::fprintf(stderr, "3dvoxtrass: %s is missing its window id\n", argv[1]);
            return false;
        }
        value = argv[2];
    } else {
        hostSource = HostWindowVariable;
        value = std::getenv(HostWindowVariable);
        if (value == nullptr) {
            // No host: the saver covers the screen itself. A display that
            // cannot be opened is left to GLUT to report.
            covering = StartScreenCover();
            return true;
        }
    }

    unsigned long id = 0;
    if (!ParseHostWindowId(value, id)) {
        ReportBadHost(value, "is not a window id (decimal or 0x hexadecimal, 1 to 0xffffffff)");
        return false;
    }
    Display* watch = XOpenDisplay(nullptr);
    if (watch == nullptr) {
        ReportBadHost(value, "cannot be used: the X display cannot be opened");
        return false;
    }
    // Select first, then ask: a window destroyed in between fails the
    // question instead of slipping away unnoticed.
    trappedError = 0;
    XErrorHandler previous = XSetErrorHandler(&TrapError);
    XSelectInput(watch, id, StructureNotifyMask);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(watch, id, &attributes);
    XSync(watch, False);
    XSetErrorHandler(previous);

    const char* problem = nullptr;
    if (!found || trappedError != 0)
        problem = "names no window on this display";
    else if (attributes.root != DefaultRootWindow(watch))
        problem = "names a window on another screen than the display's default one";
    else if (attributes.c_class != InputOutput)
        problem = "names an input-only window, which cannot be drawn in";
    if (problem != nullptr) {
        ReportBadHost(value, problem);
        XCloseDisplay(watch);
        return false;
    }
    host.watch = watch;
    host.window = id;
    host.width = attributes.width;
    host.height = attributes.height;
    return true;
}

void SaverWindowSize(int& width, int& height) {
    if (host.watch) {
        width = host.width;
        height = host.height;
        return;
    }
    width = height = 0;
    if (covering) {
        const ScreenBox monitor = WellMonitor();
        width = monitor.width;
        height = monitor.height;
    }
}

// The window fills the well's monitor or the host's window; the drawing
// surface inside it is the square.
bool SaverWindowIsTheSquare() { return false; }

void CreateSaverWindow(const char* title) {
    if (host.watch == nullptr && !covering) {
        glutCreateWindow(title);
        return;
    }
    if (host.watch == nullptr) {
        const ScreenBox monitor = WellMonitor();
        glutInitWindowPosition(monitor.x, monitor.y);
        glutInitWindowSize(monitor.width, monitor.height);
        placingInCover = MapScreenCover();
        host.glutWindow = glutCreateWindow(title);
        placingInCover = 0;
        return;
    }
    XSetErrorHandler(&OnHostedXError);
    XSetIOErrorHandler(&OnHostedIOError);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(host.width, host.height);
    adoptingParent = host.window;
    host.glutWindow = glutCreateWindow(title);
    adoptingParent = 0;
}

void ShowSaverWindow() {
    if (host.watch != nullptr) return;
    if (placedWindow != 0)
        TakeSaverWindow(placedDisplay, placedWindow, host.glutWindow);
    else
        glutFullScreen();
}

void PollHostWindow() {
    if (host.watch == nullptr) {
        if (covering) PollScreenCover();
        return;
    }
    int width = host.width;
    int height = host.height;
    while (XPending(host.watch) > 0) {
        XEvent event;
        XNextEvent(host.watch, &event);
        if (event.xany.window != host.window) continue;
        if (event.type == DestroyNotify) {
            // What GLUT and the driver tear down at exit may touch windows
            // that went with the host's; the error handler knows why.
            host.gone = true;
            std::exit(0);
        }
        if (event.type == ConfigureNotify) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
        }
    }
    if (width != host.width || height != host.height) {
        host.width = width;
        host.height = height;
        // Whichever window the last callback left current.
        const int current = glutGetWindow();
        glutSetWindow(host.glutWindow);
        glutReshapeWindow(width, height);
        glutSetWindow(current);
    }
}

namespace {

void PollThenIdle() {
    PollHostWindow();
    hostedIdle();
}

}  // namespace

IdleFunction WithHostPolling(IdleFunction idle) {
    if (host.watch == nullptr && !covering) return idle;
    hostedIdle = idle;
    return &PollThenIdle;
}
