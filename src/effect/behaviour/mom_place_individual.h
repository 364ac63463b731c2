// MomPlaceIndividual (behaviour type 202): a table of placements (position, angles in degrees,
// scale), one of which places the node. Here only the table is read, for the anchor's starting
// values.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

inline constexpr uint32_t QMX_MOM_TYPE_PLACE_INDIVIDUAL = 202;

// One placement of the table (48 bytes).
struct MomPlacement {
    float position[3];
    uint32_t unused12;
    float degrees[3];  // about X, Y and Z
    uint32_t unused28;
    float scale[3];
    uint32_t unused44;
};
static_assert(sizeof(MomPlacement) == 48);

// The behaviour's parameter block.
struct MomPlaceIndividualParams {
    int32_t selection;
    int32_t count;
    Ptr32<MomPlacement> table;
};
static_assert(sizeof(MomPlaceIndividualParams) == 12);

class MomPlaceIndividual : public QmxMomentum {
public:
    // record: the behaviour reference, whose parameter slot names the parameter block.
    MomPlaceIndividual(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return QMX_MOM_TYPE_PLACE_INDIVIDUAL; }
    // Placement n of the table; null when n is negative or not below the count, or without a
    // table.
    const MomPlacement* GetPlacement(int32_t n) const;

private:
    const MomPlaceIndividualParams* m_Params = nullptr;
};
