// TowerThunderBullet: the tower boss's thunder ball. It flies in camera space in a straight line to
// a point 2 units in front of the camera over its duration, hits both players once on arrival,
// lingers 30 frames there and stops. Its countdown runs in real time.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kTowerThunderEffect = 281;
inline constexpr int32_t kTowerTypeId = 18;

class TowerThunderBullet : public PlixEffect {
public:
    // start: camera-space point (w kept); duration in frames; damage truncated on arrival. The end
    // point takes two random draws (x, then y). A duration of 0 or less arrives at once.
    TowerThunderBullet(const PlixEffectData* data, const KaVector& start, float duration, float damage);

    void Main() override;

    bool HasArrived() const { return m_Arrived != 0; }
    const KaVector& GetPosition() const { return m_Position; }
    const KaVector& GetEnd() const { return m_End; }
    float GetRemaining() const { return m_Remaining; }

private:
    void PlaceNode();

    int32_t m_Arrived = 0;
    KaVector m_Position;
    int32_t m_Rotation[3] = {0, 0, 0};
    float m_Remaining;
    float m_Duration;
    float m_Hold = 30.0f;
    KaVector m_Start;
    KaVector m_End;
    float m_Damage;
};
