/*
 * Picks one entry of a placement table, builds its matrix and multiplies it into the node's world
 * matrix and the output. The constructor checks the table and refuses a count that is not
 * positive, which ChooseIndex relies on for its remainders. Apply chooses and builds on its first
 * run, or on every run for some selections, and otherwise reuses m_Placement.
 */
#include "effect/behaviour/mom_place_individual.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

MomPlaceIndividual::MomPlaceIndividual(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                       int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MPID"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomPlaceIndividualParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Table = access.Array(m_Params->table, m_Params->count, "placement table");
    if (access.Refused()) return;
    m_Count = m_Params->count;
    // Without placements there is nothing to choose from (the index would never come in range).
    if (m_Count <= 0) access.Refuse("placement count", "is not above 0");
}

const MomPlacement* MomPlaceIndividual::GetPlacement(int32_t n) const {
    if (m_Table == nullptr || n < 0 || n >= m_Count) return nullptr;
    return m_Table + n;
}

// Selection 3 and values outside 0-3 share the random draw; Apply decides whether it is repeated.
int32_t MomPlaceIndividual::ChooseIndex(QmxQuimbel* node) const {
    int32_t a = 0;
    switch (m_Params->selection) {
        case 0: a = node->GetSiblingNumber(); break;
        case 1: a = QmxTableByte(QmxMomGetSeedA(node) & 0xFF) % m_Count; break;
        case 2: a = QmxTableByte(QmxMomGetSeedB(node) & 0xFF) % m_Count; break;
        default: a = QmxRandInt(static_cast<uint32_t>(m_Count - 1)); break;
    }
    // Sibling numbers can exceed the table: number 7 with 3 placements takes index 1. A negative
    // number passes through unchanged, and GetPlacement then answers null.
    if (a >= m_Count) a %= m_Count;
    return a;
}

// Translation goes in first, then rotation and scale are multiplied in front of it, so a point is
// scaled, turned and finally moved. Another order would let the scale or rotation alter the
// position.
void MomPlaceIndividual::BuildMatrix() {
    const MomPlacement* placement = GetPlacement(m_Index);
    m_Placed = placement != nullptr;
    if (!m_Placed) return;
    qmx::mom::SetIdentity(&m_Placement);
    qmx::mom::SetTranslation(&m_Placement, {placement->position[0], placement->position[1], placement->position[2], 0.0f});
    qmx::mom::PreMultiplyEuler(&m_Placement, {placement->degrees[0], placement->degrees[1], placement->degrees[2], 0.0f});
    qmx::mom::PreMultiplyScale(&m_Placement, {placement->scale[0], placement->scale[1], placement->scale[2], 0.0f});
}

void MomPlaceIndividual::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    const int32_t selection = m_Params->selection;
    // Selections 0 to 3 keep their first choice for the behaviour's life.
    const bool everyFrame = selection < 0 || selection > 3;
    if (!m_Done || everyFrame) {
        m_Index = ChooseIndex(node);
        BuildMatrix();
        m_Done = true;
    }
    // A negative sibling number has no placement.
    if (!m_Placed) return;
    qmx::mom::PreMultiply(world, m_Placement);
    qmx::mom::PreMultiply(output, m_Placement);
    *flag = 1;
}
