#include "effect/atre/atr_file_wait.h"

#include <chrono>
#include <thread>

#include "effect/core/qmx_file.h"

namespace {
// Waiting for a busy file gives up after this many 1 ms naps.
constexpr int32_t kAtrFileWaitNaps = 10000;
}  // namespace

bool atr::WaitUntilIdle(QmxFile& file) {
    for (int32_t nap = 0; nap < kAtrFileWaitNaps && file.IsBusy(); ++nap)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !file.IsBusy() && !file.IsFailed();
}
