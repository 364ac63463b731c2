// ArticleGiantMeteo: a large incoming meteor whose up to five attack marks appear one after
// another on a schedule the stage script gives. Defeating them all, or one energy wave, brings it
// down and raises the need-divide flag the stage script reads.
#pragma once

#include <array>
#include <cstdint>

#include "objects/articles/article_meteorolite.h"

class ArticleGiantMeteo : public ArticleMeteorolite {
public:
    static constexpr int32_t kScheduleSize = 5;
    static constexpr int32_t kWaveScorePerMark = 1500;

    struct ScheduledMark {
        AttackMarkDesc desc;
        int32_t id = 0;
        D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
        float fraction = 0.0f;
        float delay = 0.0f;
        bool created = false;
    };

    explicit ArticleGiantMeteo(int32_t scriptId);

    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_METEOROLITE_GIANT; }
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) override;
    void ApplyEnergyWaveDamage(uint32_t damage, int32_t big) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CallProc(int32_t proc) override;
    void UpdateCustomState() override;
    void UpdateMotion() override;
    // The wave's score, recording the wave's id as the safe energy id.
    int32_t GetEnergyWaveDestructionScore(int32_t waveId) override;

    // Three type-20 articles with the next three script ids.
    virtual void SpawnCompanions();
    virtual void CreateScheduledMark(int32_t index);

    int32_t GetScheduleCount() const { return m_ScheduleCount; }
    const ScheduledMark& GetScheduledMark(int32_t index) const { return m_Schedule[index]; }
    bool IsHitEffectPending() const { return m_HitEffectPending; }
    int32_t GetWaveValue() const { return m_WaveValue; }

private:
    std::array<ScheduledMark, kScheduleSize> m_Schedule{};
    int32_t m_ScheduleCount = 0;
    bool m_HitEffectPending = false;
    int32_t m_WaveValue = 0;
};
