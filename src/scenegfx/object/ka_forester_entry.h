// Effect foresters in a render environment: a forester queues a kind-5 entry whose one-word
// record names it; the environment's draw pass asks it to draw its effect tree into the sort
// manager. A forester that goes away forgets its record so the entry draws nothing.
#pragma once

#include <cstdint>

class KaQmxEnvEntry;
class PxqPlayForester;
class QmxQuimbelSortManager;

struct KaForesterRecord {
    PxqPlayForester* forester;
};

// The record (frame memory) the forester keeps; null when the entry or the record cannot be had.
KaForesterRecord* KaQueueForester(PxqPlayForester* forester);
inline KaForesterRecord* KaEnv_QueueEffectDraw(PxqPlayForester* forester) { return KaQueueForester(forester); }
// Draws the entry's forester, when still named, with the sort manager; clears the forester's
// link to its record. 1.
int32_t KaDrawForesterEntry(KaQmxEnvEntry* entry, QmxQuimbelSortManager* sorter);
// Clears the forester's queued record, so that its entry draws nothing.
void KaForgetForesterEntry(PxqPlayForester* forester);
