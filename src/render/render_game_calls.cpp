#include "render/render_game_calls.h"

namespace {
RenderGameCalls g_RenderGameNoManager;
RenderGameCalls* g_RenderGameCalls = &g_RenderGameNoManager;
}  // namespace

void RenderGame_SetCalls(RenderGameCalls* calls) {
    g_RenderGameCalls = calls != nullptr ? calls : &g_RenderGameNoManager;
}

void LightMgr_SetParallelLight(int32_t group, int32_t index, const float* colour, const float* direction,
                               float strength, int32_t a, int32_t b) {
    g_RenderGameCalls->SetParallelLight(group, index, colour, direction, strength, a, b);
}
void LightMgr_ResetLight(int32_t type, int32_t entry) { g_RenderGameCalls->ResetLight(type, entry); }
void CompositorMgr_EnableTechnique(int32_t technique, int32_t flag) {
    g_RenderGameCalls->EnableTechnique(technique, flag);
}
void RenderLayer_ClearStageEnv() { g_RenderGameCalls->ClearStageEnv(); }
void EnemyTexVariant_Create() { g_RenderGameCalls->CreateEnemyTexVariants(); }
void EnemyTexVariant_Destroy() { g_RenderGameCalls->DestroyEnemyTexVariants(); }
void StageEffects_RemoveAll() { g_RenderGameCalls->RemoveStageEffects(); }
void InfiniteOcean_SetEnabled(int32_t flag) { g_RenderGameCalls->SetInfiniteOceanEnabled(flag); }
