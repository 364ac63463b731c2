#include "render/render_game_calls.h"

#include "framework/base/neighbour_calls.h"

namespace {
constinit NeighbourCalls<RenderGameCalls> g_RenderGameCalls;
}  // namespace

void RenderGame_SetCalls(RenderGameCalls* calls) { g_RenderGameCalls.Set(calls); }

void LightMgr_SetParallelLight(int32_t group, int32_t index, const float* colour, const float* direction,
                               float strength, int32_t a, int32_t b) {
    g_RenderGameCalls->SetParallelLight(group, index, colour, direction, strength, a, b);
}
void LightMgr_ResetLight(int32_t type, int32_t entry) { g_RenderGameCalls->ResetLight(type, entry); }
void LightMgr_SetFromBank(int32_t group, int32_t light, int32_t bank, int32_t data, float value) {
    g_RenderGameCalls->SetLightFromBank(group, light, bank, data, value);
}
void ShadowMgr_SetShadowColor(float r, float g, float b) { g_RenderGameCalls->SetShadowColor(r, g, b); }
void ShadowMgr_SetMapProjection(int32_t map, float size, float depth) {
    g_RenderGameCalls->SetShadowMapProjection(map, size, depth);
}
void ShadowMgr_SetOrthoProjection(float size, float depth, int32_t option) {
    g_RenderGameCalls->SetShadowOrthoProjection(size, depth, option);
}
void FogMgr_SetEnabled(int32_t flag) { g_RenderGameCalls->SetFogEnabled(flag); }
void CompositorMgr_EnableTechnique(int32_t technique, int32_t flag) {
    g_RenderGameCalls->EnableTechnique(technique, flag);
}
void RenderLayer_ClearStageEnv() { g_RenderGameCalls->ClearStageEnv(); }
void EnemyTexVariant_Create() { g_RenderGameCalls->CreateEnemyTexVariants(); }
void EnemyTexVariant_Destroy() { g_RenderGameCalls->DestroyEnemyTexVariants(); }
void StageEffects_RemoveAll() { g_RenderGameCalls->RemoveStageEffects(); }
void InfiniteOcean_SetEnabled(int32_t flag) { g_RenderGameCalls->SetInfiniteOceanEnabled(flag); }
