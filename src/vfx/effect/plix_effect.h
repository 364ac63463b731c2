// PlixEffect: a scene object that plays one effect data set at the place of its node. It turns the
// scene's frame phases into the player's passes, draws on one render channel, keeps its own time
// scale, freezes while the game is paused, can carry a decaying point light and a velocity, and
// leaves the scene when it has finished.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"
#include "vfx/effect/effect_unit_pool.h"

class PlixomenForester;
class Speeder;

inline constexpr int32_t kPlixDefaultLayer = 11;
inline constexpr int32_t kPlixSoftParticleLayer = 13;
inline constexpr int32_t kPlixDefaultSortGroup = 127;
// The data-set id that names every set of an effect's player.
inline constexpr int32_t kPlixEveryDataSet = -1;
// Render flag of soft-particle trees.
inline constexpr uint32_t kPlixSoftParticleFlag = 4;

// Its address keys the effect's light among the light manager's effect lights.
struct PlixBlastLight {
    int32_t type = 0;  // 0: no light
    float remaining = 0.0f;
    float total = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float falloffStart = 0.0f;
    float falloffEnd = 0.0f;
};

class PlixEffect : public SceneObj {
public:
    // The tag is accepted and has no effect; the data set stays owned by its bank. The effect does
    // not play until Start.
    PlixEffect(int32_t tag, const PlixEffectData* data);
    ~PlixEffect() override;
    // Effects constructed and not yet destroyed.
    static int64_t GetLiveCount();

    void Pre() override;
    void Main() override;
    void PreDraw() override;
    void Draw() override;
    void Post() override;
    void SetNode(SceneNode* node) override;

    virtual void Start();
    virtual void Stop();
    virtual void StopEmission();
    virtual bool IsFinished();
    virtual bool IsLifeOver();
    virtual void UpdateWorldMatrix();

    void SetLifeTime(float frames);
    void SetDrawLayer(int32_t layer);
    void SetColor(int32_t nodeSelector, uint32_t argb);
    int32_t SetBlastLight(int32_t type, float lifeFrames, uint32_t rgb, float falloffStart, float falloffEnd);
    // The local matrix holds the scale and, beside it, the local position: the world matrix is
    // scale, then the local position, then the node's world matrix. Each keeps the other.
    void SetScale(const KaVector& scale);
    void SetLocalPosition(const KaVector& position);
    // The channel's draw-order attribute while the effect draws (the sort-group fields below).
    void SetDrawStateOverride(uint16_t value);
    // The play rate of a data set of the player: set -1 (every set) takes `rate` as the one time
    // scale; other sets have no rate of their own and are ignored, as is a rate that is not a
    // finite number.
    void SetTimeRate(int32_t dataSet, float rate);
    // Counts the life time in the effect's own time; Stop once it has run out.
    void UpdateLifeTimer();

    PlixomenForester* GetForester() const { return m_Forester; }
    bool IsPooled() const { return m_Pooled != 0; }
    int32_t GetDrawLayer() const { return m_DrawLayer; }
    const KaMatrix& GetLocalMatrix() const { return m_LocalMatrix; }
    const KaMatrix& GetWorldMatrix() const { return m_WorldMatrix; }
    bool IsFrozen() const { return m_Frozen != 0; }
    const PlixBlastLight& GetBlastLight() const { return m_BlastLight; }
    float GetLifeTime() const { return m_LifeTime; }
    float GetLifeElapsed() const { return m_LifeElapsed; }
    bool IsLifeTimerOn() const { return m_LifeTimerOn != 0; }

    // Fields other areas set directly after creation.
    float m_TimeScale = 1.0f;
    const Speeder* m_TimeScaler;
    int32_t m_AutoRemove = 0;
    KaVector m_Velocity{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_Acceleration{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Damping = 0.0f;
    int32_t m_SortGroupOn = 0;
    int32_t m_SortGroup = kPlixDefaultSortGroup;
    float m_SoftParticleScale = 1.0f;
    int32_t m_Visible = 1;

protected:
    // The Main of PlixEffect, for variants that run it after their own steps.
    void MainUpdate();
    // Makes the draw layer's environment current for the effect runtime (the channel index stays).
    void MakeLayerCurrent() const;
    // For variants that place the effect themselves; the node's next move overwrites it.
    void SetWorldMatrix(const KaMatrix& world) { m_WorldMatrix = world; }

    PlixomenForester* m_Forester = nullptr;

private:
    void UpdateBlastLight();
    K::UTILITY::Delegate0<void> WorldMatrixListener();

    KaMatrix m_LocalMatrix;
    KaMatrix m_WorldMatrix;
    int32_t m_Pooled = 0;
    int32_t m_DrawLayer = kPlixDefaultLayer;
    float m_LifeTime = 0.0f;
    float m_LifeElapsed = 0.0f;
    int32_t m_LifeTimerOn = 0;
    PlixBlastLight m_BlastLight;
    int32_t m_Frozen = 0;
    EffectUnitHandle m_Unit;
    SceneNode* m_ListenedNode = nullptr;
};

// The near-cull distance given to the root of every effect constructed from now on.
inline constexpr float kPlixDefaultNearCull = 0.6f;
void PlixEffect_SetNearCullDistance(float distance);
float PlixEffect_GetNearCullDistance();
