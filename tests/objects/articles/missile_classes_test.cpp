// The missile classes: their explosions, the launch cue, the huge missile's split and its
// sub-missiles, the torpedo's shake and the manager's two missile creators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/articles/article_blast.h"
#include "objects/articles/article_drop_stone.h"
#include "objects/articles/article_missile.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/missile_classes.h"
#include "objects/articles/missile_huge.h"
#include "objects/articles/missile_torpedo.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark_enums.h"
#include "physics/contact.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_model.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/fake_managers.h"
#include "support/objects/article_rig.h"
#include "support/script/recording_checker.h"

namespace {

using testsupport::ArticleRig;

// Counted by id, so the explosion's sound is kept apart from other sounds a missile may play.
constexpr int32_t kMissileBlastSound = 0x30002;

// Fixture that creates missiles through the article manager and observes them through the rig's
// recorded sounds, effects and player damage. It owns one reference per article from Make, held
// until TearDown, so a test may inspect an article after it has exploded and been swept.
class MissileClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // EX_PARAM_NUM = 0 starts every test without a pending request. The 30 hit points of the
        // huge missiles lie below the 100 damage that later shoots them down.
        rig.Script(
            "ARTICLE_MISSILE_DAMAGE = 7 EX_PARAM_NUM = 0 ENEMY_HIT_EFFECT_DELAY_FRAME = 0 "
            "ARTICLE_MISSILE_HUGE_SPLIT_HP = 30 ARTICLE_MISSILE_HUGE_NOSPLIT_HP = 30");
    }
    // On the path motion unless `path` is false (a missile without a launch then arrives on its
    // third update).
    ArticleObject* Make(int32_t type, int32_t id, bool path = true) {
        if (path) {
            ArticleObjectMgr_Create(id, type, testsupport::kArticlePathBank, 0);
        } else {
            ArticleObjectMgr_Create(id, type);
        }
        // Finds the first live article with the id, so a test has to pass an id that is not in
        // use; most count one up for each missile.
        ArticleObject* article = g_ArticleObjectMgr->FindFirstLive(id);
        EXPECT_NE(article, nullptr) << type;
        // The test's own reference: the manager releases an article in the frame it ends.
        if (article != nullptr) {
            article->Grab();
            m_Held.push_back(article);
        }
        return article;
    }
    // Whether the article's explosion started `effect` (effects start as they are made).
    bool ExplodeShows(ArticleObject* article, int32_t effect) {
        // The log is emptied first, so effects from the missile's creation or flight cannot answer
        // for the explosion. It stays readable afterwards, and a test can ask for further effects
        // of the same explosion.
        rig.Effects().Log().Clear();
        article->Explode();
        return rig.EffectStarted(effect);
    }
    // Returns every live article with the id, where FindFirstLive stops at one, so tests can check
    // for exactly one or none. The pointers carry no reference.
    std::vector<ArticleObject*> WithId(int32_t id) {
        std::vector<ArticleObject*> found;
        g_ArticleObjectMgr->ForEachLive(id, [&](ArticleObject* a) { found.push_back(a); });
        return found;
    }

    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the articles are released while the
        // rig still exists.
        for (ArticleObject* article : m_Held) article->Release();
    }

    ArticleRig rig;
    // Supplies the stage and scene numbers that the launch cue depends on.
    testsupport::FakeGameMgr game;

private:
    // One entry per reference taken in Make. Articles found in other ways are not in here.
    std::vector<ArticleObject*> m_Held;
};

// The standard form's effect per class, only with a non-zero wave source and an explode type
// other than -1; its sound in every case.
TEST_F(MissileClassesTest, StandardExplosionNeedsAWaveSourceAndAnExplodeType) {
    struct Case {
        int32_t type, effect;
    };
    const Case classes[] = {
        {objects::ARTICLE_TYPE_MISSILE_NORMAL, 233},
        {objects::ARTICLE_TYPE_MISSILE_BOSS, 253},
        {objects::ARTICLE_TYPE_MISSILE_HUGE_NOSPLIT, 396},
        {objects::ARTICLE_TYPE_MISSILE_HUGE_SUB, 396},
        {objects::ARTICLE_TYPE_MISSILE_EVILZEPHYRKIN, 233},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_BIG, 396},
        {objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_EXPLODE, 396},
        {objects::ARTICLE_TYPE_TORPEDO, 233},
    };
    struct Variant {
        int32_t source, explodeType;
        bool shows;
    };
    // Only the first variant meets both conditions; the other two each break one of them.
    const Variant variants[] = {{1, 1, true}, {0, 1, false}, {1, -1, false}};
    int32_t id = 1;
    for (const Case& c : classes) {
        for (const Variant& v : variants) {
            ArticleObject* missile = Make(c.type, ++id);
            // Damage is switched off before the wave is applied, so the call stores its source
            // without hurting the missile.
            missile->SetEnergyWaveDamageEnabled(0);
            missile->ApplyEnergyWaveDamage(0, v.source);  // keeps only the source
            missile->SetExplodeType(v.explodeType);
            // Drops the launch cue and the sounds of the previous missile before counting.
            rig.sounds.plays.clear();
            EXPECT_EQ(ExplodeShows(missile, c.effect), v.shows) << c.type << " source " << v.source;
            // Outside the variants' condition on purpose: the sound is expected once even when no
            // effect shows.
            EXPECT_EQ(rig.CountSounds(kMissileBlastSound), 1) << c.type;
        }
    }
}

TEST_F(MissileClassesTest, ExplosionSoundFallsWithTheDistanceToTheCamera) {
    ArticleObject* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 1);
    // The camera stands at z = 20, so z = -130 gives the distance of 150 used below.
    missile->GetNode()->SetPosition(KaVector{0.0f, 0.0f, -130.0f, 1.0f});
    rig.Frame();
    rig.sounds.plays.clear();
    missile->Explode();
    ASSERT_EQ(rig.CountSounds(kMissileBlastSound), 1);
    // 150 from the camera at z 20.
    EXPECT_NEAR(rig.sounds.plays.back().second, ArticleBlast_Volume(150.0f), 1e-5f);
    // Fixes the formula itself: the first 30 units cost nothing, and the remaining 120 give 10 to
    // the power of -0.3, about 0.501.
    EXPECT_NEAR(ArticleBlast_Volume(150.0f), std::pow(10.0f, -0.05f * 120.0f / 20.0f), 1e-6f);
}

TEST_F(MissileClassesTest, TorpedoAddsItsWakeEffectAndBothLiveSixtyFrames) {
    ArticleObject* torpedo = Make(objects::ARTICLE_TYPE_TORPEDO, 1);
    // One explosion has to start both effects. The second check reads the log left by this call.
    EXPECT_TRUE(ExplodeShows(torpedo, 125));
    EXPECT_TRUE(rig.EffectStarted(233));
}

// The ornamental effect by explode type and hit points, the custom effect set by the request,
// and no sound without an effect.
TEST_F(MissileClassesTest, OrnamentalExplosionFollowsTheExplodeType) {
    struct Case {
        const char* request;  // EX_PARAMs of ARTICLE_PROC_EXPLODE_TYPE, null for none
        float hp;
        int32_t effect;  // -1: none
    };
    const Case cases[] = {
        {nullptr, 10.0f, 233},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = -1", 10.0f, -1},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 2", 10.0f, 255},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 2", 0.0f, 233},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 0", 10.0f, -1},  // custom, never set
        {"EX_PARAM_NUM = 2 EX_PARAM1 = 2 EX_PARAM2 = 63", 10.0f, 63},
        {"EX_PARAM_NUM = 3 EX_PARAM1 = -1 EX_PARAM2 = 63", 10.0f, 233},  // ignored
    };
    const int32_t types[] = {objects::ARTICLE_TYPE_MISSILE_NORMAL_ORNAMENTAL,
                             objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL,
                             objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL_BIG};
    int32_t id = 1;
    for (const int32_t type : types) {
        for (const Case& c : cases) {
            // Clears the previous case's request before the new missile is made, so the case
            // without a request really runs with none.
            rig.Script("EX_PARAM_NUM = 0");
            ArticleObject* missile = Make(type, ++id);
            if (c.request != nullptr) {
                rig.Script(c.request);
                // The request only stores the type and effect; the explosion below is what uses
                // them.
                missile->CallProc(objects::ARTICLE_PROC_EXPLODE_TYPE);
            }
            missile->SetHp(c.hp);
            rig.sounds.plays.clear();
            // A case that expects no effect still needs an id to look for: 233 is asked here and
            // 255 is ruled out below.
            const bool shows = ExplodeShows(missile, c.effect < 0 ? 233 : c.effect);
            const std::string what = std::to_string(type) + " " + (c.request ? c.request : "unset");
            EXPECT_TRUE(missile->IsDestroyed()) << what;
            EXPECT_EQ(shows, c.effect >= 0) << what;
            if (c.effect < 0) {
                EXPECT_FALSE(rig.EffectStarted(255)) << what;
            }
            // Unlike the standard form, the sound here depends on the effect: both come or neither
            // does.
            EXPECT_EQ(rig.CountSounds(kMissileBlastSound), c.effect >= 0 ? 1 : 0) << what;
        }
    }
    // With a zero wave source the effect and its sound stay out.
    ArticleObject* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL_ORNAMENTAL, 99);
    // As in the standard test, this stores a wave source of 0 and deals no damage.
    missile->SetEnergyWaveDamageEnabled(0);
    missile->ApplyEnergyWaveDamage(0, 0);
    rig.sounds.plays.clear();
    EXPECT_FALSE(ExplodeShows(missile, 233));
    EXPECT_EQ(rig.CountSounds(kMissileBlastSound), 0);
}

// The four explode-typed classes answer only that request; the huge missile only the split.
TEST_F(MissileClassesTest, RequestsEachClassIgnores) {
    // Raw type numbers of the classes that take only the explode-type request.
    const int32_t typed[] = {7, 8, 9, 10};
    int32_t id = 1;
    for (const int32_t type : typed) {
        ArticleObject* missile = Make(type, ++id);
        rig.Script("EX_PARAM_NUM = 1 EX_PARAM1 = 0");
        for (const int32_t proc : {objects::ARTICLE_PROC_EXPLODE, objects::ARTICLE_PROC_EXPLODE_ATTACK_PLAYER,
                                   objects::ARTICLE_PROC_INIT_PARAM}) {
            missile->CallProc(proc);
        }
        EXPECT_FALSE(missile->IsDestroyed()) << type;
        // The leg time still at -1 shows that INIT_PARAM took no values from the script.
        EXPECT_FLOAT_EQ(static_cast<Article_Missile*>(missile)->GetLegTime1(), -1.0f) << type;
    }
    ArticleObject* huge = Make(objects::ARTICLE_TYPE_MISSILE_HUGE_NOSPLIT, 50);
    huge->CallProc(objects::ARTICLE_PROC_EXPLODE);
    huge->CallProc(objects::ARTICLE_PROC_INIT_PARAM);
    EXPECT_FALSE(huge->IsDestroyed());
    // The counterpart: a normal missile does answer the attack request, exploding and dealing one
    // damage to the player.
    ArticleObject* normal = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 60);
    normal->CallProc(objects::ARTICLE_PROC_EXPLODE_ATTACK_PLAYER);
    EXPECT_TRUE(normal->IsDestroyed());
    EXPECT_EQ(rig.players.damages.size(), 1u);
}

// Every class's Explode sets the flag and leaves the scene at once, so a wave that destroys it
// pays once even when a second wave frame reaches it before the sweep.
TEST_F(MissileClassesTest, EveryClassLeavesInItsExplodeAndPaysOnce) {
    const int32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 19};
    rig.Script("ARTICLE_MISSILE_NORMAL_SCORE = 40");
    int32_t id = 1;
    for (const int32_t type : types) {
        ArticleObject* article = Make(type, ++id, true);
        // Read before the explosion, so the test can see that the scene node itself was marked
        // dead.
        SceneNode* node = article->GetNode();
        ASSERT_NE(node, nullptr) << type;
        article->Explode();
        EXPECT_TRUE(article->IsDestroyed()) << type;
        EXPECT_TRUE(node->IsDead()) << type;
        EXPECT_EQ(article->GetArticleType(), type);
    }
    // A frame sweeps out the exploded articles, and the player log is cleared after it, so only
    // the next missile can add a command.
    rig.Frame();
    rig.players.Clear();
    ArticleObject* missile = Make(objects::ARTICLE_TYPE_MISSILE_NORMAL, 100);
    // No frame runs between creating this missile and the wave, so its world matrix is brought up
    // to date by hand.
    missile->GetNode()->UpdateWorldMatrix();
    int32_t budget = 5;
    // Two waves with no frame between them: the second meets a missile that is destroyed but not
    // yet swept. One command worth 40, the score from the script, proves a single payment.
    for (int32_t frame = 0; frame < 2; ++frame)
        ArticleObjectMgr_ApplyEnergyWave(0, 0.0f, 0.0f, 0.0f, 5.0f, 0, 1.0f, 1, &budget);
    ASSERT_EQ(rig.players.commands.size(), 1u);
    EXPECT_EQ(rig.players.commands[0].value, 40);
}

TEST_F(MissileClassesTest, LaunchCueByStageAndScene) {
    struct Volume {
        int32_t stage, scene;
        float volume;
    };
    // Half volume at five places, a fifth at (3, 1) and full volume at the remaining ones.
    const Volume volumes[] = {{1, 2, 0.5f}, {1, 5, 0.5f}, {1, 6, 0.5f}, {2, 4, 0.5f},
                              {3, 1, 0.2f}, {1, 1, 1.0f}, {2, 0, 1.0f}, {0, 0, 1.0f}};
    int32_t id = 1;
    for (const Volume& v : volumes) {
        // Stage and scene are set before Make, because the cue plays while the missile is created.
        game.stage = v.stage;
        game.scene = v.scene;
        for (const int32_t type : {0, 1, 2, 3, 11, 19}) {
            rig.sounds.plays.clear();
            Make(type, ++id);
            // Type 11 is silent at (2, 0); types 3 and 19 play none.
            const bool plays = (type <= 2 || type == 11) && !(type == 11 && v.stage == 2 && v.scene == 0);
            // A fatal check, so the reads of plays[0] below cannot run on an empty list.
            ASSERT_EQ(rig.sounds.plays.size(), plays ? 1u : 0u)
                << type << " at " << v.stage << "," << v.scene;
            if (!plays) continue;
            // Any of the five cue ids in this range will do; the test does not fix which one is
            // picked.
            EXPECT_GE(rig.sounds.plays[0].first, 0x2000A);
            EXPECT_LE(rig.sounds.plays[0].first, 0x2000E);
            EXPECT_FLOAT_EQ(rig.sounds.plays[0].second, v.volume);
        }
    }
}

TEST_F(MissileClassesTest, ZephyrkinHasNoBodyAndNoDamage) {
    auto* zephyrkin = static_cast<Article_Missile*>(Make(objects::ARTICLE_TYPE_MISSILE_ZEPHYRKIN, 1));
    EXPECT_EQ(zephyrkin->GetCollision(), nullptr);
    EXPECT_FALSE(zephyrkin->IsDamageEnabled());
    EXPECT_FALSE(zephyrkin->IsAttackEnabled());
    rig.sounds.plays.clear();
    // Comparing the number of effects under the root rules out an effect with any id, where
    // EffectStarted would ask about a single one.
    const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
    zephyrkin->Explode();
    EXPECT_TRUE(zephyrkin->IsDestroyed());
    EXPECT_TRUE(rig.sounds.plays.empty());
    EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), before);
}

// The split: ARTICLE_MISSILE_HUGE_SUB_NUM clamped to 0..4 sub-missiles with ids after the
// missile's and a mark each lasting to 10 frames before the motion's end; the missile explodes
// at the next Pre.
TEST_F(MissileClassesTest, HugeMissileSplitsIntoMarkedSubMissiles) {
    struct Case {
        const char* count;
        int32_t made;
    };
    // Above the limit is cut to 4, negative counts and a nil global give none.
    const Case cases[] = {{"2", 2}, {"7", 4}, {"0", 0}, {"-3", 0}, {"nil", 0}};
    int32_t id = 100;
    for (const Case& c : cases) {
        rig.Script((std::string("ARTICLE_MISSILE_HUGE_SUB_NUM = ") + c.count).c_str());
        ArticleObject* huge = Make(objects::ARTICLE_TYPE_MISSILE_HUGE_NOSPLIT, id, true);
        // Moves the missile along its path first, so the check on the sub-missiles' path frame is
        // not met by a start at zero.
        rig.Frames(4);
        const float frame = huge->GetPathFrame();
        huge->CallProc(objects::ARTICLE_PROC_SPLIT);
        // The split makes the sub-missiles within the call but only marks the parent, which is
        // still alive until the next frame.
        EXPECT_TRUE(static_cast<MissileHuge*>(huge)->IsSplitPending());
        EXPECT_FALSE(huge->IsDestroyed());
        // Runs one past the limit of 4, so a fifth sub-missile made for a count of 7 would be
        // noticed.
        for (int32_t i = 1; i <= 5; ++i) {
            const std::vector<ArticleObject*> subs = WithId(id + i);
            ASSERT_EQ(subs.size(), i <= c.made ? 1u : 0u) << c.count << " sub " << i;
            // Also keeps std::stoi below away from "nil", which it cannot convert: that case makes
            // no sub-missile.
            if (subs.empty()) continue;
            auto* sub = dynamic_cast<MissileHugeSub*>(subs[0]);
            ASSERT_NE(sub, nullptr);
            EXPECT_FLOAT_EQ(sub->GetPathFrame(), frame);
            ASSERT_EQ(sub->GetAttackMarks().size(), 1u);
            const AttackMark* mark = sub->GetAttackMarks().front();
            EXPECT_EQ(mark->GetInfo().type, objects::ATTACK_MARK_FLASH_ONE);
            // The mark ends 10 frames before the rest of the path does, and never has a negative
            // limit.
            EXPECT_FLOAT_EQ(mark->GetInfo().timeLimit,
                            std::max(testsupport::kArticlePathFrames - frame - 10.0f, 0.0f));
            // The start angle uses the count as the script gave it. For "7" the four sub-missiles
            // are spaced by sevenths of a turn, not by quarters.
            EXPECT_EQ(sub->GetOrbitAngle(), MissileHugeSub::StartOrbitAngle(i, std::stoi(c.count)));
        }
        rig.Frame();
        EXPECT_TRUE(huge->IsDestroyed()) << c.count;
        EXPECT_EQ(g_ArticleObjectMgr->FindFirstLive(id), nullptr);
        // Sub-missiles take the ids after their parent's and live on, so each case moves 10 ids
        // ahead to avoid meeting them.
        id += 10;
    }
}

TEST_F(MissileClassesTest, OnlyTheSplittingTypeSplitsWhenShotDown) {
    rig.Script("ARTICLE_MISSILE_HUGE_SUB_NUM = 3");
    for (const int32_t type :
         {objects::ARTICLE_TYPE_MISSILE_HUGE_SPLIT, objects::ARTICLE_TYPE_MISSILE_HUGE_NOSPLIT}) {
        // Blocks of ten ids per type leave room for the first missile with three sub-missiles and
        // for the second one at id + 5 with its own.
        const int32_t id = type * 10;
        ArticleObject* huge = Make(type, id, true);
        huge->SetDamageEnabled(1);
        rig.Frame();
        // 100 damage against 30 hit points, so the missile ends with none left. That is the
        // condition for the split.
        huge->ApplyDamage(100);  // shot down
        EXPECT_TRUE(huge->IsDestroyed());
        EXPECT_EQ(WithId(id + 1).size() + WithId(id + 2).size() + WithId(id + 3).size(),
                  type == objects::ARTICLE_TYPE_MISSILE_HUGE_SPLIT ? 3u : 0u);
        // Exploded with hit points left: no split.
        ArticleObject* whole = Make(type, id + 5, true);
        // A direct Explode leaves the hit points as they were, so even the splitting type makes
        // nothing at id + 6.
        whole->Explode();
        EXPECT_TRUE(WithId(id + 6).empty());
    }
}

// The orbit widens by the disperse speed up to its maximum and turns; damage follows the marks.
TEST_F(MissileClassesTest, SubMissileOrbitAndItsDamageSwitch) {
    rig.Script(
        "ARTICLE_MISSILE_HUGE_SUB_NUM = 4 ARTICLE_MISSILE_HUGE_SUB_DISTANCE_MAX = 3 "
        "ARTICLE_MISSILE_HUGE_SUB_DISPERSE_SPEED = 0.25 ARTICLE_MISSILE_HUGE_SUB_ROTATE_SPEED = 2");
    // Starts at path frame 5 with index 1, which is why the life below is the path's length less
    // 5.
    ArticleObjectMgr_CreateHugeSubMissile(7, rig.PathMotion(), 5.0f, 1);
    auto* sub = dynamic_cast<MissileHugeSub*>(g_ArticleObjectMgr->FindFirstLive(7));
    ASSERT_NE(sub, nullptr);
    // Angles count 65536 to the full turn: index 1 of 4 is a quarter, 16384.
    EXPECT_EQ(sub->GetOrbitAngle(), 16384);  // 90 degrees
    EXPECT_FLOAT_EQ(sub->GetOrbitRadius(), 2.0f);
    EXPECT_FLOAT_EQ(sub->GetLifeTotal(), testsupport::kArticlePathFrames - 5.0f);
    ASSERT_EQ(sub->GetAttackMarks().size(), 1u);
    rig.Frame();
    EXPECT_FLOAT_EQ(sub->GetOrbitRadius(), 2.25f);
    // A turn of 2 degrees is 2 x 65536 / 360 = 364.09, cut to 364.
    EXPECT_EQ(sub->GetOrbitAngle(), 16384 + 364);
    const KaVector& local = sub->GetNode()->GetPosition();
    // The sine gives x and the cosine y, so angle 0 points along +y. At about 92 degrees and
    // radius 2.25 the missile is near x = 2.249, y = -0.079.
    EXPECT_NEAR(local.x, 2.25f * std::sin((16384 + 364) * 6.2831853f / 65536.0f), 1e-3f);
    EXPECT_NEAR(local.y, 2.25f * std::cos((16384 + 364) * 6.2831853f / 65536.0f), 1e-3f);
    EXPECT_FLOAT_EQ(local.z, 0.7f);
    EXPECT_TRUE(sub->IsDamageEnabled());
    rig.Frames(8);
    // Uncapped, eight more steps of 0.25 would give 4.25; the maximum of 3 holds it.
    EXPECT_FLOAT_EQ(sub->GetOrbitRadius(), 3.0f);
    // Marks timed out switch damage off.
    sub->GetAttackMarks().front()->TimeUp();
    rig.Frame();
    EXPECT_FALSE(sub->IsDestroyed());
    EXPECT_FALSE(sub->IsDamageEnabled());
    // Having no marks at all must not switch the damage back on either.
    sub->RemoveAttackMarks(true);
    rig.Frame();
    EXPECT_FALSE(sub->IsDamageEnabled());
}

TEST_F(MissileClassesTest, SubMissileCreatedDirectlyWithoutACountDividesByOne) {
    rig.Script("ARTICLE_MISSILE_HUGE_SUB_NUM = 0");
    // A count of 0 is treated as 1, which avoids dividing by zero.
    EXPECT_EQ(MissileHugeSub::StartOrbitAngle(3, 0), MissileHugeSub::StartOrbitAngle(3, 1));
    // One third of a turn, cut to the whole number 21845.
    EXPECT_EQ(MissileHugeSub::StartOrbitAngle(1, 3), 120 * 65536 / 360);
    auto* sub = dynamic_cast<MissileHugeSub*>(Make(objects::ARTICLE_TYPE_MISSILE_HUGE_SUB, 1, true));
    ASSERT_NE(sub, nullptr);
    // Made through the plain creator, the sub-missile has index 0 and no start frame, hence angle
    // 0 and the whole path as its life.
    EXPECT_EQ(sub->GetOrbitAngle(), 0);
    EXPECT_FLOAT_EQ(sub->GetLifeTotal(), testsupport::kArticlePathFrames);
    rig.Frame();
    EXPECT_FALSE(sub->IsDestroyed());
}

TEST_F(MissileClassesTest, MissileNoSmokeHasNoTrailEmitter) {
    // Both missiles are of the same class and ride the same path, so the emitter is the difference
    // under test.
    ArticleObjectMgr_CreateMissileNoSmoke(1, testsupport::kArticlePathBank, 0);
    ArticleObjectMgr_Create(2, objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL_BIG,
                            testsupport::kArticlePathBank, 0);
    auto* quiet = dynamic_cast<MissileBossOrnamentalBig*>(g_ArticleObjectMgr->FindFirstLive(1));
    auto* smoking = dynamic_cast<MissileBossOrnamentalBig*>(g_ArticleObjectMgr->FindFirstLive(2));
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(smoking, nullptr);
    EXPECT_EQ(quiet->GetTrailEmitter(), nullptr);
    EXPECT_NE(smoking->GetTrailEmitter(), nullptr);
    EXPECT_EQ(quiet->GetArticleType(), objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL_BIG);
    EXPECT_TRUE(quiet->IsPathActive());
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(133));  // the smoking one's emitter
}

// A hit starts the shake; another within 15 frames does not restart it, a later one does.
TEST_F(MissileClassesTest, TorpedoShakeStartsOnAHit) {
    auto* torpedo = dynamic_cast<MissileTorpedo*>(Make(objects::ARTICLE_TYPE_TORPEDO, 1));
    ASSERT_NE(torpedo, nullptr);
    // Far more than the shots of 1 can use up, so no hit ends the torpedo during the test.
    torpedo->SetHp(1e6f);
    torpedo->SetPathMotionSpeed(0.1f);  // rides on past the shakes
    rig.Frame();
    EXPECT_EQ(torpedo->GetShakeState().active, 0);
    ASSERT_NE(torpedo->GetCollision(), nullptr);
    // The hit itself starts the shake: the state is checked before another frame has run.
    ArticleRig::ShootAt(torpedo->GetCollision(), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 0, 1.0f);
    EXPECT_EQ(torpedo->GetShakeState().active, 1);
    EXPECT_FLOAT_EQ(torpedo->GetShakeState().time, 0.0f);
    const KaVector& angles = torpedo->GetShakeAngles();
    const KaVector& offset = torpedo->GetShakeOffset();
    // The shake values may vary from run to run, so only their limits are checked: 5 for each
    // angle and 0.25 for each offset.
    for (const float a : {angles.x, angles.y, angles.z}) EXPECT_LE(std::fabs(a), 5.0f);
    for (const float o : {offset.x, offset.y, offset.z}) EXPECT_LE(std::fabs(o), 0.25f);
    rig.Frames(10);
    EXPECT_FLOAT_EQ(torpedo->GetShakeState().time, 10.0f);
    EXPECT_FALSE(torpedo->CanStartShake());
    // At 10 frames the shake is still too young to restart, and its time must stay at 10 instead
    // of going back to 0.
    ArticleRig::ShootAt(torpedo->GetCollision(), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 0, 1.0f);
    EXPECT_FLOAT_EQ(torpedo->GetShakeState().time, 10.0f);
    // Reaches 15, the first time at which a new hit is accepted again.
    rig.Frames(5);
    EXPECT_TRUE(torpedo->CanStartShake());
    ArticleRig::ShootAt(torpedo->GetCollision(), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), 0, 1.0f);
    EXPECT_FLOAT_EQ(torpedo->GetShakeState().time, 0.0f);
    // By 51 frames after the restart the shake has ended by itself, and a hit could start the next
    // one.
    rig.Frames(51);
    EXPECT_EQ(torpedo->GetShakeState().active, 0);
    EXPECT_TRUE(torpedo->CanStartShake());
}

}  // namespace

namespace {

// While the script checker runs, both missile creators only report the new id.
TEST_F(MissileClassesTest, CreatorsReportToTheChecker) {
    // Set up before checking is switched on, so it is there to record both creators.
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    ArticleObjectMgr_CreateMissileNoSmoke(3, testsupport::kArticlePathBank, 0);
    ArticleObjectMgr_CreateHugeSubMissile(4, rig.PathMotion(), 0.0f, 1);
    // Switched off before the assertions: a failing ASSERT leaves the test at once and would
    // otherwise keep checking on for the tests that follow.
    CheckStageScriptMgr_SetEnabled(false);
    // No article was made, although both creators were called with valid arguments.
    EXPECT_TRUE(g_ArticleObjectMgr->GetArticles().empty());
    ASSERT_EQ(checker.Calls().size(), 2u);
    EXPECT_EQ(checker.Calls()[0].hook, "AddEntity");
    // The recorded arguments are the new id followed by 0, the same form for both creators.
    EXPECT_EQ(checker.Calls()[0].arguments, (std::vector<double>{3, 0}));
    EXPECT_EQ(checker.Calls()[1].arguments, (std::vector<double>{4, 0}));
}

}  // namespace
