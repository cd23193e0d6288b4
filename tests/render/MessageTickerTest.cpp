// The notice line's timing on an injected wall clock, as the frames see it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clock/Clock.h"
#include "render/MessageTicker.h"

namespace {

int32_t wallNow = 0;

struct Call {
    int32_t second;        // wall clock at the frame
    std::string expected;  // the line the frame shows
};

struct Case {
    const char* name;
    int32_t queuedAt;
    std::vector<std::pair<const char*, int32_t>> lines;
    std::vector<Call> calls;
};

// Two frames a second, from `from` to `to`, all expecting one line: the line
// that just ran out is shown once more by the first frame of a second, so the
// second frame tells which line holds that second.
std::vector<Call> Frames(int32_t from, int32_t to, const std::string& line) {
    std::vector<Call> calls;
    for (int32_t s = from; s <= to; ++s) calls.push_back({s, line}), calls.push_back({s, line});
    return calls;
}

std::vector<Call> Join(std::vector<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(MessageTicker, ShowsEachLineForThePeriodOfTheLineBeforeIt) {
    const Case cases[] = {
        {"blank 10, blank 20, A 8, B 8",
         0,
         {{"", 10}, {"", 20}, {"A", 8}, {"B", 8}},
         Join({Frames(0, 19, ""), {{20, ""}, {20, "A"}}, Frames(21, 39, "A"), {{40, "A"}, {40, "B"}},
               Frames(41, 100, "B")})},
        {"a zero-second entry lets the next one last a single frame",
         5,
         {{"Z", 0}, {"N", 5}, {"L", 5}},
         {{5, "Z"}, {5, "N"}, {5, "L"}, {9, "L"}, {10, "L"}, {10, "L"}}},
        {"a single line is renewed for as long as it is alone",
         0,
         {{"S", 3}},
         Frames(0, 30, "S")},
        {"wall clock set back: the line stays until its expiry comes again",
         100,
         {{"", 5}, {"A", 5}},
         {{100, ""}, {50, ""}, {104, ""}, {105, ""}, {105, "A"}}},
        {"wall clock jumps forward: only the front line is replaced",
         0,
         {{"a", 3}, {"b", 3}, {"c", 3}},
         {{1, "a"}, {1000, "a"}, {1000, "b"}, {1002, "b"}, {1003, "b"}, {1003, "c"}}},
    };
    SetWallClockSource([] { return wallNow; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageTicker ticker;
        wallNow = c.queuedAt;
        for (const auto& line : c.lines) ticker.Enqueue(line.first, line.second);
        for (size_t i = 0; i < c.calls.size(); ++i) {
            wallNow = c.calls[i].second;
            ASSERT_EQ(ticker.CurrentLine(), c.calls[i].expected) << "frame " << i << " at second " << wallNow;
        }
        EXPECT_GE(ticker.Size(), 1u);
    }
    SetWallClockSource(nullptr);
}

}  // namespace
