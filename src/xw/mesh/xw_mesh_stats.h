// Draw statistics of model objects: nine counters.
#pragma once

#include <cstdint>

struct XwObject;

enum XwStat : int32_t {
    XW_STAT_OBJECTS,
    XW_STAT_GROUPS,
    XW_STAT_NODES,
    XW_STAT_MATRICES,
    XW_STAT_INDICES,
    XW_STAT_STRIPS,
    XW_STAT_SUBMESHES,
    XW_STAT_MATERIALS,
    XW_STAT_TEXTURE_STAGES,
    XW_STAT_COUNT
};

struct XwDrawStats {
    int32_t m_Counters[XW_STAT_COUNT];
};

void xwClearStats(XwDrawStats* stats);
// totals: the whole object; drawn: what the mask and the node flags let through. Either may be null.
void xwGatherObjectStats(XwDrawStats* totals, XwDrawStats* drawn, const XwObject* object, uint32_t mask,
                         const uint32_t* nodeFlags);
// One strip set: its strip count, and twice its index total (or, with lengthsMinusOne, twice the
// sum of length - 1 over its strips).
int32_t xwCountStrips(const XwObject* object, int32_t primitiveSet);
int32_t xwCountStripIndices(const XwObject* object, int32_t primitiveSet, int32_t lengthsMinusOne);
