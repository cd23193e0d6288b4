#include "shell/SaverCallbacks.h"

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "autoplay/MoveController.h"
#include "shell/Clock.h"
#include "shell/CommandInterpreter.h"
#include "shell/ProcessObjects.h"
#include "shell/WindowHooks.h"

const char* const WindowTitle =
    "3D Voxtra Screen Saver by the 3D Voxtra developers, December 2026, version 1.0";

const char* const ThankYouLine = "Thank you for using 3D Voxtra Screen Saver 2026!";
const char* const WebSiteLine = "See README.md for more about 3D Voxtra Screen Saver";
const char* const SaverAuthorLine = "Screen saver by the 3D Voxtra developers";
const char* const CoreAuthorsLine = "Game core by the 3D Voxtra developers, December 2026";

const TickerEntry CreditSchedule[CreditScheduleLength] = {
    {"", 20},
    {CoreAuthorsLine, 8},
    {SaverAuthorLine, 8},
    {WebSiteLine, 8},
    {ThankYouLine, 8},
    {"", 20},
};

bool IsWindowIdSwitch(const char* argument) {
    return std::strcmp(argument, WindowIdSwitch) == 0 ||
           std::strcmp(argument, ShortWindowIdSwitch) == 0;
}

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

int ExitStatusFromSystem(int status) {
    if (status == -1) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

void OnKeyboard(unsigned char key, int x, int y) {
    if (key > '0' && key < '5') {
        CommandInterpreter::HandleCommand(key, x, y);
        return;
    }
    std::exit(0);
}

void OnMouse(int /*button*/, int /*state*/, int /*x*/, int /*y*/) { std::exit(0); }

void OnIdle() {
    if (DeadlinePassed(ProcessClockMs(), nextAutoplayTick)) {
        // Due one interval after this step begins, however late it is:
        // missed steps are not made up.
        nextAutoplayTick = DeadlineAfter(ProcessClockMs(), settings.tickIntervalMs);
        AutoplayStep();
    }

    // The draw is made on every call, so the generator advances as it always
    // has; a pass of credits is queued only when the ticker is down to its
    // last line, which keeps the queue at no more than seven entries.
    const int r = std::rand() % 7;
    if (r != 0 && messageTicker.Size() == 1)
        for (int i = r - 1; i < CreditScheduleLength; ++i)
            messageTicker.Enqueue(CreditSchedule[i].text, CreditSchedule[i].seconds);

    RequestRedraw();
}
