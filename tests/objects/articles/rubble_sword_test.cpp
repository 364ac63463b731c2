// The rubble and the thrown sword: their parameters, the marks and the path's end, the players
// they hit, the sword's shake and their explosions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/articles/article_rubble.h"
#include "objects/articles/article_shake.h"
#include "objects/articles/article_sword.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/enemy/weapon_rig.h"
#include "support/objects/article_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

using testsupport::ArticleRig;

// Drives rubble and thrown swords through the article manager and checks what reaches the recorded
// player hits, the sound list and the scene root. The fixture loads the bank and sets the script
// defaults, Make creates an article on a path and runs one frame, and the tests then act by
// procedure requests, shots, mark defeats or direct calls. Parameters travel as script globals
// that stay in force until a later script changes them, so they must be set before the init
// request that reads them. Effects are judged by the difference in count around an explosion, so
// the first count is taken just ahead of it.
constexpr int32_t kRubbleSound = 0x60010;
constexpr int32_t kSwordSound = 0x3000A;

// gtest builds a new fixture for each test, so the rig starts anew every time; within one test its
// recorded hits and sounds pile up until they are cleared.
class RubbleSwordTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.LoadSwordBank();
        // The tests compare against these defaults: rubble with 500 HP and damage 15, a sword with
        // 50 HP and damage 9, and a shake that lasts 10. EX_PARAM_NUM = 0 makes an init request
        // change nothing until a test raises the count.
        rig.Script(
            "ARTICLE_RUBBLE_HP = 500 ARTICLE_RUBBLE_DAMAGE = 15 ARTICLE_SWORD_HP = 50 ARTICLE_SWORD_DAMAGE = 9 "
            "ARTICLE_SWORD_SHAKE_TIME = 10 ARTICLE_SWORD_SHAKE_DAMP = -0.2 "
            "ARTICLE_SWORD_DEFAULT_SHAKE_X_ANGLE = 10 ARTICLE_SWORD_DEFAULT_SHAKE_Y_ANGLE = 20 "
            "ARTICLE_SWORD_DEFAULT_SHAKE_Z_ANGLE = 30 ENEMY_HIT_EFFECT_DELAY_FRAME = 0 EX_PARAM_NUM = 0");
    }
    // Looks the new article up by its id, so a test that makes several passes a different id each
    // time. The manager may release the article during a later frame; a test that reads it after
    // that must Grab it first.
    template <typename T>
    T* Make(int32_t type, int32_t id = 1) {
        ArticleObjectMgr_Create(id, type, testsupport::kArticlePathBank, 0);
        auto* article = dynamic_cast<T*>(g_ArticleObjectMgr->FindFirstLive(id));
        // A wrong type shows up as null from the cast. This is EXPECT because gtest's ASSERT
        // macros only work in functions that return void.
        EXPECT_NE(article, nullptr);
        rig.Frame();  // bodies at their nodes
        return article;
    }
    // An explosion's effects stay under the scene root after the article's own node has gone, so
    // they can still be counted there.
    size_t RootEffects() { return testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(); }
    // No node and a dead node both count as gone, so the tests do not depend on which of the two
    // an article shows first.
    static bool LeftTheScene(const ArticleObject* article) {
        return article->GetNode() == nullptr || article->GetNode()->IsDead();
    }
    // Elements 12 to 14 of the world matrix are its translation, and w = 1 makes them a point.
    // Camera 9 with its screen gives the same coordinates that the recorded hits carry, so the two
    // can be compared.
    static KaVector ScreenOf(const ArticleObject* article) {
        KaMatrix world;
        article->GetWorldMatrix(&world);
        const KaVector at{world.m[12], world.m[13], world.m[14], 1.0f};
        KaVector screen{0, 0, 0, 1};
        CameraTable_GetCamera(9)->WorldToScreen(&at, &screen, CameraTable_GetScreen(9));
        return screen;
    }
    // Goes straight to the mark without a ray. One shot of 50 has to exceed the mark's hit points
    // for this to defeat it.
    static void Defeat(AttackMark* mark) {
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = 50.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }

    ArticleRig rig;
};

TEST_F(RubbleSwordTest, ShotsDoNotWearTheRubbleDownWhileDamageIsOff) {
    auto* rubble = Make<Article_Rubble>(objects::ARTICLE_TYPE_RUBBLE);
    EXPECT_FALSE(rubble->IsDamageEnabled());
    EXPECT_FLOAT_EQ(rubble->GetRubbleDamage(), 15.0f);
    const D3DXVECTOR3 at = rubble->GetRigidBody()->GetPosition();
    // The shot has to land, or the unchanged HP would prove nothing; its damage of 1000 is twice
    // the rubble's 500 HP.
    ASSERT_TRUE(rig.Shoot(at.x, at.y, 0, 1000.0f));
    EXPECT_FLOAT_EQ(rubble->GetHp(), 500.0f);
    EXPECT_FALSE(rubble->IsDestroyed());
}

TEST_F(RubbleSwordTest, TheInitRequestTakesOnlyTheValuesGiven) {
    struct Case {
        int32_t count;
        float hp, damage;
        int32_t marks;
    };
    // EX_PARAM1 to EX_PARAM3 are 40, 7 and 3 in every round, so the count alone decides what is
    // taken. With a count of 2 the HP becomes 40 and the damage 7, while the marks stay at 1.
    const Case cases[] = {{0, 500.0f, 15.0f, 1}, {1, 40.0f, 15.0f, 1}, {2, 40.0f, 7.0f, 1}, {3, 40.0f, 7.0f, 3}};
    int32_t id = 1;
    for (const Case& c : cases) {
        // Each row gets a new rubble, so values taken in an earlier round cannot hide one that was
        // not taken in this one.
        auto* rubble = Make<Article_Rubble>(objects::ARTICLE_TYPE_RUBBLE, id);
        rig.Script(("EX_PARAM_NUM = " + std::to_string(c.count) + " EX_PARAM1 = 40 EX_PARAM2 = 7 EX_PARAM3 = 3").c_str());
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_INIT_PARAM);
        EXPECT_FLOAT_EQ(rubble->GetHp(), c.hp) << c.count;
        EXPECT_FLOAT_EQ(rubble->GetRubbleDamage(), c.damage) << c.count;
        EXPECT_EQ(rubble->GetRemainingMarkCount(), c.marks) << c.count;
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_EXPLODE);
        EXPECT_FALSE(rubble->IsDestroyed()) << "the explode request is ignored";
        ++id;
    }
}

TEST_F(RubbleSwordTest, DefeatingTheRubblesMarksDestroysItAtTheNextUpdate) {
    auto* rubble = Make<Article_Rubble>(objects::ARTICLE_TYPE_RUBBLE);
    // EX_PARAM3 = 2 is the number of marks that must fall, and two marks are created to match it.
    rig.Script("EX_PARAM_NUM = 3 EX_PARAM1 = 500 EX_PARAM2 = 15 EX_PARAM3 = 2");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 10.0f, 300.0f, 1.0f, 100);
    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 10.0f, 300.0f, 1.0f, 100);
    // The pointers are copied out, so the indices below hold even if the rubble's own list changes
    // when a mark falls.
    const std::vector<AttackMark*> marks(rubble->GetAttackMarks().begin(), rubble->GetAttackMarks().end());
    Defeat(marks[0]);
    rig.Frame();
    EXPECT_FALSE(rubble->IsDestroyed()) << "one mark left";
    Defeat(marks[1]);
    EXPECT_FALSE(rubble->IsDestroyed()) << "not in the same call";
    const size_t before = RootEffects();
    // Update is called directly instead of running a frame, so the manager does not release the
    // rubble before its state is read. The frame further down does release it.
    rubble->Update();
    EXPECT_TRUE(rubble->IsDestroyed());
    EXPECT_TRUE(LeftTheScene(rubble));
    EXPECT_TRUE(rig.players.damages.empty());
    EXPECT_EQ(rig.CountSounds(kRubbleSound), 1);
    EXPECT_EQ(RootEffects() - before, 2u) << "the flash and the blast";
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(424));
    EXPECT_TRUE(rig.EffectStarted(253));
    EXPECT_FALSE(ArticleObjectMgr_IsMissileAlive(1)) << "released by the manager";
}

TEST_F(RubbleSwordTest, AtItsPathsEndTheRubbleHitsBothPlayersThenExplodes) {
    // The second round, with attack off, must still destroy the rubble at the path's end, but
    // without a hit, a sound or an effect.
    for (const bool attack : {true, false}) {
        rig.players.Clear();
        rig.sounds.plays.clear();
        const int32_t id = attack ? 1 : 2;
        auto* rubble = Make<Article_Rubble>(objects::ARTICLE_TYPE_RUBBLE, id);
        rubble->Grab();  // the manager lets it go in the frame it explodes
        const size_t before = RootEffects();
        rubble->SetAttackEnabled(attack ? 1 : 0);
        KaVector screen{};
        // Forty frames bound the wait for the end of the path; the ASSERT after the loop reports a
        // rubble that never got there.
        for (int32_t frame = 0; frame < 40 && !rubble->IsDestroyed(); ++frame) {
            // Taken before each frame, because the hit carries the place where the rubble stood
            // and the node can no longer be asked once it has exploded.
            screen = ScreenOf(rubble);
            rig.Frame();
        }
        ASSERT_TRUE(rubble->IsDestroyed()) << attack;
        if (attack) {
            ASSERT_EQ(rig.players.damages.size(), 1u);
            const testsupport::ArticlePlayerDamage& hit = rig.players.damages[0];
            // Player 2 means both players, which is why a single record is expected for the two of
            // them.
            EXPECT_EQ(hit.player, 2);
            EXPECT_EQ(hit.attacker, -1);
            EXPECT_EQ(hit.source, 6);
            EXPECT_EQ(hit.damage, 15);
            EXPECT_NEAR(hit.position[0], screen.x, 0.5f) << "where it stood";
            EXPECT_NEAR(hit.position[1], screen.y, 0.5f);
            EXPECT_GT(hit.position[0], 640.0f) << "the path carried it right";
        } else {
            EXPECT_TRUE(rig.players.damages.empty());
        }
        EXPECT_EQ(rig.CountSounds(kRubbleSound), attack ? 1 : 0);
        EXPECT_EQ(RootEffects() - before, attack ? 2u : 0u);
        // Balances the Grab above.
        rubble->Release();
    }
}

TEST_F(RubbleSwordTest, TheSwordRidesItsPathOnABinderAndGlows) {
    auto* sword = Make<Article_Sword>(objects::ARTICLE_TYPE_SWORD);
    ASSERT_NE(sword->GetPathEntity(), nullptr);
    auto* binder = dynamic_cast<EntityNodeBinder*>(sword->GetNode());
    ASSERT_NE(binder, nullptr);
    // The sword's own node is a binder below the path entity's node, so the path's movement
    // reaches the sword through its parent.
    EXPECT_EQ(binder->GetParent(), sword->GetPathEntity()->GetNode());
    EXPECT_FLOAT_EQ(sword->GetSwordDamage(), 9.0f);
    EXPECT_FLOAT_EQ(sword->GetHp(), 50.0f);
    ASSERT_NE(sword->GetGlow(), nullptr);
    EXPECT_TRUE(rig.EffectStarted(116));
    EXPECT_EQ(sword->GetGlow()->GetDrawLayer(), 11);
    // The glow stands 0.2 behind model node 0, turned a quarter about x.
    const KaMatrix& glow = sword->GetGlow()->GetNode()->GetWorldMatrix();
    KaMatrix world;
    sword->GetWorldMatrix(&world);
    EXPECT_NEAR(glow.m[14] - world.m[14], -0.2f, 1e-4f);
    // Elements 4 to 6 are the y axis. A quarter turn about x takes it from (0, 1, 0) to (0, 0, 1)
    // or (0, 0, -1), so m[5] becomes 0 and m[6] becomes 1 in size; fabs accepts either sense.
    EXPECT_NEAR(std::fabs(glow.m[6]), 1.0f, 1e-4f) << "its y axis lies along z";
    EXPECT_NEAR(glow.m[5], 0.0f, 1e-4f);
    rig.Frames(10);
    sword->GetWorldMatrix(&world);
    EXPECT_GT(world.m[12], 1.0f) << "the path carries it";
    EXPECT_NEAR(sword->GetRigidBody()->GetPosition().x, world.m[12], 1e-3f) << "the body follows";
}

TEST_F(RubbleSwordTest, TheSwordShakesByTheHitFaceAndKeepsARunningShake) {
    auto* sword = Make<Article_Sword>(objects::ARTICLE_TYPE_SWORD);
    // A reference, so every later read sees the running state of the shake and not a copy from
    // before the hit.
    const ArticleShake& shake = sword->GetShake();
    const D3DXVECTOR3 at = sword->GetRigidBody()->GetPosition();
    // The point lies 0.1 off the body's centre in both x and z, which gives both amplitudes a sign
    // to check; a hit in the exact middle would not tell the two sides apart.
    ArticleRig::ShootAt(sword->GetCollision(), D3DXVECTOR3(at.x + 0.1f, at.y, at.z + 0.1f), D3DXVECTOR3(0, 1, 0), 0,
                        1.0f);
    ASSERT_TRUE(shake.IsShaking());
    EXPECT_FLOAT_EQ(shake.GetTotal(), 10.0f);
    const D3DXVECTOR3 top = shake.GetAmplitude();
    EXPECT_EQ(top.y, 0.0f) << "a hit from above turns about x and z";
    EXPECT_LT(top.z, 0.0f);
    EXPECT_GT(top.x, 0.0f);
    rig.Frame();
    const float remaining = shake.GetRemaining();
    ArticleRig::ShootAt(sword->GetCollision(), at, D3DXVECTOR3(1, 0, 0), 0, 1.0f);
    EXPECT_FLOAT_EQ(shake.GetRemaining(), remaining) << "no restart while shaking";
    // With the frame already run this makes 13 frames, enough to outlast a shake time of 10.
    rig.Frames(12);
    ASSERT_FALSE(shake.IsShaking());
    const D3DXVECTOR3 left = shake.GetAmplitude();
    // This normal lies midway between the x and z faces, so neither axis leads. The shake starts
    // again, but its amplitudes stay those of the hit from above.
    ArticleRig::ShootAt(sword->GetCollision(), at, D3DXVECTOR3(0.7071f, 0.0f, 0.7071f), 0, 1.0f);
    EXPECT_TRUE(shake.IsShaking()) << "a diagonal hit shakes";
    EXPECT_EQ(shake.GetAmplitude().x, left.x) << "with the amplitudes it had";
    EXPECT_EQ(shake.GetAmplitude().y, left.y);
    EXPECT_EQ(shake.GetAmplitude().z, left.z);
}

TEST_F(RubbleSwordTest, TheSwordHitsThePlayerOnItsSideOfTheScreen) {
    struct Case {
        float x;
        int32_t player;
    };
    // The rows close in on the borders: the left one lies above 540 and not beyond 600, and the
    // right one is at 740, which itself already belongs to player 1. Between them the result is 2,
    // for both players.
    const Case cases[] = {{0.0f, 0}, {540.0f, 0}, {600.0f, 2}, {739.9f, 2}, {740.0f, 1}, {1280.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(Article_Sword::PlayerForScreenX(c.x), c.player) << c.x;
    struct Place {
        float x;
        int32_t player;
    };
    // These are world positions: -8 ends up on player 0's side, 8 on player 1's, and 0 in the
    // middle band, where both are hit.
    const Place places[] = {{0.0f, 2}, {-8.0f, 0}, {8.0f, 1}};
    int32_t id = 1;
    for (const Place& p : places) {
        rig.players.Clear();
        auto* sword = Make<Article_Sword>(objects::ARTICLE_TYPE_SWORD, id++);
        ArticleObjectMgr_SetStartPos(sword->GetScriptId(), p.x, 0.0f, 0.0f);
        rig.Frame();
        // Projected just before the attack with no frame in between, so the path cannot move the
        // sword away from the position the hit should carry.
        const KaVector screen = ScreenOf(sword);
        sword->AttackPlayer();
        ASSERT_EQ(rig.players.damages.size(), 1u) << p.x;
        EXPECT_EQ(rig.players.damages[0].player, p.player) << p.x << " at screen x " << screen.x;
        EXPECT_EQ(rig.players.damages[0].source, 6);
        EXPECT_EQ(rig.players.damages[0].damage, 9);
        EXPECT_NEAR(rig.players.damages[0].position[0], screen.x, 0.5f);
    }
}

TEST_F(RubbleSwordTest, TheSwordBurstsOnlyWithAttackExplodeTypeAndSource) {
    struct Case {
        bool attack;
        int32_t explodeType, source;
        bool shows;
    };
    // The first row meets all three conditions and the next three break one each: attack off,
    // explode type -1, source 0. The last row shows that type 0 still bursts, so zero must not be
    // treated like -1.
    const Case cases[] = {
        {true, 1, 1, true}, {false, 1, 1, false}, {true, -1, 1, false}, {true, 1, 0, false}, {true, 0, 1, true}};
    int32_t id = 1;
    for (const Case& c : cases) {
        rig.sounds.plays.clear();
        auto* sword = Make<Article_Sword>(objects::ARTICLE_TYPE_SWORD, id);
        sword->SetAttackEnabled(c.attack ? 1 : 0);
        sword->SetExplodeType(c.explodeType);
        sword->ApplyEnergyWaveDamage(0, c.source);  // no damage: only the source is kept
        const size_t before = RootEffects();
        // Called twice on purpose: the second call must add neither a sound nor an effect. The
        // sword is destroyed and leaves the scene in every row, even where nothing shows.
        sword->Explode();
        sword->Explode();
        EXPECT_TRUE(sword->IsDestroyed()) << id;
        EXPECT_TRUE(LeftTheScene(sword)) << id;
        EXPECT_EQ(rig.CountSounds(kSwordSound), c.shows ? 1 : 0) << id;
        EXPECT_EQ(RootEffects() - before, c.shows ? 1u : 0u) << id;
        rig.Frame();
        ++id;
    }
}

TEST_F(RubbleSwordTest, TheBurstSoundAndSizeFallWithTheCameraDistance) {
    rig.Script("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 10 ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 100");
    struct Case {
        float z;  // the camera stands at z 20
        float volume;
    };
    // Along z the camera is 20, 30 and 430 away. The first two keep the full volume and the last
    // has dropped to 0.1.
    const Case cases[] = {{0.0f, 1.0f}, {-10.0f, 1.0f}, {-410.0f, 0.1f}};
    int32_t id = 1;
    std::vector<float> sizes;
    for (const Case& c : cases) {
        rig.sounds.plays.clear();
        auto* sword = Make<Article_Sword>(objects::ARTICLE_TYPE_SWORD, id++);
        ArticleObjectMgr_SetStartPos(sword->GetScriptId(), 0.0f, 0.0f, c.z);
        rig.Frame();
        const std::vector<PlixEffect*> before = testsupport::EffectsUnder(SceneMgr_GetRootNode());
        // The matrix is read before Explode, because the sword leaves the scene there and the
        // burst's expected size depends on where it stood.
        KaMatrix world;
        sword->GetWorldMatrix(&world);
        sword->Explode();
        ASSERT_EQ(rig.sounds.plays.size(), 1u) << c.z;
        EXPECT_EQ(rig.sounds.plays[0].first, kSwordSound);
        EXPECT_NEAR(rig.sounds.plays[0].second, c.volume, 1e-4f) << c.z;
        PlixEffect* burst = nullptr;
        // The burst is the effect that was not under the root before the explosion.
        for (PlixEffect* effect : testsupport::EffectsUnder(SceneMgr_GetRootNode()))
            if (std::find(before.begin(), before.end(), effect) == before.end()) burst = effect;
        ASSERT_NE(burst, nullptr) << c.z;
        const float size = CalcScaleByCameraDistance(KaVector{world.m[12], world.m[13], world.m[14], 1.0f}, 11,
                                                     100.0f, 10.0f, 1.0f);
        EXPECT_NEAR(burst->GetLocalMatrix().m[0], size, 1e-4f) << c.z;
        EXPECT_EQ(burst->GetBlastLight().type, 1);
        sizes.push_back(size);
    }
    // Without this check a scale that ignored the distance would still pass, since each row
    // compares the burst with the same function.
    EXPECT_NE(sizes[0], sizes[2]) << "the distance sizes the burst";
}

TEST_F(RubbleSwordTest, TheSwordTakesItsInitParametersAndDiesByDamageOnly) {
    auto* sword = Make<Article_Sword>(objects::ARTICLE_TYPE_SWORD);
    // EX_PARAM_NUM is still 0 from SetUp, so the request must ignore both values although they are
    // set.
    rig.Script("EX_PARAM1 = 40 EX_PARAM2 = 7");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
    EXPECT_FLOAT_EQ(sword->GetHp(), 50.0f) << "no parameters: nothing changes";
    EXPECT_FLOAT_EQ(sword->GetSwordDamage(), 9.0f);
    rig.Script("EX_PARAM_NUM = 1");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
    EXPECT_FLOAT_EQ(sword->GetHp(), 40.0f);
    EXPECT_FLOAT_EQ(sword->GetSwordDamage(), 9.0f);
    rig.Script("EX_PARAM_NUM = 2");
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_INIT_PARAM);
    EXPECT_FLOAT_EQ(sword->GetSwordDamage(), 7.0f);
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_EXPLODE);
    EXPECT_FALSE(sword->IsDestroyed()) << "the explode request is ignored";
    const D3DXVECTOR3 at = sword->GetRigidBody()->GetPosition();
    // 45 is more than the 40 HP taken from the init request but less than the original 50, so the
    // death also proves that the new HP is in force.
    ASSERT_TRUE(rig.Shoot(at.x, at.y, 1, 45.0f));
    EXPECT_TRUE(sword->IsDestroyed());
    EXPECT_TRUE(LeftTheScene(sword));
    EXPECT_EQ(rig.CountSounds(kSwordSound), 1);
}

}  // namespace
