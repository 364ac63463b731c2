// The stage result screen: its timeline and cues, the rate count-up by band, the shared grade
// image, scores and winner marks, the hit-point bonus, the skips, the pause stop and the flags.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "cabinet/gun/gun_mgr.h"
#include "ui/hud/hud_fixture.h"
#include "ui/screens/ui_stage_result.h"
#include "ui/screens/ui_stage_result_rate.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

// Drives one result screen at a time through its frames, with a gun manager for the start buttons
// and a different score for each player.
class StageResultScreenTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        m_Gun = static_cast<CGunMgr*>(GunMgr_Create(m_Root));
        m_Players.chapterScores[0][0] = 1234;
        m_Players.chapterScores[1][0] = 5678;
    }
    // The screen is destroyed before the base teardown because its destructor still restores
    // display flags and releases slots, which needs the manager and the slots alive.
    void TearDown() override {
        m_Screen.reset();
        HudTest::TearDown();
    }
    UIStageResult* Create(int32_t g1, int32_t g2, int32_t b1, int32_t b2) {
        // The old screen must go before the new one is built. With make_unique alone the new
        // constructor would run first, and the old destructor would then switch the flags back on
        // and release slots the new screen had just taken. Pointers from an earlier call are
        // invalid from here on.
        m_Screen.reset();
        m_Screen = std::make_unique<UIStageResult>(g1, g2, b1, b2);
        return m_Screen.get();
    }
    // The slots advance after Update and Draw, so a frame sees the slot positions left by the
    // frame before it.
    void Step(int32_t frames = 1) {
        for (int32_t i = 0; i < frames; ++i) {
            m_Screen->Update();
            m_Screen->Draw();
            m_Slots.Advance();
        }
    }
    // The button stays down until it is cleared by a second call, so Step(150) after a press means
    // 150 frames of holding it.
    void Press(int32_t player, bool on) { m_Gun->m_Records[0][player].StartPress = on ? 1 : 0; }
    // Drops the volumes and keeps the cue ids in the order they were played.
    std::vector<int32_t> Cues() const {
        std::vector<int32_t> cues;
        for (const auto& [cue, volume] : m_Cues.cues) cues.push_back(cue);
        return cues;
    }
    bool Used(int32_t slot) const { return m_Slots.Slot(slot).used; }

    CGunMgr* m_Gun = nullptr;
    std::unique_ptr<UIStageResult> m_Screen;
};

TEST_F(StageResultScreenTest, TheTimelineRunsItsPhasesAndCues) {
    m_Life.life[0] = 90;
    m_Life.life[1] = 100;
    UIStageResult* screen = Create(0, 3, 30, 30);
    // The opening cue is played by the constructor, before a frame has run. It is cleared so that
    // the loop records the timeline's cues alone.
    EXPECT_EQ(Cues(), std::vector<int32_t>{0xA006D});
    m_Cues.cues.clear();
    std::vector<std::pair<int32_t, int32_t>> phases;  // frame, phase
    std::vector<std::pair<int32_t, int32_t>> cues;    // frame, cue
    int32_t phase = screen->GetPhase();
    int32_t frame = 0;
    // The limit ends the loop if the screen never finishes, and the check for 640 then fails
    // instead of the test hanging.
    while (screen->IsFinished() == 0 && frame < 700) {
        Step();
        ++frame;
        // The assignment inside the call stores the new phase as well, so a phase is recorded
        // once, on the frame it begins.
        if (screen->GetPhase() != phase) phases.emplace_back(frame, phase = screen->GetPhase());
        for (const auto& [cue, volume] : m_Cues.cues) {
            cues.emplace_back(frame, cue);
            EXPECT_EQ(volume, 1.0f);
        }
        m_Cues.cues.clear();
    }
    EXPECT_EQ(frame, 640);
    // With no button pressed the phase goes from 4 straight to 10; phase 5 is reached by a press.
    // Phase 0 shows up at frame 31 because the screen starts in another phase.
    const std::vector<std::pair<int32_t, int32_t>> wantPhases = {{31, 0}, {111, 1}, {201, 2}, {261, 3}, {333, 4}, {581, 10}};
    EXPECT_EQ(phases, wantPhases);
    const std::vector<std::pair<int32_t, int32_t>> wantCues = {
        {111, 0xA0004}, {201, 0xA0029}, {201, 0xA0028}, {261, 0xA0027}, {333, 0xA0026}};
    EXPECT_EQ(cues, wantCues);
    // Player 1 gains 10 (capped at 100), player 2 is full and gains nothing.
    EXPECT_EQ(m_Life.log, std::vector<std::string>{"life 0 100 animated"});
    EXPECT_EQ(screen->GetLifeAfter(0), 100);
}

TEST_F(StageResultScreenTest, GradeAndWinnerCuesFollowTheScoresAndGrades) {
    struct Case {
        int32_t side, score1, score2, g1, g2;
        std::vector<int32_t> cues;  // after the opening cue, up to frame 210
        int32_t winner;
        std::vector<int32_t> marks;
    };
    // Cue 0xA0004 plays for different scores and 0xA0001 for equal ones, both only with two
    // players. Then a grade of 0 brings 0xA0029 and a higher grade 0xA0028, one play per cue:
    // grades 1 and 0 give both, grades 2 and 3 give 0xA0028 once. Winner 2 means a tie or no
    // contest, and just the tie shows marks.
    const Case cases[] = {
        {2, 500, 500, 2, 3, {0xA0001, 0xA0028}, 2, {570, 584}},
        {2, 700, 500, 0, 0, {0xA0004, 0xA0029}, 0, {569}},
        {2, 500, 700, 1, 0, {0xA0004, 0xA0029, 0xA0028}, 1, {583}},
        {0, 500, 0, 0, 0, {0xA0029}, 2, {}},
        {1, 0, 500, 0, 5, {0xA0028}, 2, {}},  // only the players who play count
        {-1, 0, 0, 0, 0, {}, 2, {}},
    };
    for (const Case& c : cases) {
        m_Players.side = c.side;
        m_Players.chapterScores[0][0] = c.score1;
        m_Players.chapterScores[1][0] = c.score2;
        UIStageResult* screen = Create(c.g1, c.g2, 0, 0);
        m_Cues.cues.clear();
        // 210 frames reach past the winner cues at 201 and stop before the next cue at 261.
        Step(210);
        EXPECT_EQ(Cues(), c.cues) << c.side << " " << c.score1 << " " << c.score2;
        EXPECT_EQ(screen->GetWinner(), c.winner) << c.side;
        for (int32_t slot : {569, 570, 583, 584}) {
            const bool want = std::find(c.marks.begin(), c.marks.end(), slot) != c.marks.end();
            EXPECT_EQ(Used(slot), want) << c.side << " mark " << slot;
        }
    }
}

TEST_F(StageResultScreenTest, ScoresAndGradesShowForThePlayersWhoPlayOnly) {
    struct Case {
        int32_t side;
        bool row1, row2;
    };
    // Side 2 is both players, 0 the first, 1 the second and -1 nobody.
    for (const Case& c : {Case{2, true, true}, Case{0, true, false}, Case{1, false, true}, Case{-1, false, false}}) {
        m_Players.side = c.side;
        m_Players.chapterScores[0][0] = 1234;
        m_Players.chapterScores[1][0] = 0;
        Create(1, 4, 0, 0);
        EXPECT_EQ(Used(571), c.row1) << c.side;
        EXPECT_EQ(Used(585), c.row2) << c.side;
        for (int32_t slot = 563; slot <= 568; ++slot) EXPECT_TRUE(Used(slot)) << "panel " << slot;
        EXPECT_TRUE(Used(597)) << "the rate shows with nobody playing too";
        if (c.row1) {
            // 1234 in seven digits: three blank slots, then the digits, most significant first.
            for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(m_Slots.Slot(576 + i).hidden) << i;
            // The first three of the seven places are blank, so these are the last four, matching
            // slots 579 to 582.
            const uint32_t sprites[4] = {788447, 788446, 788445, 788444};
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_FALSE(m_Slots.Slot(579 + i).hidden) << i;
                EXPECT_EQ(m_Slots.SpriteImage(sprites[i]), 1444674u + 1u + static_cast<uint32_t>(i)) << i;
            }
            EXPECT_EQ(m_Slots.SpriteImage(788440), 1576204u);
            // Grade 1 gives 1576196 here and grade 4 gives 1576199 in the second row: the ids are
            // three apart, like the grades.
            EXPECT_EQ(m_Slots.SpriteImage(788442), 1576196u);
        }
        if (c.row2) {
            // A score of 0 shows a single 0.
            for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(m_Slots.Slot(590 + i).hidden) << i;
            EXPECT_FALSE(m_Slots.Slot(596).hidden);
            EXPECT_EQ(m_Slots.SpriteImage(788451), 1444674u);
            EXPECT_EQ(m_Slots.SpriteImage(788443), 1576199u);
        }
    }
}

TEST_F(StageResultScreenTest, TheSharedGradeImageFollowsTheTeamIndex) {
    struct Case {
        int32_t side, g1, g2, language, team;
        uint32_t image;
    };
    // For two players the index equals the larger grade in each pair, and a single player's own
    // grade counts alone. The pairs differ by one at most, so a mean rounded up gives the same
    // numbers. Index 1 to 5 is image 1838254 + index, and index 0 comes after them at 1838260; the
    // Chinese set has the same order from 1707183.
    const Case cases[] = {
        {2, 0, 0, 0, 0, 1838260}, {2, 1, 0, 0, 1, 1838255}, {2, 1, 1, 0, 1, 1838255}, {2, 2, 1, 0, 2, 1838256},
        {2, 3, 2, 0, 3, 1838257}, {2, 4, 3, 0, 4, 1838258}, {2, 4, 4, 0, 4, 1838258}, {2, 5, 4, 0, 5, 1838259},
        {2, 5, 5, 0, 5, 1838259},
        {0, 4, 0, 0, 4, 1838258}, {1, 0, 2, 0, 2, 1838256}, {2, 0, 0, 1, 0, 1707188}, {0, 3, 0, 1, 3, 1707185},
    };
    for (const Case& c : cases) {
        m_Players.side = c.side;
        SetLanguage(c.language);
        UIStageResult* screen = Create(c.g1, c.g2, 0, 0);
        EXPECT_EQ(screen->GetTeamIndex(), c.team) << c.side << " " << c.g1 << " " << c.g2;
        EXPECT_EQ(m_Slots.SpriteImage(788458), c.image) << c.side << " " << c.g1 << " " << c.g2;
    }
    // The language outlives a case and the last one was Chinese, so English is set again.
    SetLanguage(0);
    m_Players.side = -1;
    // The 7 is a marker no grade uses. Finding it again proves that the sprite was not written,
    // which an image of 0 would not show.
    m_Slots.SetSpriteImage(788458, 7);
    EXPECT_EQ(Create(0, 0, 0, 0)->GetTeamIndex(), -1);
    EXPECT_EQ(m_Slots.SpriteImage(788458), 7u) << "nothing shown without players";
}

TEST_F(StageResultScreenTest, WithoutPossiblePointsTheRateIsZero) {
    EXPECT_EQ(StageResult_AchievementRate(), 0);
    EXPECT_EQ(Create(0, 0, 0, 0)->GetRate(), 0);
}

TEST_F(StageResultScreenTest, TheRateCountsUpByBandAndTheNumberMovesLeft) {
    struct Case {
        int32_t rate;
        int32_t bandSlot, numberSlot;
        float frame;
        uint32_t images[3];  // hundreds (788304), tens, units; 0 unchecked
        float x;
    };
    constexpr uint32_t kRateLow = 1313534, kRateHigh = 1313544, kRateBlank = 1313556;
    // The number is rate * (frame - 179) / 60, cut to a whole: 40 at 12 frames in gives 8, 65 at 6
    // frames gives 6, 100 at 3 frames gives 5. The position moves 20 left for each missing digit,
    // from two digits in the low band and three in the others. At rate 100 the 5 has a 0 in the
    // tens place but still counts as one digit, so x is -40.
    const Case cases[] = {
        {0, 597, 600, 239, {0, kRateBlank, kRateLow + 0}, -20},
        {40, 597, 600, 179 + 12, {0, kRateBlank, kRateLow + 8}, -20},
        {40, 597, 600, 239, {0, kRateLow + 4, kRateLow + 0}, 0},
        {65, 598, 601, 179 + 6, {kRateBlank, kRateBlank, kRateHigh + 6}, -40},
        {65, 598, 601, 239, {kRateBlank, kRateHigh + 6, kRateHigh + 5}, -20},
        {100, 599, 601, 179 + 6, {kRateBlank, kRateHigh + 1, kRateHigh + 0}, -20},
        {100, 599, 601, 179 + 3, {kRateBlank, kRateHigh + 0, kRateHigh + 5}, -40},
        {100, 599, 601, 239, {kRateHigh + 1, kRateHigh + 0, kRateHigh + 0}, 0},
    };
    for (const Case& c : cases) {
        // Slots left by the case before are released, or the checks for the band and number slots
        // could pass without the constructor doing anything.
        ui::ReleaseSlots(597, 601);
        UIStageResultRate rate(c.rate);
        EXPECT_EQ(rate.GetBandSlot(), c.bandSlot);
        EXPECT_EQ(rate.GetNumberSlot(), c.numberSlot);
        EXPECT_TRUE(Used(c.bandSlot));
        EXPECT_TRUE(Used(c.numberSlot));
        rate.Count(100.0f);  // frame 0: outside 179 to 239, nothing changes
        m_Slots.SetFrame(c.bandSlot, c.frame);
        rate.Count(c.frame);
        // The low band has its own pair of digit sprites; the two higher bands share three, with
        // 788304 for the hundreds.
        const uint32_t tens = c.bandSlot == 597 ? 788302 : 788305;
        const uint32_t units = c.bandSlot == 597 ? 788301 : 788303;
        if (c.images[0] != 0) {
            EXPECT_EQ(m_Slots.SpriteImage(788304), c.images[0]) << c.rate << " " << c.frame;
        }
        EXPECT_EQ(m_Slots.SpriteImage(tens), c.images[1]) << c.rate << " " << c.frame;
        EXPECT_EQ(m_Slots.SpriteImage(units), c.images[2]) << c.rate << " " << c.frame;
        EXPECT_EQ(m_Slots.Slot(c.numberSlot).position[0], c.x) << c.rate << " " << c.frame;
    }
}

TEST_F(StageResultScreenTest, PastFrame239TheRateIsPinnedAtItsEnd) {
    UIStageResultRate rate(100);
    m_Slots.SetFrame(599, 20.0f);
    // The slot stands at 20 while the count is told 239, as after a skip. Both the band slot and
    // the number slot must be moved to 239, or the picture would lag behind the final number.
    rate.Count(239.0f);
    EXPECT_EQ(m_Slots.Slot(599).frame, 239.0f);
    EXPECT_EQ(m_Slots.Slot(601).frame, 239.0f);
    EXPECT_EQ(m_Slots.SpriteImage(788304), 1313545u);
}

TEST_F(StageResultScreenTest, StartSkipsTheOpeningAndThenTheBonus) {
    m_Life.life[0] = 50;
    m_Life.life[1] = 95;
    UIStageResult* screen = Create(1, 1, 20, 20);
    // Held through 150 frames, the button must change nothing: the phases up to the grades at
    // frame 111 run as they would without it.
    Press(1, true);
    Step(150);
    EXPECT_EQ(screen->GetPhase(), 1) << "no skip before the grades";
    Press(1, false);
    Step(60);  // frame 210, phase 2
    ASSERT_EQ(screen->GetPhase(), 2);
    m_Cues.cues.clear();
    m_Slots.ClearLog();
    Press(1, true);
    Step();
    EXPECT_EQ(screen->GetPhase(), 3);
    // The jump lands just past 260, so the same step enters phase 3 and plays its cue without
    // waiting for another frame.
    EXPECT_FLOAT_EQ(screen->GetElapsed(), 260.1f);
    EXPECT_EQ(Cues(), std::vector<int32_t>{0xA0027});
    // The opening's slots restart at 239, the end of their animation, so panels, scores and marks
    // stand in their final places at once.
    for (int32_t slot : {563, 568, 571, 582, 585, 596, 583})
        EXPECT_EQ(m_Slots.Slot(slot).start, 239.0f) << "restarted " << slot;
    // With the button up, phase 3 must outlast the next 40 frames by itself and leave the life
    // alone.
    Press(1, false);
    Step(40);  // frame 300
    EXPECT_EQ(screen->GetPhase(), 3);
    EXPECT_TRUE(m_Life.log.empty());
    Press(0, true);
    Step();
    EXPECT_EQ(screen->GetPhase(), 4);
    // The second skip goes past the animated gain, so the life is set directly: 50 + 20 is 70, and
    // 95 + 20 is held at 100.
    EXPECT_FLOAT_EQ(screen->GetElapsed(), 480.0f);
    const std::vector<std::string> wantLife = {"life 0 70 at once", "life 1 100 at once"};
    EXPECT_EQ(m_Life.log, wantLife);
}

TEST_F(StageResultScreenTest, APressInTheBonusPhaseAppliesTheLifeAtOnceAfterTheAnimation) {
    m_Life.life[0] = 60;
    m_Players.side = 0;
    UIStageResult* screen = Create(2, 0, 10, 10);
    // Frame 333 starts the bonus phase, so after 340 frames the animated gain has been asked for.
    Step(340);
    EXPECT_EQ(m_Life.log, std::vector<std::string>{"life 0 70 animated"});
    Press(1, true);  // player 2 does not play
    Step();
    EXPECT_EQ(screen->GetPhase(), 4);
    Press(0, true);
    Step();
    EXPECT_EQ(screen->GetPhase(), 5);
    // The second write repeats 70 and does not add 10 again. The life fake just logs what it is
    // asked for, so its own value is still 60 when the press comes.
    const std::vector<std::string> wantLife = {"life 0 70 animated", "life 0 70 at once"};
    EXPECT_EQ(m_Life.log, wantLife);
}

TEST_F(StageResultScreenTest, StageThreeKeepsTheMusicAndPauseThreeStopsTheTimeline) {
    struct Case {
        int32_t stage;
        int32_t phase;
    };
    // Phase 10 normally begins at frame 581. After 600 frames stage 3 must still be in phase 4,
    // while stage 2 has moved on.
    for (const Case& c : {Case{3, 4}, Case{2, 10}}) {
        m_Game.stage = c.stage;
        UIStageResult* screen = Create(0, 0, 0, 0);
        Step(600);
        EXPECT_EQ(screen->GetPhase(), c.phase) << c.stage;
    }
    UIStageResult* screen = Create(0, 0, 0, 0);
    Step(10);
    SetPauseLevel(3);
    Step(50);
    // The 50 frames at pause level 3 add nothing to the 10 already counted. Level 2 does not stop
    // the screen, so the next step gives 11.
    EXPECT_FLOAT_EQ(screen->GetElapsed(), 10.0f);
    SetPauseLevel(2);
    Step(1);
    EXPECT_FLOAT_EQ(screen->GetElapsed(), 11.0f);
}

TEST_F(StageResultScreenTest, LongFramesStepTheTimelineByTheRealDelta) {
    FrameLength(4);
    UIStageResult* screen = Create(0, 0, 0, 0);
    Step(8);
    // Each tick counts as four frames: 8 ticks make 32, just past the start of phase 0 at 31, and
    // 160 ticks make 640, the same end as with single frames.
    EXPECT_FLOAT_EQ(screen->GetElapsed(), 32.0f);
    EXPECT_EQ(screen->GetPhase(), 0);
    Step(152);
    EXPECT_EQ(screen->IsFinished(), 1);
}

TEST_F(StageResultScreenTest, ThePanelLoopsOnceItsSlotReachesFrame61) {
    Create(0, 0, 0, 0);
    Step(61);
    // The slot arrives at frame 61 at the end of step 61, after that step's Update and Draw, so
    // the loop can first be set in step 62. It repeats 62 to 239 and leaves out the opening
    // frames.
    EXPECT_FALSE(m_Slots.Slot(566).flags & ui::kSlotLoop);
    Step(1);
    EXPECT_TRUE(m_Slots.Slot(566).flags & ui::kSlotLoop);
    EXPECT_EQ(m_Slots.Slot(566).start, 62.0f);
    EXPECT_EQ(m_Slots.Slot(566).end, 239.0f);
}

TEST_F(StageResultScreenTest, TheScreenSetsFlagsAndItsDestructionRestoresThem) {
    for (int32_t flag = 0; flag <= 8; ++flag) UIMgr_EnableDisp(flag);
    // Flag 4 is off beforehand, so finding it on below proves that the screen enables it. Flag 5
    // was on already and must merely be left alone.
    UIMgr_DisableDisp(4);
    Create(0, 0, 0, 0);
    for (int32_t flag : {0, 1, 7, 2, 3, 8}) EXPECT_EQ(UIMgr_IsDispEnabled(flag), 0) << flag;
    for (int32_t flag : {4, 5}) EXPECT_NE(UIMgr_IsDispEnabled(flag), 0) << flag;
    EXPECT_EQ(UI_GetContinueTypeFlag(), 0);
    m_Screen.reset();
    for (int32_t flag : {0, 1, 7, 2, 3, 8}) EXPECT_NE(UIMgr_IsDispEnabled(flag), 0) << flag;
    EXPECT_EQ(UI_GetContinueTypeFlag(), 1);
    // The range takes in 597 to 601, the slots of the rate display, so its release is covered too.
    for (int32_t slot = 563; slot <= 601; ++slot) EXPECT_FALSE(Used(slot)) << slot;
}

}  // namespace
