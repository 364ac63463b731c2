// The script procedures of the soldiers: switches, bullet emission, the Lua answers, forced hurts,
// the dead-motion limit, the placement moves and the enemy shield.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_shield.h"
#include "enemy/soldier/e01_fire_enable.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "physics/contact.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/soldier/soldier_probe.h"
#include "support/enemy/soldier/soldier_scene.h"

using namespace enemy;
using testsupport::BehaviourSoldierMotions;
using testsupport::SoldierMotionAt;
using testsupport::SoldierProbe;
using testsupport::SoldierProbes;
using testsupport::SoldierScene;

namespace e01_procs_test {

// Calls the soldier form's script procedures by number through CallProc and checks what they leave
// behind in the form, its gun, its shield or the scene. Arguments travel in script globals such as
// EX_PARAM1 and answers come back in RETURN_VALUE, so those globals are set before a call and read
// after it. Tests that reach into the form's inner fields declare a SoldierProbes before the scene
// and cast the form to SoldierProbe. Scenes are built anew for each test, and in several tests for
// each case, so that flags and positions start from their defaults.
constexpr int32_t kE01 = ENEMY_FORM_TYPE_E01;
// Tests that loop over both types run the same checks on each, since either form can be read as an
// EnemyForm_E01. The types part in how the gun obeys the fire flag and in the shield's values.
constexpr int32_t kE03 = ENEMY_FORM_TYPE_E03;

// Asks Lua's own type() about a global and reads the word back through a second global. The name
// is pasted in unquoted, so LuaType("RETURN_VALUE") runs PROC_TEST_TYPE = type(RETURN_VALUE) and
// gives the type of the value, not of the name. This tells a real false from a nil.
std::string LuaType(const char* name) {
    const std::string statement = std::string("PROC_TEST_TYPE = type(") + name + ")";
    EXPECT_TRUE(RunScriptString(statement.c_str()));
    std::string type;
    EXPECT_TRUE(GetScriptGlobalString("PROC_TEST_TYPE", &type));
    return type;
}

TEST(E01Procs, TheSwitchProceduresSetTheirFlags) {
    using Read = std::function<float(const EnemyForm_E01&)>;
    // Flags are read as 0 or 1 in a float, so that one table can hold both switches and blend
    // weights.
    struct Case {
        int32_t proc;
        const char* name;
        Read read;
        float before;  // read after the opposite procedure
        float after;
        int32_t opposite;
    };
    const Read link = [](const EnemyForm_E01& f) { return static_cast<float>(f.GetHeadShoulderWaistLink()); };
    const Read linkWeight = [](const EnemyForm_E01& f) { return f.GetHeadShoulderWaistWeight(); };
    const Read lookAt = [](const EnemyForm_E01& f) { return static_cast<float>(f.GetHeadLookAt()); };
    const Read lookAtWeight = [](const EnemyForm_E01& f) { return f.GetHeadLookAtWeight(); };
    const Read aim = [](const EnemyForm_E01& f) { return static_cast<float>(f.GetShoulderAim()); };
    const Read hurt = [](const EnemyForm_E01& f) { return f.IsHurtEnabled() ? 1.0f : 0.0f; };
    const Read leg = [](const EnemyForm_E01& f) { return f.IsLegHurtEnabled() ? 1.0f : 0.0f; };
    const Read whole = [](const EnemyForm_E01& f) { return f.IsWholeBodyHurtEnabled() ? 1.0f : 0.0f; };
    const Read fire = [](const EnemyForm_E01& f) { return f.IsFireEnabled() ? 1.0f : 0.0f; };
    // The first two pairs of rows call one procedure twice, once for the flag and once for its
    // weight. The motion link has weight 1 right after the call, while the head look-at is on but
    // its weight is still 0.
    const Case cases[] = {
        {ENEMY_PROC_ENABLE_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK, "link on", link, 0, 1,
         ENEMY_PROC_DISABLE_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK},
        {ENEMY_PROC_ENABLE_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK, "link snaps", linkWeight, 0, 1,
         ENEMY_PROC_DISABLE_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK},
        {ENEMY_PROC_ENABLE_HEAD_ROTATION_BY_CALC_NODE, "look-at on", lookAt, 0, 1,
         ENEMY_PROC_DISABLE_HEAD_ROTATION_BY_CALC_NODE},
        {ENEMY_PROC_ENABLE_HEAD_ROTATION_BY_CALC_NODE, "look-at does not snap", lookAtWeight, 0, 0,
         ENEMY_PROC_DISABLE_HEAD_ROTATION_BY_CALC_NODE},
        {ENEMY_PROC_ENABLE_SHOULDER_ROTATION_BY_CALC_NODE, "aim on", aim, 0, 1,
         ENEMY_PROC_DISABLE_SHOULDER_ROTATION_BY_CALC_NODE},
        {ENEMY_PROC_ENABLE_PERFORM_HURT, "hurt", hurt, 0, 1, ENEMY_PROC_DISABLE_PERFORM_HURT},
        {ENEMY_PROC_ENABLE_PERFORM_LEG_HURT, "leg hurt", leg, 0, 1, ENEMY_PROC_DISABLE_PERFORM_LEG_HURT},
        {ENEMY_PROC_ENABLE_WHOLE_BODY_PERFORM_HURT, "whole-body hurt", whole, 0, 1,
         ENEMY_PROC_DISABLE_WHOLE_BODY_PERFORM_HURT},
        {ENEMY_PROC_ENABLE_EMIT_BULLET, "bullets", fire, 0, 1, ENEMY_PROC_DISABLE_EMIT_BULLET},
    };
    for (int32_t type : {kE01, kE03}) {
        SoldierScene s(type, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        for (const Case& c : cases) {
            // The opposite procedure runs first because several of these flags are on in a new
            // form; without it the check after the enable would pass even if the enable did
            // nothing.
            s.form->CallProc(c.opposite);
            EXPECT_FLOAT_EQ(c.read(*s.form), c.before) << c.name;
            s.form->CallProc(c.proc);
            EXPECT_FLOAT_EQ(c.read(*s.form), c.after) << c.name;
        }
    }
}

// The expected values are the defaults of a new form: hurts, fire and explosion sound on, no
// dead-motion limit, hurt type -1 and no shield.
TEST(E01Procs, OtherProcedureNumbersChangeNothing) {
    SoldierProbes probes;
    SoldierScene s(kE01, BehaviourSoldierMotions());
    SoldierProbe* p = dynamic_cast<SoldierProbe*>(s.form);
    ASSERT_NE(p, nullptr);
    // One form takes all the numbers in turn, so a change made by one would show in the later
    // checks too; the first number reported is the one to look at. -1 and 1000 stand for numbers
    // out of range.
    for (int32_t proc : {0, 1, 3, 12, 26, 32, 34, 74, 78, 80, 84, 87, 89, 91, 97, 102, -1, 1000}) {
        p->CallProc(proc);
        EXPECT_TRUE(p->IsHurtEnabled() && p->IsLegHurtEnabled() && p->IsWholeBodyHurtEnabled()) << proc;
        EXPECT_TRUE(p->IsFireEnabled() && p->IsExplodeSeEnabled() && !p->HasDeadMotionLimit()) << proc;
        EXPECT_EQ(p->GetHurtType(), -1) << proc;
        EXPECT_FALSE(p->HasShield()) << proc;
    }
}

TEST(E01Procs, BulletEmissionHoldsTheE01GunAndOnlyStopsTheE03s) {
    for (int32_t type : {kE01, kE03}) {
        SoldierScene s(type, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        auto* gun = dynamic_cast<WeaponEnemyLightGun*>(s.form->GetWeapon());
        ASSERT_NE(gun, nullptr);
        // The gun must be in a burst first, or the 0 read after the disable would prove nothing.
        s.form->StartFeignAttack();
        ASSERT_NE(gun->GetBurstState(), 0);
        s.form->CallProc(ENEMY_PROC_DISABLE_EMIT_BULLET);
        EXPECT_EQ(gun->GetBurstState(), 0) << "the feign attack stops";
        EXPECT_FALSE(s.form->IsFireEnabled());
        // The form's own flag is off for both types at this point. E01_IsFireEnabled, which takes
        // the form, still answers true for the E03, so its disable stops the running burst but
        // does not hold back later ones.
        EXPECT_EQ(E01_IsFireEnabled(s.form), type == kE03) << "the gun holds its bursts only for the E01";
        s.form->CallProc(ENEMY_PROC_ENABLE_EMIT_BULLET);
        EXPECT_NE(gun->GetBurstState(), 0) << "restarted while the feign attack is on";
        // Both the form and the gun are stopped, so a burst state of 0 after the next enable shows
        // that nothing restarted it.
        s.form->StopFeignAttack();
        gun->StopFeignAttack();
        s.form->CallProc(ENEMY_PROC_ENABLE_EMIT_BULLET);
        EXPECT_EQ(gun->GetBurstState(), 0) << "without a feign attack only the flag is set";
        EXPECT_TRUE(E01_IsFireEnabled(s.form));
    }
}

TEST(E01Procs, TheQueriesAnswerLuaBooleans) {
    SoldierProbes probes;
    SoldierScene s(kE01, BehaviourSoldierMotions());
    SoldierProbe* p = dynamic_cast<SoldierProbe*>(s.form);
    ASSERT_NE(p, nullptr);
    struct Case {
        int32_t proc;
        // Run just before the procedure is called, not when the table is built, so each case can
        // overwrite what the case before it left in the form.
        std::function<void()> setUp;
        bool answer;
    };
    // A soldier counts as injured while a hurt type is set or the end time is still ahead. With
    // the type at -1 and the end at 50, frame 40 answers true and frame 50 already answers false.
    const Case cases[] = {
        {ENEMY_PROC_IS_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK_ENABLED,
         [p] { p->SetHeadShoulderWaistLink(1, 0); }, true},
        {ENEMY_PROC_IS_HEAD_SHOULDER_WAIST_ROTATION_BY_MOTION_LINK_ENABLED,
         [p] { p->SetHeadShoulderWaistLink(0, 0); }, false},
        {ENEMY_PROC_IS_INJURED, [p] { p->m_HurtType = 4; }, true},
        {ENEMY_PROC_IS_INJURED,
         [p, &s] {
             p->m_HurtType = -1;
             p->m_HurtEndTime = 50.0f;
             s.game.frames = 40;
         },
         true},
        {ENEMY_PROC_IS_INJURED,
         [p, &s] {
             p->m_HurtType = -1;
             p->m_HurtEndTime = 50.0f;
             s.game.frames = 50;
         },
         false},
    };
    for (const Case& c : cases) {
        // Cleared so that an answer left by the previous case cannot pass for this one; a
        // procedure that sets nothing leaves nil and fails the type check.
        SetScriptGlobalNil("RETURN_VALUE");
        c.setUp();
        p->CallProc(c.proc);
        EXPECT_EQ(LuaType("RETURN_VALUE"), "boolean") << c.proc;
        EXPECT_EQ(GetScriptGlobalBool("RETURN_VALUE"), c.answer) << c.proc;
    }
    // The injured answer is false as soon as the end time passes, the hurt-ended one 30 frames later.
    EXPECT_FALSE(p->IsHurtPlayEnded());
}

TEST(E01Procs, ForcedHurtsAndTheDeadMotionLimit) {
    SoldierProbes probes;
    SoldierScene s(kE01, BehaviourSoldierMotions());
    SoldierProbe* p = dynamic_cast<SoldierProbe*>(s.form);
    ASSERT_NE(p, nullptr);
    s.Script("ENEMY_E01_HURT_MOTION_CD_MAX = 20");
    p->CallProc(ENEMY_PROC_E01_PERFORM_HURT);
    EXPECT_EQ(p->GetHurtCounter(), 1) << "a random type through the performer";
    // Ends the first hurt by hand, so that it no longer counts as running when the second one is
    // forced.
    p->m_HurtEndTime = 0.0f;
    p->CallProc(ENEMY_PROC_PERFORM_HURT_FOR_SHIELD);
    EXPECT_EQ(p->GetHurtCounter(), 2);
    p->CallProc(ENEMY_PROC_LIMIT_DEAD_MOTION_FRONT);
    EXPECT_TRUE(p->HasDeadMotionLimit());
    EXPECT_EQ(p->GetDeadMotionLimitMotion(), SoldierMotionAt(70));
    // The later limit replaces the earlier one: motion 70 for the front gives way to 144 for the
    // back, with no call to lift the first.
    p->CallProc(ENEMY_PROC_LIMIT_DEAD_MOTION_BACK);
    EXPECT_EQ(p->GetDeadMotionLimitMotion(), SoldierMotionAt(144));
    p->CallProc(ENEMY_PROC_DISABLE_EXPLODE_SE);
    EXPECT_FALSE(p->IsExplodeSeEnabled());
}

TEST(E01Procs, TheMoveOffsetFollowsThePathOrTheNodesOwnAxes) {
    struct Case {
        bool pathMotion;
        float x, y, z;
    };
    // Each case gets its own scene, so no offset from an earlier case is left in the path
    // position.
    for (const Case& c :
         {Case{false, 1.0f, 2.0f, 0.0f}, Case{true, 1.0f, 2.0f, 0.0f}, Case{false, 0.0f, 0.0f, 0.0f}}) {
        // A quarter turn: the node's own x axis lies along the world's z.
        SoldierScene s(kE01, BehaviourSoldierMotions(), KaVector{3.0f, 0.0f, 0.0f, 1.0f},
                       SceneNodeRotation{0, 16384, 0});
        ASSERT_NE(s.form, nullptr);
        EntityObj* placeholder = s.enemy->GetPlaceholder();
        ASSERT_NE(placeholder, nullptr);
        // The motion on the placeholder is what switches the offset from the node's own axes to
        // the world's.
        if (c.pathMotion) placeholder->PlayMotionLoop(SoldierMotionAt(192));
        char params[120];
        // Lua needs no separator between statements, so one line sets the count and all three
        // values. The first case gives EX_PARAM_NUM = 3 EX_PARAM1 = 1 EX_PARAM2 = 2 EX_PARAM3 = 0.
        std::snprintf(params, sizeof params, "EX_PARAM_NUM = 3 EX_PARAM1 = %g EX_PARAM2 = %g EX_PARAM3 = %g",
                      c.x, c.y, c.z);
        s.Script(params);
        KaVector before;
        s.enemy->GetPathPosition(&before);
        s.form->CallProc(ENEMY_PROC_MOVE_OFFSET);
        KaVector after;
        s.enemy->GetPathPosition(&after);
        const float dy = after.y - before.y;
        // The height is checked for both kinds of move, because a turn about the y axis leaves y
        // as it is.
        EXPECT_NEAR(dy, c.y, 1e-4f) << c.pathMotion;
        if (c.pathMotion) {
            EXPECT_NEAR(after.x - before.x, c.x, 1e-4f) << "along the world's axes";
            EXPECT_NEAR(after.z - before.z, c.z, 1e-4f);
        } else {
            // Only the size is compared, so either direction along z passes. The z offset is 0 in
            // all the cases, so the world's x must not change: an offset of x = 1 shows up as 1
            // along z and 0 along x.
            EXPECT_NEAR(std::fabs(after.z - before.z), c.x, 1e-4f) << "along the node's turned x axis";
            EXPECT_NEAR(after.x - before.x, 0.0f, 1e-4f);
        }
    }
}

TEST(E01Procs, UnbindingTheCameraNodeKeepsTheCameraSpacePlace) {
    SoldierScene s(kE01, BehaviourSoldierMotions(), KaVector{1.0f, 0.5f, -4.0f, 1.0f});
    ASSERT_NE(s.form, nullptr);
    EntityObj* placeholder = s.enemy->GetPlaceholder();
    SceneNode* node = placeholder->GetNode();
    ASSERT_NE(node, nullptr);
    // The parent of the placeholder's node is what gets hung under the camera and later moved to
    // the root; the node itself stays its child throughout.
    SceneNode* holder = node->GetParent();
    SceneNode* camera = SceneMgr_GetCameraNode();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(camera, nullptr);
    // Hang the placement under the camera node.
    holder->Grab();
    // The reference grabbed above keeps the holder alive between the two parents, as removing a
    // child gives up the old parent's hold on it. It can be released once the camera has taken it.
    holder->GetParent()->RemoveChild(holder);
    camera->AddChild(holder);
    holder->Release();
    s.Frame();
    const int32_t k = s.enemy->GetPathNodeIndex();
    // Gives the world place of the path node: its matrix inside the model, then the node's world
    // matrix. The world matrix is brought up to date first, since the procedure has just changed
    // the parents above it.
    const auto worldOf = [&]() {
        KaMatrix bone, world;
        placeholder->GetNodeMatrix(&bone, k, 1);
        node->UpdateWorldMatrix();
        KaMatrixMultiplyAffine(&world, &bone, &node->GetWorldMatrix());
        return world;
    };
    const KaMatrix before = worldOf();
    s.form->CallProc(ENEMY_PROC_UNBIND_CAMERA_NODE);
    EXPECT_EQ(holder->GetParent(), SceneMgr_GetRootNode());
    const KaMatrix after = worldOf();
    // Elements 12 to 14 are the translation, so only the place is compared, not the rotation.
    for (int32_t i = 12; i < 15; ++i) EXPECT_NEAR(after.m[i], before.m[i], 1e-3f) << i;
    // A frame is run and the place measured again, because a position that was right only until
    // the next update would pass the check above.
    s.Frame();
    const KaMatrix next = worldOf();
    for (int32_t i = 12; i < 15; ++i)
        EXPECT_NEAR(next.m[i], before.m[i], 1e-3f) << "and the next frame " << i;
    // The placeholder must be left without a motion, so nothing goes on animating the place that
    // was just fixed.
    EXPECT_EQ(placeholder->GetMotion(), nullptr);
    // A second call finds nothing under the camera and leaves the place alone.
    s.form->CallProc(ENEMY_PROC_UNBIND_CAMERA_NODE);
    s.Frame();
    const KaMatrix again = worldOf();
    for (int32_t i = 12; i < 15; ++i) EXPECT_NEAR(again.m[i], before.m[i], 1e-3f) << i;
}

TEST(E01Procs, OneShieldWithHitPointsByPlayerCount) {
    struct Case {
        int32_t type;
        int32_t side;
        float hp;
        bool hurtsOffWhileShielded;
    };
    // With side 0 the shield starts at 60 percent of the scripted maximum, 60 of 100 for the E01
    // and 30 of 50 for the E03; with side 2 it gets all of it. Only the E01 has its hurts switched
    // off by the bind.
    for (const Case& c : {Case{kE01, 0, 60.0f, true}, Case{kE01, 2, 100.0f, true},
                          Case{kE03, 0, 30.0f, false}, Case{kE03, 2, 50.0f, false}}) {
        SoldierScene s(c.type, BehaviourSoldierMotions());
        ASSERT_NE(s.form, nullptr);
        s.Script(
            "ENEMY_E01_SHIELD_MAX_HP = 100 ENEMY_E01_SHIELD_ON_DAMAGE = 7 ENEMY_E03_SHIELD_MAX_HP = 50 "
            "ENEMY_E03_SHIELD_ON_DAMAGE = 4");
        // Set before the bind, since the hit points are checked straight after it.
        s.side.playingSide = c.side;
        s.form->CallProc(ENEMY_PROC_BIND_SHIELD);
        EnemyShield* shield = s.form->GetEnemyShield();
        ASSERT_NE(shield, nullptr);
        EXPECT_FLOAT_EQ(shield->GetHitPoints(), c.hp) << c.type << " side " << c.side;
        EXPECT_TRUE(s.form->HasShield());
        EXPECT_EQ(s.form->IsHurtEnabled(), !c.hurtsOffWhileShielded);
        // A second bind must hand back the same shield, not a new one with full hit points.
        s.form->CallProc(ENEMY_PROC_BIND_SHIELD);
        EXPECT_EQ(s.form->GetEnemyShield(), shield) << "one shield";
        // A hit costs the damage per hit.
        ShotRecord shot;
        shot.player = 0;
        shield->OnHit(static_cast<E_RAYCAST_TYPE>(0), Contact{}, &shot);
        // The loss comes from the script value and not from the shot: 60 - 7 = 53 for the E01 with
        // side 0, 30 - 4 = 26 for the E03.
        EXPECT_FLOAT_EQ(shield->GetHitPoints(), c.hp - (c.type == kE01 ? 7.0f : 4.0f));
        // Unbinding turns hurts back on but does not drop the shield: the pointer stays and
        // HasShield() is still true. HasShield() therefore says that a shield was made, not that
        // it is bound now.
        s.form->CallProc(ENEMY_PROC_UNBIND_SHIELD);
        EXPECT_TRUE(s.form->IsHurtEnabled()) << c.type;
        EXPECT_EQ(s.form->GetEnemyShield(), shield) << "kept by the form";
        EXPECT_TRUE(s.form->HasShield());
    }
}

TEST(E01Procs, InvincibilityWithAndWithoutAShield) {
    SoldierScene s(kE01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    s.Script("ENEMY_E01_SHIELD_MAX_HP = 100 ENEMY_E01_SHIELD_ON_DAMAGE = 7");
    // Both procedures are called before there is a shield. They must do nothing, and in particular
    // must not create one.
    s.form->CallProc(ENEMY_PROC_SHIELD_ENABLE_INVINCIBLE);
    s.form->CallProc(ENEMY_PROC_UNBIND_SHIELD);
    EXPECT_EQ(s.form->GetEnemyShield(), nullptr) << "nothing to act on";
    s.form->CallProc(ENEMY_PROC_BIND_SHIELD);
    EnemyShield* shield = s.form->GetEnemyShield();
    ASSERT_NE(shield, nullptr);
    ShotRecord shot;
    shot.player = 0;
    // Asked for again now that the shield exists; the first hit then has to leave all 100 points.
    s.form->CallProc(ENEMY_PROC_SHIELD_ENABLE_INVINCIBLE);
    shield->OnHit(static_cast<E_RAYCAST_TYPE>(0), Contact{}, &shot);
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 100.0f);
    s.form->CallProc(ENEMY_PROC_SHIELD_DISABLE_INVINCIBLE);
    shield->OnHit(static_cast<E_RAYCAST_TYPE>(0), Contact{}, &shot);
    // 100 - 7 = 93, so just the second hit counted and the first was not merely put off.
    EXPECT_FLOAT_EQ(shield->GetHitPoints(), 93.0f);
}

TEST(E01Procs, MainRunsTheShieldsUpdate) {
    SoldierScene s(kE01, BehaviourSoldierMotions());
    ASSERT_NE(s.form, nullptr);
    s.Script("ENEMY_E01_SHIELD_MAX_HP = 100 ENEMY_E01_SHIELD_ON_DAMAGE = 7");
    s.form->CallProc(ENEMY_PROC_BIND_SHIELD);
    EnemyShield* shield = s.form->GetEnemyShield();
    ASSERT_NE(shield, nullptr);
    // Taking the soldier's hit points away does not reach the shield by itself. It is still
    // unfinished on the next line, and only the form's Main() lets it notice.
    s.enemy->SetHitPoints(0.0f);
    EXPECT_FALSE(shield->IsFinished());
    s.form->Main();
    EXPECT_TRUE(shield->IsFinished()) << "the shield saw its soldier die";
}

}  // namespace e01_procs_test
