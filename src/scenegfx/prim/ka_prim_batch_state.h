// The primitive batches' program-wide state: the one open batch.
#pragma once

#include <cstdint>

class KaQmxEnvEntry;
struct KaPrimBatchHeader;
struct KaPrimRun;

struct KaPrimOpenBatch {
    int32_t open;
    KaPrimBatchHeader* header;
    KaQmxEnvEntry* entry;
    KaPrimRun* tail;
};

KaPrimOpenBatch& KaPrimGetOpenBatchState();
// Clears the open flag, header and tail (layer init and shutdown).
void KaPrimBatchResetState();
