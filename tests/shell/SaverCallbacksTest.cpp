// The saver's callbacks and start-up rules, driven in-process: the process
// clock and the wall clock are injected, the window is a recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "WindowRecorder.h"
#include "autoplay/PlacementSearch.h"
#include "clock/Clock.h"
#include "game/GameRules.h"
#include "platform/InstalledNames.h"
#include "shell/ProcessObjects.h"
#include "shell/SaverCallbacks.h"

namespace {

int32_t processNow = 0;
int32_t wallNow = 0;

class SaverCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        SetProcessClockSource([] { return processNow; });
        SetWallClockSource([] { return wallNow; });
        WindowRecorder::Install();
        settings.tickIntervalMs = 50;
        viewState = ViewState();
        messageTicker.entries.clear();
        messageTicker.Enqueue("", 10);
        NewGame();  // an empty well and a fresh piece with its target
    }
    void TearDown() override {
        SetProcessClockSource(nullptr);
        SetWallClockSource(nullptr);
        WindowRecorder::Uninstall();
    }

    // Holds the autoplayer back, so that only the credit scheduling acts.
    static void HoldAutoplayer() { nextAutoplayTick = DeadlineAfter(processNow, 1 << 30); }
};

// Every autoplayer step moves, turns, lowers or lands the piece, or starts a
// new game, so a changed fingerprint tells that a step ran.
std::vector<int64_t> Fingerprint() {
    return {fallingPiece.x, fallingPiece.y, fallingPiece.z, fallingPiece.orientation,
            gameStats.landings, gameStats.games};
}

TEST_F(SaverCallbacks, AutoplayerStepsOnlyWhenDue) {
    struct Case {
        const char* name;
        int32_t start;                // clock reading at start-up
        int32_t interval;             // tickIntervalMs
        std::vector<int32_t> offsets; // clock at each idle call, after start
        std::vector<int32_t> steps;   // offsets at which a step runs
    };
    const std::vector<int32_t> every10 = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130,
                                          140, 150, 160, 170, 180, 190};
    const Case cases[] = {
        {"one step per interval", 1000, 50, every10, {0, 50, 100, 150}},
        {"across the 32-bit wrap", 0x7FFFFFF0, 50, every10, {0, 50, 100, 150}},
        {"interval 0 steps on every call", 7, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"a late step is not made up", 0, 50, {0, 400, 410, 449, 450, 460}, {0, 400, 450}},
        {"a negative interval steps on every call", 0, -5, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewGame();
        settings.tickIntervalMs = c.interval;
        nextAutoplayTick = c.start;
        std::vector<int32_t> stepped;
        for (int32_t offset : c.offsets) {
            processNow = DeadlineAfter(c.start, offset);
            const auto before = Fingerprint();
            const int redrawsBefore = WindowRecorder::redraws;
            OnIdle();
            if (Fingerprint() != before) {
                stepped.push_back(offset);
                EXPECT_GE(WindowRecorder::redraws, redrawsBefore + 1);  // a step shows in the next frame
            }
        }
        EXPECT_EQ(stepped, c.steps);
    }
    settings.tickIntervalMs = 50;
}

// Over a long run with frames drawn between idle calls and the wall clock
// moving on, every batch the idle loop queues is a tail of the credit
// schedule, in order and with its durations, queued only while the ticker is
// down to one line, so the queue never holds more than seven entries; no
// credit shows before the start-up blank line's 10 seconds are up.
TEST_F(SaverCallbacks, CreditsAreQueuedAsScheduleTailsAndStayBounded) {
    std::srand(12345);
    HoldAutoplayer();
    size_t largest = 0;
    std::set<size_t> tailLengths;
    std::set<std::string> shown;
    const int32_t start = wallNow;  // when the start-up blank line was queued
    int32_t firstCredit = -1;
    for (int call = 0; call < 100000; ++call) {
        if (call % 50 == 0) ++wallNow;
        const size_t before = messageTicker.Size();
        OnIdle();
        const size_t after = messageTicker.Size();
        if (after != before) {
            ASSERT_EQ(before, 1u) << "call " << call;
            const size_t added = after - before;
            ASSERT_LE(added, size_t(CreditScheduleLength));
            tailLengths.insert(added);
            for (size_t i = 0; i < added; ++i) {
                const TickerEntry& queued = messageTicker.entries[before + i];
                const TickerEntry& planned = CreditSchedule[CreditScheduleLength - added + i];
                ASSERT_EQ(queued.text, planned.text);
                ASSERT_EQ(queued.seconds, planned.seconds);
            }
        }
        largest = std::max(largest, after);
        const std::string line = messageTicker.CurrentLine();
        if (firstCredit < 0 && !line.empty()) firstCredit = wallNow;
        shown.insert(line);
    }
    EXPECT_GE(firstCredit - start, 10);  // the start-up blank line holds for 10 s
    EXPECT_LE(largest, 7u);
    EXPECT_EQ(tailLengths, (std::set<size_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(shown, (std::set<std::string>{"", CoreAuthorsLine, SaverAuthorLine, MoreToReadLine,
                                            ThankYouLine}));
}

// The credit draw takes one number from the shared generator on every idle
// call, whether or not the ticker can take a batch.
TEST_F(SaverCallbacks, EveryIdleCallDrawsOneRandomNumber) {
    HoldAutoplayer();
    messageTicker.Enqueue("behind", 5);  // two lines: nothing may be queued
    std::srand(99);
    for (int i = 0; i < 1000; ++i) OnIdle();
    EXPECT_EQ(messageTicker.Size(), 2u);
    const int next = std::rand();
    std::srand(99);
    for (int i = 0; i < 1000; ++i) std::rand();
    EXPECT_EQ(next, std::rand());
}

TEST_F(SaverCallbacks, ViewKeysReachTheInterpreter) {
    OnKeyboard('2', 0, 0);
    EXPECT_EQ(viewState.orthographic, 0);
    OnKeyboard('1', 0, 0);
    EXPECT_EQ(viewState.orthographic, 1);
    EXPECT_EQ(WindowRecorder::projectionSetups, 2);
    OnKeyboard('3', 0, 0);
    EXPECT_EQ(viewState.showGridLines, 0);
    OnKeyboard('4', 0, 0);
    EXPECT_EQ(viewState.wireframe, 1);
    EXPECT_EQ(WindowRecorder::redraws, 4);
}

using SaverCallbacksDeathTest = SaverCallbacks;

TEST_F(SaverCallbacksDeathTest, OtherKeysAndMouseButtonsEndWithStatusZero) {
    const unsigned char keys[] = {'0', '5', 'q', 's', ' ', '\r', 27, 0, 0xB1, 0xFF};
    for (unsigned char key : keys) {
        SCOPED_TRACE(int(key));
        EXPECT_EXIT(OnKeyboard(key, 0, 0), ::testing::ExitedWithCode(0), "");
    }
    const int buttons[][2] = {{0, 0}, {0, 1}, {2, 0}, {4, 1}};  // incl. the wheel, press and release
    for (const auto& b : buttons) EXPECT_EXIT(OnMouse(b[0], b[1], 0, 0), ::testing::ExitedWithCode(0), "");
}

TEST(LaunchAction, FirstArgumentComparedWithPreviewSwitch) {
    struct Case {
        std::vector<const char*> args;  // after the program name
        LaunchAction action;
    };
    const Case cases[] = {
        {{}, LaunchAction::RunSaver},
        {{"/s"}, LaunchAction::RunSaver},
        {{"/p:1234"}, LaunchAction::RunSaver},  // "/p" is a proper prefix, so it sorts first
        {{"s"}, LaunchAction::RunSaver},
        {{"/\xE9"}, LaunchAction::RunSaver},  // bytes compare unsigned
        {{"/p"}, LaunchAction::EndAtOnce},
        {{"/p", "1234"}, LaunchAction::EndAtOnce},
        {{"/c"}, LaunchAction::Configure},
        {{"/c:1234"}, LaunchAction::Configure},
        {{"/a"}, LaunchAction::Configure},
        {{"/S"}, LaunchAction::Configure},
        {{"/P"}, LaunchAction::Configure},
        {{"-s"}, LaunchAction::Configure},
        {{""}, LaunchAction::Configure},
        {{"/", "/s"}, LaunchAction::Configure},  // only the first argument counts
        {{"--window-id", "0x400007"}, LaunchAction::RunSaver},  // a settings dialog's preview
        {{"-window-id", "0x400007"}, LaunchAction::RunSaver},
        {{"--window-id"}, LaunchAction::RunSaver},  // the missing id is refused later
        {{"--window-idx"}, LaunchAction::Configure},
        {{"--root"}, LaunchAction::Configure},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"3dvoxtrass"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(ChooseLaunchAction(int(argv.size()), argv.data()), c.action);
    }
}

TEST(ExitStatusFromSystem, PassesOnTheProgramsOwnStatus) {
    struct Case {
        const char* command;
        int status;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"voxtra-no-such-program-anywhere 2>/dev/null", 127},
        {"kill -TERM $$", 128 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ExitStatusFromSystem(std::system(c.command)), c.status);
    }
    EXPECT_EQ(ExitStatusFromSystem(-1), 1);  // no shell could be started
}

}  // namespace
