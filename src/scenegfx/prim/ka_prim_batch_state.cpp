/*
 * Keeps the one open-batch record in static storage and hands out a mutable reference, so callers
 * edit it in place.
 */
#include "scenegfx/prim/ka_prim_batch_state.h"

namespace {
KaPrimOpenBatch g_openBatch{};
}  // namespace

KaPrimOpenBatch& KaPrimGetOpenBatchState() {
    return g_openBatch;
}

void KaPrimBatchResetState() {
    g_openBatch.open = 0;
    g_openBatch.header = nullptr;
    g_openBatch.tail = nullptr;
}
