/*
 * Carries out effect calls that arrive through the game-calls interface by forwarding them to the
 * effect, its forester or its node. It keeps no state: the caller holds the pointer from Create
 * and ends its use with Release.
 */
#include "vfx/effect/plix_effect_game_target.h"

#include "game/data_mgr.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plixomen_forester.h"

PlixEffect* PlixEffectGameTarget::Create(int32_t bank, int32_t data) {
    const PlixEffectData* set = DataMgr_GetCameraMotion(bank, data);
    return set != nullptr ? new PlixEffect(0, set) : nullptr;
}

void PlixEffectGameTarget::Start(PlixEffect* effect) {
    effect->Start();
}

void PlixEffectGameTarget::SetPlayerLoop(PlixEffect* effect, int32_t flag) {
    // Loop mode belongs to the forester, so an effect without one ignores the call.
    if (effect->GetForester() != nullptr) effect->GetForester()->SetLoopMode(flag);
}

void PlixEffectGameTarget::SetPosition(PlixEffect* effect, const KaVector& position) {
    if (SceneNode* node = effect->GetNode()) node->SetPosition(position);
}

void PlixEffectGameTarget::SetStrength(PlixEffect* effect, float value) {
    effect->m_TimeScale = value;
}

void PlixEffectGameTarget::AttachToNode(PlixEffect* effect, SceneNode* node) {
    if (node != nullptr) node->Attach(effect);
}

void PlixEffectGameTarget::SetVisible(PlixEffect* effect, int32_t flag) {
    effect->m_Visible = flag != 0 ? 1 : 0;
}

void PlixEffectGameTarget::Release(PlixEffect* effect) {
    // Leaves the scene first, since the Release after it may destroy the effect.
    effect->RemoveFromScene();
    effect->Release();
}
