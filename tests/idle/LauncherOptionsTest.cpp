/*
 * Runs literal command lines through ParseLauncherOptions, with DelayFrom folding refusals into -1
 * so that one table covers accepted and refused durations.
 */
#include "idle/LauncherOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses words as a command line; the delay in milliseconds, or -1 when
// refused.
long long DelayFrom(std::vector<std::string> words) {
    std::vector<char*> argv = {const_cast<char*>("3dvoxtrass-idle")};
    // These pointers reach into the by-value copy of words, which outlives the parse.
    for (std::string& word : words) argv.push_back(&word[0]);
    LauncherOptions options;
    std::string why;
    if (!ParseLauncherOptions(static_cast<int>(argv.size()), argv.data(), options, why)) {
        EXPECT_FALSE(why.empty());
        return -1;
    }
    return options.delayMilliseconds;
}

TEST(LauncherOptions, TakesDurationsAsPeopleWriteThem) {
    // 90s gives 90 * 1000 = 90000, a bare 3 counts as seconds, and no option leaves 300000, five
    // minutes; 24h is accepted, 0s and 25h are refused.
    const struct {
        std::vector<std::string> words;
        long long milliseconds;
    } cases[] = {
        {{}, 300000},
        {{"--after", "90s"}, 90000},
        {{"--after", "5m"}, 300000},
        {{"--after=1h"}, 3600000},
        {{"--after", "3"}, 3000},
        {{"--after", "24h"}, 86400000},
        {{"--after", "1s"}, 1000},
        {{"--after", "0s"}, -1},
        {{"--after", "25h"}, -1},
        {{"--after", "99999999999s"}, -1},
        {{"--after", "-5m"}, -1},
        {{"--after", "5 m"}, -1},
        {{"--after", "m"}, -1},
        {{"--after", "1.5m"}, -1},
        {{"--after", ""}, -1},
        {{"--after"}, -1},
        {{"--later", "5m"}, -1},
    };
    for (const auto& c : cases) {
        std::string line;
        // Brackets keep empty words and inner spaces visible in a failure.
        for (const auto& word : c.words) line += "[" + word + "] ";
        EXPECT_EQ(DelayFrom(c.words), c.milliseconds) << line;
    }
}

TEST(LauncherOptions, HelpAndVersion) {
    char program[] = "3dvoxtrass-idle";
    char help[] = "--help";
    char version[] = "--version";
    char* argv[] = {program, help, version};
    LauncherOptions options;
    std::string why;
    // Both flags share one call, so stopping at the first would fail the test.
    ASSERT_TRUE(ParseLauncherOptions(3, argv, options, why));
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
}

}  // namespace
