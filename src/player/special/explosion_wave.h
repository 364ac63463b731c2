// ExplosionWave: an invisible sphere that grows from its node's position at a fixed rate in real
// time until it reaches its maximum radius. Every frame it hands its centre, radius, kind, damage
// and push power to the enemy, breakable-prop, fragment and article managers; the wave id lets
// them recognise a wave they already applied to an object, and the budgets they count down carry
// over from frame to frame. With an attached effect the wave stays until the effect finished.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "vfx/effect/effect_data.h"

class PlixEffect;

// Push energy lost with distance: 5 for kinds 0 and 1, SHOCKWAVE_ENERGE_LOSE for kind 2, else 0.
float ExplosionWave_GetEnergyLoss(int32_t kind);

class ExplosionWave : public SceneObj {
public:
    // kind: 0 prop explosions, 1 missile and chain explosions, 2 the shock wave. growth: radius
    // added per real-time frame.
    ExplosionWave(int32_t source, int32_t kind, float damage, float maxRadius, float growth);
    ~ExplosionWave() override;

    void Main() override;
    void Draw() override {}

    void SetHitBudget(int32_t budget) { m_HitBudget = budget; }
    // A started effect of the data on a node under the wave's node; the wave waits for it to
    // finish. Nothing without a node or data.
    void AttachEffect(const PlixEffectData* data);

    int32_t GetSource() const { return m_Source; }
    int32_t GetKind() const { return m_Kind; }
    float GetDamage() const { return m_Damage; }
    float GetRadius() const { return m_Radius; }
    float GetMaxRadius() const { return m_MaxRadius; }
    float GetGrowth() const { return m_Growth; }
    float GetEnergy() const { return m_Energy; }
    int32_t GetWaveId() const { return m_WaveId; }
    int32_t GetHitBudget() const { return m_HitBudget; }
    int32_t GetBreakableBudget() const { return m_BreakableBudget; }
    PlixEffect* GetEffect() const { return m_Effect; }
    // The radius is at its maximum; a wave that cannot grow counts as there.
    bool HasReachedMaximum() const;

protected:
    void SetGrowth(float growth) { m_Growth = growth; }

private:
    int32_t m_Source;
    int32_t m_Kind;
    float m_Radius = 0.0f;
    float m_MaxRadius;
    float m_Growth;
    float m_Damage;
    float m_Energy;
    int32_t m_WaveId;
    int32_t m_HitBudget = 0;
    int32_t m_BreakableBudget;
    PlixEffect* m_Effect = nullptr;
};

// The id the next wave takes.
int32_t ExplosionWave_PeekNextId();
// Test only: the next wave takes id 0 again.
void ExplosionWave_ResetForTest();
