// The evil Zephyrkin: look blending, motions on both models, hurt reactions, the cannon
// procedure, launcher, gauge, hiding and the process-wide pointer; and the attack-mark and
// explosion-wave reactions shared by the evil Valorin, the evil Zephyrkin and its decoy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/named/evil_zephyrkin_decoy_form.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/named/evil_zephyrkin_script.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/weapon_light_gun_evil_zephyrkin.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/evil_twin_bench.h"
#include "support/enemy/named_bench.h"
#include "ui/hud/ui_hp_gauge.h"

using namespace enemy;
using testsupport::EffectsUnder;
using testsupport::EvilTwinBench;
using testsupport::EvilTwinBenchOptions;

namespace evil_zephyrkin_test {

// Runs the evil twins on an EvilTwinBench and checks what the player would see or hear: alphas,
// motions, sounds, camera shake, bullets, the gauge and collision masks. The first test takes one
// path through three form types; the others work on the evil Zephyrkin alone. Many calls go
// through the EvilZephyrkinForm_ functions, which take no form and act on the one
// g_EvilZephyrkinForm points to, so a living form has to be built first. Timing is checked against
// several clocks, which the tests move separately through the bench delta and SplitClocks.
EvilTwinBenchOptions Options(int32_t type, const char* script = "") {
    EvilTwinBenchOptions options;
    options.type = type;
    options.script = script;
    return options;
}

// Null when the bench holds another form type, so callers ASSERT before use.
EnemyForm_EVILZEPHYRKIN* FormOf(const EvilTwinBench& bench) {
    return dynamic_cast<EnemyForm_EVILZEPHYRKIN*>(bench.form);
}

// Deals one point more than the mark has left, so a single player shot defeats it through
// HitByShot, whatever its current hit points.
void DefeatMark(AttackMark* mark) {
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 1;
    shot.damage = mark->GetHitPoints() + 1.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
}

// The shake lengths differ on purpose, 5 frames against 7, so the test can tell whose keys were
// read. The wave share of 50 percent takes a 10 point mark down to 5, and the script callback
// stores the part number in DEFEATED.
const char* kShakeKeys =
    "EVILVALORIN_CAM_SHAKE_FREQUENCY = 8 EVILVALORIN_CAM_SHAKE_AMPLITUDE = 1 EVILVALORIN_CAM_SHAKE_ATTENUATION = 1 "
    "EVILVALORIN_CAM_SHAKE_RATE = 1 EVILVALORIN_CAM_SHAKE_FRAME = 5 "
    "EVILZEPHYRKIN_CAM_SHAKE_FREQUENCY = 8 EVILZEPHYRKIN_CAM_SHAKE_AMPLITUDE = 1 "
    "EVILZEPHYRKIN_CAM_SHAKE_ATTENUATION = 1 EVILZEPHYRKIN_CAM_SHAKE_RATE = 1 EVILZEPHYRKIN_CAM_SHAKE_FRAME = 7 "
    "ENEMY_EVILVALORIN_HIT_BY_ENERGY_WAVE_PERCENT = 50 ENEMY_EVILZEPHYRKIN_HIT_BY_ENERGY_WAVE_PERCENT = 50 "
    "function EvilZephyrkin_OnAttackMarkDefeated(p) DEFEATED = p end";

// Marks and waves of the three forms: the robots sound, shake, explode and call the shared
// callback; the decoy's hooks are empty; waves wear down the marks only, once per wave.
TEST(EvilTwinMarksTest, DefeatOrderShakeRulesCallbackAndWaves) {
    // The two robots scale with distance in opposite ways. Against the scripted value of 8,
    // Valorin expects 8 at 5 units and 2 at 20, while Zephyrkin expects 4 at 5 units and 8 at 20.
    struct Case {
        int32_t type;
        int32_t part;
        bool reacts;
        float nearScale;  // at 5 units
        float farScale;   // at 20 units
        float frames;
    } cases[] = {
        {kEvilValorinTypeId, 2, true, 1.0f, 0.25f, 5.0f},
        {kEvilZephyrkinFormType, 2, true, 0.5f, 1.0f, 7.0f},
        {kEvilZephyrkinDecoyFormType, 2, false, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EvilTwinBench bench(Options(c.type, kShakeKeys));
        // The cast goes to the humanoid base because the three form types share their attack-mark
        // calls there.
        auto* form = dynamic_cast<EnemyForm_Humanoid*>(bench.form);
        ASSERT_NE(form, nullptr);
        // Clears the global so that a part number left by the previous case cannot pass for this
        // one's callback.
        bench.Script("DEFEATED = nil");
        AttackMarkInfo info;
        info.hp = 10.0f;
        form->CreateAttackMark(c.part, info, 0.0f);
        AttackMark* mark = form->GetAttackMark(c.part);
        ASSERT_NE(mark, nullptr);
        bench.Frame();
        // The camera is set off from the part along z alone, so the distance between them is
        // exactly 20 units.
        const KaVector at = NamedPartWorldPosition(form, c.part);
        bench.bench.rig.PoseCamera(KaVector{at.x, at.y, at.z + 20.0f, 1.0f}, at);
        // Zeroes the shake first, so what is read later comes from this defeat.
        CamCtrlMgr_SetShake(nullptr, 0.0f, 0, 0, 0.0f);
        // Counted after the mark has been created and has run a frame, so its own effects are in
        // the baseline and one more means the explosion.
        const size_t partEffects = EffectsUnder(form->GetFormNode()).size();
        bench.ClearSounds();
        DefeatMark(mark);
        ASSERT_TRUE(mark->IsDefeated());
        const auto& plays = bench.bench.rig.sounds.plays;
        if (!c.reacts) {
            // For the decoy the mark still counts as defeated, but there is no hit sound, no
            // script call and no new effect.
            EXPECT_EQ(bench.Sounds(0x80087), 0);
            EXPECT_TRUE(IsScriptGlobalNil("DEFEATED")) << "no callback from a decoy";
            EXPECT_EQ(EffectsUnder(form->GetFormNode()).size(), partEffects);
        } else {
            ASSERT_GE(plays.size(), 2u);
            EXPECT_EQ(plays.front(), std::make_pair(0x80087, 1.0f)) << "the hit sound first";
            // The final sound can be any of ten consecutive ids, 0x40001 to 0x4000A, so the test
            // accepts the range.
            EXPECT_GE(plays.back().first, 0x40001);
            EXPECT_LE(plays.back().first, 0x4000A);
            EXPECT_FLOAT_EQ(plays.back().second, 1.3f);
            EXPECT_EQ(GetScriptGlobalInt("DEFEATED"), c.part) << "the shared callback name";
            EXPECT_EQ(EffectsUnder(form->GetFormNode()).size(), partEffects + 1) << "the explosion at the part";
            KaVector shake;
            float frames = 0.0f;
            ASSERT_EQ(CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr), 1);
            EXPECT_FLOAT_EQ(shake.x, 8.0f * c.farScale) << "at 20 units";
            EXPECT_FLOAT_EQ(frames, c.frames);
            // The mark is already defeated, so the near distance is tested by moving the camera
            // and calling the shake directly.
            bench.bench.rig.PoseCamera(KaVector{at.x, at.y, at.z + 5.0f, 1.0f}, at);
            // ShakeCameraAtPart is reached through the concrete types. One of the two casts gives
            // null for each robot, so just one call is made.
            if (auto* valorin = dynamic_cast<EnemyForm_EVILVALORIN*>(form)) valorin->ShakeCameraAtPart(c.part);
            if (auto* zephyrkin = dynamic_cast<EnemyForm_EVILZEPHYRKIN*>(form)) zephyrkin->ShakeCameraAtPart(c.part);
            ASSERT_EQ(CamCtrlMgr_GetShake(&shake, nullptr, nullptr, nullptr), 1);
            EXPECT_FLOAT_EQ(shake.x, 8.0f * c.nearScale) << "at 5 units";
        }

        // Waves: the open mark loses half, the HP stays, the earlier defeated mark opens the shock
        // wave, the same wave again changes nothing.
        form->CreateAttackMark(1, info, 0.0f);
        AttackMark* open = form->GetAttackMark(1);
        ASSERT_NE(open, nullptr);
        bench.Frame();
        // Read before the wave, since the enemy's own hit points must come out unchanged.
        const float hp = bench.enemy->GetHitPoints();
        const float direction[3] = {0.0f, 0.0f, 1.0f};
        // Half of the mark's 10 points are lost, leaving 5. The second call below passes the same
        // arguments, and without the repeat check it would lower the mark again.
        bench.enemy->HitByExplosionWave(0, direction, 1, 300.0f, 1.0f, 4, false);
        EXPECT_FLOAT_EQ(open->GetHitPoints(), 5.0f);
        EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), hp) << "waves never touch the HP";
        EXPECT_EQ(bench.ShockWaveOpened(), 1);
        bench.enemy->HitByExplosionWave(0, direction, 1, 300.0f, 1.0f, 4, false);
        EXPECT_FLOAT_EQ(open->GetHitPoints(), 5.0f) << "a repeated wave does nothing";
    }
}

TEST(EvilZephyrkinTest, BuildsItsModelDecoyLookBodiesAndPointer) {
    EvilTwinBench bench(Options(kEvilZephyrkinFormType));
    EnemyForm_EVILZEPHYRKIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(g_EvilZephyrkinForm, form);
    EXPECT_EQ(form->GetTypeId(), 24);
    EXPECT_TRUE(bench.enemy->IsKillable());
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    ASSERT_NE(form->GetDecoyLook(), nullptr);
    ASSERT_NE(form->GetDecoyLook()->GetNode(), nullptr);
    // The decoy look hangs under the form's node, so it follows the form, and it starts fully
    // transparent until a blink or fade shows it.
    EXPECT_EQ(form->GetDecoyLook()->GetNode()->GetParent(), form->GetFormNode());
    EXPECT_FLOAT_EQ(form->GetDecoyLook()->GetAlpha(), 0.0f);
    EXPECT_EQ(form->GetLauncherMount(), -1);
    auto* gun = dynamic_cast<WeaponEnemyLightGunEvilZephyrkin*>(form->GetWeapon());
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(dynamic_cast<EntityNodeBinder*>(gun->GetNode()), nullptr);
    EXPECT_EQ(dynamic_cast<EntityNodeBinder*>(gun->GetNode())->GetNodeIndex(), 35);
    EXPECT_EQ(form->GetPartBodies().size(), 19u);
    // After construction the test asks only that the removed bits are absent. Switching collision
    // off and on again must then give the exact named-part mask.
    for (const auto& [part, body] : form->GetPartBodies()) EXPECT_EQ(body->GetMask() & kNamedPartMaskRemoved, 0u);
    form->SetEnableCollision(0);
    form->SetEnableCollision(1);
    for (const auto& [part, body] : form->GetPartBodies()) EXPECT_EQ(body->GetMask(), kNamedPartMask) << part;
    EXPECT_EQ(form->GetBodyPartNode(BODY_PART_EVILZEPHYRKIN_MARK_LEFT_LOWER_ARM_2), 6);

    // Two forms: the newest serves the script; destroying either clears the pointer.
    Enemy* second = Enemy::Create(9, kEvilZephyrkinFormType, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    // While both forms live, the pointer must name the newer one.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_EvilZephyrkinForm, second->GetForm());
    // The node is fetched first because the enemy must not be touched after its release. It is
    // then released separately.
    SceneNode* node = second->GetNode();
    second->Grabable::Release();
    if (node != nullptr) node->Release();
    EXPECT_EQ(g_EvilZephyrkinForm, nullptr);
    // The first form is still alive here but no longer pointed to, so these calls must return
    // without touching it. Its flash frames and hidden flag are checked to prove that.
    EvilZephyrkinForm_SetDecoyFlash();
    EvilZephyrkinForm_Injured(41, 0);
    EvilZephyrkinForm_Hide();
    EXPECT_FALSE(EvilZephyrkinForm_IsInjuring());
    EXPECT_FLOAT_EQ(form->GetFlashFrames(), 0.0f) << "no form: the entries do nothing";
    EXPECT_FALSE(form->IsHidden());
}

TEST(EvilZephyrkinTest, BlinkThenFadeOnTheRealClock) {
    EvilTwinBench bench(Options(kEvilZephyrkinFormType));
    EnemyForm_EVILZEPHYRKIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    EntityObj* look = form->GetDecoyLook();
    // Both are requested before any frame runs, which shows that a fade asked for during a blink
    // is kept until the blink ends.
    EvilZephyrkinForm_SetDecoyFlash();
    EvilZephyrkinForm_SetDecoyFade();  // waits for the blink
    std::string pattern;
    for (int32_t i = 0; i < 30; ++i) {
        bench.Frame();
        // Each frame must match one look exactly: main at 1 with the decoy at 0, or main at 0 with
        // the decoy at 0.9. Any other mix adds a question mark and fails the pattern.
        const bool main = form->GetAlpha() == 1.0f && look->GetAlpha() == 0.0f;
        const bool decoy = form->GetAlpha() == 0.0f && look->GetAlpha() == 0.9f;
        pattern += main ? 'M' : decoy ? 'D' : '?';
    }
    // flashFrames 29 down to 0: n mod 10 >= 5 shows the decoy look.
    EXPECT_EQ(pattern, "DDDDDMMMMMDDDDDMMMMMDDDDDMMMMM");
    EXPECT_FLOAT_EQ(form->GetFadeFrames(), 60.0f) << "the fade has not started";
    bench.Frame();
    // The first fade frame takes 60 to 59. The two alphas always add up to 1 here: 59/60 for the
    // decoy look and 1/60 for the main one.
    EXPECT_FLOAT_EQ(form->GetFadeFrames(), 59.0f);
    EXPECT_FLOAT_EQ(look->GetAlpha(), 59.0f / 60.0f);
    EXPECT_FLOAT_EQ(form->GetAlpha(), 1.0f - 59.0f / 60.0f);
    // A delta of 2 takes two fade frames off in a single bench frame, 59 to 57.
    bench.bench.SetDelta(2.0f);  // the real clock runs the blend, not the game speed
    bench.Frame();
    EXPECT_FLOAT_EQ(form->GetFadeFrames(), 57.0f);
    bench.bench.SetDelta(1.0f);
    // Back at a delta of 1, 57 frames use up what is left. One more frame runs before the final
    // alphas are checked.
    bench.Frames(57);
    EXPECT_FLOAT_EQ(form->GetFadeFrames(), 0.0f);
    bench.Frame();
    EXPECT_FLOAT_EQ(form->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(look->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(form->GetFlashFrames(), 0.0f);
}

TEST(EvilZephyrkinTest, MotionsReachBothModels) {
    EvilTwinBench bench(Options(kEvilZephyrkinFormType));
    EnemyForm_EVILZEPHYRKIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    EntityObj* look = form->GetDecoyLook();
    KaMotion* motion = DataMgr_GetNodeMotion(kEvilZephyrkinBank, 11);
    ASSERT_NE(motion, nullptr);
    // Called on the form alone; the look must receive the same motion in its base slot, and later
    // the same frame and speed.
    form->SetMotion(motion, 0);
    EXPECT_EQ(form->GetBaseSlot(0).motion, motion);
    EXPECT_EQ(look->GetBaseSlot(0).motion, motion);
    form->SetMotionFrame(4.0f);
    form->SetMotionSpeed(0.25f);
    EXPECT_FLOAT_EQ(look->GetBaseSlot(0).frame, 4.0f);
    EXPECT_FLOAT_EQ(look->GetBaseSlot(0).speed, 0.25f);
    EXPECT_FLOAT_EQ(form->GetBaseSlot(0).frame, 4.0f);
    // The overlay is started on the look and not on the form, so ResetMotion has to clear the
    // look's overlay slots as well as its base slot.
    MotionSlot overlay(motion, 0);
    look->PlayOverlayMotion(overlay);
    form->ResetMotion();
    EXPECT_EQ(form->GetBaseSlot(0).motion, nullptr);
    EXPECT_EQ(look->GetBaseSlot(0).motion, nullptr);
    EXPECT_EQ(look->GetOverlaySlot(0).motion, nullptr) << "every slot of the decoy look";
}

TEST(EvilZephyrkinTest, HurtCodesRowsAndTheWindow) {
    // The three numbers of a row are the fade-in, the fade-out and the hold added after the
    // motion. Code 41 is expected to use row 4 and code 70 row 7.
    EvilTwinBench bench(Options(kEvilZephyrkinFormType,
                                "EVILZEPHYRKIN_HURT_MOTION_PARAM = { [4] = { [1] = {2, 3, 4} }, [7] = { [1] = {5, 6, 7} } }"));
    EnemyForm_EVILZEPHYRKIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    // Lets the real and the game time be set apart, which the slow-motion check below depends on.
    testsupport::SplitClocks clocks;
    // Finds the first of the four overlay slots with a motion, so the test does not depend on
    // which slot the form picks. Null means nothing is playing.
    auto overlay = [&]() -> const MotionSlot* {
        for (int32_t slot = 0; slot < 4; ++slot)
            if (form->GetOverlaySlot(slot).motion != nullptr) return &form->GetOverlaySlot(slot);
        return nullptr;
    };
    EvilZephyrkinForm_Injured(42, 0);
    EXPECT_EQ(overlay(), nullptr) << "other codes play nothing";
    // Code 41 alternates between motions 12 and 11. The 70 in between does not disturb the turn:
    // the third 41 plays 12 again.
    struct Step {
        int32_t code;
        int32_t motion;
        float fadeIn, fadeOut, hold;
    } steps[] = {{41, 12, 2, 3, 4}, {41, 11, 2, 3, 4}, {70, 10, 5, 6, 7}, {41, 12, 2, 3, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.motion);
        // Taken before the hurt call, because the window is measured from the moment the hurt
        // starts.
        const double now = clocks.realTime;
        EvilZephyrkinForm_Injured(s.code, 0);
        const MotionSlot* record = overlay();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->motion, DataMgr_GetNodeMotion(kEvilZephyrkinBank, s.motion));
        EXPECT_FLOAT_EQ(record->speed, 0.7f);
        EXPECT_FLOAT_EQ(record->fadeIn, s.fadeIn);
        EXPECT_FLOAT_EQ(record->fadeOut, s.fadeOut);
        EXPECT_EQ(record->allChannelsFilter, &IsEvilZephyrkinHurtNode);
        // The window ends at start + motion length + hold, so it outlasts the motion by 4 for code
        // 41 and by 7 for code 70.
        const float until = static_cast<float>(now + testsupport::EvilTwinHurtMotionLength(s.motion) + s.hold);
        EXPECT_FLOAT_EQ(form->GetHurtUntil(), until);
        EXPECT_TRUE(EvilZephyrkinForm_IsInjuring());
        // Stops the motion but leaves the window open, so the code 70 that follows must be
        // refused.
        EvilZephyrkinForm_ResetInjure();
        EXPECT_EQ(overlay(), nullptr);
        EvilZephyrkinForm_Injured(70, 0);
        EXPECT_EQ(overlay(), nullptr) << "refused inside the window though the motion was stopped";
        // Slow motion: the game clock lags; IsInjuring reads it, Injured the real one.
        clocks.realTime = until + 1.0;
        clocks.gameTime = until - 1.0;
        EXPECT_TRUE(EvilZephyrkinForm_IsInjuring());
        // Brings the game clock level, so the next step starts outside the window on both clocks.
        clocks.gameTime = clocks.realTime;
    }
    // Four hurts were accepted but the count is 3, the number of 41 codes; code 70 and the refused
    // calls do not add to it.
    EXPECT_EQ(form->GetHurtCount(), 3);
    // The sum shows that two of these four nodes pass the filter, but not which two.
    EXPECT_EQ(IsEvilZephyrkinHurtNode(1) + IsEvilZephyrkinHurtNode(2) + IsEvilZephyrkinHurtNode(54) +
                  IsEvilZephyrkinHurtNode(55),
              2);
}

TEST(EvilZephyrkinTest, CannonBulletWithAndWithoutParameters) {
    EvilTwinBench bench(Options(kEvilZephyrkinFormType));
    EnemyForm_EVILZEPHYRKIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    // Collects the bullets among the effects under the scene root. It is run anew for each count,
    // since bullets from earlier cases may still be there.
    auto bullets = [] {
        std::vector<Bullet*> out;
        for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode()))
            if (auto* bullet = dynamic_cast<Bullet*>(effect)) out.push_back(bullet);
        return out;
    };
    KaMatrix node;
    // Node 35 is also where the gun's binder sits. Its matrix gives the expected starting point of
    // the bullet.
    form->GetNodeMatrix(&node, 35, 1);
    struct Case {
        // EX_PARAM_NUM decides which globals count. With 4, the fourth doubles the speed, 1.66 * 2
        // = 3.32; with 3, the same value is ignored; with 0, the coordinates are ignored too and
        // the target is the origin.
        const char* script;
        KaVector target;
        float speed;
    } cases[] = {
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 0 EX_PARAM2 = 5 EX_PARAM3 = -30 EX_PARAM4 = 2", {0, 5, -30, 1}, 3.32f},
        {"EX_PARAM_NUM = 3 EX_PARAM1 = 0 EX_PARAM2 = 5 EX_PARAM3 = -30 EX_PARAM4 = 2", {0, 5, -30, 1}, 1.66f},
        {"EX_PARAM_NUM = 0 EX_PARAM1 = 9 EX_PARAM2 = 9 EX_PARAM3 = 9", {0, 0, 0, 1}, 1.66f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        bench.Script(c.script);
        const size_t before = bullets().size();
        bench.ClearSounds();
        form->CallProc(ENEMY_PROC_EVILZEPHYRKIN_CREATE_A_BULLET_TO);
        const std::vector<Bullet*> now = bullets();
        ASSERT_EQ(now.size(), before + 1);
        // Takes the last entry as the new bullet, which relies on new effects being listed after
        // older ones.
        Bullet* bullet = now.back();
        EXPECT_NEAR(bullet->GetPosition().x, node.m[12], 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, node.m[13], 1e-3f);
        const KaVector& v = bullet->GetVelocityPerFrame();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.speed, 1e-3f);
        const KaVector& d = bullet->GetDirection();
        const KaVector to{c.target.x - node.m[12], c.target.y - node.m[13], c.target.z - node.m[14], 0};
        const float len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        // Avoids dividing by zero if the node sits on the target itself.
        if (len > 1e-3f) {
            EXPECT_NEAR(d.z, to.z / len, 1e-3f) << "towards the target";
        }
        EXPECT_EQ(bench.Sounds(0x70004), 1);
    }
    // In Lua 0/0 gives a NaN. The count is set to 4 so that the fourth parameter is really read.
    bench.Script("EX_PARAM_NUM = 4 EX_PARAM4 = 0/0");
    const size_t before = bullets().size();
    form->CallProc(ENEMY_PROC_EVILZEPHYRKIN_CREATE_A_BULLET_TO);
    // A code belonging to the evil Valorin, which this form must ignore.
    form->CallProc(ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION);
    EXPECT_EQ(bullets().size(), before) << "a speed that is not a number, and other codes: no bullet";
}

TEST(EvilZephyrkinTest, LauncherGaugeHideShowAndTransformOut) {
    EvilTwinBench bench(Options(kEvilZephyrkinFormType));
    EnemyForm_EVILZEPHYRKIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    EvilZephyrkinForm_BindMissileLauncher();
    // A mount of -1 means no launcher is bound, so any index from 0 up shows that one is.
    ASSERT_GE(form->GetLauncherMount(), 0);
    SceneObj* launcher = form->GetMountedObject(form->GetLauncherMount());
    ASSERT_NE(launcher, nullptr);
    auto* binder = dynamic_cast<EntityNodeBinder*>(launcher->GetNode());
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->GetNodeIndex(), 3) << "raw node 3";
    EvilZephyrkinForm_UnbindMissileLauncher();
    EXPECT_EQ(form->GetLauncherMount(), -1);
    // Repeated with nothing mounted, to cover the empty case.
    EvilZephyrkinForm_UnbindMissileLauncher();

    EvilZephyrkinForm_CreateHpGauge();
    UIHPGauge* gauge = form->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    // A second create must keep the existing gauge, not replace it.
    EvilZephyrkinForm_CreateHpGauge();
    EXPECT_EQ(form->GetHpGauge(), gauge);
    // The shown value is capped at 1000, loses its fraction (321.9 gives 321) and stops at 0. The
    // lower limit has to apply before the conversion, since turning a negative float into an
    // unsigned integer is undefined in C++.
    for (const auto& [hp, shown] : {std::pair{2000.0f, 1000u}, std::pair{321.9f, 321u}, std::pair{-5.0f, 0u}}) {
        bench.enemy->SetHitPoints(hp);
        bench.Frame();
        EXPECT_EQ(gauge->GetTargetHp(), shown) << hp;
    }
    EvilZephyrkinForm_DestroyHpGauge();
    EXPECT_EQ(form->GetHpGauge(), nullptr);
    // The last gauge case left the enemy at -5, so it gets positive hit points again before the
    // hiding checks.
    bench.enemy->SetHitPoints(500.0f);

    EvilZephyrkinForm_Hide();
    EXPECT_TRUE(form->IsHidden());
    Contact hit{};
    for (const auto& [part, body] : form->GetPartBodies()) EXPECT_EQ(body->GetMask(), 0u) << part;
    // Showing must restore the full mask on all parts, not just clear the hidden flag.
    EvilZephyrkinForm_Show();
    EXPECT_FALSE(form->IsHidden());
    for (const auto& [part, body] : form->GetPartBodies()) EXPECT_EQ(body->GetMask(), kNamedPartMask) << part;
    (void)hit;

    form->TransformOut(0);
    EXPECT_EQ(form->GetState(), EFS_TRANSFORM_OUT_END);
    // The transform-out left the form in its end state, so the state is reset before Explode is
    // tried, and the sounds are cleared so that its one play can be counted.
    form->ForceState(EFS_NONE);
    bench.ClearSounds();
    form->Explode(0);
    EXPECT_EQ(bench.Sounds(0x30000), 1);
}

}  // namespace evil_zephyrkin_test
