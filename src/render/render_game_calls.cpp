/*
 * Routes the game manager's stage calls through one replaceable target, whose default methods for
 * the two oceans pass straight on to the water code.
 */
#include "render/render_game_calls.h"

#include "framework/base/neighbour_calls.h"
#include "render/water/infinite_ocean.h"
#include "render/water/ocean.h"

namespace {
constinit NeighbourCalls<RenderGameCalls> g_RenderGameCalls;
}  // namespace

void RenderGame_SetCalls(RenderGameCalls* calls) { g_RenderGameCalls.Set(calls); }
RenderGameCalls* RenderGame_GetCalls() { return g_RenderGameCalls.Get(); }

void RenderLayer_ClearStageEnv() { g_RenderGameCalls->ClearStageEnv(); }
void InfiniteOcean_SetEnabled(int32_t flag) { g_RenderGameCalls->SetInfiniteOceanEnabled(flag); }
void RenderGame_DestroyOceanMesh() { g_RenderGameCalls->DestroyOceanMesh(); }

// Must call InfiniteOcean_SetEnable, not InfiniteOcean_SetEnabled, which would come back here
// through the target and recurse.
void RenderGameCalls::SetInfiniteOceanEnabled(int32_t flag) { InfiniteOcean_SetEnable(flag); }
void RenderGameCalls::DestroyOceanMesh() { OceanDestroyOceanMesh(); }
