// The render-side settings the game manager makes per stage and scene: shadow colour and
// projections, fog and the stage environment. The owning managers register themselves as the
// target; without them every call does nothing.
#pragma once

#include <cstdint>

// The compositor switches the game manager calls beside these.
#include "render/compositor/compositor_mgr.h"

class RenderGameCalls {
public:
    virtual ~RenderGameCalls() = default;
    virtual void SetShadowColor(float /*r*/, float /*g*/, float /*b*/) {}
    virtual void SetShadowMapProjection(int32_t /*map*/, float /*size*/, float /*depth*/) {}
    virtual void SetShadowOrthoProjection(float /*size*/, float /*depth*/, int32_t /*option*/) {}
    virtual void SetFogEnabled(int32_t /*flag*/) {}
    virtual void ClearStageEnv() {}
    virtual void CreateEnemyTexVariants() {}
    virtual void DestroyEnemyTexVariants() {}
    // The stage effect singletons: paper, fly dust, volume-light mask, jump-sea, light updater,
    // sea light and battlefield explosion.
    virtual void RemoveStageEffects() {}
    virtual void SetInfiniteOceanEnabled(int32_t /*flag*/) {}
};

void RenderGame_SetCalls(RenderGameCalls* calls);

void ShadowMgr_SetShadowColor(float r, float g, float b);
void ShadowMgr_SetMapProjection(int32_t map, float size, float depth);
void ShadowMgr_SetOrthoProjection(float size, float depth, int32_t option);
// Fog on render channels 11, 10, 13 and 15.
void FogMgr_SetEnabled(int32_t flag);
// The render layer's pointer to the stage environment.
void RenderLayer_ClearStageEnv();
// The enemy texture-variant table, built with the game manager and freed with it.
void EnemyTexVariant_Create();
void EnemyTexVariant_Destroy();
void StageEffects_RemoveAll();
void InfiniteOcean_SetEnabled(int32_t flag);
