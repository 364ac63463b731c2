// The make parameters a core hands to a node factory, beside the stored node record the node base
// reads in place.
#pragma once

#include <cstdint>

#include "effect/core/qmx_node_record.h"

// Eight 32-bit values in this order.
struct QmxMakeParams {
    int32_t index;
    float birthTime;
    float makerEnd;
    int32_t siblingCount;
    int32_t siblingNumber;
    int32_t topLevel;
    int32_t serial;
    int32_t listSelector;
};
static_assert(sizeof(QmxMakeParams) == 32);
