#include "render/render_game_calls.h"

namespace {
RenderGameCalls g_RenderGameNoManager;
RenderGameCalls* g_RenderGameCalls = &g_RenderGameNoManager;
}  // namespace

void RenderGame_SetCalls(RenderGameCalls* calls) {
    g_RenderGameCalls = calls != nullptr ? calls : &g_RenderGameNoManager;
}

void ShadowMgr_SetShadowColor(float r, float g, float b) { g_RenderGameCalls->SetShadowColor(r, g, b); }
void ShadowMgr_SetMapProjection(int32_t map, float size, float depth) {
    g_RenderGameCalls->SetShadowMapProjection(map, size, depth);
}
void ShadowMgr_SetOrthoProjection(float size, float depth, int32_t option) {
    g_RenderGameCalls->SetShadowOrthoProjection(size, depth, option);
}
void FogMgr_SetEnabled(int32_t flag) { g_RenderGameCalls->SetFogEnabled(flag); }
void RenderLayer_ClearStageEnv() { g_RenderGameCalls->ClearStageEnv(); }
void EnemyTexVariant_Create() { g_RenderGameCalls->CreateEnemyTexVariants(); }
void EnemyTexVariant_Destroy() { g_RenderGameCalls->DestroyEnemyTexVariants(); }
void StageEffects_RemoveAll() { g_RenderGameCalls->RemoveStageEffects(); }
void InfiniteOcean_SetEnabled(int32_t flag) { g_RenderGameCalls->SetInfiniteOceanEnabled(flag); }
