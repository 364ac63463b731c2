// UIAttackMarkBase: what every attack-mark widget shares: the link to its mark's updater and the
// seven listeners on it, the time budget, the tuning values, a group of five 2D slots (ring 0, 1,
// 2, time bar, burst), the distance scale, the hit and break effects and the camera-target feed.
#pragma once

#include <cstdint>

#include "app/delegate.h"
#include "sound/sound_ids.h"
#include "ui/ui_common.h"

class AttackMarkUpdater;

inline constexpr int32_t SND_SE_SYSTEM_MARK_LOCKED = SoundId(SOUND_PACKAGE_SYSTEM, 24);
inline constexpr int32_t SND_SE_SYSTEM_MARK_TWINKLE = SoundId(SOUND_PACKAGE_SYSTEM, 25);
inline constexpr int32_t SND_SE_SYSTEM_ZEZ2_BOS_WINPOINT = SoundId(SOUND_PACKAGE_SYSTEM, 58);
inline constexpr int32_t SOUND_PACKAGE_ENEMY_DIE = 3;
inline constexpr int32_t SND_SE_ENEMYDIE_MARK_BREAK = SoundId(SOUND_PACKAGE_ENEMY_DIE, 8);
inline constexpr int32_t SND_SE_ENEMYDIE_MARK_SEMIBREAK = SoundId(SOUND_PACKAGE_ENEMY_DIE, 9);

inline constexpr int32_t kAttackMarkFirstGroup = 456;
inline constexpr int32_t kAttackMarkGroupCount = 10;
inline constexpr int32_t kAttackMarkGroupSize = 5;
inline constexpr int32_t kAttackMarkSharedSlot = 144;
inline constexpr int32_t kAttackMarkGameCamera = 9;

enum UIAttackMarkState : int32_t {
    ATTACK_MARK_UI_APPEARING = 0,
    ATTACK_MARK_UI_HOLDING = 1,
    ATTACK_MARK_UI_RUNNING = 2,
    ATTACK_MARK_UI_TIMED_OUT = 3,
    ATTACK_MARK_UI_DEFEATED = 6,
    ATTACK_MARK_UI_FINISHED = 7,
};

// Indices into the slot group.
enum UIAttackMarkSlot : int32_t { MARK_RING0 = 0, MARK_RING1, MARK_RING2, MARK_TIME_BAR, MARK_BURST };

struct UIAttackMarkColour {
    float r, g, b, a;
};

inline constexpr UIAttackMarkColour kAttackMarkRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr UIAttackMarkColour kAttackMarkYellow{1.0f, 1.0f, 0.0f, 1.0f};

class UIAttackMarkBase : public IUICommon {
public:
    // takesSlotGroup: false for widgets that use slots of their own.
    UIAttackMarkBase(AttackMarkUpdater* owner, float appearEnd, bool takesSlotGroup = true);
    ~UIAttackMarkBase() override;
    UIAttackMarkBase(const UIAttackMarkBase&) = delete;
    UIAttackMarkBase& operator=(const UIAttackMarkBase&) = delete;

    void Start() override {}
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }
    virtual void SetDefeated(int32_t defeated) { m_Defeated = defeated; }
    virtual int32_t IsDefeated() const { return m_Defeated; }
    virtual void SyncOwnerValue();
    virtual void SyncOwnerPosition();
    virtual void OnDamage(float damage, float hpRatio, int32_t kind);
    virtual void DetachOwner() { m_Owner = nullptr; }
    virtual void OnDefeated();
    // colour: null for none.
    virtual void SpawnBreakEffect(const UIAttackMarkColour* colour, int32_t defeat);
    virtual void SpawnHitSpark(const UIAttackMarkColour& colour);
    virtual float ComputeScaleAt(const float* worldPoint, float size, float reference, int32_t cameraSlot);
    virtual float ComputeScale(float size, float reference, int32_t cameraSlot);
    virtual float LerpFromOne(float t, float target) { return (target - 1.0f) * t + 1.0f; }
    virtual void ReportTimeUp();
    virtual void UpdatePulse();

    // The owner's restart and expire signals.
    void Restart();
    void Expire();

    float GetSortKey() const { return m_SortKey; }
    void SetSortKey(float key) { m_SortKey = key; }
    float GetFrontWeight() const { return m_FrontWeight; }
    void SetFrontWeight(float weight) { m_FrontWeight = weight; }
    // Screen position (x, y in HUD pixels, z, w).
    const float* GetScreenRecord() const { return m_ScreenPosition; }
    const float* GetWorldPosition() const { return m_WorldPosition; }
    AttackMarkUpdater* GetUpdater() const { return m_Owner; }
    int32_t GetState() const { return m_State; }
    int32_t GetSlot(int32_t index) const { return m_Slots[index]; }
    const UIAttackMarkColour& GetCurrentColour() const { return m_CurrentColour; }
    float GetPulseScale() const { return m_PulseScale; }
    float GetFadeInDuration() const { return m_FadeInDuration; }
    float GetRunningTime() const { return m_RunningTime; }
    // Frames the widget holds after its time bar ended: a protected last mark may fall this early.
    float GetLeadTime() const { return m_EndHold; }
    // Emitted when the widget is deleted; holders of a pointer to it forget it then.
    K::UTILITY::Signal0& GetDestroyedSignal() { return m_OnDestroyed; }
    float GetStartOffset() const { return m_StartOffset; }
    float GetCameraDistance() const { return m_CameraDistance; }

protected:
    void Finish(int32_t state = ATTACK_MARK_UI_FINISHED);
    // The timed-out and defeated states: finished after the end hold (with time up) or the
    // defeat hold.
    void StepHolds();
    // Ring 0 plays 140-147, and rings 1 and 2 still at most at frame 140 play 140-148 and 140-149.
    void PlayTimeOutRings();
    // Each existing ring intact by the test plays its break frames 153-end[ring] at speed 1 in the
    // current colour at full alpha; ring 0 always breaks.
    void BreakIntactRings(const float (&ends)[3], bool (*intact)(float frame));
    // State timer forward by the frame, then the base update.
    void EndUpdate();
    // Owner = null; finished unless defeated or finished already.
    void DetachOwnerAndFinish();
    bool IsDefeatedOrFinished() const {
        return m_State == ATTACK_MARK_UI_DEFEATED || m_State == ATTACK_MARK_UI_FINISHED;
    }
    // The absolute expiry: time up and finished once total elapsed + start offset reaches the limit.
    void CheckExpiry();
    // Plays frames on a ring at the appear speed 14 / fade-in frames; with no fade-in frames the
    // ring jumps to the end at once.
    void PlayAppear(int32_t slot, float start, float end);
    // Plays a ring's break or time-out frames at speed 1 and freezes its position.
    void PlayBreak(int32_t ring, float start, float end);
    void SetSlotColour(int32_t slot, const UIAttackMarkColour& colour, float alpha);
    void ShowSlot(int32_t slot, bool on);
    void PlaceSlot(int32_t slot, float x, float y, float scale);
    float SlotFrame(int32_t slot);
    // Beat of the time-running-out beeps; the first change after creation is silent.
    void BeatCheck(float value, float period, int32_t* counter, int32_t* mute);
    void CopyScreenPosition(float* out) const;

    AttackMarkUpdater* m_Owner;
    int32_t m_State = ATTACK_MARK_UI_APPEARING;
    float m_ScreenPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_WorldPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_CameraDistance = 10.0f;
    float m_BaseScale = 0.0f;
    float m_PulseScale = 1.0f;
    float m_RingScales[3] = {1.0f, 1.0f, 1.0f};
    float m_MarkSize = 0.0f;
    UIAttackMarkColour m_CurrentColour{0.0f, 0.0f, 0.0f, 0.0f};
    UIAttackMarkColour m_InitialColour{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Finished = 0;
    int32_t m_TimeUpReported = 0;
    float m_StartOffset = 0.0f;
    float m_FadeInDuration = 0.0f;
    float m_EndHold = 10.0f;
    K::UTILITY::Signal0 m_OnDestroyed;
    float m_RunningTime = 0.0f;
    float m_StateTimer = 0.0f;
    float m_TimeLimit = 0.0f;
    float m_LastRedTime = 0.0f;
    float m_DefeatHold = 30.0f;
    float m_FadeInFrames = 0.0f;
    float m_SortKey = 0.0f;
    float m_FrontWeight = 0.0f;
    int32_t m_PostDefeatTargetFrames = 0;
    int32_t m_Defeated = 0;
    float m_TotalElapsed = 0.0f;
    float m_Transparency = 0.0f;
    int32_t m_Slots[kAttackMarkGroupSize] = {0, 0, 0, 0, 0};
    float m_TimeBarOffset[2] = {0.0f, 0.0f};
    int32_t m_SharedMarker = 0;
    // Screen positions when ring 0, 1, 2 and the burst started breaking.
    float m_Frozen[4][4] = {};
    float m_FlyInRate[2] = {0.0f, 0.0f};
    float m_FlyIn[2] = {0.0f, 0.0f};
    float m_FlyInEase = 0.0f;
    int32_t m_SharedLooping = 0;

private:
    void Connect();
    void Disconnect();
};
