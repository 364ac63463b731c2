// GroundEffectGenerator_B2C: the smoke under the B2C tank. It follows the tank's root part six
// units ahead; once stopped it stops emitting and lingers 300 real-time frames so the smoke
// already out drifts away, then removes itself.
#pragma once

#include "scene/node/scene_obj.h"

class EnemyForm;
class PlixEffect;

inline constexpr int32_t kB2CSmokeEffect = 130;
inline constexpr float kB2CSmokeLinger = 300.0f;

class GroundEffectGenerator_B2C : public SceneObj {
public:
    explicit GroundEffectGenerator_B2C(EnemyForm* owner);
    ~GroundEffectGenerator_B2C() override;

    void Main() override;
    virtual void Stop();

    PlixEffect* GetEffect() const { return m_Effect; }
    bool IsStopping() const { return m_Stopping != 0; }
    float GetLingerTime() const { return m_LingerTime; }

private:
    void Follow();
    void DropEffect();

    EnemyForm* m_Owner;
    PlixEffect* m_Effect = nullptr;
    int32_t m_Stopping = 0;
    float m_LingerTime = 0.0f;
};
