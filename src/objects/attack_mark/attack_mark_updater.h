// The part of a 3D attack mark's updater that its 2D widget sees: the projected and world
// positions, the time and size values, the flags the widget and the mark share, and the signals
// the widget listens to. The projection and the mark's own update belong to the mark.
#pragma once

#include <cstdint>
#include <set>

#include "app/delegate.h"

class AttackMarkUpdater {
public:
    // Damage listener: damage, remaining HP ratio (0-1), kind (0 a player's shot, 1 a percentage hit).
    using DamageListener = K::UTILITY::Delegate3<float, float, int32_t>;
    using DamageSignal = std::set<DamageListener>;
    using RingBrokenListener = K::UTILITY::Delegate1<int32_t>;

    AttackMarkUpdater(float timeLimit, float markSize, int32_t sharedMarker);
    // Emits the destroyed signal.
    virtual ~AttackMarkUpdater();
    AttackMarkUpdater(const AttackMarkUpdater&) = delete;
    AttackMarkUpdater& operator=(const AttackMarkUpdater&) = delete;

    // Sets the time-up flag and emits the time-up signal.
    void TimeUp();
    // Forwards the count of rings a widget broke to the mark's listeners.
    void RingBroken(int32_t count);

    // What the mark's update does with its signals.
    void SetMarkSize(float size);
    void SetScreenPosition(float x, float y, float z, float w);
    void SetWorldPosition(float x, float y, float z);
    // Emits the position-updated signal (after a projection).
    void NotifyPositionUpdated() { m_OnPositionUpdated.Emit(); }
    // Damage with the ratio clamped to 0-1.
    void NotifyDamage(float damage, float hpRatio, int32_t kind);
    // Once only; later calls do nothing.
    void NotifyDefeated();
    void NotifyRestart() { m_OnRestart.Emit(); }
    void NotifyExpire() { m_OnExpire.Emit(); }

    K::UTILITY::Signal0& GetDestroyedSignal() { return m_OnDestroyed; }
    K::UTILITY::Signal0& GetSizeChangedSignal() { return m_OnSizeChanged; }
    K::UTILITY::Signal0& GetPositionUpdatedSignal() { return m_OnPositionUpdated; }
    DamageSignal& GetDamageSignal() { return m_OnDamage; }
    K::UTILITY::Signal0& GetDefeatedSignal() { return m_OnDefeated; }
    K::UTILITY::Signal0& GetRestartSignal() { return m_OnRestart; }
    K::UTILITY::Signal0& GetExpireSignal() { return m_OnExpire; }
    K::UTILITY::Signal0& GetTimeUpSignal() { return m_OnTimeUp; }
    std::set<RingBrokenListener>& GetRingBrokenSignal() { return m_OnRingBroken; }

    const float* GetScreenPosition() const { return m_ScreenPosition; }
    const float* GetWorldPosition() const { return m_WorldPosition; }
    float GetTimeLimit() const { return m_TimeLimit; }
    float GetMarkSize() const { return m_MarkSize; }
    int32_t GetSharedMarkerFlag() const { return m_SharedMarker; }
    int32_t IsDefeated() const { return m_Defeated; }

    // Fields the widget and the mark share.
    int32_t m_Running = 0;
    int32_t m_TimeUp = 0;
    int32_t m_Visible = 1;
    int32_t m_Waiting = 0;

private:
    float m_ScreenPosition[4] = {-1000.0f, -1000.0f, 0.0f, 1.0f};
    float m_WorldPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_TimeLimit;
    float m_MarkSize;
    int32_t m_SharedMarker;
    int32_t m_Defeated = 0;

    K::UTILITY::Signal0 m_OnDestroyed;
    K::UTILITY::Signal0 m_OnSizeChanged;
    K::UTILITY::Signal0 m_OnPositionUpdated;
    DamageSignal m_OnDamage;
    K::UTILITY::Signal0 m_OnDefeated;
    K::UTILITY::Signal0 m_OnRestart;
    K::UTILITY::Signal0 m_OnExpire;
    K::UTILITY::Signal0 m_OnTimeUp;
    std::set<RingBrokenListener> m_OnRingBroken;
};
