// Milliseconds per frame of the real display callback, in a window of the
// saver's own size and one of a full-HD screen, for an empty, a typical and
// a full well, with the picture texture and without, drawing every cube face
// or only the visible ones. glFinish ends every frame, so the time includes
// the rasterising that the driver would otherwise still have queued; wall
// time, since the software rasteriser works on threads of its own.
//
// VOXTRA_FRAME_ITERATIONS sets the frames per case (300). Under callgrind
// (--collect-atstart=no) only the timed frames are counted, and each case
// dumps its counts under its label, so that instructions per frame can be
// told apart from the machine's load.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

#include "render/CellDrawing.h"
#include "render/FrameRenderer.h"
#include "render/RenderSetup.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"

namespace {

struct WindowSize {
    int width, height;
};
// The last two are the saver's square surface on 2560 x 1440 and 3840 x 2160
// screens.
const WindowSize Sizes[] = {{600, 600}, {1920, 1080}, {1440, 1440}, {2160, 2160}};

enum Well { Empty, Typical, Full };
const char* const WellNames[] = {"empty", "typical", "full"};

enum Faces { AllFaces, OnlyVisibleFaces };
const char* const FacesNames[] = {"every face", "visible faces"};

int reshapedWidth = 0, reshapedHeight = 0;

void RecordReshape(int width, int height) {
    reshapedWidth = width;
    reshapedHeight = height;
    OnReshape(width, height);
}

// Resizes the window and waits until the server has done it.
bool ResizeWindow(WindowSize size) {
    if (reshapedWidth == size.width && reshapedHeight == size.height) return true;
    glutReshapeWindow(size.width, size.height);
    for (int k = 0; k < 2000; ++k) {
        glutMainLoopEvent();
        if (reshapedWidth == size.width && reshapedHeight == size.height) return true;
    }
    return false;
}

// Half the well settled with a few holes in every layer, in a fixed pattern,
// and a four-cell piece falling near the top.
void FillWell(Well well) {
    settledGrid.Clear();
    pieceGrid.Clear();
    if (well == Empty) return;
    const int layers = well == Full ? WellHeight : WellHeight / 2;
    for (int y = 0; y < layers; ++y)
        for (int x = 0; x < WellWidth; ++x)
            for (int z = 0; z < WellDepth; ++z) {
                const bool hole = well == Typical && (x * 7 + y * 5 + z * 3) % 6 == 0;
                if (!hole) settledGrid.Set(x, y, z, SettledCell);
            }
    if (well == Typical) {
        pieceGrid.Set(1, 16, 2, 2);
        pieceGrid.Set(2, 16, 2, 2);
        pieceGrid.Set(2, 17, 2, 2);
        pieceGrid.Set(2, 16, 3, 2);
    }
}

// The set-up the saver makes once at start, redone for each texture switch.
void SetUpRendering(int texturesEnabled) {
    glPopAttrib();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    if (textureId != 0) {
        const GLuint name = static_cast<GLuint>(textureId);
        glDeleteTextures(1, &name);
        textureId = 0;
    }
    settings.texturesEnabled = texturesEnabled;
    textureFileStorage.Release();
    settings.textureFile = new char[TextureFileCapacity]();
    std::snprintf(settings.textureFile, TextureFileCapacity, "%s", VOXTRA_DEFAULT_PICTURE);
    SetupRendering();
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void BM_Frame(benchmark::State& state) {
    const Faces faces = static_cast<Faces>(state.range(0));
    const WindowSize size = Sizes[state.range(1)];
    const Well well = static_cast<Well>(state.range(2));
    const int texturesEnabled = static_cast<int>(state.range(3));
    const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                              WellNames[well] + (texturesEnabled ? " textured" : " plain") + ", " +
                              FacesNames[faces];
    if (!ResizeWindow(size)) {
        state.SkipWithError("the window could not be resized");
        return;
    }
    SetUpRendering(texturesEnabled);
    if (texturesEnabled && textureId == 0) {
        state.SkipWithError("the picture could not be loaded");
        return;
    }
    FillWell(well);
    SetDrawEveryFace(faces == AllFaces);
    OnDisplay();  // the first frame pays for the driver's one-time work
    glFinish();
    const double cpuBefore = ProcessCpuMs();
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        OnDisplay();
        glFinish();
    }
    CALLGRIND_TOGGLE_COLLECT;
    // The CPU time of every thread, the rasteriser's included: unlike wall
    // time, it hardly grows when other work shares the machine.
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    CALLGRIND_DUMP_STATS_AT(label.c_str());
    SetDrawEveryFace(false);
    int cells = 0;
    for (int32_t v : sceneGrid.cells) cells += v != 0;
    state.counters["cells"] = cells;
    state.SetLabel(label);
}

// The floor under every frame: a window that is only cleared and swapped.
void BM_ClearAndSwap(benchmark::State& state) {
    const WindowSize size = Sizes[state.range(0)];
    if (!ResizeWindow(size)) {
        state.SkipWithError("the window could not be resized");
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
        glFinish();
    }
    state.counters["cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " clear and swap only");
}

int FramesPerCase() {
    const char* text = std::getenv("VOXTRA_FRAME_ITERATIONS");
    const int frames = text ? std::atoi(text) : 0;
    return frames > 0 ? frames : 300;
}

}  // namespace

BENCHMARK(BM_Frame)
    // Faces first: the two ways of drawing a well run one right after the other.
    ->ArgNames({"faces", "size", "well", "textures"})
    ->ArgsProduct({{AllFaces, OnlyVisibleFaces}, {0, 1, 2, 3}, {Empty, Typical, Full}, {0, 1}})
    ->Iterations(FramesPerCase())
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ClearAndSwap)
    ->ArgName("size")
    ->DenseRange(0, 3)
    ->Iterations(FramesPerCase())
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(Sizes[0].width, Sizes[0].height);
    glutInitWindowPosition(0, 0);
    glutCreateWindow("frame benchmark");
    glutDisplayFunc([] {});
    glutReshapeFunc(RecordReshape);
    ResizeWindow(Sizes[0]);
    glPushAttrib(GL_ALL_ATTRIB_BITS);  // the default state, restored for every set-up
    // A credit line on screen, as most of the time.
    messageTicker.Enqueue("Thank you for watching", 1 << 30);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    glutExit();  // while the OpenGL driver is whole, as the saver ends
    return 0;
}
