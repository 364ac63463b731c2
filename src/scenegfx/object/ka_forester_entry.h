// The draw of a forester entry (kind 5) of a render environment: the forester's effect tree adds
// its own nodes to the sort manager.
#pragma once

#include <cstdint>

class KaQmxEnvEntry;
class QmxQuimbelSortManager;

// 1 when a forester was drawn.
int32_t KaDrawForesterEntry(KaQmxEnvEntry* entry, QmxQuimbelSortManager* sorter);
