// The screen saver's entry routine, and the map of its life:
//   start-up   the process-wide objects are built first (ProcessObjects.cpp);
//              then main below: the launch switch, the settings and the
//              game's start (StartPlay), the windows (OpenWindows), the
//              OpenGL set-up (SetupRendering, render/RenderSetup.cpp)
//   callbacks  OnDisplay draws (render/FrameRenderer.cpp), OnReshape fits the
//              projection (render/Transforms.cpp), OnIdle steps the game and
//              OnKeyboard and OnMouse take input (shell/SaverCallbacks.cpp);
//              the black window around the square has its own
//              (shell/DrawingSurface.cpp)
//   end        EndSaver (shell/WindowHooks.cpp) on a key or a button; a
//              closed window ends through GLUT's exit (see OpenWindows)
#include <GL/freeglut.h>

#include <algorithm>
#include <cstdlib>

#include "platform/EventWait.h"
#include "platform/Files.h"
#include "platform/HostWindow.h"
#include "platform/Process.h"
#include "platform/Rasteriser.h"
#include "platform/SwapControl.h"
#include "game/GameRules.h"
#include "render/FrameRenderer.h"
#include "render/RenderSetup.h"
#include "render/TextOverlay.h"
#include "render/Transforms.h"
#include "shell/DrawingSurface.h"
#include "shell/ProcessObjects.h"
#include "shell/SaverCallbacks.h"
#include "shell/SettingsLoader.h"
#include "shell/WindowHooks.h"

namespace {

// See PreferRasterisingOnOneThread below.
constexpr int LargestSquareForOneRasteriserThread = 1440;

// GLUT keeps the pointer and the input callbacks per window: each of the
// saver's two windows needs them, registered while it is the current one.
void HidePointerAndTakeInput() {
    glutSetCursor(GLUT_CURSOR_NONE);
    glutMouseFunc(&OnMouse);
    glutKeyboardFunc(&OnKeyboard);
}

// The saver's window and the drawing surface in it, with every callback but
// the idle one registered. Leaves the drawing surface current.
void OpenWindows(int& argc, char** argv) {
    // llvmpipe's worker threads cost more in wake-ups and sync than they save
    // at one frame per spin step, as long as one thread draws a full well
    // well inside the spin period: measured up to squares of this side. Mesa
    // reads the choice when GLUT first asks for OpenGL, in glutInit.
    int width = 0, height = 0;
    SaverWindowSize(width, height);
    if (std::min(width, height) <= LargestSquareForOneRasteriserThread) PreferRasterisingOnOneThread();

    glutInit(&argc, argv);
    // Closing the window ends the process through exit, like the callbacks;
    // GLUT destroys the closed window, and with it the OpenGL context, first.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(OverlaySpaceSize, OverlaySpaceSize);
    glutInitWindowPosition(40, 40);
    // Current now: the saver's window, black around the square.
    CreateSaverWindow(WindowTitle);
    glutDisplayFunc(&OnWindowDisplay);
    glutReshapeFunc(&OnWindowReshape);
    HidePointerAndTakeInput();

    // Current from here on: the drawing surface. Where the saver's window is
    // itself the square, it is that window, whose callbacks below then
    // replace the ones above.
    CreateDrawingSurface();
    // Where the driver offers it, a swap interval of one lets a real display
    // pace the frames as well.
    RequestVerticalSync();

    // GLUT accepts redraw requests only once a window exists; nothing asks
    // for one before this point.
    windowHooks.requestRedraw = &RequestSurfaceRedraw;
    windowHooks.setupProjection = &SetupSurfaceProjection;
    windowHooks.waitForEvents = &WaitForWindowEvents;
    windowHooks.releaseWindows = [] { glutExit(); };

    glutDisplayFunc(&OnDisplay);
    glutReshapeFunc(&OnReshape);
    HidePointerAndTakeInput();
}

}  // namespace

int main(int argc, char** argv) {
    // Blank for the first ten seconds, before any credit can come up.
    messageTicker.Enqueue("", 10);

    switch (ChooseLaunchAction(argc, argv)) {
        case LaunchAction::EndAtOnce:
            return 0;
        case LaunchAction::Configure:
            // Windows refuses to replace a file that is open: the dialog's
            // Save must find the settings file free.
            settingsStream.Close();
            return RunProgramAndWait(ConfigurationProgram);
        case LaunchAction::RunSaver:
            break;
    }

    // Where the system starts the saver in a folder of its own, the
    // settings are the user's, in the user's settings folder.
    if (EnterSettingsFolder()) settingsStream.Reopen(SettingsFileName);
    LoadSettings();
    StartPlay();

    // A host window id that names no usable window ends the saver here,
    // before any window is opened.
    if (!ConnectToHostWindow(argc, argv)) return 1;

    OpenWindows(argc, argv);
    SetupRendering();
    glutIdleFunc(WithHostPolling(&OnIdle));
    SelectSaverWindow();
    ShowSaverWindow();
    glutMainLoop();
    return 0;  // not reached: the process ends through exit
}
