#include "objects/attack_mark/attack_mark_updater.h"

#include <algorithm>

AttackMarkUpdater::AttackMarkUpdater(float timeLimit, float markSize, int32_t sharedMarker)
    : m_TimeLimit(timeLimit), m_MarkSize(markSize), m_SharedMarker(sharedMarker) {}

AttackMarkUpdater::~AttackMarkUpdater() { m_OnDestroyed.Emit(); }

void AttackMarkUpdater::TimeUp() {
    m_TimeUp = 1;
    m_OnTimeUp.Emit();
}

void AttackMarkUpdater::RingBroken(int32_t count) {
    // A copy: a listener may disconnect itself.
    const std::set<RingBrokenListener> listeners = m_OnRingBroken;
    for (const RingBrokenListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(count);
    }
}

void AttackMarkUpdater::SetMarkSize(float size) {
    m_MarkSize = size;
    m_OnSizeChanged.Emit();
}

void AttackMarkUpdater::SetScreenPosition(float x, float y, float z, float w) {
    if (m_Defeated != 0) return;  // frozen at defeat
    m_ScreenPosition[0] = x;
    m_ScreenPosition[1] = y;
    m_ScreenPosition[2] = z;
    m_ScreenPosition[3] = w;
}

void AttackMarkUpdater::SetWorldPosition(float x, float y, float z) {
    m_WorldPosition[0] = x;
    m_WorldPosition[1] = y;
    m_WorldPosition[2] = z;
    m_WorldPosition[3] = 1.0f;
}

void AttackMarkUpdater::NotifyDamage(float damage, float hpRatio, int32_t kind) {
    const float ratio = std::clamp(hpRatio, 0.0f, 1.0f);
    const DamageSignal listeners = m_OnDamage;
    for (const DamageListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(damage, ratio, kind);
    }
}

void AttackMarkUpdater::NotifyDefeated() {
    if (m_Defeated != 0) return;
    m_Defeated = 1;
    m_OnDefeated.Emit();
}
