// AchievementBase and its seven templates. A template decides success or failure from message
// ids alone (no achievement reads the argument) and reports each decision by closing itself
// through the achievement system; the system ignores the closes that come after the first one of
// a frame.
#pragma once

#include <cstdint>

#include "game/achievement_enums.h"

// Subscription flags cover message ids 0 to 54; ACHIEVEMENT_MSG_MAX and above reach nothing.
inline constexpr int32_t kAchievementMsgCount = game::ACHIEVEMENT_MSG_MAX;
// Template parameters that mean "none".
inline constexpr int32_t kAchievementNoUpgrade = game::ACHIEVMENT_MAX;
inline constexpr int32_t kAchievementNoMsg = game::ACHIEVEMENT_MSG_MAX;
inline constexpr int32_t kAchievementNoLimit = -1;

class AchievementBase {
public:
    AchievementBase(int32_t id, int32_t grade);
    virtual ~AchievementBase() = default;
    AchievementBase(const AchievementBase&) = delete;
    AchievementBase& operator=(const AchievementBase&) = delete;

    virtual void OnMsg(int32_t msg, int32_t arg) = 0;
    // True once the unlock presentation has ended.
    virtual bool Present() = 0;

    void Subscribe(int32_t msg);
    bool IsSubscribed(int32_t msg) const;
    void Succeed();
    void Fail();

    // The current id: the creation id, or the upgrade id once a zone template took it.
    int32_t GetId() const { return m_Id; }
    int32_t GetGrade() const { return m_Grade; }
    bool HasSucceeded() const { return m_Succeeded != 0; }

protected:
    int32_t m_Id;
    uint8_t m_Subscribed[kAchievementMsgCount] = {};
    int32_t m_Grade;
    uint8_t m_Succeeded = 0;
};

// A zone clear: always succeeds at the zone pass; hurts and the counted message decide whether
// the upgrade id replaces its id first.
class ZoneBreakThrough : public AchievementBase {
public:
    ZoneBreakThrough(int32_t id, int32_t upgradeId, int32_t countedMsg, int32_t grade, int32_t limit);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;

private:
    const int32_t m_UpgradeId;
    const int32_t m_CountedMsg;
    const int32_t m_GradeParam;
    int32_t m_Count = 0;
    const int32_t m_Limit;
    uint8_t m_Exceeded = 0;
};

// A boss zone: the upgrade survives two hurts and is lost at the third.
class BossZoneNew : public AchievementBase {
public:
    BossZoneNew(int32_t id, int32_t upgradeId);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;
    int32_t GetHurtCount() const { return m_HurtCount; }

private:
    const int32_t m_UpgradeId;
    int32_t m_HurtCount = 0;
};

inline constexpr int32_t kAchievementTargetKindCount = 25;
// The key of a target kind in the Lua table AchievementTargetNumber; null outside 0-24.
const char* GetAchievementTargetName(int32_t kind);

// Succeeds once its counted message has arrived as often as the Lua target count asks.
class KillNEnemies : public AchievementBase {
public:
    KillNEnemies(int32_t targetKind, int32_t id, int32_t countedMsg, int32_t defaultTarget);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;
    uint32_t GetTarget() const { return m_Target; }

private:
    const int32_t m_CountedMsg;
    uint32_t m_Count = 0;
    uint32_t m_Target;  // compared unsigned: a negative count is never reached
};

// Fails when its counted message goes past the limit, succeeds at the time-out.
class NoVilation : public AchievementBase {
public:
    NoVilation(int32_t id, int32_t countedMsg, uint32_t limit = 0);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;

private:
    const int32_t m_CountedMsg;
    uint32_t m_Count = 0;
    const uint32_t m_Limit;
};

// A lever game: a hurt or its fail message fails it, the time-out makes it succeed.
class SmallGame : public AchievementBase {
public:
    SmallGame(int32_t id, int32_t failMsg = game::ACHIEVEMENT_MSG_SMALLGAME_NOT_S);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;

private:
    const int32_t m_FailMsg;
};

// Open for a whole stage or game: fails when the counted message reaches the limit.
class ThroughStage : public AchievementBase {
public:
    ThroughStage(int32_t id, int32_t successMsg, int32_t countedMsg, int32_t limit);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;

private:
    const int32_t m_SuccessMsg;
    const int32_t m_CountedMsg;
    int32_t m_Count = 0;
    const int32_t m_Limit;
};

class ContinousCombo : public AchievementBase {
public:
    ContinousCombo(int32_t id, int32_t comboMsg);
    void OnMsg(int32_t msg, int32_t arg) override;
    bool Present() override;

private:
    const int32_t m_ComboMsg;
};
