/*
 * Asks GLX to hold buffer swaps to the display's refresh, going through the swap-interval
 * extensions until one is both listed and found by name; it acts on the calling thread's current
 * drawable, so a context must be current first.
 */
#include "platform/SwapControl.h"

#include <GL/glx.h>

#include <cstring>

namespace {

// True when name is a whole word of the space-separated extension list.
bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        // "GLX_EXT_swap_control" also matches the start of "GLX_EXT_swap_control_tear"; the '_'
        // after it fails endsWord and the search goes on.
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

template <typename Function>
Function Lookup(const char* name) {
    // A non-null pointer does not prove support, so callers check the extension list first.
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

bool RequestVerticalSync() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));

    // The three extensions in order of preference; each sets the interval of
    // the current drawable or context to one frame.
    if (HasExtension(extensions, "GLX_EXT_swap_control")) {
        using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
        if (auto set = Lookup<SwapIntervalEXT>("glXSwapIntervalEXT")) {
            set(display, drawable, 1);
            // The EXT call returns no status, so true means only that the interval was requested.
            return true;
        }
    }
    if (HasExtension(extensions, "GLX_MESA_swap_control")) {
        using SwapIntervalMESA = int (*)(unsigned);
        // Zero means success; an error code returns false without trying SGI.
        if (auto set = Lookup<SwapIntervalMESA>("glXSwapIntervalMESA")) return set(1) == 0;
    }
    if (HasExtension(extensions, "GLX_SGI_swap_control")) {
        using SwapIntervalSGI = int (*)(int);
        if (auto set = Lookup<SwapIntervalSGI>("glXSwapIntervalSGI")) return set(1) == 0;
    }
    return false;
}
