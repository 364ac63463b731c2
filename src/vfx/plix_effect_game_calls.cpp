/*
 * Passes effect operations from plain functions to one registered target held in a file-local
 * holder, so callers never touch the effect manager directly. Creation goes straight to the
 * target, while operations on an existing effect first drop a null effect. The holder is used
 * without a null test.
 */
#include "vfx/plix_effect_game_calls.h"

#include "framework/base/neighbour_calls.h"

namespace {
constinit NeighbourCalls<PlixEffectGameCalls> g_PlixEffectGameCalls;
}  // namespace

void PlixEffect_SetGameCalls(PlixEffectGameCalls* calls) { g_PlixEffectGameCalls.Set(calls); }
PlixEffectGameCalls* PlixEffect_GetGameCalls() { return g_PlixEffectGameCalls.Get(); }

// May return null, and that result can be handed on unchecked: the functions below drop a null
// effect before it reaches the target.
PlixEffect* PlixEffect_CreateFromBank(int32_t bank, int32_t data) { return g_PlixEffectGameCalls->Create(bank, data); }
void PlixEffect_Start(PlixEffect* effect) {
    if (effect != nullptr) g_PlixEffectGameCalls->Start(effect);
}
void PlixEffect_SetPlayerLoop(PlixEffect* effect, int32_t flag) {
    if (effect != nullptr) g_PlixEffectGameCalls->SetPlayerLoop(effect, flag);
}
void PlixEffect_SetPosition(PlixEffect* effect, const KaVector& position) {
    if (effect != nullptr) g_PlixEffectGameCalls->SetPosition(effect, position);
}
void PlixEffect_SetStrength(PlixEffect* effect, float value) {
    if (effect != nullptr) g_PlixEffectGameCalls->SetStrength(effect, value);
}
void PlixEffect_AttachToNode(PlixEffect* effect, SceneNode* node) {
    if (effect != nullptr) g_PlixEffectGameCalls->AttachToNode(effect, node);
}
void PlixEffect_SetVisible(PlixEffect* effect, int32_t flag) {
    if (effect != nullptr) g_PlixEffectGameCalls->SetVisible(effect, flag);
}
void PlixEffect_Release(PlixEffect* effect) {
    if (effect != nullptr) g_PlixEffectGameCalls->Release(effect);
}
