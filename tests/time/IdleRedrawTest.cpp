// The idle loop draws only frames that differ and sleeps until the next
// deadline. It runs here against the real display callback in a real window,
// on an injected clock that the recorded wait moves on: a wait of n ms lets n
// ms pass, as an idle saver with no input would.
#include <gtest/gtest.h>
// After the test framework: the X headers define None and Bool as macros.
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock/Clock.h"
#include "game/GameRules.h"
#include "render/FrameRenderer.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"
#include "shell/SaverCallbacks.h"
#include "shell/WindowHooks.h"

namespace {

constexpr int32_t WallStart = 1000000;

// The clocks: the process clock reads base + elapsed (wrapping like the
// real one), the wall clock follows elapsed, a second per 1000 ms.
int32_t processBase = 0;
int64_t elapsedMs = 0;
int32_t processNow = 0;
int redraws = 0;
std::vector<int> waits;

void Advance(int64_t ms) {
    elapsedMs += ms;
    processNow = DeadlineAfter(processBase, static_cast<int32_t>(elapsedMs));
}
int32_t WallNow() { return static_cast<int32_t>(WallStart + elapsedMs / 1000); }
// Where the wall clock's second begins, in elapsed milliseconds.
int64_t SecondBegins(int32_t second) { return 1000 * int64_t(second - WallStart); }

// Every autoplayer step moves, turns, lowers or lands the piece, or starts a
// new game.
std::vector<int64_t> GameFingerprint() {
    return {fallingPiece.x, fallingPiece.y, fallingPiece.z, fallingPiece.orientation,
            gameStats.landings, gameStats.games};
}

class IdleRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        Reset();
    }
    void TearDown() override {
        SetProcessClockSource(nullptr);
        SetWallClockSource(nullptr);
        windowHooks = WindowHooks();
        settings = saved;
    }

    // The state at start-up: default pacing, every axis spinning, clocks at
    // the given reading.
    static void Reset(int32_t processStart = 1000) {
        processBase = processStart;
        elapsedMs = 0;
        Advance(0);
        redraws = 0;
        waits.clear();
        SetProcessClockSource([] { return processNow; });
        SetWallClockSource(&WallNow);
        windowHooks.requestRedraw = [] { ++redraws; };
        windowHooks.setupProjection = &SetupProjection;
        windowHooks.waitForEvents = [](int ms) {
            waits.push_back(ms);
            Advance(ms);
        };
        std::srand(2026);
        settings.tickIntervalMs = 50;
        settings.spinPeriodMs = 25;
        settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 1;
        viewState = ViewState();
        NewGame();
        nextAutoplayTick = processNow;
        viewState.nextSpinUpdate = processNow;
        messageTicker.entries.clear();
        messageTicker.shownLine = nullptr;
        messageTicker.Enqueue("", 10);
    }

    // One idle call; the frame it asks for is drawn at once, as GLUT does.
    // Returns whether a frame was drawn.
    static bool Pass() {
        const int before = redraws;
        OnIdle();
        if (redraws == before) return false;
        OnDisplay();
        return true;
    }
    // Draws the frames that start-up asks for, then puts the autoplayer's
    // and the spin's deadlines (and their intervals) far off, so that
    // nothing is due.
    static void Settle() {
        for (int k = 0; k < 5; ++k) Pass();
        settings.tickIntervalMs = settings.spinPeriodMs = 1 << 20;
        nextAutoplayTick = DeadlineAfter(processNow, 1 << 20);
        viewState.nextSpinUpdate = DeadlineAfter(processNow, 1 << 20);
        Pass();
        redraws = 0;
        waits.clear();
    }

    Settings saved;
};

TEST_F(IdleRedraw, NothingDueMeansNoFrameButABoundedWait) {
    Settle();
    for (int k = 0; k < 20; ++k) EXPECT_FALSE(Pass());
    EXPECT_EQ(redraws, 0);
    ASSERT_EQ(waits.size(), 20u);
    for (int ms : waits) EXPECT_EQ(ms, LongestIdleWaitMs);
}

// Each cause of change on its own, after a settled screen: the frame comes on
// the first idle call that finds it due, and only one (the notice line needs
// two: the frame that moves the ticker on still shows the old line).
TEST_F(IdleRedraw, AFrameComesForEachChangeAndOnlyThen) {
    struct Case {
        const char* name;
        void (*cause)();
        int frames;
    };
    const Case cases[] = {
        {"autoplayer step", [] { nextAutoplayTick = processNow; }, 1},
        {"spin step", [] { viewState.nextSpinUpdate = processNow; }, 1},
        {"notice line falls due", [] {
             messageTicker.entries = {{"", 10}, {"A credit", 8}};
             messageTicker.expiry = WallNow();
         }, 2},
        {"view key", [] { OnKeyboard('2', 0, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Settle();
        c.cause();
        int frames = redraws;  // a view key asks for its frame itself
        if (frames > 0) OnDisplay();
        for (int k = 0; k < 10; ++k) frames += Pass();
        EXPECT_EQ(frames, c.frames);
        if (c.frames == 2) {
            EXPECT_STREQ(messageTicker.shownLine, "A credit");
        }
    }
}

// An autoplayer change waits for a spin frame that comes before the next
// autoplayer step and within the wait bound; else it is drawn at once.
TEST_F(IdleRedraw, AnAutoplayerChangeWaitsOnlyForASpinFrameDueSoon) {
    struct Case {
        const char* name;
        int32_t tickInterval;
        int spinning;
        int32_t spinIn;  // ms from the step to the spin's next step
        int32_t shownAfter;
    };
    const Case cases[] = {
        {"spin frame 10 ms on", 50, 1, 10, 10},
        {"spin frame 49 ms on", 50, 1, 49, 49},
        {"spin frame after the next step", 50, 1, 50, 0},
        {"spin frame beyond the wait bound", 1000, 1, LongestIdleWaitMs + 1, 0},
        {"no spin", 50, 0, 10, 0},
        {"a step on every call", 0, 1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = c.spinning;
        Settle();
        settings.tickIntervalMs = c.tickInterval;
        nextAutoplayTick = processNow;
        viewState.nextSpinUpdate = DeadlineAfter(processNow, c.spinIn);
        const std::vector<int32_t> pieceBefore = pieceGrid.cells;
        const int64_t stepAt = elapsedMs;
        OnIdle();
        ASSERT_NE(pieceGrid.cells, pieceBefore);  // the step moved the piece
        if (c.tickInterval <= 0) settings.tickIntervalMs = 1 << 20;
        while (redraws == 0 && elapsedMs - stepAt < 1000) OnIdle();
        EXPECT_EQ(redraws, 1);
        EXPECT_EQ(elapsedMs - stepAt, c.shownAfter);
    }
}

TEST_F(IdleRedraw, NoSpinNoSpinFrames) {
    settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 0;
    Settle();
    viewState.nextSpinUpdate = processNow;  // due, but nothing would turn
    EXPECT_FALSE(Pass());
    EXPECT_EQ(waits.back(), LongestIdleWaitMs);
}

TEST_F(IdleRedraw, TheWaitEndsAtTheEarliestDeadline) {
    struct Case {
        const char* name;
        int32_t processStart;
        int32_t autoplayIn, spinIn;  // ms from now
        int spinning;
        int wait;
    };
    const Case cases[] = {
        {"autoplayer first", 1000, 30, 40, 1, 30},
        {"spin first", 1000, 30, 12, 1, 12},
        {"both far off", 1000, 5000, 400, 1, LongestIdleWaitMs},
        {"spin off: its deadline does not count", 1000, 30, 1, 0, 30},
        {"a deadline 1 ms ahead", 1000, 1, 25, 1, 1},
        {"across the wrap of the clock", INT32_MAX - 100, 20, 25, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.processStart);
        settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = c.spinning;
        Settle();
        nextAutoplayTick = DeadlineAfter(processNow, c.autoplayIn);
        viewState.nextSpinUpdate = DeadlineAfter(processNow, c.spinIn);
        EXPECT_FALSE(Pass());
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0], c.wait);
    }
}

// A pause of 0 or less: the user asked for a step on every idle call, and
// every step moves the piece, so every call draws.
TEST_F(IdleRedraw, APauseOfZeroOrLessStepsOnEveryCall) {
    for (int32_t interval : {0, -5}) {
        SCOPED_TRACE(interval);
        Reset();
        settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 0;
        Settle();
        settings.tickIntervalMs = interval;
        nextAutoplayTick = processNow;
        for (int k = 0; k < 200; ++k) {
            const std::vector<int64_t> before = GameFingerprint();
            EXPECT_TRUE(Pass()) << "call " << k;
            EXPECT_NE(GameFingerprint(), before) << "call " << k;  // a step on every call
        }
        EXPECT_TRUE(waits.empty());
    }
}

// A minute of an idle saver at default settings, frames taking 4 ms:
// every autoplayer and spin step comes on the first idle call after its
// deadline (so within a frame of it, 20 and 40 a second), every change of
// the notice line within one wait bound of its second, every autoplayer
// step is shown before the next, and no frame is drawn that shows nothing
// new.
TEST_F(IdleRedraw, PacesStayAsOnABusyLoopWithoutIdleFrames) {
    constexpr int32_t FrameMs = 4, RunMs = 60000;
    int autoplaySteps = 0, spinSteps = 0, frames = 0, linePops = 0, lineChanges = 0;
    int64_t autoplayLate = 0, spinLate = 0, popLate = 0;
    bool stepUnseen = false;
    std::string line;
    for (int calls = 0; elapsedMs < RunMs; ++calls) {
        ASSERT_LT(calls, RunMs) << "idle calls that let no time pass: a busy loop";
        const int32_t autoplayDue = nextAutoplayTick, spinDue = viewState.nextSpinUpdate;
        const int32_t lineDue = messageTicker.expiry;
        const int before = redraws;
        OnIdle();
        if (nextAutoplayTick != autoplayDue) {
            EXPECT_FALSE(stepUnseen) << "a step not shown before the next, at " << elapsedMs;
            stepUnseen = true;
            ++autoplaySteps;
            autoplayLate = std::max(autoplayLate, int64_t(MillisecondsUntil(autoplayDue, processNow)));
        }
        if (redraws == before) continue;
        OnDisplay();
        ++frames;
        stepUnseen = false;
        if (viewState.nextSpinUpdate != spinDue) {
            ++spinSteps;
            spinLate = std::max(spinLate, int64_t(MillisecondsUntil(spinDue, processNow)));
        }
        if (messageTicker.expiry != lineDue) {
            ++linePops;
            popLate = std::max(popLate, elapsedMs - SecondBegins(lineDue));
        }
        if (line != messageTicker.shownLine) ++lineChanges, line = messageTicker.shownLine;
        Advance(FrameMs);
    }
    EXPECT_LE(autoplayLate, FrameMs);
    EXPECT_LE(spinLate, FrameMs);
    EXPECT_LE(popLate, LongestIdleWaitMs + FrameMs);
    EXPECT_GE(autoplaySteps, RunMs / (50 + FrameMs));
    EXPECT_LE(autoplaySteps, RunMs / 50 + 1);
    EXPECT_GE(spinSteps, RunMs / (25 + FrameMs));
    EXPECT_LE(spinSteps, RunMs / 25 + 1);
    EXPECT_GT(linePops, 2);
    EXPECT_GT(lineChanges, 0);
    // A frame for each spin step, which also shows the autoplayer's steps,
    // and for each move of the ticker and the line it brings up.
    EXPECT_LE(frames, spinSteps + 2 * linePops + 1);
}

// The real wait: input that arrives ends it. The bound is generous; figures
// belong to the benchmarks.
TEST(WindowEventWait, InputEndsTheWait) {
    Display* display = glXGetCurrentDisplay();
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = glXGetCurrentDrawable();
    event.xclient.format = 32;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    const auto before = std::chrono::steady_clock::now();
    WaitForWindowEvents(60000);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::seconds(20));
    while (XPending(display) > 0) XNextEvent(display, &event);
}

}  // namespace
