// A counting layer over an Api table: every entry point is replaced by a forwarder that counts
// the call and passes it on. Benchmarks use it to compare the GL calls two ways of drawing issue;
// nothing in the device turns it on. The original entry points are kept process-wide, one set
// for all counted tables (every context of the process resolves the same functions).
#pragma once

#include <cstdint>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

// Routes the table's entry points through the counters; a table already counted stays as it is.
void CountCalls(Api* api);
// Calls made through counted tables since the last reset.
uint64_t CountedCalls();
void ResetCountedCalls();

}  // namespace d3d9::gl
