// MomEssenceSet (700): chooses the current item of one of the node's essences: a fixed or random
// item, the item by the node's serial number, or the item of the first distance row that holds
// the node's distance to the camera (rechosen every frame).
//
// Record (20 bytes): 0 essence type  4 item (-1 random) / instances per item
//   8 mode (0 fixed, 1 by serial, 2 by camera distance)  12 row count  16 -> rows
// Distance row (12 bytes): 0 item  4 nearest  8 farthest (-1 no limit)
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct MomEssenceDistanceRow {
    uint32_t item;   // 0
    float nearest;   // 4
    float farthest;  // 8
};
static_assert(sizeof(MomEssenceDistanceRow) == 12);

struct MomEssenceSetParams {
    uint32_t essenceType;               // 0
    int32_t item;                       // 4
    int32_t mode;                       // 8
    int32_t rowCount;                   // 12
    Ptr32<MomEssenceDistanceRow> rows;  // 16
};
static_assert(sizeof(MomEssenceSetParams) == 20);

class MomEssenceSet : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 700;

    MomEssenceSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    // The item the node's serial number chooses.
    static int32_t ItemBySerial(int32_t serial, int32_t perItem, uint32_t itemCount);

private:
    const MomEssenceSetParams* m_Params = nullptr;
    const MomEssenceDistanceRow* m_Rows = nullptr;
    QmxEssence* m_Essence = nullptr;
};
