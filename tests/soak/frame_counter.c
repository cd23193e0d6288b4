/* Preloaded into the real saver by tools/soak.sh: counts the frames it shows
 * (glutSwapBuffers) and the idle calls GLUT makes (through the callback the
 * saver registers with glutIdleFunc), without changing the saver. The counts
 * live in the file named by VOXTRA_SOAK_COUNTERS, mapped shared, so the soak
 * reads them while the saver runs: two unsigned 64-bit numbers, frames then
 * idle calls. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static volatile uint64_t* counters;
static void (*saverIdle)(void);

__attribute__((constructor)) static void MapCounters(void) {
    const char* path = getenv("VOXTRA_SOAK_COUNTERS");
    if (path == NULL) return;
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, 4096) == 0) {
        void* shared = mmap(NULL, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED) counters = shared;
    }
    close(fd);
}

void glutSwapBuffers(void) {
    static void (*swap)(void);
    if (swap == NULL) swap = (void (*)(void))dlsym(RTLD_NEXT, "glutSwapBuffers");
    if (counters) counters[0]++;
    swap();
}

static void CountedIdle(void) {
    if (counters) counters[1]++;
    saverIdle();
}

void glutIdleFunc(void (*callback)(void)) {
    static void (*registerIdle)(void (*)(void));
    if (registerIdle == NULL) registerIdle = (void (*)(void (*)(void)))dlsym(RTLD_NEXT, "glutIdleFunc");
    saverIdle = callback;
    registerIdle(callback ? CountedIdle : NULL);
}
