#pragma once
// The window shell's callbacks and the rules of start-up, apart from main so
// that tests can drive them without a window.
#include <cstdint>

#include "platform/EventWait.h"
#include "platform/HostWindow.h"
#include "platform/Process.h"
#include "render/MessageTicker.h"
#include "shell/ProgramNames.h"

extern const char* const WindowTitle;

// Credit lines of the notice ticker; the fourth, where more is to be read,
// is the platform's MoreToReadLine.
extern const char* const ThankYouLine;
extern const char* const SaverAuthorLine;
extern const char* const CoreAuthorsLine;

constexpr int CreditScheduleLength = 6;
// One pass of credits: blank, the four credit lines, blank.
extern const TickerEntry CreditSchedule[CreditScheduleLength];


// What the desktop's screen-saver host asks for with the first argument,
// which is compared with "/p" by strcmp: equal ends at once (the host's
// preview request), smaller starts the configuration program, larger or
// absent runs the saver. The window-id switch runs the saver too.
enum class LaunchAction { EndAtOnce, Configure, RunSaver };
LaunchAction ChooseLaunchAction(int argc, const char* const* argv);

// GLUT callbacks. Keys '1' to '4' are view commands; every other key and
// every mouse button event ends the process with status 0.
void OnKeyboard(unsigned char key, int x, int y);
void OnMouse(int button, int state, int x, int y);
// Steps the autoplayer when it is due and feeds credits to the ticker. Asks
// for a redraw only when the next frame would differ from the one on screen
// (the autoplayer changed the piece or the well, a spin step or the notice
// line is due); otherwise waits for input until the earliest deadline, but
// never longer than LongestIdleWaitMs. An autoplayer change waits for the
// spin's next frame when that comes soon enough (see SaverCallbacks.cpp).
void OnIdle();

// The longest the idle callback waits: input ends the wait at once, and
// whatever the idle path looks after is looked at again at least this often.
constexpr int32_t LongestIdleWaitMs = 50;
