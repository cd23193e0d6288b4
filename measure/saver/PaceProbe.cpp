// Preloaded into the real saver by measure/measure_cpu.py: counts the frames it
// shows, the idle calls GLUT makes, the autoplayer's steps and the spin's
// steps, without changing the saver. A step is seen as its deadline moving
// on: nextAutoplayTick after an idle call, viewState.nextSpinUpdate after a
// frame. The two are found at the offsets that VOXTRA_PROBE_SYMBOLS gives
// ("nextAutoplayTick=HEX viewState=HEX", from nm), from the program's load
// address. The counts live in the file named by VOXTRA_PROBE_COUNTERS,
// mapped shared, so the measurement reads them while the saver runs: four
// unsigned 64-bit numbers, frames, idle calls, autoplayer steps, spin steps.
// With VOXTRA_PROBE_SEED set, every srand takes that seed instead, so that
// every run plays the same game.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shell/ViewState.h"

namespace {

volatile uint64_t* counters;
const int32_t* autoplayDeadline;
const int32_t* spinDeadline;
int32_t lastAutoplayDeadline, lastSpinDeadline;
void (*saverIdle)();

int MainProgram(dl_phdr_info* info, size_t, void* base) {
    *static_cast<uintptr_t*>(base) = info->dlpi_addr;  // the first object is the program
    return 1;
}

uintptr_t SymbolOffset(const char* symbols, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* p = symbols; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == symbols || p[-1] == ' ') && p[length] == '=')
            return static_cast<uintptr_t>(std::strtoull(p + length + 1, nullptr, 16));
    return 0;
}

__attribute__((constructor)) void Start() {
    const char* path = std::getenv("VOXTRA_PROBE_COUNTERS");
    const char* symbols = std::getenv("VOXTRA_PROBE_SYMBOLS");
    if (path == nullptr || symbols == nullptr) return;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, 4096) == 0) {
        void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED) counters = static_cast<volatile uint64_t*>(shared);
    }
    close(fd);
    uintptr_t base = 0;
    dl_iterate_phdr(&MainProgram, &base);
    const uintptr_t autoplay = SymbolOffset(symbols, "nextAutoplayTick");
    const uintptr_t view = SymbolOffset(symbols, "viewState");
    if (autoplay != 0) autoplayDeadline = reinterpret_cast<const int32_t*>(base + autoplay);
    if (view != 0)
        spinDeadline = reinterpret_cast<const int32_t*>(base + view + offsetof(ViewState, nextSpinUpdate));
}

void CountedIdle() {
    saverIdle();
    if (counters == nullptr) return;
    counters[1]++;
    if (autoplayDeadline && *autoplayDeadline != lastAutoplayDeadline) {
        lastAutoplayDeadline = *autoplayDeadline;
        counters[2]++;
    }
}

}  // namespace

extern "C" void glutSwapBuffers() {
    static void (*swap)() = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    if (counters) {
        counters[0]++;
        if (spinDeadline && *spinDeadline != lastSpinDeadline) {
            lastSpinDeadline = *spinDeadline;
            counters[3]++;
        }
    }
    swap();
}

extern "C" void glutIdleFunc(void (*callback)()) {
    static void (*registerIdle)(void (*)()) =
        reinterpret_cast<void (*)(void (*)())>(dlsym(RTLD_NEXT, "glutIdleFunc"));
    saverIdle = callback;
    registerIdle(callback ? &CountedIdle : nullptr);
}

extern "C" void srand(unsigned seed) {
    static const auto seedGenerator = reinterpret_cast<void (*)(unsigned)>(dlsym(RTLD_NEXT, "srand"));
    if (const char* fixed = std::getenv("VOXTRA_PROBE_SEED")) seed = unsigned(std::strtoul(fixed, nullptr, 10));
    seedGenerator(seed);
}
