// The huge missile (types 2 and 3) and the sub-missiles it splits into. The huge missile hits
// the player on whose screen half it is, splits on request and, as the splitting type, when shot
// down; the sub-missiles circle its path, moving outward, while their marks last.
#pragma once

#include "objects/articles/article_missile.h"

class MissileHuge : public Article_Missile {
public:
    static constexpr int32_t kMaxSubMissiles = 4;

    // `type` is 2 (splits when shot down) or 3.
    MissileHuge(int32_t scriptId, KaMotion* path, int32_t type);

    // The deferred explosion after a split.
    void Pre() override;
    void Explode() override;
    int32_t DamageTargetPlayer() override;
    // Only ARTICLE_PROC_SPLIT.
    void CallProc(int32_t proc) override;
    // ARTICLE_MISSILE_HUGE_SUB_NUM (at most four) sub-missiles at the current path frame; the
    // missile explodes at its next Pre.
    void Split();

    bool IsSplitPending() const { return m_SplitPending != 0; }

private:
    KaMotion* m_PathMotion;
    int32_t m_SplitPending = 0;
};

class MissileHugeSub : public Article_Missile {
public:
    static constexpr float kStartOrbitRadius = 2.0f;
    static constexpr float kOrbitZ = 0.7f;

    // `index` places it on the orbit among ARTICLE_MISSILE_HUGE_SUB_NUM; the path motion starts
    // at `startFrame`.
    MissileHugeSub(int32_t scriptId, KaMotion* path, float startFrame, int32_t index);

    void Update() override;

    float GetOrbitRadius() const { return m_OrbitRadius; }
    int32_t GetOrbitAngle() const { return m_OrbitAngle; }

    // index x 360 / count whole degrees in 16-bit units; a count of 0 or less counts as 1.
    static int32_t StartOrbitAngle(int32_t index, int32_t count);

private:
    void PlaceOnOrbit();

    float m_OrbitRadius = kStartOrbitRadius;
    int32_t m_OrbitAngle = 0;
};
