// The mothership's core: its states, the break by its mark, by request and by its HP, the share
// it takes from the mothership, its gun and what the manager asks of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/boss/mothership_services.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/weapon_light_gun_core.h"
#include "objects/articles/article_core.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/enemy/gun_fixture.h"
#include "support/enemy/test_form.h"
#include "support/objects/article_rig.h"
#include "vfx/effect/plix_effect.h"

namespace {

using testsupport::ArticleRig;

// SetUp registers a test form under this type and MotherShip() spawns an enemy of it, so the two
// must use the same number.
constexpr int32_t kMotherShipType = 2;
// Counting plays of this sound is how the tests tell one break from two, or a shown break from a
// silent one.
constexpr int32_t kCoreBreakSound = 0x3000C;
constexpr int32_t kSmallCore = objects::ARTICLE_TYPE_SMALL_CORE;
constexpr int32_t kBigCore = objects::ARTICLE_TYPE_BIG_CORE;

// Each test makes a core through the manager's entries, acts on it by request, mark or shot, and
// reads the outcome from the core, the mothership's HP, the effect log, the sounds and the lights
// in the scene. The script globals from SetUp must stand before a core is made, because its damage
// and floor percentages come from them.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // EX_PARAM1 and EX_PARAM2 become the core's damage share and floor: 30 % of the
        // mothership's full HP is taken, but not below 20 %. The shake frequency is a fraction on
        // purpose, so that 7.9 arriving as 7 shows the integer read.
        rig.Script(
            "SMALL_CORE_HP = nil ARTICLE_SMALL_CORE_HP = 1000 ARTICLE_BIG_CORE_HP = 1000 "
            "CORE_ATTACKMARK_CAM_SHAKE_FREQUENCY = 7.9 CORE_ATTACKMARK_CAM_SHAKE_AMPLITUDE = 0.25 "
            "CORE_ATTACKMARK_CAM_SHAKE_ATTENUATION = 0.5 CORE_ATTACKMARK_CAM_SHAKE_FRAME = 40 "
            "ENEMY_HIT_EFFECT_DELAY_FRAME = 0 EX_PARAM_NUM = 2 EX_PARAM1 = 30 EX_PARAM2 = 20");
        testsupport::RegisterTestForm(kMotherShipType);
    }
    void TearDown() override {
        // The mothership entry is cleared before the enemies go, so it does not name a removed
        // enemy in between.
        MotherShip_SetEnemy(nullptr);
        EnemyMgr_RemoveAllEnemies();
        testsupport::UnregisterTestForm(kMotherShipType);
    }
    // A failed lookup is only recorded by EXPECT_NE, so the caller can still get null back. The
    // manager keeps the core; the test receives a plain pointer without taking a reference.
    Article_Core* Make(int32_t id = 1, int32_t type = kSmallCore) {
        ArticleObjectMgr_Create(id, type, testsupport::kArticlePathBank, 0);
        auto* core = dynamic_cast<Article_Core*>(g_ArticleObjectMgr->FindFirstLive(id));
        EXPECT_NE(core, nullptr);
        rig.Frame();  // the body at its node
        return core;
    }
    // The mothership at full HP (100), named through its entry.
    Enemy* MotherShip() {
        EnemyMgr_SpawnEnemy(50, kMotherShipType, nullptr, 0, 0, 0, 1, 0, 0, -100, 1, -1);
        Enemy* enemy = EnemyMgr_FindEnemy(50);
        // ASSERT cannot be used in a function that returns a value, hence the recorded failure
        // followed by an explicit null return.
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr) return nullptr;
        // The share is worked out from the maximum and not from the current HP, so with 100 here a
        // break costs 30 points even when a test lowers the current HP afterwards.
        enemy->SetMaxHitPoints(100.0f);
        enemy->SetHitPoints(100.0f);
        MotherShip_SetEnemy(enemy);
        return enemy;
    }
    // The effect log from here on (a playing effect logs its starts again: the log tells which
    // effects began, not how many).
    void ClearLog() { rig.Effects().Log().Clear(); }
    // The break's effects in the scene: the ones with its red 40-frame light.
    int32_t BreakFlashes() {
        // This counts what is in the scene now, including flashes of earlier breaks that are still
        // there. A test with several breaks must compare the count before and after.
        int32_t count = 0;
        for (PlixEffect* effect : RootEffects())
            count += effect->GetBlastLight().type == 1 && effect->GetBlastLight().total == 40.0f ? 1 : 0;
        return count;
    }
    // An ASSERT in this helper leaves only the helper, not the test that called it. The checks
    // after the call have to show that the mark was really defeated.
    static void DefeatFirstMark(Article_Core* core) {
        ASSERT_FALSE(core->GetAttackMarks().empty());
        AttackMark* mark = core->GetAttackMarks().front();
        Contact contact{};
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = 50.0f;
        mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    }
    std::vector<PlixEffect*> RootEffects() { return testsupport::EffectsUnder(SceneMgr_GetRootNode()); }

    ArticleRig rig;
};

// Follows one core through its three states. The defeat of a mark only notes a pending break and
// shakes the camera; the HP loss, the sound, the flash and the state change come with the next
// update.
TEST_F(CoreTest, AppearsThenADefeatedMarkBreaksItAtTheNextUpdate) {
    Enemy* ship = MotherShip();
    Article_Core* core = Make();
    EXPECT_EQ(core->GetArticleType(), kSmallCore);
    EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreCreated);
    EXPECT_FLOAT_EQ(core->GetDamagePercent(), 30.0f);
    EXPECT_FLOAT_EQ(core->GetDamageFloorPercent(), 20.0f);
    PlixEffect* idle = core->GetCoreEffect();
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(rig.EffectStarted(108));
    EXPECT_FALSE(ArticleObjectMgr_IsCoreAppear(1));

    // The speed is moved off its value first, so that reading 1 afterwards proves the appear
    // request set it.
    core->SetMotionSpeed(0.0f);
    ClearLog();
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_CORE_APPEAR);
    EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreAppeared);
    EXPECT_FLOAT_EQ(core->GetMotionSpeed(), 1.0f);
    EXPECT_NE(core->GetCoreEffect(), idle) << "the appear effect replaces the idle one";
    // Effect starts are looked up after a frame has run, while the state and the effect pointer
    // change within the request itself.
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(291));
    EXPECT_TRUE(ArticleObjectMgr_IsCoreAppear(1));
    EXPECT_FALSE(ArticleObjectMgr_IsCoreBroken(1));

    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 10.0f, 300.0f, 1.0f, 100);
    DefeatFirstMark(core);
    // The flag is what carries the defeat over to the next update, which clears it again once the
    // core is broken.
    EXPECT_TRUE(core->IsBreakPending());
    EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreAppeared) << "not in the same call";
    EXPECT_EQ(core->GetRemainingMarkCount(), 1) << "the marks-to-defeat count is not touched";
    KaVector amplitude{};
    float duration = 0.0f;
    int32_t parameter = 0, kind = 0;
    // The shake is asked for in the call that defeats the mark, so it can be read before any frame
    // has run.
    ASSERT_EQ(CamCtrlMgr_GetShake(&amplitude, &duration, &parameter, &kind), 1);
    EXPECT_FLOAT_EQ(amplitude.x, 7.0f) << "the frequency is read as an integer";
    EXPECT_FLOAT_EQ(amplitude.y, 0.25f);
    EXPECT_FLOAT_EQ(amplitude.z, 0.5f);
    EXPECT_FLOAT_EQ(amplitude.w, 1.0f);
    EXPECT_FLOAT_EQ(duration, 40.0f);
    EXPECT_EQ(parameter, 512);
    EXPECT_EQ(kind, 6);
    EXPECT_FLOAT_EQ(ship->GetHitPoints(), 100.0f);
    EXPECT_EQ(BreakFlashes(), 0);

    // Effect 108 was also the idle look. With the log emptied here, its later start can only
    // belong to the time after the break.
    ClearLog();
    rig.Frame();
    EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreBroken);
    EXPECT_FALSE(core->IsBreakPending());
    EXPECT_FLOAT_EQ(ship->GetHitPoints(), 70.0f) << "30 % of the full HP";
    EXPECT_FALSE(core->HasAttackMarks());
    EXPECT_EQ(rig.CountSounds(kCoreBreakSound), 1);
    EXPECT_EQ(BreakFlashes(), 1);
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(289));
    EXPECT_TRUE(rig.EffectStarted(108)) << "the broken look";
    EXPECT_TRUE(ArticleObjectMgr_IsCoreBroken(1));
    EXPECT_FALSE(ArticleObjectMgr_IsCoreAppear(1));
    // It stays: listed, in the scene, not destroyed.
    EXPECT_FALSE(core->IsDestroyed());
    // A broken core remains in the manager's list under its id, so scripts can go on asking for
    // its state.
    EXPECT_EQ(g_ArticleObjectMgr->FindFirstLive(1), core);
    ASSERT_NE(core->GetNode(), nullptr);
    EXPECT_FALSE(core->GetNode()->IsDead());
}

// Unlike a defeated mark, the request breaks the core within the call, so all results but the
// clean-up are checked before a frame runs. The table varies the mothership's HP, the attack
// switch and whether there is a mothership at all.
TEST_F(CoreTest, TheBreakRequestAppliesTheShareDownToTheFloorAndExplodesAtOnce) {
    struct Case {
        const char* what;
        bool ship;
        float hp;  // the mothership's before the break
        bool attack;
        float expectedHp;
        bool shows;
    };
    // The loss is 30 and the floor 20. From 100 HP that leaves 70; 35 would fall to 5 and is held
    // at 20; 10 is already under the floor and is neither lowered nor raised to it. With the
    // attack off the HP loss still applies, but the sound and the flash are left out.
    const Case cases[] = {
        {"share", true, 100.0f, true, 70.0f, true},
        {"down to the floor", true, 35.0f, true, 20.0f, true},
        {"below the floor", true, 10.0f, true, 10.0f, true},
        {"attack off", true, 100.0f, false, 70.0f, false},
        {"no mothership", false, 0.0f, true, 0.0f, true},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        Enemy* ship = c.ship ? MotherShip() : nullptr;
        // MotherShip() always fills the HP to 100, so the case's value has to be set after it.
        if (ship != nullptr) ship->SetHitPoints(c.hp);
        Article_Core* core = Make(id);
        // One of the two marks is invisible, so the empty mark list after the break shows that
        // both sorts are removed.
        ArticleObjectMgr_CreateAttackMark(id, 0, 11, 10.0f, 300.0f, 1.0f, 100);
        ArticleObjectMgr_CreateAttackMark(id, 0, 3, 10.0f, 300.0f, 1.0f, 100);
        core->SetAttackEnabled(c.attack ? 1 : 0);  // a visible mark switched it on
        // Flashes of the earlier cases may still be in the scene, so only the difference counts
        // for this case.
        const int32_t before = BreakFlashes();
        rig.sounds.plays.clear();
        PlixEffect* idle = core->GetCoreEffect();
        ArticleObjectMgr_CallProc(id, objects::ARTICLE_PROC_CORE_BROKEN);
        EXPECT_NE(core->GetCoreEffect(), idle) << c.what << ": the broken look in every case";
        EXPECT_NE(core->GetCoreEffect(), nullptr) << c.what;
        EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreBroken) << c.what;
        EXPECT_FALSE(core->HasAttackMarks()) << c.what << ": invisible marks go too";
        EXPECT_FALSE(core->IsDestroyed()) << c.what;
        if (ship != nullptr) {
            EXPECT_FLOAT_EQ(ship->GetHitPoints(), c.expectedHp) << c.what;
        }
        EXPECT_EQ(rig.CountSounds(kCoreBreakSound), c.shows ? 1 : 0) << c.what;
        EXPECT_EQ(BreakFlashes() - before, c.shows ? 1 : 0) << c.what;
        // The mothership is taken away after each case, as the last one needs none. The broken
        // cores stay listed, which is why every case uses a new id.
        rig.Frame();
        MotherShip_SetEnemy(nullptr);
        EnemyMgr_RemoveAllEnemies();
        ++id;
    }
}

// The flash is found by its light type, since the scene root holds other effects as well.
TEST_F(CoreTest, TheBreakEffectStandsBeforeTheBodyWithItsRedLight) {
    Article_Core* core = Make();
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_CORE_BROKEN);
    const D3DXVECTOR3 body = core->GetRigidBody()->GetPosition();
    bool found = false;
    for (PlixEffect* effect : RootEffects()) {
        if (effect->GetBlastLight().type != 1 || effect->GetNode() == nullptr) continue;
        const KaMatrix& at = effect->GetNode()->GetWorldMatrix();
        EXPECT_NEAR(at.m[12], body.x, 1e-4f);
        EXPECT_NEAR(at.m[13], body.y, 1e-4f);
        // The core is not turned here, so its own z axis is the world's and the whole offset shows
        // up in z.
        EXPECT_NEAR(at.m[14], body.z + 1.0f, 1e-4f) << "one unit along its own z axis";
        EXPECT_FLOAT_EQ(effect->GetBlastLight().total, 40.0f);
        EXPECT_FLOAT_EQ(effect->GetBlastLight().red, 1.0f);
        EXPECT_FLOAT_EQ(effect->GetBlastLight().green, 0.0f);
        EXPECT_FLOAT_EQ(effect->GetBlastLight().falloffStart, 4.0f);
        EXPECT_FLOAT_EQ(effect->GetBlastLight().falloffEnd, 6.0f);
        found = true;
    }
    // Without this check the test would pass when no flash was found and the loop compared
    // nothing.
    EXPECT_TRUE(found);
}

// The break must run once only, although its causes go on: after the HP is used up, another shot
// and three energy waves reach the same core.
TEST_F(CoreTest, ABrokenCoreShowsItsBreakOnceHoweverOftenItIsShotOrSwept) {
    Article_Core* core = Make();
    core->SetHp(10.0f);
    const D3DXVECTOR3 at = core->GetRigidBody()->GetPosition();
    // 20 damage against 10 HP. The break comes with the shot itself, so the state is checked
    // without a frame in between.
    ASSERT_TRUE(rig.Shoot(at.x, at.y, 0, 20.0f));
    EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreBroken) << "no HP left breaks it";
    EXPECT_FALSE(core->IsDestroyed());
    EXPECT_EQ(rig.CountSounds(kCoreBreakSound), 1);
    // The shot must still hit, which shows that a broken core keeps its body and that the single
    // sound below is not just due to a miss.
    ASSERT_TRUE(rig.Shoot(at.x, at.y, 0, 20.0f));
    for (int32_t frame = 0; frame < 3; ++frame) {
        // The budget is passed by pointer, so it is set up anew to give each sweep the full 5.
        int32_t budget = 5;
        ArticleObjectMgr_ApplyEnergyWave(0, at.x, at.y, at.z, 10.0f, 0, 1.0f, 7, &budget);
        rig.Frame();
    }
    EXPECT_EQ(rig.CountSounds(kCoreBreakSound), 1);
    EXPECT_EQ(BreakFlashes(), 1);
}

// A core answers only some of the shared article requests. These four, and reaching the end of its
// path, must leave it as created, without sound or player damage.
TEST_F(CoreTest, TheExplodeRequestAndOtherRequestsAreIgnored) {
    Article_Core* core = Make();
    for (int32_t proc : {objects::ARTICLE_PROC_INIT_PARAM, objects::ARTICLE_PROC_EXPLODE,
                         objects::ARTICLE_PROC_EXPLODE_ATTACK_PLAYER, objects::ARTICLE_PROC_SPLIT}) {
        ArticleObjectMgr_CallProc(1, proc);
        EXPECT_EQ(core->GetCoreState(), Article_Core::kCoreCreated) << proc;
    }
    rig.Frames(40);  // past the end of its path
    EXPECT_EQ(rig.CountSounds(kCoreBreakSound), 0);
    EXPECT_TRUE(rig.players.damages.empty()) << "the end of the path ends nothing";
    EXPECT_FALSE(core->IsDestroyed());
}

// The charge effect exists as soon as the request returns, the bullet only after the glow has run
// its time. The gun then stays without a charge until it is asked again.
TEST_F(CoreTest, TheStartRequestChargesTheGunOnceAndOneShotLeavesAfterTheGlow) {
    Article_Core* core = Make();
    ASSERT_NE(core->GetLightGunCore(), nullptr);
    EXPECT_EQ(core->GetLightGunCore()->GetChargeEffect(), nullptr);
    ClearLog();
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_START_ATTACK);
    ASSERT_NE(core->GetLightGunCore()->GetChargeEffect(), nullptr);
    rig.Frame();
    EXPECT_TRUE(rig.EffectStarted(kCoreChargeEffect));
    EXPECT_TRUE(testsupport::SureHitBullets().empty());
    // A delta of 100 shortens the charge to a few updates. The loop stops at the first bullet and
    // gives up after 30 frames, so a gun that does not fire fails the test instead of hanging it.
    rig.SetDelta(100.0f);
    for (int32_t i = 0; i < 30 && testsupport::SureHitBullets().empty(); ++i) rig.Frame();
    ASSERT_EQ(testsupport::SureHitBullets().size(), 1u);
    EXPECT_EQ(testsupport::SureHitBullets()[0]->GetPlayer(), 2);
    EXPECT_EQ(core->GetLightGunCore()->GetChargeEffect(), nullptr);
    rig.SetDelta(1.0f);
    rig.Frames(3);
    EXPECT_EQ(core->GetLightGunCore()->GetChargeEffect(), nullptr) << "one charge";
    // The bullet may have ended by now, so none or one is accepted; two would mean a second shot.
    EXPECT_LE(testsupport::SureHitBullets().size(), 1u) << "one shot";
}

TEST_F(CoreTest, ARemovedCoreTakesItsChargingGunAlong) {
    Article_Core* core = Make();
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_START_ATTACK);
    ASSERT_NE(core->GetLightGunCore()->GetChargeEffect(), nullptr);
    // The test holds no reference to the core, so the pointer must not be used after this removal.
    ArticleObjectMgr_RemoveArticle(1);
    rig.SetDelta(100.0f);
    // These are the same 30 long frames in which the test above must see its shot, so an empty
    // list means the gun was stopped and not merely late.
    rig.Frames(30);
    EXPECT_TRUE(testsupport::SureHitBullets().empty());
    EXPECT_EQ(g_ArticleObjectMgr->FindFirstLive(1), nullptr);
}

// The effect log tells the two sizes apart: 290 has to start and the small core's 108 must not.
TEST_F(CoreTest, TheBigCoreHasItsOwnTypeAndLoopingEffect) {
    Article_Core* core = Make(3, kBigCore);
    EXPECT_EQ(core->GetArticleType(), kBigCore);
    EXPECT_EQ(ArticleObjectMgr_GetSpecArticleNum(kBigCore), 1);
    ASSERT_NE(core->GetCoreEffect(), nullptr);
    EXPECT_TRUE(rig.EffectStarted(290));
    EXPECT_FALSE(rig.EffectStarted(108));
    EXPECT_NE(core->GetCollision(), nullptr);
}

TEST_F(CoreTest, ABrokenCoreIsLeftOutOfTheNearArticles) {
    Make();
    std::vector<D3DXVECTOR4> near;
    g_ArticleObjectMgr->CollectNearArticles(&near);
    EXPECT_EQ(near.size(), 1u);
    ArticleObjectMgr_CallProc(1, objects::ARTICLE_PROC_CORE_BROKEN);
    // Emptied by hand, so that the second result cannot be mixed with the entry from before the
    // break.
    near.clear();
    g_ArticleObjectMgr->CollectNearArticles(&near);
    EXPECT_TRUE(near.empty());
}

}  // namespace
