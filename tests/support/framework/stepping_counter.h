// A performance counter that advances by a set step on every read, for the lifetime of the
// object: code that spins on the counter ends after a known number of reads, and the test moves
// time on by whole jumps (the work of a frame) with Advance.
#pragma once

#include <cstdint>

namespace testsupport {

class SteppingCounter {
public:
    // step: ticks (10 MHz) added after each read. start: the first value read.
    explicit SteppingCounter(int64_t stepTicks, int64_t startTicks = 1'000'000'000);
    ~SteppingCounter();
    SteppingCounter(const SteppingCounter&) = delete;
    SteppingCounter& operator=(const SteppingCounter&) = delete;

    void Advance(int64_t ticks);
    void AdvanceUs(int64_t microseconds) { Advance(microseconds * 10); }
    void SetStep(int64_t stepTicks);
    // The value the next read returns.
    int64_t Peek() const;
    int64_t Reads() const;
};

}  // namespace testsupport
