#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "achievement_fixture.h"

namespace {

using namespace achievementtest;

class AchievementTemplatesTest : public AchievementTest {
protected:
    // A fresh system after the Lua statement (target counts are read at construction).
    AchievementSystem* Recreate(const std::string& lua) {
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        Lua("AchievementTargetNumber = {}");
        if (!lua.empty()) Lua(lua);
        m_Root = new MlTask(&m_Tasks);
        return Create();
    }
};

struct TemplateCase {
    const char* name;
    int32_t id;
    std::vector<int32_t> msgs;  // one frame
    bool scriptClose;           // a stage script closes the id afterwards
    bool recorded;
    int32_t shownId;  // the id whose display row the presentation uses
    std::string lua = "";
};

constexpr int32_t kHurt = ACHIEVEMENT_MSG_PLAYER_HURT;
constexpr int32_t kPass = ACHIEVEMENT_MSG_ZONE_PASS;
constexpr int32_t kTimeOut = ACHIEVEMENT_MSG_TIME_OUT;

std::vector<int32_t> Repeat(int32_t msg, int n, std::vector<int32_t> tail = {}) {
    std::vector<int32_t> out(static_cast<size_t>(n), msg);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST_F(AchievementTemplatesTest, MessageSequencesDecideTheRecordAndTheShownRow) {
    const TemplateCase cases[] = {
        // Zone clears without an upgrade always succeed under their id.
        {"zone1 pass", 3, {kPass}, false, true, 3},
        {"zone1 hurt", 3, {kHurt, kPass}, false, true, 3},
        // With an upgrade: untouched, the id becomes the upgrade id and its own close is ignored.
        {"zone4 clean", 6, {kPass}, false, false, 25},
        {"zone4 clean, script close", 6, {kPass}, true, true, 25},
        {"zone4 hurt", 6, {kHurt, kPass}, false, true, 6},
        {"zone4 shock wave", 6, {ACHIEVEMENT_MSG_USE_SHOCKWAVE, kPass}, false, true, 6},
        {"zone4 script close before the pass", 6, {}, true, false, 6},
        // Grade 2 zones do not listen to hurts.
        {"zone3 hurt", 5, {kHurt, kPass}, true, true, 23},
        {"zone3 npc kill", 5, {ACHIEVEMENT_MSG_E01_KILLED_BY_NPC, kPass}, false, true, 5},
        {"stage2 zone8 body shot", 36, {ACHIEVEMENT_MSG_SHOT_NONE_HEAD_BODY_PART, kPass}, false, true, 36},
        // The counted form: the upgrade needs more than the limit.
        {"zone4 limit, 3 blocks", 60, Repeat(ACHIEVEMENT_MSG_DESTROY_ROAD_BLOCK, 3, {kPass}), true, true, 77},
        {"zone4 limit, 3 blocks unclosed", 60, Repeat(ACHIEVEMENT_MSG_DESTROY_ROAD_BLOCK, 3, {kPass}), false, false, 77},
        {"zone4 limit, 2 blocks", 60, Repeat(ACHIEVEMENT_MSG_DESTROY_ROAD_BLOCK, 2, {kPass}), false, true, 60},
        {"zone4 limit, hurts", 60, Repeat(kHurt, 5, Repeat(ACHIEVEMENT_MSG_DESTROY_ROAD_BLOCK, 3, {kPass})), true, true, 77},
        // Boss zones keep the upgrade through two hurts.
        {"boss 2 hurts", 10, Repeat(kHurt, 2, {kPass}), true, true, 24},
        {"boss 3 hurts", 10, Repeat(kHurt, 3, {kPass}), false, true, 10},
        {"stage4 boss clean", 87, {kPass}, true, true, 100},
        // Kill counts: Lua, default, 0, negative, and the shared last kind.
        {"kill default 3, two", 13, Repeat(ACHIEVEMENT_MSG_KILL_ONE_E01, 2), false, false, 13},
        {"kill default 3, three", 13, Repeat(ACHIEVEMENT_MSG_KILL_ONE_E01, 3), false, true, 13},
        {"kill from lua", 13, {ACHIEVEMENT_MSG_KILL_ONE_E01}, false, true, 13,
         "AchievementTargetNumber.KillRunAwayE01BeforeTower = 1"},
        {"kill lua fraction", 13, Repeat(ACHIEVEMENT_MSG_KILL_ONE_E01, 2), false, true, 13,
         "AchievementTargetNumber.KillRunAwayE01BeforeTower = 2.9"},
        {"kill lua 0", 13, {ACHIEVEMENT_MSG_KILL_ONE_E01}, false, true, 13,
         "AchievementTargetNumber.KillRunAwayE01BeforeTower = 0"},
        {"kill lua negative", 13, Repeat(ACHIEVEMENT_MSG_KILL_ONE_E01, 300), false, false, 13,
         "AchievementTargetNumber.KillRunAwayE01BeforeTower = -1"},
        {"kill lua nil keeps default", 69, Repeat(ACHIEVEMENT_MSG_KILL_ONE_E02, 5), false, true, 69,
         "AchievementTargetNumber.KillRunAwayE01BeforeTower = 1"},
        {"first gatling kill", 107, {ACHIEVEMENT_MSG_KILLED_BY_GATLING}, false, true, 107},
        {"kind 24 from lua", 107, {ACHIEVEMENT_MSG_KILLED_BY_GATLING}, false, false, 107,
         "AchievementTargetNumber.Type_End_Counts24 = 2"},
        {"common more head shots", 115, Repeat(ACHIEVEMENT_MSG_HEAD_SHOT_KILL, 10), false, true, 115},
        // No violation: fails at the first counted message, the time-out after it records nothing.
        {"no hurt", 14, {kTimeOut}, false, true, 14},
        {"hurt then time-out", 14, {kHurt, kTimeOut}, false, false, 14},
        {"missile shot", 43, {ACHIEVEMENT_MSG_EVIL_ZKN_MISSILE_NOT_SHOT, kTimeOut}, false, false, 43},
        {"hit game", 74, {ACHIEVEMENT_MSG_HITGAME_FAIL, kTimeOut}, false, false, 74},
        {"hit game passed", 74, {kHurt, kTimeOut}, false, true, 74},
        // Small games.
        {"small game", 20, {kTimeOut}, false, true, 20},
        {"small game hurt", 20, {kHurt, kTimeOut}, false, false, 20},
        {"small game not S", 97, {ACHIEVEMENT_MSG_SMALLGAME_NOT_S, kTimeOut}, false, false, 97},
        // Through-stage limits.
        {"stage1 no death", 21, {ACHIEVEMETN_MSG_STAGE1_BOSS_CLEAR}, false, true, 21},
        {"stage1 death", 21, {ACHIEVEMENT_MSG_PLAYER_DIE_IN_STAGE1, ACHIEVEMETN_MSG_STAGE1_BOSS_CLEAR}, false, false, 21},
        {"stage1 other-stage death", 21, {ACHIEVEMENT_MSG_PLAYER_DIE_IN_STAGE2, ACHIEVEMETN_MSG_STAGE1_BOSS_CLEAR}, false, true, 21},
        {"game 2 deaths", 98, Repeat(ACHIEVEMENT_MSG_PLAYER_DIE, 2, {ACHIEVEMETN_MSG_STAGE4_BOSS_CLEAR}), false, true, 98},
        {"game 3 deaths", 98, Repeat(ACHIEVEMENT_MSG_PLAYER_DIE, 3, {ACHIEVEMETN_MSG_STAGE4_BOSS_CLEAR}), false, false, 98},
        // Combos.
        {"basic combo", 111, {ACHIEVEMENT_MSG_BASIC_COMBO}, false, true, 111},
        {"most combo only", 124, {ACHIEVEMENT_MSG_MORE_COMBO}, false, false, 124},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.name);
        AchievementSystem* system = Recreate(c.lua);
        OpenAchievement(c.id);
        for (int32_t msg : c.msgs) SendAchievementMsg(msg);
        Frame();
        if (c.scriptClose) CloseAchievement(c.id);
        Frame();
        EXPECT_EQ(system->IsAchieved(c.id), c.recorded);
        EXPECT_EQ(system->FindAchievement(c.id)->GetId(), c.shownId);
        // Star scoring counts only the id the achievement was created with.
        EXPECT_FALSE(system->IsAchieved(c.shownId) && c.shownId != c.id);
    }
}

TEST_F(AchievementTemplatesTest, AnUpgradedZoneWaitsOpenForTheScriptsClose) {
    AchievementSystem* system = Create();
    Play(STAGE1_ZONE4_CLEAR, {kPass});
    EXPECT_TRUE(system->IsOpen(6)) << "its own close named 25, which is not open";
    EXPECT_TRUE(system->FindAchievement(6)->HasSucceeded());
    EXPECT_FALSE(IsAchievementPresenting());
    // Further hurts no longer take the upgrade away: the grade is only read at the pass.
    Play(STAGE1_ZONE4_CLEAR, {kHurt});
    CloseAchievement(STAGE1_ZONE4_CLEAR);
    EXPECT_TRUE(system->IsAchieved(6));
    EXPECT_FALSE(system->IsAchieved(25));
    EXPECT_TRUE(IsAchievementPresenting());
    Frame();
    EXPECT_FALSE(system->IsOpen(6));
}

TEST_F(AchievementTemplatesTest, RepeatedSuccessesAndBossHurtCounts) {
    AchievementSystem* system = Create();
    // A kill count keeps succeeding past its target; the system books it once.
    for (int i = 0; i < 3; ++i) SendAchievementMsg(ACHIEVEMENT_MSG_KILL_ONE_CAR);
    EXPECT_TRUE(system->IsAchieved(COMMON_BASIC_CAR_KILLER));
    EXPECT_EQ(system->GetPresentationCount(), 1);
    Play(STAGE2_BOSS_CLEAR, {kHurt, kHurt, kHurt, kHurt});
    const auto* boss = dynamic_cast<const BossZoneNew*>(system->FindAchievement(STAGE2_BOSS_CLEAR));
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetHurtCount(), 4);
    EXPECT_EQ(boss->GetGrade(), 1);
}

TEST(AchievementTargetNames, TheTwentyFiveKeys) {
    EXPECT_STREQ(GetAchievementTargetName(0), "Stage1KillNE01");
    EXPECT_STREQ(GetAchievementTargetName(11), "JoltCrestKill");
    EXPECT_STREQ(GetAchievementTargetName(24), "Type_End_Counts24");
    EXPECT_EQ(GetAchievementTargetName(25), nullptr);
    EXPECT_EQ(GetAchievementTargetName(-1), nullptr);
}

}  // namespace
