/*
 * Selects the current item of one of the node's essences. The constructor reads the record, finds
 * the essence and makes the choice for the fixed, random and serial modes once. The distance mode
 * calls Apply from the constructor for its first choice, and Apply repeats that choice against the
 * camera each time it runs.
 */
#include "effect/behaviour/mom_essence_set.h"

#include <cmath>

#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr int32_t kEssenceSetFixed = 0;
constexpr int32_t kEssenceSetBySerial = 1;
constexpr int32_t kEssenceSetByDistance = 2;

}  // namespace

int32_t MomEssenceSet::ItemBySerial(int32_t serial, int32_t perItem, uint32_t itemCount) {
    if (serial == 0 || perItem == 0 || itemCount == 0) return serial;
    const int64_t item = int64_t(serial) / perItem;
    if (int64_t(itemCount) >= item) return int32_t(item);
    // Large serials wrap round: with 2 nodes per item and 3 items, serial 9 gives (9 % 6) / 2 =
    // item 1. The product is taken in 64 bits so that it cannot overflow.
    return int32_t((int64_t(serial) % (int64_t(itemCount) * perItem)) / perItem);
}

MomEssenceSet::MomEssenceSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTRA"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomEssenceSetParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (m_Params->mode == kEssenceSetByDistance) m_Rows = access.Array(m_Params->rows, m_Params->rowCount, "distance rows");
    m_Essence = FindEssence(m_Params->essenceType);
    if (access.Refused() || m_Essence == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const uint32_t count = m_Essence->GetItemCount();
    switch (m_Params->mode) {
        case kEssenceSetFixed:
            if (m_Params->item != -1) {
                m_Essence->SelectItem(uint32_t(m_Params->item), 0);
            } else if (count == 0) {
                AddFlags(QMX_FLAG_FAILED);
            } else {
                m_Essence->SelectItem(uint32_t(QmxRandInt(count - 1)), 0);
            }
            break;
        case kEssenceSetBySerial:
            m_Essence->SelectItem(uint32_t(ItemBySerial(node->GetSerial(), m_Params->item, count)), 0);
            break;
        case kEssenceSetByDistance:
            // Item 0 stands until a row matches, since Apply may leave without selecting.
            m_Essence->SelectItem(0, 0);
            Apply(node, nullptr, nullptr);
            break;
        default: break;
    }
}

void MomEssenceSet::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (m_Params->mode != kEssenceSetByDistance || g_QmxEnv == nullptr) return;
    const float squared = node->GetCameraDistanceSq(g_QmxEnv->GetCamera());
    if (squared < 0.0f) return;
    const float d = std::sqrt(squared);
    for (int32_t i = 0; i < m_Params->rowCount; ++i) {
        const MomEssenceDistanceRow& row = m_Rows[i];
        // The near bound is inclusive and the far one exclusive, so rows 0-10 and 10-20 put
        // distance 10 in the second. With no match the current item stays.
        if (d >= row.nearest && (row.farthest == -1.0f || d < row.farthest)) {
            m_Essence->SelectItem(row.item, 0);
            return;
        }
    }
}
