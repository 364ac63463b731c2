#include "support/framework/stepping_counter.h"

#include "platform/win32/perf_counter.h"

namespace testsupport {
namespace {

int64_t g_value = 0;
int64_t g_step = 0;
int64_t g_reads = 0;

LONGLONG ReadAndStep() {
    const int64_t value = g_value;
    g_value += g_step;
    ++g_reads;
    return value;
}

}  // namespace

SteppingCounter::SteppingCounter(int64_t stepTicks, int64_t startTicks) {
    g_value = startTicks;
    g_step = stepTicks;
    g_reads = 0;
    win32::SetPerformanceCounterSource(&ReadAndStep);
}

SteppingCounter::~SteppingCounter() {
    win32::SetPerformanceCounterSource(nullptr);
}

void SteppingCounter::Advance(int64_t ticks) {
    g_value += ticks;
}

void SteppingCounter::SetStep(int64_t stepTicks) {
    g_step = stepTicks;
}

int64_t SteppingCounter::Peek() const {
    return g_value;
}

int64_t SteppingCounter::Reads() const {
    return g_reads;
}

}  // namespace testsupport
