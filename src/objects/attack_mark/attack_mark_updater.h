// AttackMarkUpdater: the scene object that joins an attack mark to its 2D marker widget and its
// companions. It sits on the node carrying the mark, follows that node's world position, projects
// it through the game camera once per frame, and holds the flags and events the mark, the marker
// and the companions exchange. The widgets' older names are kept as aliases.
#pragma once

#include <cstdint>
#include <set>

#include "app/delegate.h"
#include "scene/node/scene_obj.h"

struct KaVector;

// Projects a world point through the game camera (slot 9) onto its screen: false, with *out
// untouched, without camera or screen or when the point does not project.
bool AttackMark_ProjectToGameScreen(float x, float y, float z, KaVector* out);

class AttackMarkUpdater : public SceneObj {
public:
    // HP listener: damage, remaining HP ratio (0-1), 1 for scripted percentage damage, 0 for a shot.
    using DamageListener = K::UTILITY::Delegate3<float, float, int32_t>;
    using DamageSignal = std::set<DamageListener>;
    using RelayListener = K::UTILITY::Delegate1<int32_t>;
    using RingBrokenListener = RelayListener;

    AttackMarkUpdater(float timeLimit, float radius, int32_t showScore);
    // Emits the destroyed signal before the scene object's own.
    ~AttackMarkUpdater() override;

    // Projection, in the Main phase after the node's children.
    void PostMain() override;
    // A new non-null node is projected at once; the same node changes nothing.
    void SetNode(SceneNode* node) override;

    void SetRadius(float radius);
    // Sets the time-up flag and emits the time-up event (the marker's time bar ended).
    void NotifyTimeUp();
    // Stops following the node and emits the defeated event. Once only.
    void Freeze();
    // Emits the HP event with the ratio clamped to 0-1.
    void SendHpChange(float damage, float hpRatio, int32_t scripted);
    // What a marker sends; the mark re-sends it to its relay listeners.
    void Relay(int32_t value);
    void NotifySegmentStarted() { m_OnSegmentStarted.Emit(); }
    void NotifyFadeOut() { m_OnFadeOut.Emit(); }
    void NotifyHideBorder() { m_OnHideBorder.Emit(); }

    // Positions as tests and callers without a node set them. The screen position no longer
    // changes once frozen.
    void SetScreenPosition(float x, float y, float z, float w);
    void SetWorldPosition(float x, float y, float z);
    void NotifyPositionUpdated() { m_OnPositionUpdated.Emit(); }

    // The widgets' names.
    void TimeUp() { NotifyTimeUp(); }
    void RingBroken(int32_t count) { Relay(count); }
    void SetMarkSize(float size) { SetRadius(size); }
    void NotifyDamage(float damage, float hpRatio, int32_t kind) { SendHpChange(damage, hpRatio, kind); }
    void NotifyDefeated() { Freeze(); }
    void NotifyRestart() { NotifySegmentStarted(); }
    void NotifyExpire() { NotifyFadeOut(); }

    K::UTILITY::Signal0& GetDestroyedSignal() { return m_OnDestroyed; }
    K::UTILITY::Signal0& GetRadiusSignal() { return m_OnRadiusChanged; }
    K::UTILITY::Signal0& GetPositionUpdatedSignal() { return m_OnPositionUpdated; }
    DamageSignal& GetDamageSignal() { return m_OnDamage; }
    K::UTILITY::Signal0& GetDefeatedSignal() { return m_OnDefeated; }
    K::UTILITY::Signal0& GetTimeUpSignal() { return m_OnTimeUp; }
    std::set<RelayListener>& GetRelaySignal() { return m_OnRelay; }
    K::UTILITY::Signal0& GetSegmentStartedSignal() { return m_OnSegmentStarted; }
    K::UTILITY::Signal0& GetFadeOutSignal() { return m_OnFadeOut; }
    K::UTILITY::Signal0& GetHideBorderSignal() { return m_OnHideBorder; }
    K::UTILITY::Signal0& GetSizeChangedSignal() { return GetRadiusSignal(); }
    K::UTILITY::Signal0& GetRestartSignal() { return GetSegmentStartedSignal(); }
    K::UTILITY::Signal0& GetExpireSignal() { return GetFadeOutSignal(); }
    std::set<RingBrokenListener>& GetRingBrokenSignal() { return GetRelaySignal(); }

    const float* GetScreenPosition() const { return m_ScreenPosition; }
    const float* GetWorldPosition() const { return m_WorldPosition; }
    float GetTimeLimit() const { return m_TimeLimit; }
    float GetRadius() const { return m_Radius; }
    float GetMarkSize() const { return m_Radius; }
    int32_t GetShowScoreFlag() const { return m_ShowScore; }
    int32_t GetSharedMarkerFlag() const { return m_ShowScore; }
    int32_t IsFrozen() const { return m_Frozen; }
    int32_t IsDefeated() const { return m_Frozen; }

    // Flags the mark, the marker and the companions share.
    int32_t m_TimeUp = 0;
    int32_t m_TimeOver = 0;  // a highlight border's time ran out with its border flag set
    int32_t m_Shootable = 1;
    int32_t m_Hidden = 0;
    int32_t m_Running = 0;  // the marker's time bar is running (widget-only)

private:
    void Project();

    float m_ScreenPosition[4] = {-1000.0f, -1000.0f, 0.0f, 1.0f};
    float m_WorldPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_TimeLimit;
    float m_Radius;
    int32_t m_ShowScore;
    int32_t m_Frozen = 0;

    K::UTILITY::Signal0 m_OnDestroyed;
    K::UTILITY::Signal0 m_OnRadiusChanged;
    K::UTILITY::Signal0 m_OnPositionUpdated;
    DamageSignal m_OnDamage;
    K::UTILITY::Signal0 m_OnDefeated;
    K::UTILITY::Signal0 m_OnTimeUp;
    std::set<RelayListener> m_OnRelay;
    K::UTILITY::Signal0 m_OnSegmentStarted;
    K::UTILITY::Signal0 m_OnFadeOut;
    K::UTILITY::Signal0 m_OnHideBorder;
};
