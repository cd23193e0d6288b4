// Headless simulator: plays reproducible games with the real game model and
// autoplayer, the idle loop's pacing removed, and prints what happened.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "autoplay/MoveController.h"
#include "game/GameRules.h"
#include "shell/ProcessObjects.h"

namespace {

const char* const Usage =
    "usage: voxtra-sim --seed N --steps M\n"
    "Plays the falling-block game by itself without a window and prints\n"
    "  steps M games G pieces P layers L\n"
    "where G counts new games started, P pieces landed and L full layers removed.\n"
    "  --seed N   seed for the C library generator (0 to 4294967295); the first\n"
    "             piece is drawn right after seeding\n"
    "  --steps M  number of autoplayer steps to run back to back (0 or more)\n"
    "  --help     show this text\n";

// Parses a non-negative decimal number no larger than max; false otherwise.
bool ParseCount(const char* text, unsigned long long max, unsigned long long& value) {
    // strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge value,
    // so the first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    // The end check refuses trailing text, as in "12x".
    return errno == 0 && *end == '\0' && value <= max;
}

int BadArgument(const char* name, const char* problem) {
    std::fprintf(stderr, "voxtra-sim: %s %s (try --help)\n", name, problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Separate flags are needed because 0 is a valid seed and a valid step count.
    bool haveSeed = false, haveSteps = false;
    unsigned long long seed = 0, steps = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        const bool isSeed = std::strcmp(arg, "--seed") == 0;
        const bool isSteps = std::strcmp(arg, "--steps") == 0;
        if (!isSeed && !isSteps) return BadArgument(arg, "is not an option");
        if (i + 1 >= argc) return BadArgument(arg, "needs a value");
        // The next argument is taken as the value whatever it looks like, so "--seed --steps"
        // fails as a bad number for --seed. A repeated option keeps its last value.
        const char* value = argv[++i];
        unsigned long long parsed = 0;
        // The seed limit is the 32-bit maximum, so the cast to unsigned for StartPlay loses
        // nothing.
        const unsigned long long max = isSeed ? 0xFFFFFFFFull : static_cast<unsigned long long>(INT64_MAX);
        if (!ParseCount(value, max, parsed))
            return BadArgument(arg, "needs a whole number of 0 or more");
        (isSeed ? seed : steps) = parsed;
        (isSeed ? haveSeed : haveSteps) = true;
    }
    if (!haveSeed) return BadArgument("--seed", "is missing");
    if (!haveSteps) return BadArgument("--steps", "is missing");

    // The first draw after seeding decides the first piece, which enters the
    // empty well.
    StartPlay(static_cast<unsigned>(seed));
    // With 0 steps the loop is skipped and the totals show the state right after StartPlay.
    for (unsigned long long step = 0; step < steps; ++step) AutoplayStep();

    std::printf("steps %llu games %lld pieces %lld layers %lld\n", steps,
                static_cast<long long>(gameStats.games), static_cast<long long>(gameStats.landings),
                static_cast<long long>(gameStats.layersRemoved));
    return 0;
}
