// The render-side settings the game manager makes per stage and scene beside the light, shadow,
// fog and compositor calls (which live with their managers): the stage environment and the
// infinite ocean. The owning managers register themselves as the target; without them every call
// does nothing.
#pragma once

#include <cstdint>

// The compositor, shadow and fog calls the game manager makes beside these.
#include "render/compositor/compositor_mgr.h"
#include "render/light/fog_mgr.h"
#include "render/light/shadow_mgr.h"

class RenderGameCalls {
public:
    virtual ~RenderGameCalls() = default;
    virtual void ClearStageEnv() {}
    // Without an owner the calls reach the infinite ocean and the ocean themselves.
    virtual void SetInfiniteOceanEnabled(int32_t flag);
    virtual void DestroyOceanMesh();
};

void RenderGame_SetCalls(RenderGameCalls* calls);
RenderGameCalls* RenderGame_GetCalls();  // the render layer's own calls while none is installed

// The render layer's pointer to the stage environment.
void RenderLayer_ClearStageEnv();
void InfiniteOcean_SetEnabled(int32_t flag);
// The game manager's call at game end.
void RenderGame_DestroyOceanMesh();
