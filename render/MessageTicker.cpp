#include "render/MessageTicker.h"

#include <cstring>

#include "clock/Clock.h"

void MessageTicker::Enqueue(const char* text, int32_t seconds) {
    if (entries.empty()) expiry = DeadlineAfter(WallClockSeconds(), seconds);
    entries.push_back(TickerEntry{text, seconds});
}

const char* MessageTicker::CurrentLine() {
    if (entries.empty()) return "";
    const int32_t now = WallClockSeconds();
    if (!DeadlinePassed(now, expiry)) return shownLine = entries.front().text;
    // The line that has just run out is shown once more; the new front line
    // starts its period now, so lines that expired unseen are not skipped.
    const TickerEntry taken = entries.front();
    expiry = DeadlineAfter(now, taken.seconds);
    entries.pop_front();
    if (entries.empty()) entries.push_back(taken);
    return shownLine = taken.text;
}

bool MessageTicker::LineDue() const {
    if (entries.empty()) return false;
    // Either way the next call returns the front line's text.
    if (shownLine == nullptr || std::strcmp(shownLine, entries.front().text) != 0) return true;
    return DeadlinePassed(WallClockSeconds(), expiry);
}
