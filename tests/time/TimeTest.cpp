// Time that keeps going. The saver's loop (the idle callback, then a frame)
// runs on injected clocks: the autoplayer's pace and the spin on the 32-bit
// millisecond process clock, the notice line on the 32-bit wall clock in
// whole seconds. Wherever the clocks start, across their wraps included, the
// saver must show exactly what it shows on clocks that start anywhere else;
// and every interval the settings file can hold must keep the autoplayer and
// the spin stepping as they would on a clock that never wraps.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "clock/Clock.h"
#include "game/GameRules.h"
#include "render/FrameRenderer.h"
#include "render/Transforms.h"
#include "shell/ProcessObjects.h"
#include "shell/SaverCallbacks.h"

namespace {

constexpr int32_t PassMs = 7;  // process time between two passes of the loop

int32_t processNow = 0;
int32_t wallNow = 0;

// The state at start-up, with the clocks reading the given values.
void StartAt(int32_t processMs, int32_t wallSeconds) {
    processNow = processMs;
    wallNow = wallSeconds;
    std::srand(2026);
    viewState = ViewState();
    rotationAttempts = 0;
    NewGame();
    nextAutoplayTick = processNow;
    viewState.nextSpinUpdate = processNow;
    messageTicker.entries.clear();
    messageTicker.Enqueue("", 10);
}

// What one pass of the loop leaves on the screen.
struct Shown {
    int32_t x, y, z, orientation;
    int64_t landings, games;
    float spinX, spinY, spinZ;
    const char* line;

    bool operator==(const Shown& o) const {
        return x == o.x && y == o.y && z == o.z && orientation == o.orientation &&
               landings == o.landings && games == o.games && spinX == o.spinX &&
               spinY == o.spinY && spinZ == o.spinZ && std::string(line) == o.line;
    }
};

// Every autoplayer step moves, turns, lowers or lands the piece, or starts a
// new game, so a changed piece or count tells that a step ran.
std::vector<int64_t> GameFingerprint() {
    return {fallingPiece.x, fallingPiece.y, fallingPiece.z, fallingPiece.orientation,
            gameStats.landings, gameStats.games};
}

// Passes of the loop PassMs apart, the wall clock a second further on every
// 143rd pass (about real time); what each pass shows.
std::vector<Shown> RunLoop(int32_t processStart, int32_t wallStart, int passes) {
    StartAt(processStart, wallStart);
    const GameStats before = gameStats;
    std::vector<Shown> shown;
    shown.reserve(passes);
    for (int pass = 0; pass < passes; ++pass) {
        OnIdle();
        OnDisplay();
        // The ticker's front line once the frame has taken its line.
        const char* line = messageTicker.entries.front().text;
        shown.push_back({fallingPiece.x, fallingPiece.y, fallingPiece.z, fallingPiece.orientation,
                         gameStats.landings - before.landings, gameStats.games - before.games,
                         viewState.spinAngleX,
                         viewState.spinAngleY, viewState.spinAngleZ, line});
        processNow = DeadlineAfter(processNow, PassMs);
        if (pass % 143 == 142) wallNow = DeadlineAfter(wallNow, 1);
    }
    return shown;
}

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = settings;
        SetProcessClockSource([] { return processNow; });
        SetWallClockSource([] { return wallNow; });
    }
    void TearDown() override {
        SetProcessClockSource(nullptr);
        SetWallClockSource(nullptr);
        settings = saved;
    }
    Settings saved;
};

TEST_F(TimeTest, TheSaverRunsTheSameWhereverItsClocksStart) {
    constexpr int Passes = 3000;  // 21 s of play, long enough for credit lines
    settings.tickIntervalMs = 50;
    settings.spinPeriodMs = 25;
    settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 1;
    const std::vector<Shown> reference = RunLoop(1000, 1000000, Passes);
    ASSERT_GT(reference.back().landings, 0);

    struct Case {
        const char* name;
        int32_t processStart, wallStart;
    };
    const Case cases[] = {
        {"process clock passes its largest value", INT32_MAX - 9000, 1000000},
        {"process clock passes from -1 to 0", -9000, 1000000},
        {"wall clock passes its largest value (early 2038)", 1000, INT32_MAX - 14},
        {"wall clock passes from -1 to 0", 1000, -14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Shown> shown = RunLoop(c.processStart, c.wallStart, Passes);
        for (int pass = 0; pass < Passes; ++pass)
            ASSERT_TRUE(shown[pass] == reference[pass]) << "first difference at pass " << pass;
    }
}

// With every interval a settings line can give, the autoplayer and the spin
// step exactly when they would on a clock that never wraps: once the interval
// has passed, and on every pass when it is 0 or negative.
TEST_F(TimeTest, EveryIntervalKeepsTheAutoplayerAndTheSpinStepping) {
    constexpr int Passes = 200;  // 1.4 s, across the wrap for the starts near it
    const int32_t intervals[] = {INT32_MIN, INT32_MIN + 1, -25, -1, 0, 1, 25, 50, 1000, INT32_MAX};
    const int32_t starts[] = {1000, INT32_MAX - 1000, -1000};
    settings.spinAboutX = settings.spinAboutY = settings.spinAboutZ = 1;
    for (int32_t interval : intervals) {
        for (int32_t start : starts) {
            SCOPED_TRACE("interval " + std::to_string(interval) + ", clock from " + std::to_string(start));
            settings.tickIntervalMs = interval;
            settings.spinPeriodMs = interval;
            StartAt(start, 1000000);
            // The same passes on a 64-bit clock that cannot wrap.
            int64_t time = start, due = start;
            int expectedSteps = 0, autoplayerSteps = 0, spinSteps = 0;
            for (int pass = 0; pass < Passes; ++pass, time += PassMs) {
                processNow = static_cast<int32_t>(static_cast<uint32_t>(time));
                if (time >= due) {
                    ++expectedSteps;
                    due = time + interval;
                }
                const std::vector<int64_t> before = GameFingerprint();
                OnIdle();
                if (GameFingerprint() != before) ++autoplayerSteps;
                const float angle = viewState.spinAngleX;
                OnDisplay();
                if (viewState.spinAngleX != angle) ++spinSteps;
            }
            EXPECT_EQ(autoplayerSteps, expectedSteps) << "autoplayer steps";
            EXPECT_EQ(spinSteps, expectedSteps) << "spin steps";
        }
    }
}

}  // namespace
