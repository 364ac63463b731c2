// MomPlaceIndividual (behaviour type 202): a table of placements (position, angles in degrees,
// scale), one of which places the node: by sibling number, by a seed, or at random (once or every
// frame). The anchor reads the table for its starting values.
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
    static constexpr uint32_t kTypeId = QMX_MOM_TYPE_PLACE_INDIVIDUAL;
    // record: the behaviour reference, whose parameter slot names the parameter block.
    MomPlaceIndividual(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;
    // Placement n of the table; null when n is negative or not below the count, or without a
    // table.
    const MomPlacement* GetPlacement(int32_t n) const;
    // The index chosen last (-1 before the first frame).
    int32_t GetIndex() const { return m_Index; }

private:
    int32_t ChooseIndex(QmxQuimbel* node) const;
    void BuildMatrix();

    const MomPlaceIndividualParams* m_Params = nullptr;
    const MomPlacement* m_Table = nullptr;
    int32_t m_Count = 0;
    int32_t m_Index = -1;
    QmxMatrix m_Placement{};
    bool m_Placed = false;
    bool m_Done = false;
};
