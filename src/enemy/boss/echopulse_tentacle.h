// Tentacle: one of the five tentacles the EchoPulse vehicle grows on the script's request. An
// entity of its own model that plays its rise motion, carries thin hit volumes along its nodes,
// flinches when its mark is hit (at most once per flinch plus 15 frames) and falls off for good.
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"

class EnemyForm;

inline constexpr int32_t kTentacleFirstPart = 374;
inline constexpr int32_t kTentacleCount = 5;
inline constexpr int32_t kTentacleModel = 2;
inline constexpr int32_t kTentacleMarkNode = 10;
inline constexpr int32_t kTentacleRiseMotion = 7;   // + index
inline constexpr int32_t kTentacleFallMotion = 12;  // + index
inline constexpr int32_t kTentacleFlinchMotion = 17;
inline constexpr float kTentacleFlinchPause = 15.0f;
inline constexpr float kTentacleVanishDelay = 40.0f;

inline constexpr bool IsTentaclePart(int32_t part) {
    return part >= kTentacleFirstPart && part < kTentacleFirstPart + kTentacleCount;
}

class Tentacle : public EntityObj {
public:
    // A new object of the tentacle model (owned); `owner` is the vehicle form.
    Tentacle(EnemyForm* owner, int32_t partId);
    ~Tentacle() override;

    void PlayStartMotion();
    void AddCollisions();
    void OnMarkHit();
    void Fall();

    int32_t GetPartId() const { return m_PartId; }
    int32_t GetIndex() const { return m_PartId - kTentacleFirstPart; }
    bool IsFallen() const { return m_Fallen != 0; }
    double GetNextHitReactionTime() const { return m_NextHitReactionTime; }

private:
    void Vanish();

    EnemyForm* m_Owner;
    int32_t m_PartId;
    double m_NextHitReactionTime = 0.0;
    int32_t m_Fallen = 0;
};

// The overlay filter of the tentacle motions: every node but the two root nodes.
int32_t TentacleMotionFilter(int32_t node);
