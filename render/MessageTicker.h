#pragma once
#include <cstdint>
#include <cstddef>
#include <deque>

// A notice line and the whole seconds it stays on screen. The text is a
// constant that outlives the ticker; "" is a blank line.
struct TickerEntry {
    const char* text;
    int32_t seconds;
};

// A first-in, first-out queue of notice lines on the wall clock. Once it has
// an entry it never becomes empty again: the last line is renewed until
// something is queued behind it.
class MessageTicker {
public:
    void Enqueue(const char* text, int32_t seconds);
    // The line to show now; moves on to the next line when the front line's
    // time is up (at most one removal per call).
    const char* CurrentLine();
    // True when the next CurrentLine would move the ticker on, or would
    // return a text other than the one it returned last: a frame is due for
    // the notice line. Changes nothing.
    bool LineDue() const;
    size_t Size() const { return entries.size(); }

    std::deque<TickerEntry> entries;
    int32_t expiry = 0;
    const char* shownLine = nullptr;  // what CurrentLine returned last; none yet
};
