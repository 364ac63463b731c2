/*
 * Puts a node's own fog into the global environment for the time its subtree is drawn. Draw saves
 * the current fog and applies the node's, and DrawPost writes the saved one back, so the two must
 * come in pairs. On destruction the node leaves the environment in the state its record asks for.
 */
#include "effect/scene/qdt_fog.h"

#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qdt_group.h"

QmxFogState QmxSaveFogState() {
    if (g_QmxEnv == nullptr) return {};
    return {g_QmxEnv->GetFogEnabled(), g_QmxEnv->GetFogMode(), g_QmxEnv->GetFogColor(),
            {g_QmxEnv->GetFogNear(), g_QmxEnv->GetFogFar(), g_QmxEnv->GetFogValue3(), g_QmxEnv->GetFogValue4()}};
}

void QmxRestoreFogState(const QmxFogState& state) {
    if (g_QmxEnv == nullptr) return;
    g_QmxEnv->SetFogEnabled(state.enabled);
    g_QmxEnv->SetFogMode(state.mode);
    g_QmxEnv->SetFogColor(state.colour);
    g_QmxEnv->SetFog(state.values[0], state.values[1], state.values[2], state.values[3]);
}

QdtFog::QdtFog(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
               const QmxMakeParams* parameters)
    : QdtEnvironmentNode(parent, control, record, parameters) {
    if (!TakeBuffers(false, QMX_FOG_TINY_COUNT)) return;
    QmVariant* tiny = GetTinyData();
    m_Colour = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId, 0));
    m_Info = reinterpret_cast<const _qdtFogInfo*>(QmxQdtTypeRecord(this, sizeof(_qdtFogInfo)));
    if (m_Colour == nullptr || m_Info == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // ApplyFog reads the tiny slots, not the record, so a slot changed later takes effect at the
    // next Draw.
    for (int32_t i = 0; i < QMX_FOG_TINY_COUNT; ++i) tiny[i].SetFloat(m_Info->values[i]);
    if (g_QmxEnv != nullptr) m_ClearColorAtConstruction = g_QmxEnv->GetClearColor();
}

QdtFog::~QdtFog() {
    // A failed node may have no record or colour, so it must not reach the code below.
    if (!IsFailed() && g_QmxEnv != nullptr) {
        if (m_Info->offOnDestroy != 0) {
            g_QmxEnv->SetFogEnabled(0);
        } else {
            // This still works here because the base destructor, which deletes the tiny slots,
            // runs after this body.
            ApplyFog();
        }
        if (m_Info->restoreClearColor != 0) g_QmxEnv->SetClearColor(m_ClearColorAtConstruction);
    }
}

QmxQuimbel* QdtFog::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                           const void* parameters) {
    return new QdtFog(parent, control, static_cast<const QmxNodeRecord*>(record),
                      static_cast<const QmxMakeParams*>(parameters));
}

void QdtFog::Update(QmxQuimbel*) {
    if (!IsFailed()) ApplyMomentums();
}

// Tests neither the failed bit nor the environment pointer; callers must have done both.
void QdtFog::ApplyFog() {
    const QmVariant* tiny = GetTinyData();
    g_QmxEnv->SetFogEnabled(1);
    g_QmxEnv->SetFogMode(m_Info->mode);
    g_QmxEnv->SetFogColor(m_Colour->GetColor());
    g_QmxEnv->SetFog(tiny[0].GetFloat(), tiny[1].GetFloat(), tiny[2].GetFloat(), tiny[3].GetFloat());
}

void QdtFog::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || g_QmxEnv == nullptr) return;
    // The save has to come before ApplyFog, or DrawPost would restore this node's own fog.
    m_Saved = QmxSaveFogState();
    ApplyFog();
    // The clear colour is not part of the saved fog state, so DrawPost leaves it changed.
    if (m_Info->setClearColor != 0) g_QmxEnv->SetClearColor(m_Colour->GetColor());
}

void QdtFog::DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || g_QmxEnv == nullptr) return;
    QmxRestoreFogState(m_Saved);
}
