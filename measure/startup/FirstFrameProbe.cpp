// Preloaded into the saver to time its start-up: reports the milliseconds
// from the moment the process's libraries are loaded (before any of the
// saver's own objects are built) to its first buffer swap, and the swap's
// moment on the monotonic clock, then ends the
// process. Nothing of the saver is changed for the measurement.
#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

std::chrono::steady_clock::time_point loaded;

__attribute__((constructor)) void RecordLoad() { loaded = std::chrono::steady_clock::now(); }

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap realSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    realSwap(display, drawable);
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - loaded).count();
    // The swap's time on the monotonic clock too, for timings that start
    // outside the saver (the idle launcher's deadline).
    const double at = std::chrono::duration<double>(now.time_since_epoch()).count();
    std::fprintf(stderr, "first frame after %.1f ms, at %.4f s\n", ms, at);
    _exit(0);
}
