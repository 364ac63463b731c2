// A holding layer over an Api table: the calls that only set state, upload or draw are kept, in
// order and with copies of the data their pointers give, and made together at the next flush;
// every other call (one that makes, deletes, queries or reads back, a flush or a finish) first
// makes what is held, then itself. A software driver does its share of each call (validation,
// vertex work, binning) on the calling thread: interleaved with the device's own work, each
// pushes the other's code and data out of the core's caches at every draw, so the device's frame
// costs several times what it does alone. Held, the device's work for a frame runs first and the
// driver's after it.
//
// The kept stream and the entry points it is made through are process-wide, as one GL context is
// current at a time; the holder of a context flushes before it makes another current or deletes it.
#pragma once

#include <cstdint>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

// Routes the table's entry points through the holding layer; the ones it had become those the
// held calls are made through. A table already routed stays as it is.
void HoldCalls(Api* api);
// As HoldCalls, for a table of the same entry points whose calls no layer over HeldCallTarget
// may see: they keep their place in the stream and are made through the entry points the table
// had. A diagnostic's own calls stay out of the counts and recordings of the device's.
void HoldCallsUnseen(Api* api);
// Makes the held calls in their order.
void FlushHeldCalls();
// The entry points held calls are made through: a layer wrapped over them sees each call when
// GL is given it.
Api* HeldCallTarget();

struct HeldCallCounts {
    uint64_t held = 0;     // calls kept since the start
    uint64_t flushes = 0;  // flushes that made at least one
    uint64_t waiting = 0;  // calls kept and not made yet
};
HeldCallCounts CountHeldCalls();

}  // namespace d3d9::gl
