// UIShootPoint: one player's aim reticle, a 2D animation at the gun's aim point whose look follows
// the weapon type (0-8): the gatling types widen while the trigger is held, type 4 plays an idle
// animation now and then, type 1 adds a sub-cursor and four lock-on markers, type 5 uses the scope
// slot, and the reticle blinks while the temporary weapon runs out.
#pragma once

#include <cstdint>

inline constexpr int32_t kShootPointTypeCount = 9;
inline constexpr int32_t kShootPointLockOnCount = 4;

class UIShootPoint {
public:
    struct Position {
        float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Point {
        float x = -1.0f;
        float y = -1.0f;
    };

    explicit UIShootPoint(int32_t player);
    ~UIShootPoint();
    UIShootPoint(const UIShootPoint&) = delete;
    UIShootPoint& operator=(const UIShootPoint&) = delete;

    void Update();
    void Draw();
    void SetState(int32_t state);
    void SetType(int32_t type);
    void ReleaseTypeSlots();

    // The manager's field setters.
    void SetFlag(int32_t value) { m_Warning = value; }
    // The lock value of the player's lock probe; a negative value restores the default (-1).
    void SetLock(int32_t value) { m_Lock = value < 0 ? -1 : value; }
    int32_t GetLock() const { return m_Lock; }
    void SetFrame(float frame) { m_MainFrame = frame; }
    void SetScale(float scale) { m_Scale = scale; }
    // A negative time restarts the idle wait.
    void SetTimer(float time) { m_IdleLeft = time < 0.0f ? m_IdleInterval : time; }
    void SetLockOnFrame(int32_t marker, float frame);
    void SetLockOnPos(int32_t marker, float x, float y);
    void SetLockOnScale(int32_t marker, float scale);
    void SetSubCursorFrame(int32_t cursor, float frame);
    void SetSubCursorPos(int32_t cursor, float x, float y);
    void SetSubCursorScale(int32_t cursor, float scale);

    int32_t GetPlayer() const { return m_Player; }
    // The aim point x, y, z as the manager hands it out, with a zero fourth value.
    Position GetPosition() const;
    int32_t GetState() const { return m_State; }
    int32_t GetType() const { return m_Type; }
    int32_t GetMainSlot() const { return m_MainSlot; }
    int32_t GetStartDelay() const { return m_StartDelay; }
    float GetIdleLeft() const { return m_IdleLeft; }
    int32_t GetWarning() const { return m_Warning; }
    float GetFrame() const { return m_MainFrame; }
    float GetSubCursorScale(int32_t cursor) const {
        return cursor >= 0 && cursor < kShootPointTypeCount ? m_SubCursorScale[cursor] : 0.0f;
    }
    float GetSubCursorFrame(int32_t cursor) const {
        return cursor >= 0 && cursor < kShootPointTypeCount ? m_SubCursorFrame[cursor] : 0.0f;
    }
    float GetScale() const { return m_Scale; }
    float GetLockOnFrame(int32_t marker) const {
        return marker >= 0 && marker < kShootPointLockOnCount ? m_LockOnFrame[marker] : 0.0f;
    }
    float GetLockOnScale(int32_t marker) const {
        return marker >= 0 && marker < kShootPointLockOnCount ? m_LockOnScale[marker] : 0.0f;
    }
    // The slot of a look; 0 for the types without one (2 and 3).
    int32_t NormalSlot(int32_t type) const { return m_NormalSlot[type]; }
    int32_t AltSlot(int32_t type) const { return m_AltSlot[type]; }
    int32_t SubCursorSlot() const { return m_ExtraSlots[1]; }
    int32_t LockOnSlot(int32_t marker) const { return m_LockOnSlot[marker]; }

private:
    void CreateMainSlot(int32_t slot);
    void ReleaseMainSlot();
    void ShowLockOnSlots(bool on);

    int32_t m_Player;
    float m_AimPos[3] = {0.0f, 0.0f, 0.0f};
    Point m_SubCursor[kShootPointTypeCount];
    float m_SubCursorScale[kShootPointTypeCount] = {};
    float m_SubCursorFrame[kShootPointTypeCount] = {};
    int32_t m_State = 0;
    float m_Scale = 0.8f;
    float m_MainFrame = 0.0f;
    Point m_LockOn[kShootPointLockOnCount];
    float m_LockOnFrame[kShootPointLockOnCount] = {};
    float m_LockOnScale[kShootPointLockOnCount] = {};
    int32_t m_StartDelay = 3;
    int32_t m_Type = 4;
    int32_t m_MainSlot = 0;
    int32_t m_ExtraSlots[kShootPointTypeCount] = {};
    int32_t m_NormalSlot[kShootPointTypeCount] = {};
    int32_t m_AltSlot[kShootPointTypeCount] = {};
    int32_t m_LockOnSlot[kShootPointLockOnCount] = {};
    int32_t m_GatlingInterval = 0;
    int32_t m_GatlingCountdown = 0;
    float m_ExpandSpeed = 0.0f;
    float m_NarrowSpeed = 0.0f;
    int32_t m_Warning = 0;
    int32_t m_Lock = -1;
    float m_IdleInterval = 0.0f;
    float m_IdleLeft = 0.0f;
    int32_t m_FlashPeriod = 0;
    int32_t m_BlinkCounter = 0;
};
