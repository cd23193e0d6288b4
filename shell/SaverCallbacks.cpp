#include "shell/SaverCallbacks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "autoplay/MoveController.h"
#include "clock/Clock.h"
#include "platform/HostSwitch.h"
#include "platform/InstalledNames.h"
#include "shell/CommandInterpreter.h"
#include "shell/ProcessObjects.h"
#include "shell/WindowHooks.h"

const char* const WindowTitle =
    "3D Voxtra Screen Saver by the 3D Voxtra developers, December 2026, version " VOXTRA_VERSION_SHORT;

const char* const ThankYouLine = "Thank you for using 3D Voxtra Screen Saver 2026!";
const char* const SaverAuthorLine = "Screen saver by the 3D Voxtra developers";
const char* const CoreAuthorsLine = "Game core by the 3D Voxtra developers, December 2026";

const TickerEntry CreditSchedule[CreditScheduleLength] = {
    {"", 20},
    {CoreAuthorsLine, 8},
    {SaverAuthorLine, 8},
    {MoreToReadLine, 8},  // the platform's: where more is to be read on the installed system
    {ThankYouLine, 8},
    {"", 20},
};

LaunchAction ChooseLaunchAction(int argc, const char* const* argv) {
    if (argc < 2) return LaunchAction::RunSaver;
    // Sorting before "/p", it would otherwise start the configuration
    // program in place of the settings dialog's preview.
    if (IsWindowIdSwitch(argv[1])) return LaunchAction::RunSaver;
    const int order = std::strcmp("/p", argv[1]);
    if (order == 0) return LaunchAction::EndAtOnce;
    if (order > 0) return LaunchAction::Configure;
    return LaunchAction::RunSaver;
}

void OnKeyboard(unsigned char key, int x, int y) {
    if (key > '0' && key < '5') {
        CommandInterpreter::HandleCommand(key, x, y);
        return;
    }
    EndSaver();
}

void OnMouse(int /*button*/, int /*state*/, int /*x*/, int /*y*/) { EndSaver(); }

namespace {

// What of the game a frame shows: the cells of the well and of the falling
// piece, and the spin, which a new game resets.
struct GamePicture {
    std::vector<int32_t> settled, piece;
    float spinX = 0, spinY = 0, spinZ = 0;

    void Take() {
        settled = settledGrid.cells;
        piece = pieceGrid.cells;
        spinX = viewState.spinAngleX;
        spinY = viewState.spinAngleY;
        spinZ = viewState.spinAngleZ;
    }
    bool StillShown() const {
        return settled == settledGrid.cells && piece == pieceGrid.cells &&
               spinX == viewState.spinAngleX && spinY == viewState.spinAngleY &&
               spinZ == viewState.spinAngleZ;
    }
};

// One autoplayer step; true when it changed what a frame would show. The
// commands it issues would each ask for a frame; the comparison decides
// instead, so those requests are held back.
bool AutoplayStepChangesPicture() {
    static GamePicture before;  // kept, so that its storage is reused
    before.Take();
    void (*const requestRedraw)() = windowHooks.requestRedraw;
    windowHooks.requestRedraw = nullptr;
    AutoplayStep();
    windowHooks.requestRedraw = requestRedraw;
    return !before.StillShown();
}

bool Spinning() { return settings.spinAboutX || settings.spinAboutY || settings.spinAboutZ; }

// The frame renderer takes a spin step once this deadline has passed.
bool SpinStepDue(int32_t now) { return Spinning() && DeadlinePassed(now, viewState.nextSpinUpdate); }

// A change the autoplayer made can wait for the spin's next frame when that
// comes before the next autoplayer step (so that every step is still seen)
// and within LongestIdleWaitMs: one frame then shows both. Steps on every
// call (a pause of 0 or less) are shown at once.
bool SpinFrameShowsItSoon(int32_t now) {
    if (!Spinning() || settings.tickIntervalMs <= 0) return false;
    const int32_t untilSpin = MillisecondsUntil(now, viewState.nextSpinUpdate);
    return untilSpin < settings.tickIntervalMs && untilSpin <= LongestIdleWaitMs;
}

// Until the autoplayer's or the spin's next deadline, at most LongestIdleWaitMs.
// The notice line changes on whole wall-clock seconds, which the bound
// catches in time.
int WaitBeforeNextDeadline(int32_t now) {
    int32_t wait = std::min(LongestIdleWaitMs, MillisecondsUntil(now, nextAutoplayTick));
    if (Spinning()) wait = std::min(wait, MillisecondsUntil(now, viewState.nextSpinUpdate));
    return std::max<int32_t>(wait, 0);
}

}  // namespace

void OnIdle() {
    bool pictureChanged = false;
    if (DeadlinePassed(ProcessClockMs(), nextAutoplayTick)) {
        // Due one interval after this step begins, however late it is:
        // missed steps are not made up.
        nextAutoplayTick = DeadlineAfter(ProcessClockMs(), settings.tickIntervalMs);
        pictureChanged = AutoplayStepChangesPicture();
    }

    // One number is drawn on every call, whether or not a pass can be queued,
    // so that the shared generator, which also picks the pieces, advances by
    // one per call whatever the ticker holds. A pass of credits is queued
    // only when the ticker is down to its last line, which keeps the queue at
    // no more than seven entries.
    const int r = std::rand() % 7;
    if (r != 0 && messageTicker.Size() == 1)
        for (int i = r - 1; i < CreditScheduleLength; ++i)
            messageTicker.Enqueue(CreditSchedule[i].text, CreditSchedule[i].seconds);

    // A frame equal to the one on screen is not drawn again. Until the next
    // one is due, sleep, but wake for input: keys and the mouse are answered
    // at once.
    const int32_t now = ProcessClockMs();
    if (SpinStepDue(now) || messageTicker.LineDue() || (pictureChanged && !SpinFrameShowsItSoon(now)))
        RequestRedraw();
    else
        WaitForEvents(WaitBeforeNextDeadline(now));
}
