// Every order of desktop reports and saver ends the launcher can meet.
#include "idle/SaverSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A step: a report and the action it must bring.
struct Step {
    char report;  // i idle, a active, n inhibited, u no longer inhibited, f start failed, e saver ended
    SaverAction expected;
};

SaverAction Report(SaverSchedule& schedule, char report) {
    switch (report) {
    case 'i': return schedule.SessionIdle();
    case 'a': return schedule.SessionActive();
    case 'n': return schedule.Inhibited(true);
    case 'u': return schedule.Inhibited(false);
    case 'f': return schedule.StartFailed();
    default: return schedule.SaverEnded();
    }
}

constexpr SaverAction None = SaverAction::None;
constexpr SaverAction Start = SaverAction::Start;
constexpr SaverAction Stop = SaverAction::Stop;

struct Case {
    const char* name;
    std::vector<Step> steps;
    bool runningAtEnd;
};

TEST(SaverSchedule, PlaysEveryOrderOfReports) {
    const std::vector<Case> cases = {
        {"idle starts, input stops, idle starts again",
         {{'i', Start}, {'a', Stop}, {'e', None}, {'i', Start}}, true},
        {"a repeated idle report starts no second saver", {{'i', Start}, {'i', None}}, true},
        {"input before idle does nothing", {{'a', None}, {'a', None}}, false},
        {"input while stopping asks once", {{'i', Start}, {'a', Stop}, {'a', None}, {'e', None}}, false},
        // Idle again before the old saver has gone: the new one waits for it.
        {"never two savers", {{'i', Start}, {'a', Stop}, {'i', None}, {'e', Start}}, true},
        {"inhibited idle starts nothing", {{'n', None}, {'i', None}, {'a', None}}, false},
        {"inhibition lifted while idle starts it", {{'n', None}, {'i', None}, {'u', Start}}, true},
        {"inhibition while running leaves it to input", {{'i', Start}, {'n', None}, {'a', Stop}, {'e', None}}, false},
        // A saver that fails or ends by itself waits for the next idle period.
        {"failed start: not again until idle again",
         {{'i', Start}, {'f', None}, {'i', None}, {'a', None}, {'i', Start}}, true},
        {"saver died: not again until idle again", {{'i', Start}, {'e', None}, {'u', None}, {'a', None}, {'i', Start}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaverSchedule schedule;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(Report(schedule, c.steps[i].report), c.steps[i].expected) << "step " << i;
        }
        EXPECT_EQ(schedule.SaverRunning(), c.runningAtEnd);
    }
}

}  // namespace
