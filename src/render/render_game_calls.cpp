#include "render/render_game_calls.h"

#include "framework/base/neighbour_calls.h"

namespace {
constinit NeighbourCalls<RenderGameCalls> g_RenderGameCalls;
}  // namespace

void RenderGame_SetCalls(RenderGameCalls* calls) { g_RenderGameCalls.Set(calls); }

void RenderLayer_ClearStageEnv() { g_RenderGameCalls->ClearStageEnv(); }
void InfiniteOcean_SetEnabled(int32_t flag) { g_RenderGameCalls->SetInfiniteOceanEnabled(flag); }
