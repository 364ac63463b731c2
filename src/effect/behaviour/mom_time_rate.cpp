/*
 * Steers an effect through its node and the random generator instead of drawing. The rate
 * behaviour works on each Apply from values held in variants, while the seed behaviour acts only
 * when it is constructed and destroyed. A helper runs a list of node commands in order.
 */
#include "effect/behaviour/mom_time_state.h"

#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"

void MomSendCommands(QmxQuimbel* node, const QmxNodeCommand* commands, int32_t count) {
    if (commands == nullptr) return;
    for (int32_t i = 0; i < count; ++i) QmxQuimbel::ExecuteCommand(node, const_cast<QmxNodeCommand*>(&commands[i]), -1);
}

MomTimeRate::MomTimeRate(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTMR"));
    qmx::mom::RecordAccess access(this, node);
    const auto* params = access.Block<MomTimeRateParams>("parameter block");
    if (params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Variants = new QmVariant[2];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Variants[0].SetFloat(params->rate);
    m_Variants[1].SetInt(params->frameCount);
    m_VariantCount = 2;
}

MomTimeRate::~MomTimeRate() {
    delete[] m_Variants;
}

void MomTimeRate::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (IsFinished()) return;
    // Multiplying lets several rates combine: 0.5 applied to a scale that is already 0.5 gives
    // 0.25.
    node->SetTimeScale(m_Variants[0].GetFloat() * node->GetTimeScale());
    // The limit is read again on each call, so a changed variant takes effect at once. With a
    // limit of 3, the third call still scales the time and then sets the finished flag. Calls are
    // not counted while the limit is 0 or less.
    const int32_t limit = m_Variants[1].GetInt();
    if (limit > 0 && ++m_Applied >= limit) AddFlags(QMX_MOM_FLAG_FINISHED);
}

MomRandomSeed::MomRandomSeed(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MRDS"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomRandomSeedParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Each path fills m_Saved for the destructor. Source 1 only records the state and leaves the
    // random sequence running.
    switch (m_Params->source) {
        case 0: m_Saved = QmxSetRandSeed(m_Params->seed); break;
        case 1: m_Saved = QmxGetRandState(); break;
        case 2: m_Saved = QmxSetRandSeed(static_cast<uint32_t>(QmxMomGetSeedA(node))); break;
        case 3: m_Saved = QmxSetRandSeed(static_cast<uint32_t>(QmxMomGetSeedB(node))); break;
        default: m_Saved = QmxSetRandSeed(0); break;
    }
}

MomRandomSeed::~MomRandomSeed() {
    // Null parameters mean that construction stopped before anything was saved, so there is no
    // state to put back.
    if (m_Params != nullptr && m_Params->restore == 1) QmxSetRandSeed(m_Saved);
}
