// A recording layer over an Api table, for benchmarks that compare the device's cost with the GL
// work it asks for: while recording is on, every call through a recorded table is made and kept,
// with copies of the data its pointers give (uploads, uniforms, parameter arrays), so the kept
// stream can be called again directly. Nothing in the device turns it on. As with the call
// counter, the original entry points are kept process-wide.
//
// A replay calls again what a frame's drawing needs: state, bindings, uploads, uniforms, clears,
// blits and draws, leaving out the state calls that give a state the value the recording last gave
// it (repeats). Calls that make, delete, query or read back objects, and pixel uploads whose
// source size depends on unpack state, are kept only as counted, not called again.
#pragma once

#include <cstdint>

#include "platform/d3d9/gl_api.h"

namespace d3d9::gl {

// Routes the table's entry points through the recorder; a table already recorded stays as it is.
void RecordCalls(Api* api);
// Starts (after forgetting what was kept) or stops keeping calls.
void SetCallRecording(bool on);

struct RecordedCalls {
    uint64_t calls = 0;       // every call kept
    uint64_t replayable = 0;  // the ones a replay calls again
    uint64_t draws = 0;       // draw calls among them
    uint64_t repeats = 0;     // state calls that set what the state already held
};
RecordedCalls RecordedCallCounts();
// Calls the replayable calls again in their order, through the entry points the table had when
// RecordCalls wrapped it; returns how many it made.
uint64_t ReplayRecordedCalls();

}  // namespace d3d9::gl
