#include "platform/x11/ScreenCover.h"

#include <GL/freeglut.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct Layout {
    ScreenBox screen;
    ScreenBox well;
    bool operator==(const Layout& other) const { return screen == other.screen && well == other.well; }
};

struct Cover {
    // A connection of its own: GLUT reads every event of its connection and
    // drops those of windows it did not make, such as the root's.
    Display* watch = nullptr;
    Window root = 0;
    bool monitorsFromRandr = false;
    int randrEvents = 0;  // RandR's first event number, when there is RandR
    Layout layout;
    Window black = 0;  // made over the watching connection

    Display* display = nullptr;  // GLUT's connection
    Window saver = 0;
    int glutWindow = 0;
    Cursor blank = None;  // on GLUT's connection
    bool keyboardGrabbed = false;
    bool pointerGrabbed = false;
};
Cover cover;

Cursor BlankCursor(Display* display, Window window) {
    static const char nothing[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(display, window, nothing, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
    return cursor;
}

ScreenBox Clipped(ScreenBox box, const ScreenBox& screen) {
    const int right = std::min(box.x + box.width, screen.width);
    const int bottom = std::min(box.y + box.height, screen.height);
    box.x = std::max(box.x, 0);
    box.y = std::max(box.y, 0);
    box.width = std::max(right - box.x, 0);
    box.height = std::max(bottom - box.y, 0);
    return box;
}

bool Holds(const ScreenBox& box, int x, int y) {
    return x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
}

// The monitors inside the screen and the primary one's index (-1: none).
std::vector<ScreenBox> Monitors(const ScreenBox& screen, int& primary) {
    std::vector<ScreenBox> monitors;
    primary = -1;
    auto add = [&](int x, int y, int width, int height, bool isPrimary) {
        const ScreenBox box = Clipped({x, y, width, height}, screen);
        if (box.width <= 0 || box.height <= 0) return;
        if (isPrimary && primary < 0) primary = static_cast<int>(monitors.size());
        monitors.push_back(box);
    };
    if (cover.monitorsFromRandr) {
        int count = 0;
        if (XRRMonitorInfo* found = XRRGetMonitors(cover.watch, cover.root, True, &count)) {
            for (int i = 0; i < count; ++i)
                add(found[i].x, found[i].y, found[i].width, found[i].height, found[i].primary);
            XRRFreeMonitors(found);
        }
    }
    int eventBase = 0, errorBase = 0;
    if (monitors.empty() && XineramaQueryExtension(cover.watch, &eventBase, &errorBase) &&
        XineramaIsActive(cover.watch)) {
        int count = 0;
        if (XineramaScreenInfo* found = XineramaQueryScreens(cover.watch, &count)) {
            for (int i = 0; i < count; ++i)
                add(found[i].x_org, found[i].y_org, found[i].width, found[i].height, false);
            XFree(found);
        }
    }
    if (monitors.empty()) monitors.push_back(screen);
    return monitors;
}

Layout ReadLayout() {
    Layout layout;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(cover.watch, cover.root, &root, &x, &y, &width, &height, &border, &depth);
    layout.screen = {0, 0, static_cast<int>(width), static_cast<int>(height)};
    int primary = -1;
    const std::vector<ScreenBox> monitors = Monitors(layout.screen, primary);
    if (primary < 0) {
        // No primary monitor: the one the pointer is on, else the first.
        primary = 0;
        Window child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned buttons = 0;
        if (XQueryPointer(cover.watch, cover.root, &root, &child, &rootX, &rootY, &winX, &winY, &buttons)) {
            for (size_t i = 0; i < monitors.size(); ++i) {
                if (Holds(monitors[i], rootX, rootY)) {
                    primary = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    layout.well = monitors[primary];
    return layout;
}

// Above every other window of the screen, with the saver's inside it.
void Raise() {
    XRaiseWindow(cover.watch, cover.black);
    XFlush(cover.watch);
}

void GrabInput() {
    if (!cover.keyboardGrabbed)
        cover.keyboardGrabbed = XGrabKeyboard(cover.display, cover.saver, False, GrabModeAsync, GrabModeAsync,
                                              CurrentTime) == GrabSuccess;
    // Every button press and release is reported to the saver's window,
    // wherever the pointer is, which the blank cursor hides everywhere.
    if (!cover.pointerGrabbed)
        cover.pointerGrabbed = XGrabPointer(cover.display, cover.saver, False, ButtonPressMask | ButtonReleaseMask,
                                            GrabModeAsync, GrabModeAsync, None, cover.blank,
                                            CurrentTime) == GrabSuccess;
}

void FollowLayout() {
    const Layout now = ReadLayout();
    if (now == cover.layout) return;
    cover.layout = now;
    XMoveResizeWindow(cover.watch, cover.black, 0, 0, now.screen.width, now.screen.height);
    XFlush(cover.watch);
    // Whichever window the last callback left current.
    const int current = glutGetWindow();
    glutSetWindow(cover.glutWindow);
    glutPositionWindow(now.well.x, now.well.y);
    glutReshapeWindow(now.well.width, now.well.height);
    glutSetWindow(current);
    Raise();
}

}  // namespace

bool StartScreenCover() {
    cover.watch = XOpenDisplay(nullptr);
    if (cover.watch == nullptr) return false;
    cover.root = DefaultRootWindow(cover.watch);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(cover.watch, &eventBase, &errorBase) && XRRQueryVersion(cover.watch, &major, &minor)) {
        cover.randrEvents = eventBase;
        cover.monitorsFromRandr = major > 1 || (major == 1 && minor >= 5);
        // Before RandR 1.2 there are no CRTC and output events to ask for.
        const bool outputs = major > 1 || (major == 1 && minor >= 2);
        XRRSelectInput(cover.watch, cover.root,
                       RRScreenChangeNotifyMask |
                           (outputs ? RRCrtcChangeNotifyMask | RROutputChangeNotifyMask : 0));
    }
    // The root's own size, and every other top-level window mapped or
    // restacked, perhaps above the saver.
    XSelectInput(cover.watch, cover.root, StructureNotifyMask | SubstructureNotifyMask);
    cover.layout = ReadLayout();
    return true;
}

ScreenBox WellMonitor() { return cover.layout.well; }

Window MapScreenCover() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(cover.watch, DefaultScreen(cover.watch));
    attributes.cursor = BlankCursor(cover.watch, cover.root);
    // Should the grab fail, a button on the cover still ends the saver.
    attributes.event_mask = ButtonPressMask;
    const ScreenBox& screen = cover.layout.screen;
    cover.black = XCreateWindow(cover.watch, cover.root, 0, 0, screen.width, screen.height, 0, CopyFromParent,
                                InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &attributes);
    XStoreName(cover.watch, cover.black, "3D Voxtra cover");
    XMapRaised(cover.watch, cover.black);
    // There before GLUT makes the saver's window inside it over its own
    // connection.
    XSync(cover.watch, False);
    return cover.black;
}

void TakeSaverWindow(Display* display, Window window, int glutWindow) {
    cover.display = display;
    cover.saver = window;
    cover.glutWindow = glutWindow;
    cover.blank = BlankCursor(display, window);
    Raise();
    // Keys reach the saver even before the keyboard grab holds.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    GrabInput();
}

void PollScreenCover() {
    if (cover.watch == nullptr || cover.saver == 0) return;
    bool changed = false;
    bool restacked = false;
    while (XPending(cover.watch) > 0) {
        XEvent event;
        XNextEvent(cover.watch, &event);
        if (cover.randrEvents != 0 && (event.type == cover.randrEvents + RRScreenChangeNotify ||
                                       event.type == cover.randrEvents + RRNotify)) {
            XRRUpdateConfiguration(&event);
            changed = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == cover.root) {
            changed = true;
        } else if (event.type == ButtonPress && event.xbutton.window == cover.black) {
            // As a button on the saver's own window does: GLUT's windows
            // and OpenGL contexts go before exit, while the driver is whole.
            glutExit();
            std::exit(0);
        } else if (event.type == MapNotify || event.type == ConfigureNotify) {
            const Window moved = event.type == MapNotify ? event.xmap.window : event.xconfigure.window;
            if (moved != cover.black && moved != cover.saver) restacked = true;
        }
    }
    if (changed) FollowLayout();
    if (restacked) Raise();
    if (!cover.keyboardGrabbed || !cover.pointerGrabbed) GrabInput();
}
