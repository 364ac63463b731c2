// The render-side settings the game manager makes per stage and scene: the in-stage directional
// light, light resets, shadow colour and projections, fog, compositor techniques and the stage
// environment. The owning managers register themselves as the target; without them every call
// does nothing.
#pragma once

#include <cstdint>

class RenderGameCalls {
public:
    virtual ~RenderGameCalls() = default;
    virtual void SetParallelLight(int32_t /*group*/, int32_t /*index*/, const float* /*colour*/,
                                  const float* /*direction*/, float /*strength*/, int32_t /*a*/, int32_t /*b*/) {}
    virtual void ResetLight(int32_t /*type*/, int32_t /*entry*/) {}
    virtual void SetShadowColor(float /*r*/, float /*g*/, float /*b*/) {}
    virtual void SetShadowMapProjection(int32_t /*map*/, float /*size*/, float /*depth*/) {}
    virtual void SetShadowOrthoProjection(float /*size*/, float /*depth*/, int32_t /*option*/) {}
    virtual void SetFogEnabled(int32_t /*flag*/) {}
    virtual void EnableTechnique(int32_t /*technique*/, int32_t /*flag*/) {}
    virtual void ClearStageEnv() {}
    virtual void CreateEnemyTexVariants() {}
    virtual void DestroyEnemyTexVariants() {}
    // The stage effect singletons: paper, fly dust, volume-light mask, jump-sea, light updater,
    // sea light and battlefield explosion.
    virtual void RemoveStageEffects() {}
    virtual void SetInfiniteOceanEnabled(int32_t /*flag*/) {}
    virtual void SetLightFromBank(int32_t /*group*/, int32_t /*light*/, int32_t /*bank*/, int32_t /*data*/,
                                  float /*value*/) {}
};

void RenderGame_SetCalls(RenderGameCalls* calls);

// colour: r, g, b, a on the 0-1 scale; direction: x, y, z in view space.
void LightMgr_SetParallelLight(int32_t group, int32_t index, const float* colour, const float* direction,
                               float strength, int32_t a, int32_t b);
inline void LightMgr_SetDirectionalLight(int32_t group, int32_t index, const float* colour, const float* direction,
                                         float strength, int32_t a, int32_t b) {
    LightMgr_SetParallelLight(group, index, colour, direction, strength, a, b);
}
void LightMgr_ResetLight(int32_t type, int32_t entry);
// Light `light` of group `group` from the light data of a bank entry.
void LightMgr_SetFromBank(int32_t group, int32_t light, int32_t bank, int32_t data, float value);
void ShadowMgr_SetShadowColor(float r, float g, float b);
void ShadowMgr_SetMapProjection(int32_t map, float size, float depth);
void ShadowMgr_SetOrthoProjection(float size, float depth, int32_t option);
// Fog on render channels 11, 10, 13 and 15.
void FogMgr_SetEnabled(int32_t flag);
void CompositorMgr_EnableTechnique(int32_t technique, int32_t flag);
// The render layer's pointer to the stage environment.
void RenderLayer_ClearStageEnv();
// The enemy texture-variant table, built with the game manager and freed with it.
void EnemyTexVariant_Create();
void EnemyTexVariant_Destroy();
void StageEffects_RemoveAll();
void InfiniteOcean_SetEnabled(int32_t flag);
