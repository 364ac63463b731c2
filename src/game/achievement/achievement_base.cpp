/*
 * Decides, message by message, whether an achievement is won or lost. Each template subscribes in
 * its constructor to the messages it reacts to, updates its count or grade, if it has one, in
 * OnMsg, and ends in Succeed or Fail, which record the outcome and close the achievement under its
 * current id. The zone templates may swap in an upgrade id just before that. Present hands the
 * object to the shared presenter and returns its answer.
 */
#include "game/achievement/achievement_base.h"

#include <algorithm>
#include <cstdio>

#include "game/achievement/achievement_presenter.h"
#include "game/achievement/achievement_system.h"
#include "game/script_globals.h"

using namespace game;

namespace {

constexpr int32_t kHurtMsg = ACHIEVEMENT_MSG_PLAYER_HURT;
constexpr int32_t kTimeOutMsg = ACHIEVEMENT_MSG_TIME_OUT;
constexpr int32_t kZonePassMsg = ACHIEVEMENT_MSG_ZONE_PASS;

// Kinds 2, 3, 4, 5 and 16 name counts that no achievement reads.
constexpr const char* kAchievementTargetNames[kAchievementTargetKindCount] = {
    "Stage1KillNE01",
    "Stage1KillE08UnderMotherShip",
    "DestroyCone",
    "Stage1KillAllMotosAfterCastle",
    "DestroyRoadBlockBeforeTank",
    "KillE08AfterTank",
    "Stage2KillE06BeforeVX",
    "Stage2KillE01AfterParachute",
    "HeadShotKillBasic",
    "HeadShotKillMore",
    "HeadShotKillMost",
    "JoltCrestKill",
    "CarKillerBasic",
    "CarKillerMore",
    "CarKillerMost",
    "KillRunAwayE01BeforeTower",
    "KillE08BeforeCoBattle",
    "KillE08FromMotherShip",
    "KillE01InMotherShip",
    "Stage1BonusMark",
    "Stage2BonusMark",
    "Stage3BonusMark",
    "Stage4BonusMark",
    "Stage3KillE02InBossBattle",
    "Type_End_Counts24",
};

// The count the stage scripts configure, or the default when the table leaves it nil.
uint32_t ReadAchievementTarget(int32_t kind, int32_t defaultTarget) {
    // Kind 2, for example, evaluates AchievementTargetNumber.DestroyCone; a kind outside the table
    // gets the default without asking the script.
    const char* name = GetAchievementTargetName(kind);
    if (name == nullptr) return static_cast<uint32_t>(defaultTarget);
    char expression[128];
    std::snprintf(expression, sizeof expression, "AchievementTargetNumber.%s", name);
    return static_cast<uint32_t>(EvalScriptReturnValue(expression, &defaultTarget));
}

bool PresentAchievement(AchievementBase* achievement) {
    return GetAchievementPresenter()->Update(achievement);
}

}  // namespace

const char* GetAchievementTargetName(int32_t kind) {
    // The kind is the index into the table, so reordering the names would make a template read
    // another count.
    return kind >= 0 && kind < kAchievementTargetKindCount ? kAchievementTargetNames[kind] : nullptr;
}

AchievementBase::AchievementBase(int32_t id, int32_t grade) : m_Id(id), m_Grade(grade) {}

void AchievementBase::Subscribe(int32_t msg) {
    // Ignoring ids out of range lets a template pass kAchievementNoMsg, which is one past the last
    // flag, without writing outside the array.
    if (msg >= 0 && msg < kAchievementMsgCount) m_Subscribed[msg] = 1;
}

bool AchievementBase::IsSubscribed(int32_t msg) const {
    return msg >= 0 && msg < kAchievementMsgCount && m_Subscribed[msg] != 0;
}

void AchievementBase::Succeed() {
    // The outcome is stored before the close, so it is in place when CloseAchievement runs. No
    // closed state is kept here: a later decision overwrites the flag and closes again.
    m_Succeeded = 1;
    CloseAchievement(m_Id);
}

void AchievementBase::Fail() {
    m_Succeeded = 0;
    CloseAchievement(m_Id);
}

ZoneBreakThrough::ZoneBreakThrough(int32_t id, int32_t upgradeId, int32_t countedMsg, int32_t grade,
                                   int32_t limit)
    : AchievementBase(id, grade), m_UpgradeId(upgradeId), m_CountedMsg(countedMsg), m_GradeParam(grade),
      m_Limit(limit) {
    Subscribe(kZonePassMsg);
    Subscribe(countedMsg);
    // Other zones react to hurts only when the hurt message is itself the counted one.
    if (grade == 3 && limit == kAchievementNoLimit) Subscribe(kHurtMsg);
}

void ZoneBreakThrough::OnMsg(int32_t msg, int32_t) {
    const bool noLimit = m_Limit == kAchievementNoLimit;
    if (msg == kHurtMsg && m_GradeParam == 3 && noLimit) {
        m_Grade = std::min(m_Grade, 1);
    } else if (msg == m_CountedMsg && msg != kAchievementNoMsg) {
        if (noLimit) {
            // Without a limit, one counted message lowers a higher grade to 1, while m_GradeParam
            // keeps the starting grade for the comparison at the zone pass.
            m_Grade = std::min(m_Grade, 1);
        } else if (++m_Count > m_Limit) {
            // With a limit of 5 the sixth message gets here. Going past the limit earns the
            // upgrade; it does not lose it.
            m_Exceeded = 1;
        }
    } else if (msg == kZonePassMsg) {
        // The upgrade needs an upgrade id and a grade that has not dropped. With a limit it also
        // needs m_Exceeded; otherwise the grade falls to 1 and the first id stays. The id must be
        // settled before Succeed, which closes whatever m_Id holds.
        if (m_UpgradeId != kAchievementNoUpgrade && m_Grade == m_GradeParam) {
            if (noLimit || m_Exceeded != 0) {
                m_Id = m_UpgradeId;
            } else {
                m_Grade = 1;
            }
        }
        Succeed();
    }
}

bool ZoneBreakThrough::Present() {
    return PresentAchievement(this);
}

BossZoneNew::BossZoneNew(int32_t id, int32_t upgradeId) : AchievementBase(id, 2), m_UpgradeId(upgradeId) {
    Subscribe(kZonePassMsg);
    Subscribe(kHurtMsg);
}

void BossZoneNew::OnMsg(int32_t msg, int32_t) {
    if (msg == kHurtMsg) {
        if (++m_HurtCount > 2) m_Grade = std::min(m_Grade, 1);
    } else if (msg == kZonePassMsg) {
        // There is no test for kAchievementNoUpgrade here, so the constructor has to be given a
        // real upgrade id.
        if (m_Grade == 2) m_Id = m_UpgradeId;
        Succeed();
    }
}

bool BossZoneNew::Present() {
    return PresentAchievement(this);
}

// The target is read once, here, so the script table has to be filled before the object is
// created. Targets 0 and 1 both succeed on the first message.
KillNEnemies::KillNEnemies(int32_t targetKind, int32_t id, int32_t countedMsg, int32_t defaultTarget)
    : AchievementBase(id, 0), m_CountedMsg(countedMsg), m_Target(ReadAchievementTarget(targetKind, defaultTarget)) {
    Subscribe(countedMsg);
}

void KillNEnemies::OnMsg(int32_t msg, int32_t) {
    if (msg != m_CountedMsg) return;
    // Every further message succeeds again; the system ignores the repeated closes.
    if (++m_Count >= m_Target) Succeed();
}

bool KillNEnemies::Present() {
    return PresentAchievement(this);
}

NoVilation::NoVilation(int32_t id, int32_t countedMsg, uint32_t limit)
    : AchievementBase(id, 0), m_CountedMsg(countedMsg), m_Limit(limit) {
    Subscribe(countedMsg);
    Subscribe(kTimeOutMsg);
}

void NoVilation::OnMsg(int32_t msg, int32_t) {
    if (msg == m_CountedMsg) {
        // The limit itself is still allowed: the default of 0 fails on the first counted message,
        // a limit of 2 on the third.
        if (++m_Count > m_Limit) Fail();
    } else if (msg == kTimeOutMsg) {
        Succeed();
    }
}

bool NoVilation::Present() {
    return PresentAchievement(this);
}

SmallGame::SmallGame(int32_t id, int32_t failMsg) : AchievementBase(id, 0), m_FailMsg(failMsg) {
    Subscribe(kTimeOutMsg);
    Subscribe(kHurtMsg);
    Subscribe(failMsg);
}

void SmallGame::OnMsg(int32_t msg, int32_t) {
    if (msg == kHurtMsg || msg == m_FailMsg) {
        Fail();
    } else if (msg == kTimeOutMsg) {
        Succeed();
    }
}

bool SmallGame::Present() {
    return PresentAchievement(this);
}

ThroughStage::ThroughStage(int32_t id, int32_t successMsg, int32_t countedMsg, int32_t limit)
    : AchievementBase(id, 0), m_SuccessMsg(successMsg), m_CountedMsg(countedMsg), m_Limit(limit) {
    Subscribe(successMsg);
    Subscribe(countedMsg);
}

void ThroughStage::OnMsg(int32_t msg, int32_t) {
    if (msg == m_CountedMsg) {
        // Unlike in NoVilation, reaching the limit already fails: with 3 the third message does
        // it, and 0 or 1 fail on the first.
        if (++m_Count >= m_Limit) Fail();
    } else if (msg == m_SuccessMsg) {
        Succeed();
    }
}

bool ThroughStage::Present() {
    return PresentAchievement(this);
}

ContinousCombo::ContinousCombo(int32_t id, int32_t comboMsg) : AchievementBase(id, 0), m_ComboMsg(comboMsg) {
    Subscribe(comboMsg);
}

void ContinousCombo::OnMsg(int32_t msg, int32_t) {
    // One message is enough; nothing is counted here.
    if (msg == m_ComboMsg) Succeed();
}

bool ContinousCombo::Present() {
    return PresentAchievement(this);
}
