// Shots on an article by real casts: what the shooter is paid, the damage switch, marks the shot
// passes through to, the spark and the delayed hit sound, and the energy-wave damage.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/special_weapon_module.h"
#include "game/game_statistics.h"
#include "objects/articles/article_object.h"
#include "objects/attack_mark/attack_mark.h"
#include "app/exec_options.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/framework/print_capture.h"
#include "support/objects/article_rig.h"

namespace {

using testsupport::PlayerCommand;
using testsupport::ArticleRig;
using testsupport::TestArticle;

constexpr int32_t kType = objects::ARTICLE_TYPE_DRUMCAN;

// Adds a mark shifted along x from the article. With 1000 hit points it survives the shots fired
// here, so the loss can be read off. The new mark stands last in the article's list, which is how
// it is found for the return value.
AttackMark* AddMark(ArticleObject* article, float x, float radius, int32_t ownCollision) {
    AttackMarkDesc desc;
    desc.type = 3;
    desc.hp = 1000.0f;
    desc.radius = radius;
    desc.ownCollision = ownCollision;
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[12] = x;
    article->CreateAttackMark(-1, desc, local);
    return article->GetAttackMarks().back();
}

class ArticleHitTest : public ::testing::Test {
protected:
    // The script values are set before a test adds its articles, so those start with 30 hit points
    // and are worth 400 points.
    void SetUp() override {
        GameStatistics_Create();
        rig.Script(
            "ARTICLE_DRUMCAN_HP = 30 ARTICLE_DRUMCAN_SCORE = 400 ENEMY_HIT_EFFECT_DELAY_FRAME = 10 "
            "ENEMY_PLAY_HEAVY_HIT_SOUND_CDTIME = 3");
    }
    void TearDown() override { GameStatistics_Destroy(); }
    // As the tests below use it, kind 1 counts a player's hits and kind 2 the articles that player
    // destroyed.
    static int32_t Stat(int32_t player, int32_t kind) {
        return GameStatistics_GetBlock()->player[player][kind];
    }

    // The vector is the camera position, 30 units along z from the origin. The spark and sound
    // tests depend on this distance.
    ArticleRig rig{KaVector{0.0f, 0.0f, 30.0f, 1.0f}};
};

TEST_F(ArticleHitTest, PlayerShotPaysScoreStatisticsDropAndComboOnce) {
    TestArticle* article = rig.AddTestArticle(1, kType);
    article->GetSpecialWeaponModule()->SetItem(1, 5, 600.0f, 0.0f);
    // A damage of 10.9 is cut to 10, which leaves 20 of the 30 hit points, so the next shot of 20
    // lands exactly on 0.
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 1, 10.9f));
    EXPECT_FLOAT_EQ(article->GetHp(), 20.0f) << "the damage is truncated";
    EXPECT_EQ(rig.players.commands, (std::vector<PlayerCommand>{{1, 2, 0, 0, 0}}));
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 1, 20.0f));  // exactly 0 HP destroys
    EXPECT_TRUE(article->IsDestroyed());
    EXPECT_EQ(article->explosions, 1);
    // A hit by the player sends one command with kind 2. The destroying shot sends that one first
    // and then the score command with 400 points and the article's type.
    EXPECT_EQ(rig.players.commands,
              (std::vector<PlayerCommand>{{1, 2, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 0, 400, 1, kType}}));
    EXPECT_EQ(rig.players.combos, (std::vector<int32_t>{1}));
    EXPECT_EQ(Stat(1, 1), 2);
    EXPECT_EQ(Stat(1, 2), 1);
    ASSERT_EQ(rig.items.spawns.size(), 1u);
    EXPECT_EQ(rig.items.spawns[0].first, 5);
    // The shot comes from positive z and meets a sphere of radius 1 around the origin, hence z = 1
    // and not the article's centre.
    EXPECT_NEAR(rig.items.spawns[0].second.z, 1.0f, 1e-4f) << "dropped at the hit point on the sphere";
    // A further shot on the destroyed article pays nothing again.
    rig.players.Clear();
    // The cast still succeeds because the destroyed article keeps its collision; what stops is the
    // payment.
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 1, 20.0f));
    EXPECT_TRUE(rig.players.commands.empty());
    EXPECT_TRUE(rig.players.combos.empty());
}

// The automated-test mode logs each player hit, the one that destroys the article saying so; a
// partner cannon's shots and play outside the mode log nothing.
TEST_F(ArticleHitTest, PlayerHitsAreLoggedUnderTheAutomatedTestModeOnly) {
    for (const bool testMode : {true, false}) {
        SCOPED_TRACE(testMode);
        const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
        // The first argument stands for the program name, so the switch is the second. A count of
        // 0 with no list gives the ordinary mode.
        ParseExecOptions(testMode ? 2 : 0, testMode ? argv : nullptr);
        testsupport::PrintCapture print;
        // The second pass uses another place and id because the article destroyed in the first
        // pass still stands at x = 0 and would catch the shots.
        const float x = testMode ? 0.0f : 5.0f;
        rig.AddTestArticle(testMode ? 1 : 2, kType, 0, {x, 0.0f, 0.0f, 1.0f});
        // The cannon takes the 30 hit points to 20 without a line. The player's shots then take
        // them to 10, logged as a hit, and to 0, logged as shot down; the fourth finds the article
        // destroyed. Player index 1 is printed as player 2.
        ASSERT_TRUE(rig.Shoot(x, 0.0f, 1, 10.0f, RAYCAST_TYPE_ALLY_CANNON));
        ASSERT_TRUE(rig.Shoot(x, 0.0f, 1, 10.0f));
        ASSERT_TRUE(rig.Shoot(x, 0.0f, 1, 10.0f));
        ASSERT_TRUE(rig.Shoot(x, 0.0f, 1, 10.0f));
        EXPECT_EQ(print.Text(), testMode ? "article 1 (DRUMCAN) hit by player 2\n"
                                           "article 1 (DRUMCAN) hit by player 2 and shot down\n"
                                         : "")
            << "a shot on the destroyed article logs nothing";
    }
    // The options outlive the test, so the ordinary mode is set again for the tests that follow.
    ParseExecOptions(0, nullptr);
}

TEST_F(ArticleHitTest, PartnerCannonShotPaysTheAllyCannonPlayerWithoutCountOrCombo) {
    // The shots are fired as player 1, and neither 0 nor 2 is that player, so a payment to the
    // shooter would show. The two articles stand 10 units apart, which keeps the second shot clear
    // of the first wreck.
    for (const int32_t ally : {0, 2}) {
        rig.players.Clear();
        rig.players.allyCannonPlayer = ally;
        TestArticle* article = rig.AddTestArticle(1, kType, 0, KaVector{ally * 5.0f, 0.0f, 0.0f, 1.0f});
        article->GetSpecialWeaponModule()->SetItem(1, 5, 600.0f, 0.0f);
        ASSERT_TRUE(rig.Shoot(ally * 5.0f, 0.0f, 1, 30.0f, RAYCAST_TYPE_ALLY_CANNON));
        EXPECT_TRUE(article->IsDestroyed());
        // The score command arrives alone: a cannon shot sends no hit command before it, and the
        // statistics of player 1 stay at 0. The carried item still drops both times.
        EXPECT_EQ(rig.players.commands, (std::vector<PlayerCommand>{{ally, 0, 400, 1, kType}}));
        EXPECT_TRUE(rig.players.combos.empty());
    }
    EXPECT_EQ(Stat(1, 1), 0);
    EXPECT_EQ(Stat(1, 2), 0);
    EXPECT_EQ(rig.items.spawns.size(), 2u);
    rig.Frames(2);
    EXPECT_TRUE(rig.EffectStarted(256)) << "the shell's flash, at once";
    EXPECT_TRUE(rig.sounds.plays.empty()) << "and no hit sound";
}

TEST_F(ArticleHitTest, NegativeDamageTakesNothing) {
    TestArticle* article = rig.AddTestArticle(1, kType);
    // A negative damage must not heal, so the hit points stay at 30 and do not rise to 35. The
    // energy wave call then sends a large negative amount through the float conversion, which must
    // not destroy the article.
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 0, -5.0f));
    EXPECT_FLOAT_EQ(article->GetHp(), 30.0f);
    article->ApplyEnergyWaveDamage(ArticleDamageFromFloat(-1e9f), 1);
    EXPECT_FALSE(article->IsDestroyed());
}

TEST_F(ArticleHitTest, DisabledDamageCountsNothingButMarksAndSparkStill) {
    // The last argument, 1, lets a shot on this article reach its marks; the next test passes 0
    // and its mark stays untouched.
    TestArticle* article = rig.AddTestArticle(1, kType, 1);
    article->SetDamageEnabled(0);
    // The shot runs through x = 0. The near mark lies on it and drops from 1000 to 990, the far
    // one is 5 units away with a radius of 2, and the third is left out because of its own
    // collision.
    AttackMark* near = AddMark(article, 0.0f, 2.0f, 0);
    AttackMark* far = AddMark(article, 5.0f, 2.0f, 0);
    AttackMark* own = AddMark(article, 0.0f, 2.0f, 1);
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 0, 10.0f));
    EXPECT_FLOAT_EQ(article->GetHp(), 30.0f);
    EXPECT_EQ(Stat(0, 1), 1) << "only the mark counted its hit";
    EXPECT_FLOAT_EQ(near->GetHitPoints(), 990.0f);
    EXPECT_FLOAT_EQ(far->GetHitPoints(), 1000.0f) << "outside its radius";
    EXPECT_FLOAT_EQ(own->GetHitPoints(), 1000.0f) << "a mark with its own collision is shot directly";
    EXPECT_EQ(article->reactions, 1);
    rig.Frames(8);  // past the flight delay of 5.8 frames
    // One of three sparks is started, and which one is left open, so the sum is compared with 1.
    EXPECT_EQ(rig.EffectStarted(244) + rig.EffectStarted(250) + rig.EffectStarted(252), 1);
}

TEST_F(ArticleHitTest, OnlyMarksHitThroughArticlesPassTheShotOn) {
    TestArticle* article = rig.AddTestArticle(1, kType, 0);
    AttackMark* near = AddMark(article, 0.0f, 2.0f, 0);
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 0, 10.0f));
    EXPECT_FLOAT_EQ(near->GetHitPoints(), 1000.0f);
}

TEST_F(ArticleHitTest, NearSparkAndTheDelayedHitSoundAtHalfVolumeFromThirtyUnits) {
    rig.AddTestArticle(1, kType, 0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 0, 1.0f));  // hit at z = 1: 29 from the camera, 5.8 frames
    // After 5 frames the 5.8 frames of flight are not over, and after 7 they are, so the two
    // checks enclose the delay without relying on the exact frame.
    rig.Frames(5);
    EXPECT_TRUE(rig.sounds.plays.empty()) << "the sound waits for the bullet's flight";
    rig.Frames(2);
    ASSERT_FALSE(rig.sounds.plays.empty());
    const auto [cue, volume] = rig.sounds.plays.front();
    // The cue can be any in this range, so the bounds are checked and not one fixed number.
    EXPECT_GE(cue, 0x80004);
    EXPECT_LE(cue, 0x8000E);
    EXPECT_NEAR(volume, 0.5f, 1e-5f);
}

TEST(ArticleHitSpark, ANearHitTakesTheNearSpark) {
    // This test builds its own rig in place of the fixture's to bring the camera to z = 5. The hit
    // at z = 1 is then 4 units away, and a delay of 0 lets the spark start within the two frames.
    ArticleRig rig{KaVector{0.0f, 0.0f, 5.0f, 1.0f}};
    rig.Script("ENEMY_HIT_EFFECT_DELAY_FRAME = 0");
    rig.AddTestArticle(1, kType);
    ASSERT_TRUE(rig.Shoot(0.0f, 0.0f, 0, 1.0f));
    rig.Frames(2);
    EXPECT_TRUE(rig.EffectStarted(251));
    EXPECT_EQ(rig.EffectStarted(244) + rig.EffectStarted(250) + rig.EffectStarted(252), 0);
}

TEST_F(ArticleHitTest, OnlyMissilesDrumCansAndTrucksPlayTheHitSound) {
    struct Case {
        int32_t type;
        bool plays;
    };
    const Case cases[] = {{0, true},   {4, true},   {12, true},  {13, true}, {5, false},
                          {11, false}, {16, false}, {20, false}, {23, false}};
    for (const Case& c : cases) {
        // The list is emptied for each type, otherwise a sound from an earlier row would make a
        // silent type look as if it had played.
        rig.sounds.plays.clear();
        rig.AddTestArticle(1, c.type)->PlayHitSound();
        EXPECT_EQ(!rig.sounds.plays.empty(), c.plays) << c.type;
    }
}

TEST_F(ArticleHitTest, HeavyHitSoundWaitsForItsCooldown) {
    TestArticle* article = rig.AddTestArticle(1, kType);
    // Heavy hits use a cue range of their own, apart from the ordinary hit cues, so they can be
    // counted among all the sounds played.
    const auto heavy = [&] {
        int32_t count = 0;
        for (const auto& play : rig.sounds.plays)
            count += play.first >= 0x40001 && play.first <= 0x4000A ? 1 : 0;
        return count;
    };
    int32_t calls = 0;
    // The heavy sound is left to chance, so the loop tries until it plays. The limit of 50 turns a
    // sound that never comes into a failed assertion instead of an endless loop.
    while (heavy() == 0 && calls < 50) {
        article->PlayHitSound();
        ++calls;
    }
    ASSERT_EQ(heavy(), 1) << "three in four hits may play it";
    EXPECT_FLOAT_EQ(article->GetHeavyHitCooldown(), 3.0f);
    // No frames are run between the calls, so PlayHitSound itself lowers the cooldown, by 1 each
    // time: 3 falls to 1 after two calls, still above 0, and no second heavy sound may start.
    for (int32_t i = 0; i < 2; ++i) article->PlayHitSound();  // real-time frames count it down
    EXPECT_EQ(heavy(), 1);
    EXPECT_FLOAT_EQ(article->GetHeavyHitCooldown(), 1.0f);
}

TEST_F(ArticleHitTest, EnergyWaveStoresItsSourceFirstRespectsTheSwitchAndDropsAtTheNode) {
    TestArticle* article = rig.AddTestArticle(1, kType, 0, KaVector{2.0f, 3.0f, 4.0f, 1.0f});
    article->GetSpecialWeaponModule()->SetItem(1, 7, 600.0f, 0.0f);
    article->SetEnergyWaveDamageEnabled(0);
    // The damage would be enough to destroy the article, yet with the switch off only the source
    // is kept and the 30 hit points remain.
    article->ApplyEnergyWaveDamage(100, 0);
    EXPECT_EQ(article->GetEnergyWaveSource(), 0) << "stored even when the switch is off";
    EXPECT_FLOAT_EQ(article->GetHp(), 30.0f);
    article->SetEnergyWaveDamageEnabled(1);
    std::vector<float> heard;
    // The delegate is built on the address of this local object, so damage to the article must not
    // be dealt once the test body has ended.
    struct Listener {
        std::vector<float>* heard;
        void On(float amount) { heard->push_back(amount); }
    } listener{&heard};
    article->GetDamagedListeners().insert(ArticleObject::DamageListener(&listener, &Listener::On));
    // The listeners hear the full 40, not the 30 hit points that were left.
    article->ApplyEnergyWaveDamage(40, 1);
    EXPECT_EQ(article->GetEnergyWaveSource(), 1);
    EXPECT_TRUE(article->IsDestroyed());
    EXPECT_EQ(heard, (std::vector<float>{40.0f}));
    ASSERT_EQ(rig.items.spawns.size(), 1u);
    // An energy wave has no hit point on the surface, so the item drops at the article's own
    // position.
    EXPECT_FLOAT_EQ(rig.items.spawns[0].second.x, 2.0f);
    EXPECT_FLOAT_EQ(rig.items.spawns[0].second.z, 4.0f);
}

}  // namespace
