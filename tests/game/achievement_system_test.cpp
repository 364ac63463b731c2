#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "achievement_fixture.h"
#include "game/achievement/achievement_presenter.h"
#include "support/framework/print_capture.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using namespace achievementtest;
using testsupport::PrintCapture;

using AchievementSystemTest = AchievementTest;

TEST_F(AchievementSystemTest, ConstructionBuildsTheSetAndOpensTheCommonAndWholeStageOnes) {
    AchievementSystem* system = Create();
    EXPECT_EQ(system->GetAchievementCount(), 77u);
    const std::set<int32_t> opened = {104, 105, 106, 107, 108, 109, 110, 111, 112, 115, 116,
                                      117, 118, 121, 122, 123, 124, 125, 21,  49,  75,  98};
    EXPECT_EQ(system->GetOpenIds(), opened);
    EXPECT_TRUE(system->GetAchievedIds().empty());
    EXPECT_EQ(system->GetPresentationCount(), 0);
    EXPECT_FALSE(IsAchievementPresenting());
    // Every achievement sits under the id it carries at creation.
    for (int32_t id = 0; id <= 127; ++id) {
        if (const AchievementBase* a = system->FindAchievement(id)) {
            EXPECT_EQ(a->GetId(), id);
        }
    }
    // The presenter exists and has filled the display table.
    EXPECT_EQ(g_AchievementDisplayTable[3].slot, kAchievementZoneSlot);
}

TEST_F(AchievementSystemTest, OpeningIdsWithoutAnAchievementOrAlreadyAchievedPrintsAndChangesNothing) {
    AchievementSystem* system = Create();
    Play(3, {ACHIEVEMENT_MSG_ZONE_PASS});
    ASSERT_TRUE(system->IsAchieved(3));
    ASSERT_FALSE(system->IsOpen(3));
    const std::set<int32_t> before = system->GetOpenIds();
    struct Case {
        int32_t id;
        const char* what;
    };
    const Case cases[] = {
        {ACHIEVMENT_NONE, "none"}, {STAGE1_1_STAR_START, "marker"}, {ACHIEVEMENT_COMMON, "block marker"},
        {STAGE1_ZONE8_NOHURT_CLEAR, "upgrade id"}, {STAGE4_ZONE3_NOHURT_EXTRA_CLEAR, "upgrade id"},
        {ACHIEVMENT_MAX, "end"}, {-1, "negative"}, {500, "outside"}, {3, "achieved"},
    };
    for (const Case& c : cases) {
        PrintCapture capture;
        OpenAchievement(c.id);
        EXPECT_EQ(capture.Text(), "Achievement type: " + std::to_string(c.id) + "\n") << c.what;
        EXPECT_EQ(system->GetOpenIds(), before) << c.what;
    }
}

TEST_F(AchievementSystemTest, AFailedIdReopensWithTheStateItHad) {
    AchievementSystem* system = Create();
    // Kill count 13 counts 23 with a default target of 3; its NoVilation neighbour 14 fails at a hurt.
    Play(STAGE1_KILL_RUNAWAY_E01_BEFORE_TOWER, {ACHIEVEMENT_MSG_KILL_ONE_E01, ACHIEVEMENT_MSG_KILL_ONE_E01});
    CloseAchievement(STAGE1_KILL_RUNAWAY_E01_BEFORE_TOWER);  // a script ends it unmet
    Frame();
    EXPECT_FALSE(system->IsOpen(13));
    EXPECT_FALSE(system->IsAchieved(13));
    SendAchievementMsg(ACHIEVEMENT_MSG_KILL_ONE_E01);  // not open: not counted
    Play(STAGE1_KILL_RUNAWAY_E01_BEFORE_TOWER, {ACHIEVEMENT_MSG_KILL_ONE_E01});
    EXPECT_TRUE(system->IsAchieved(13)) << "the third counted message after reopening";
}

TEST_F(AchievementSystemTest, CloseRecordsTheDecisionOnceAndTheIdLeavesAtTheNextMain) {
    AchievementSystem* system = Create();
    // Not open: ignored.
    CloseAchievement(STAGE1_ZONE1_CLEAR);
    Frame();
    EXPECT_FALSE(system->IsAchieved(3));

    OpenAchievement(STAGE1_ZONE1_CLEAR);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    EXPECT_TRUE(system->IsAchieved(3)) << "recorded at the close itself";
    EXPECT_EQ(system->GetPresentationCount(), 1);
    EXPECT_TRUE(IsAchievementPresenting());
    EXPECT_TRUE(system->IsOpen(3)) << "still open until the Main phase";
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);  // a second success in the frame
    CloseAchievement(STAGE1_ZONE1_CLEAR);
    EXPECT_EQ(system->GetPresentationCount(), 1);
    Frame();
    EXPECT_FALSE(system->IsOpen(3));
    EXPECT_TRUE(system->IsAchieved(3));
}

TEST_F(AchievementSystemTest, AClosedIdStillHearsTheFrameAndAFailedCloseStands) {
    AchievementSystem* system = Create();
    // NoVilation 14 fails at the first hurt; the time-out later in the frame reaches it but its
    // close is ignored.
    OpenAchievement(STAGE1_NOHURT_HITTING_TAIL);
    SendAchievementMsg(ACHIEVEMENT_MSG_PLAYER_HURT);
    SendAchievementMsg(ACHIEVEMENT_MSG_TIME_OUT);
    EXPECT_TRUE(system->FindAchievement(14)->HasSucceeded()) << "the message was delivered";
    EXPECT_FALSE(system->IsAchieved(14));
    Frame();
    EXPECT_FALSE(system->IsAchieved(14));
    EXPECT_FALSE(system->IsOpen(14));
    EXPECT_EQ(system->GetPresentationCount(), 0);
}

TEST_F(AchievementSystemTest, DispatchReachesOnlyOpenSubscribers) {
    AchievementSystem* system = Create();
    // A head-shot kill counts for the open 105, 115 and 122; 105 needs one.
    SendAchievementMsg(ACHIEVEMENT_MSG_HEAD_SHOT_KILL);
    EXPECT_TRUE(system->IsAchieved(HEAD_SHOT_KILL_BASIC_N_E01));
    EXPECT_FALSE(system->IsAchieved(HEAD_SHOT_KILL_MORE_N_E01));
    // A time-out would make NoVilation 14 succeed, but 14 is not open.
    SendAchievementMsg(ACHIEVEMENT_MSG_TIME_OUT);
    EXPECT_FALSE(system->IsAchieved(STAGE1_NOHURT_HITTING_TAIL));
    // Not subscribed: a zone pass does nothing to the kill counters or the combos.
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    EXPECT_EQ(system->GetAchievedIds(), (std::set<int32_t>{105}));
    // Ids 55 and above reach nothing, nor do negative ones.
    for (int32_t msg : {55, 56, 127, 1000, -1}) {
        RaiseAchievementEvent(msg, 7);
        EXPECT_EQ(system->GetAchievedIds(), (std::set<int32_t>{105})) << msg;
    }
    const AchievementBase* combo = system->FindAchievement(COMMON_BASIC_COMBO);
    for (int32_t msg = 0; msg < 55; ++msg) EXPECT_EQ(combo->IsSubscribed(msg), msg == ACHIEVEMENT_MSG_BASIC_COMBO) << msg;
    for (int32_t msg : {55, 200, -3}) {
        for (int32_t id = 0; id < 127; ++id) {
            if (const AchievementBase* a = system->FindAchievement(id)) {
                EXPECT_FALSE(a->IsSubscribed(msg)) << id;
            }
        }
    }
}

TEST_F(AchievementSystemTest, SuccessesOfOneFrameQueueInIdOrderAndPresentOneAtATime) {
    AchievementSystem* system = Create();
    PrintCapture capture;
    // The combo of 100 first, then the basic combo: 124 succeeds before 111.
    SendAchievementMsg(ACHIEVEMENT_MSG_MOST_COMBO);
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);
    EXPECT_EQ(system->GetPresentationCount(), 2);
    // No 2D scene is loaded here: each presentation ends at its start, one per Main phase.
    Frame();
    EXPECT_EQ(system->GetPresentationCount(), 1);
    EXPECT_TRUE(IsAchievementPresenting());
    EXPECT_NE(capture.Text().find("presentation of 111 skipped"), std::string::npos);
    EXPECT_EQ(capture.Text().find("presentation of 124"), std::string::npos);
    Frame();
    EXPECT_EQ(system->GetPresentationCount(), 0);
    EXPECT_FALSE(IsAchievementPresenting());
    EXPECT_NE(capture.Text().find("presentation of 124 skipped"), std::string::npos);
}

TEST_F(AchievementSystemTest, FreeFunctionsAnswerNothingWithoutASystem) {
    ASSERT_EQ(g_AchievementSystem, nullptr);
    OpenAchievement(3);
    CloseAchievement(3);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    RaiseAchievementEvent(ACHIEVEMENT_MSG_ZONE_PASS, 0);
    AchievementSystem_OpenAchievement(3);
    AchievementSystem_CloseAchievement(3);
    AchievementSystem_SendMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    EXPECT_EQ(GetAchievementStageMaxScore(0), 0);
    EXPECT_EQ(GetAchievementStageScore(0), 0);
    EXPECT_EQ(GetAchievementTotalMaxScore(), 0);
    EXPECT_EQ(GetAchievementTotalScore(), 0);
    EXPECT_FALSE(IsAchievementPresenting());

    // And again after the system is gone.
    Create();
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);
    EXPECT_TRUE(IsAchievementPresenting());
    m_Tasks.KillRoots();
    m_Tasks.RunCleanUp();
    EXPECT_EQ(g_AchievementSystem, nullptr);
    EXPECT_FALSE(IsAchievementPresenting());
    EXPECT_EQ(GetAchievementStageMaxScore(-1), 0);
    EXPECT_FALSE(GetAchievementPresenter()->IsStarted());
}

TEST_F(AchievementSystemTest, TheScriptNamesReachTheSameCalls) {
    AchievementSystem* system = Create();
    AchievementSystem_OpenAchievement(STAGE1_ZONE4_CLEAR);
    EXPECT_TRUE(system->IsOpen(6));
    AchievementSystem_SendMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    EXPECT_FALSE(system->IsAchieved(6)) << "upgraded: its own close names id 25";
    AchievementSystem_CloseAchievement(STAGE1_ZONE4_CLEAR);
    EXPECT_TRUE(system->IsAchieved(6));
    EXPECT_EQ(STAGE2_KILL_N_E06_BEFORE_VX, 40);
    EXPECT_EQ(STAGE2_KILL_N_E06_BEFORE_SS, 40);
}

// Script calls with any ids in any order: nothing crashes, the set never changes, the achieved
// set only grows and only ever holds achievements, and every open id has an achievement.
TEST_F(AchievementSystemTest, RandomScriptCallsKeepTheSetsConsistent) {
    AchievementSystem* system = Create();
    PrintCapture capture;
    testsupport::SeededMutator random(0xAC417);
    std::set<int32_t> achieved;
    for (int step = 0; step < 4000; ++step) {
        const int32_t value = static_cast<int32_t>(random.Next() % 150) - 10;
        switch (random.Next() % 5) {
            case 0: OpenAchievement(value); break;
            case 1: CloseAchievement(value); break;
            case 2: Frame(); break;
            default: SendAchievementMsg(value % 70); break;
        }
        ASSERT_EQ(system->GetAchievementCount(), 77u);
        ASSERT_TRUE(std::includes(system->GetAchievedIds().begin(), system->GetAchievedIds().end(),
                                  achieved.begin(), achieved.end()));
        achieved = system->GetAchievedIds();
        for (int32_t id : achieved) ASSERT_NE(system->FindAchievement(id), nullptr) << id;
        for (int32_t id : system->GetOpenIds()) ASSERT_NE(system->FindAchievement(id), nullptr) << id;
        ASSERT_GE(system->GetPresentationCount(), 0);
        ASSERT_LE(system->GetPresentationCount(), static_cast<int32_t>(achieved.size()));
    }
    EXPECT_FALSE(achieved.empty()) << "the calls reached achievements";
}

}  // namespace
