// What each kind of special item gives, the voice and subtitle it plays in which stages, and the
// gatling hint's steps per stage.
#include <gtest/gtest.h>

#include "vfx/objects/method_updater_obj.h"
#include "special_item_fixture.h"

namespace vfxtest {
namespace {

using Command = testsupport::RewardRecorder::CommandCall;
using Request = testsupport::RewardRecorder::Request;

// Calls the reward, voice and hint functions directly, without dropping or shooting an item, and
// compares what the recorders caught with tables per kind and stage. The fake game manager's stage
// is changed between rounds, and the recorders and the subtitle queue are cleared so that a round
// sees its own calls alone. The gatling hint is tested twice: as an object the pickup puts in the
// scene, and as a function called by hand with a chosen kill count.
class SpecialItemRewardTest : public SpecialItemTest {};

TEST_F(SpecialItemRewardTest, EachKindGivesItsRewardWithItsVoiceInItsStages) {
    struct Case {
        int32_t kind;
        std::vector<Request> requests;
        std::vector<Command> commands;
        int32_t energyPicks;
        int32_t voice;                 // -1 none
        std::vector<int32_t> stages;   // where the voice plays
    };
    // The fractions show the truncation: kind 6 packs the point as 123 * 65536 + 321 = 8061249, y
    // in the upper part and x in the lower 16 bits.
    const KaVector screen{321.7f, 123.9f, 0, 0};
    // The value 12.5 reaches the requests as it is, but the commands as the integer 12. Kinds 4
    // and 5 give both a request and a command, kind 1 an energy pick, and kind 7 nothing at all.
    const std::vector<Case> cases = {
        {0, {}, {{1, 10, 12, 0, 0}}, 0, -1, {}},
        {1, {}, {}, 1, -1, {}},
        {2, {{1, 0, 12.5f}}, {}, 0, 0xe0001, {0, 1, 2}},
        {3, {{1, 1, 12.5f}}, {}, 0, 0xe0003, {0, 2}},
        {4, {{1, 7, 12.5f}}, {{1, 12, 12, 0, 0}}, 0, 0xe000c, {0, 1, 2}},
        {5, {{1, 6, 12.5f}}, {{1, 13, 12, 0, 0}}, 0, 0xe000b, {0, 1, 2}},
        {6, {}, {{1, 0, 3000, 11, 123 * 65536 + 321}}, 0, -1, {}},
        {7, {}, {}, 0, -1, {}},
    };
    for (const Case& c : cases) {
        for (int32_t stage = 0; stage <= 3; ++stage) {
            game.stage = stage;
            players.requests.clear();
            players.commands.clear();
            players.energyPicks.clear();
            sounds.plays.clear();
            SpecialItem_GiveReward(c.kind, 1, 12.5f, screen);
            // No frame runs after this, so the voice of the subtitle that kind 2 also queues, with
            // its delay of 75, is not among the plays.
            SpecialItem_PlayPickupVoice(c.kind, 1);
            const std::string what = "kind " + std::to_string(c.kind) + " stage " + std::to_string(stage);
            EXPECT_EQ(players.requests, c.requests) << what;
            EXPECT_EQ(players.commands, c.commands) << what;
            EXPECT_EQ(static_cast<int32_t>(players.energyPicks.size()), c.energyPicks) << what;
            // Kind 3 is the uneven one: its voice plays in stages 0 and 2 but not in 1. No kind
            // has a voice in stage 3.
            const bool plays = std::find(c.stages.begin(), c.stages.end(), stage) != c.stages.end();
            EXPECT_EQ(Voices(), plays ? std::vector<int32_t>{c.voice} : std::vector<int32_t>{}) << what;
            for (const auto& play : sounds.plays) EXPECT_FLOAT_EQ(play.volume, 1.1f) << what;
        }
    }
}

TEST_F(SpecialItemRewardTest, TheGatlingPickupQueuesItsSubtitleInStagesZeroToTwoAndAlwaysStartsTheHint) {
    for (int32_t stage = 0; stage <= 3; ++stage) {
        game.stage = stage;
        subtitles->ClearQueue();
        SpecialItem_PlayPickupVoice(2, 0);
        const auto queued = Subtitles();
        if (stage <= 2) {
            ASSERT_EQ(queued.size(), 1u) << "stage " << stage;
            EXPECT_EQ(queued[0].kind, 0);
            EXPECT_EQ(queued[0].textIndex, 84);
            EXPECT_FLOAT_EQ(queued[0].displayTime, 70.0f);
            EXPECT_EQ(queued[0].voiceCue, 0xe0043);
            EXPECT_FLOAT_EQ(queued[0].delay, 75.0f);
        } else {
            EXPECT_TRUE(queued.empty());
        }
        const auto hints = Live<MethodUpdaterObj>();
        ASSERT_EQ(hints.size(), 1u) << "stage " << stage;
        EXPECT_EQ(hints[0]->GetValue("PlayerID"), 0);
        EXPECT_EQ(hints[0]->GetValue("LastEnemyNum"), 0);
        // Without this the next stage's search would find two hints and the size check would fail.
        hints[0]->RemoveFromScene();
        rig->Frame();
    }
}

TEST_F(SpecialItemRewardTest, TheGatlingHintStepsAtThreeSevenAndFifteenKillsPerStage) {
    struct Case {
        int32_t stage;
        std::vector<int32_t> hintTexts;  // subtitle text indices queued over the run
        bool voiceAtSeven;
        bool endsAtFifteen;
    };
    for (const Case& c : {Case{0, {88, 89, 95}, true, true}, Case{1, {88, 89}, true, true},
                          Case{2, {88, 89}, true, true}, Case{3, {}, false, false}}) {
        game.stage = c.stage;
        subtitles->ClearQueue();
        sounds.plays.clear();
        // The weapon's count stands in for the kills; the hint reads it through the player
        // manager.
        testsupport::CountingWeapon gatling;
        players.weapon[1] = &gatling;
        players.weaponKind[1] = 3;
        MethodUpdaterObj updater{MethodUpdaterDelegate(&SpecialItem_GatlingHint)};
        updater.AddValue("PlayerID", 1);
        updater.AddValue("LastEnemyNum", 0);
        gatling.count = 3;
        EXPECT_FALSE(SpecialItem_GatlingHint(&updater)) << "waits while another weapon is held";
        // The count of 3 must stay unseen while weapon kind 3 is held, or the first step would be
        // lost when the player switches to the gatling.
        EXPECT_EQ(updater.GetValue("LastEnemyNum"), 0);
        players.weaponKind[1] = 0;
        std::vector<bool> ended;
        // The repeated 3 and 7 show that a step is taken once, and 5 that nothing happens between
        // steps. In stage 0 the run queues 88 at 3, 89 at 7 and 95 at 15; in stages 1 and 2 the
        // count of 15 ends the hint without a text.
        for (int32_t count : {3, 3, 5, 7, 7, 15}) {
            gatling.count = count;
            ended.push_back(SpecialItem_GatlingHint(&updater));
        }
        const std::string what = "stage " + std::to_string(c.stage);
        EXPECT_EQ(ended, (std::vector<bool>{false, false, false, false, false, c.endsAtFifteen})) << what;
        std::vector<int32_t> texts;
        for (const auto& s : Subtitles()) texts.push_back(s.textIndex);
        EXPECT_EQ(texts, c.hintTexts) << what;
        const auto voices = Voices();
        EXPECT_EQ(std::count(voices.begin(), voices.end(), 0xe001c), c.voiceAtSeven ? 1 : 0) << what;
        // In stage 3 the counts are not even remembered, so the value stays at its starting 0.
        EXPECT_EQ(updater.GetValue("LastEnemyNum"), c.stage == 3 ? 0 : 15) << what;
        players.weapon[1] = nullptr;
        // This holds in stage 3 too, where the kill counts alone do not end the hint.
        EXPECT_TRUE(SpecialItem_GatlingHint(&updater)) << "ends once the weapon object is gone; " << what;
    }
}

}  // namespace
}  // namespace vfxtest
