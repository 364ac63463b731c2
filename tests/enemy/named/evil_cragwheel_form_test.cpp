// The evil Cragwheel: variant and model from the creation parameters, the two instance pointers,
// the gauge of instance A, the hurt table and window, the per-instance callback, the gun
// procedures and the attack-mark connection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/evil_cragwheel_script.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/enemy/named_bench.h"
#include "ui/hud/ui_hp_gauge.h"

using testsupport::EffectsUnder;
using testsupport::NamedBench;
using testsupport::NamedBenchOptions;

namespace {

// Describes a bench with one evil Cragwheel. The script sets the creation parameters, so it has to
// be given here and not after the form is built. With bank set to false the form must manage
// without its own model bank.
NamedBenchOptions Options(const char* script, bool bank = true) {
    NamedBenchOptions options;
    options.type = kEvilCragwheelTypeId;
    options.script = script;
    options.loadCragwheelBank = bank;
    return options;
}

EnemyForm_EVILCRAGWHEEL* FormOf(const NamedBench& bench) {
    return dynamic_cast<EnemyForm_EVILCRAGWHEEL*>(bench.form);
}

// Collects the bullets under the scene root in the order in which EffectsUnder lists them. The
// tests take the last one as the newest.
std::vector<Bullet*> Bullets() {
    std::vector<Bullet*> out;
    for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode()))
        if (auto* bullet = dynamic_cast<Bullet*>(effect)) out.push_back(bullet);
    return out;
}

// Does one point more damage than the mark has left, so a single hit is enough whatever its hit
// points are.
void DefeatMark(AttackMark* mark) {
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 1;
    shot.damage = mark->GetHitPoints() + 1.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
}

TEST(EvilCragwheelTest, VariantAndModelFromTheCreationParameters) {
    struct Case {
        const char* script;
        bool bank;
        int32_t variant;
        bool instanceB;
        int32_t nodes;
    } cases[] = {
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 2", true, 2, true, testsupport::kNamedCragwheelNodesB},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 5", true, 5, false, testsupport::kNamedCragwheelNodesA},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 0", true, 0, false, testsupport::kNamedCragwheelNodesA},
        {"EX_PARAM_NUM = 0 EX_PARAM1 = 2", true, 0, false, 3},
        {"EX_PARAM_NUM = 2 EX_PARAM1 = 2", true, 0, false, 3},
        {"EX_PARAM_NUM = 1 EX_PARAM1 = 2", false, 2, true, 3},  // bank 147 missing: the common model
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.bank ? "" : " without bank 147"));
        // Built anew for each row and destroyed at the end of it, which clears the global pointer.
        // Without that the check for a null pointer of the other instance would fail in a later
        // row.
        NamedBench bench(Options(c.script, c.bank));
        EnemyForm_EVILCRAGWHEEL* form = FormOf(bench);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetVariant(), c.variant);
        EXPECT_EQ(form->IsInstanceB(), c.instanceB);
        EXPECT_EQ(form->GetNodeCount(), c.nodes);
        // Exactly one of the two pointers may be set, and it must be the one that belongs to the
        // variant.
        EXPECT_EQ(c.instanceB ? g_EvilCragwheelFormB : g_EvilCragwheelFormA, form);
        EXPECT_EQ(c.instanceB ? g_EvilCragwheelFormA : g_EvilCragwheelFormB, nullptr);
        EXPECT_TRUE(bench.enemy->IsKillable());
        EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
        EXPECT_EQ(form->GetTypeId(), 26);
    }
    EXPECT_EQ(g_EvilCragwheelFormA, nullptr);
    EXPECT_EQ(g_EvilCragwheelFormB, nullptr);
}

TEST(EvilCragwheelTest, GaugeOnlyForInstanceA) {
    {
        NamedBench bench(Options("EX_PARAM_NUM = 1 EX_PARAM1 = 2"));
        // The function reaches its form through the pointer of instance A, which is null here, so
        // the call has no effect on the living B.
        EvilCragwheelForm_CreateHpGauge();
        EXPECT_EQ(FormOf(bench)->GetHpGauge(), nullptr) << "only instance B alive";
    }
    NamedBench bench(Options("EX_PARAM_NUM = 1 EX_PARAM1 = 1"));
    EvilCragwheelForm_CreateHpGauge();
    UIHPGauge* gauge = FormOf(bench)->GetHpGauge();
    ASSERT_NE(gauge, nullptr);
    // A second call must keep the existing gauge instead of building another over it.
    EvilCragwheelForm_CreateHpGauge();
    EXPECT_EQ(FormOf(bench)->GetHpGauge(), gauge);
    bench.enemy->SetHitPoints(2000.0f);
    bench.Frame();
    // The gauge shows whole points and is capped at 1000, so 2000 becomes 1000 and, further down,
    // 321.9 is cut to 321.
    EXPECT_EQ(gauge->GetTargetHp(), 1000u);
    bench.enemy->SetHitPoints(321.9f);
    bench.Frame();
    EXPECT_EQ(gauge->GetTargetHp(), 321u);
    EvilCragwheelForm_DestroyHpGauge();
    EXPECT_EQ(FormOf(bench)->GetHpGauge(), nullptr);
    // Destroying twice must do no harm: the second call finds no gauge.
    EvilCragwheelForm_DestroyHpGauge();
}

TEST(EvilCragwheelTest, HurtTablePlaysListedPairsOnly) {
    // Here -1 stands for a pair without a motion. Code 10 reacts on parts 23 and 24 but not on 17
    // and 18, whereas code 30 reacts on 17, 18 and 23. Codes 0, 20 and 40 give nothing for the
    // parts tried.
    struct Case {
        int32_t code, part, motion;
    } cases[] = {
        {10, 23, 18}, {10, 24, 19}, {10, 17, -1}, {10, 18, -1}, {30, 17, 16}, {30, 18, 17}, {30, 23, 18},
        {50, 24, 19}, {50, 2, -1}, {20, 23, -1}, {40, 24, -1}, {0, 23, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(EvilCragwheelHurtMotion(c.code, c.part), c.motion) << c.code << "/" << c.part;

    // The row for code 30 and part 17 is [3][1]. Its values are the fade-in 2, the fade-out 3 and
    // 4 extra frames for the hurt window.
    NamedBench bench(Options("EX_PARAM_NUM = 1 EX_PARAM1 = 1 "
                             "EVILCRAGWHEEL_HURT_MOTION_PARAM = { [3] = { [1] = {2, 3, 4} } }"));
    EnemyForm_EVILCRAGWHEEL* form = FormOf(bench);
    // Returns the first of the four overlay slots that holds a motion, or null when none is
    // playing, so the test need not know which slot the form picks.
    auto overlay = [&]() -> const MotionSlot* {
        for (int32_t slot = 0; slot < 4; ++slot)
            if (form->GetOverlaySlot(slot).motion != nullptr) return &form->GetOverlaySlot(slot);
        return nullptr;
    };
    EvilCragwheelAForm_Injured(20, 23);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_FALSE(EvilCragwheelAForm_IsInjuring()) << "an unlisted pair leaves the window closed";
    EvilCragwheelBForm_Injured(30, 17);
    EXPECT_EQ(overlay(), nullptr) << "the B entries do not reach instance A";
    // Read before the call, because the end of the window is stored as an absolute game time.
    const double now = static_cast<double>(bench.bench.game.frames);
    EvilCragwheelAForm_Injured(30, 17);
    const MotionSlot* record = overlay();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->motion, DataMgr_GetNodeMotion(kEvilCragwheelBank, 16));
    EXPECT_FLOAT_EQ(record->speed, 0.7f);
    EXPECT_FLOAT_EQ(record->fadeIn, 2.0f);
    EXPECT_FLOAT_EQ(record->fadeOut, 3.0f);
    EXPECT_EQ(record->allChannelsFilter, &IsEvilCragwheelHurtNode);
    // The window lasts 26 frames plus the 4 from the script row, 30 in all.
    EXPECT_FLOAT_EQ(form->GetInjureEndTime(), static_cast<float>(now + 26.0 + 4.0));
    EXPECT_TRUE(EvilCragwheelAForm_IsInjuring());
    // Takes the overlay away but leaves the end time alone, so a new hurt motion is still refused
    // until that time has passed.
    EvilCragwheelAForm_ResetInjure();
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(EvilCragwheelAForm_IsInjuring()) << "ResetInjure keeps the window";
    EvilCragwheelAForm_Injured(10, 23);
    EXPECT_EQ(overlay(), nullptr) << "refused inside the window";
    // One frame more than the window of 30, which puts the clock past its end.
    bench.bench.AdvanceGameTime(31);
    EXPECT_FALSE(EvilCragwheelAForm_IsInjuring());
    EvilCragwheelAForm_Injured(10, 23);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->motion, DataMgr_GetNodeMotion(kEvilCragwheelBank, 18));
    EXPECT_FLOAT_EQ(overlay()->fadeIn, 0.0f) << "row [1][1] missing: no fades";
    // Each result adds 0 or 1, so exactly two of these four nodes must pass the filter.
    EXPECT_EQ(IsEvilCragwheelHurtNode(1) + IsEvilCragwheelHurtNode(2) + IsEvilCragwheelHurtNode(46) +
                  IsEvilCragwheelHurtNode(47),
              2);
}

// Runs the same steps once for each instance. Both callbacks are defined every time, so calling
// the wrong one would leave a value in the wrong global.
TEST(EvilCragwheelTest, EachInstanceCallsItsOwnCallback) {
    const char* callbacks =
        "function EvilCragwheelA_OnAttackMarkDefeated(p) A_DEFEATED = p end "
        "function EvilCragwheelB_OnAttackMarkDefeated(p) B_DEFEATED = p end "
        "ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT = 50";
    for (const bool instanceB : {false, true}) {
        SCOPED_TRACE(instanceB);
        NamedBench bench(Options(instanceB ? "EX_PARAM_NUM = 1 EX_PARAM1 = 2" : "EX_PARAM_NUM = 1 EX_PARAM1 = 3"));
        bench.Script(callbacks);
        // Both globals start as nil, so a value found later can only come from this round's
        // defeat.
        bench.Script("A_DEFEATED = nil B_DEFEATED = nil");
        EnemyForm_EVILCRAGWHEEL* form = FormOf(bench);
        AttackMarkInfo info;
        info.hp = 10.0f;
        form->CreateAttackMark(BODY_PART_EVILCRAGWHEEL_MARK_LEFT_SWORD, info, 0.0f);
        AttackMark* mark = form->GetAttackMark(BODY_PART_EVILCRAGWHEEL_MARK_LEFT_SWORD);
        ASSERT_NE(mark, nullptr);
        bench.Frame();
        bench.bench.rig.sounds.plays.clear();
        DefeatMark(mark);
        ASSERT_TRUE(mark->IsDefeated());
        // A_DEFEATED stays nil exactly when the form is instance B, and the line below demands the
        // reverse for the other global.
        EXPECT_EQ(IsScriptGlobalNil("A_DEFEATED"), instanceB);
        EXPECT_EQ(IsScriptGlobalNil("B_DEFEATED"), !instanceB);
        EXPECT_EQ(bench.bench.rig.sounds.Count(0x80087), 1);

        // Waves wear down the marks (a defeated one opens the shock wave), never the HP.
        form->CreateAttackMark(BODY_PART_EVILCRAGWHEEL_MARK_RIGHT_SWORD, info, 0.0f);
        const float direction[3] = {0.0f, 0.0f, 1.0f};
        bench.enemy->HitByExplosionWave(0, direction, 1, 300.0f, 1.0f, 4, false);
        // The script sets 50 percent, so a mark of 10 hit points is left with 5. The 300 passed to
        // the wave reaches neither the mark nor the enemy's hit points.
        EXPECT_FLOAT_EQ(form->GetAttackMark(BODY_PART_EVILCRAGWHEEL_MARK_RIGHT_SWORD)->GetHitPoints(), 5.0f);
        EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f);
        EXPECT_EQ(bench.MarkBroken(), 1);
        bench.bench.rig.sounds.plays.clear();
        form->Explode(0);
        EXPECT_EQ(bench.bench.rig.sounds.Count(0x30000), 1);
    }
}

TEST(EvilCragwheelTest, GunProceduresFlyAtTheLastSetSpeedToTheTarget) {
    NamedBench bench(Options("EX_PARAM_NUM = 1 EX_PARAM1 = 1"));
    EnemyForm_EVILCRAGWHEEL* form = FormOf(bench);
    // The first three values are the target, the next three an offset from the node and EX_PARAM7
    // is the node index. EX_PARAM8 and EX_PARAM9 are both speeds, kept different so that the test
    // can tell which one the bullet ends up with. The last three are its scale.
    bench.Script(
        "EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = -40 EX_PARAM4 = 0 EX_PARAM5 = 1 EX_PARAM6 = 0 EX_PARAM7 = 9 "
        "EX_PARAM8 = 5 EX_PARAM9 = 4 EX_PARAM10 = 2 EX_PARAM11 = 3 EX_PARAM12 = 4");
    KaMatrix node;
    form->GetNodeMatrix(&node, 9, 1);
    const KaVector start{node.m[12], node.m[13] + 1.0f, node.m[14], 1.0f};
    // The target lies at z = -40, hence the added 40. From a start at (0, 1, 0) the distance would
    // be about 40.01, and at speed 4 the life about 10 frames.
    const float distance = std::sqrt(start.x * start.x + start.y * start.y + (start.z + 40.0f) * (start.z + 40.0f));
    for (const int32_t proc : {ENEMY_PROC_CUSTOM_FEIGN_ATTACK, ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION}) {
        SCOPED_TRACE(proc);
        // No frame runs between the rounds, so the bullet of the first procedure is still there.
        // The test therefore checks for one more bullet and not for a total of one.
        const size_t before = Bullets().size();
        bench.bench.rig.sounds.plays.clear();
        form->CallProc(proc);
        const std::vector<Bullet*> bullets = Bullets();
        ASSERT_EQ(bullets.size(), before + 1);
        Bullet* bullet = bullets.back();
        EXPECT_NEAR(bullet->GetPosition().x, start.x, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, start.y, 1e-3f);
        const KaVector& v = bullet->GetVelocityPerFrame();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 4.0f, 1e-3f) << "the speed call decides";
        EXPECT_NEAR(bullet->GetLife(), distance / 4.0f, 1e-2f) << "it ends on the target";
        EXPECT_EQ(bench.bench.rig.sounds.Count(0x70004), 1);
        if (proc == ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION) {
            EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[0], 2.0f);
            EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[5], 3.0f);
            EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[10], 4.0f);
        }
    }
    // An index past the last node, a negative one and the largest 32-bit integer. All must be
    // refused before a bullet or a sound is made.
    for (const char* node : {"EX_PARAM7 = 47", "EX_PARAM7 = -1", "EX_PARAM7 = 2147483647"}) {
        bench.Script(node);
        const size_t before = Bullets().size();
        bench.bench.rig.sounds.plays.clear();
        form->CallProc(ENEMY_PROC_CUSTOM_FEIGN_ATTACK);
        EXPECT_EQ(Bullets().size(), before) << node << ": no bullet outside the model";
        EXPECT_EQ(bench.bench.rig.sounds.Count(0x70004), 0);
    }
    bench.Script("EX_PARAM7 = 9");
    // Not-a-number as the speed, infinity in the target and negative infinity in the scale. The
    // good values are put back after each round, so each bad one is tried alone.
    for (const char* bad : {"EX_PARAM9 = 0/0", "EX_PARAM3 = math.huge", "EX_PARAM12 = -math.huge"}) {
        bench.Script(bad);
        const size_t before = Bullets().size();
        bench.bench.rig.sounds.plays.clear();
        form->CallProc(ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION);
        EXPECT_EQ(Bullets().size(), before) << bad << ": refused";
        bench.Script("EX_PARAM3 = -40 EX_PARAM9 = 4 EX_PARAM12 = 4");
    }
    // Nothing has cleared the sound list since the last refused call, so this also shows that the
    // refusal itself was silent.
    form->CallProc(47);
    EXPECT_EQ(bench.bench.rig.sounds.plays.size(), 0u) << "other codes do nothing";
}

TEST(EvilCragwheelTest, MarkConnectionAndTableAndPointerRules) {
    // Without creation parameters the variant is 0, which makes this form instance A. The pointer
    // checks at the end depend on that.
    NamedBench bench(Options("EX_PARAM_NUM = 0"));
    EnemyForm_EVILCRAGWHEEL* form = FormOf(bench);
    AttackMarkInfo info;
    form->CreateAttackMark(BODY_PART_EVILCRAGWHEEL_MARK_RIGHT_SWORD, info, 0.0f);
    AttackMark* mark = form->GetAttackMark(BODY_PART_EVILCRAGWHEEL_MARK_RIGHT_SWORD);
    ASSERT_NE(mark, nullptr);
    // The mark may already be connected from its creation. Two more calls must still leave one
    // listener of each kind, or a single hit would be handled several times.
    form->ConnectAttackMark(mark);
    form->ConnectAttackMark(mark);
    EXPECT_EQ(mark->GetHitListeners().size(), 1u) << "connecting again replaces the delegates";
    EXPECT_EQ(mark->GetDefeatedListeners().size(), 1u);
    form->DisconnectAttackMark(mark);
    EXPECT_EQ(mark->GetHitListeners().size(), 1u) << "disconnecting does nothing";

    const auto& bodies = form->GetPartBodies();
    EXPECT_EQ(bodies.size(), 17u);
    for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask(), 0x14000000u) << part;
    // Switching collision off and on again must bring back this form's own mask and not some
    // general default.
    form->SetEnableCollision(0);
    form->SetEnableCollision(1);
    for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask(), 0x14000000u) << part;
    EXPECT_EQ(form->GetBodyPartNode(24), 43);
    EXPECT_EQ(form->GetBodyPartNode(BODY_PART_EVILCRAGWHEEL_LEFT_FOOT_TIRE), 38);
    const BodyPartRecord* leg = EnemyForm_EVILCRAGWHEEL_BodyPart::Get().FindPart(23);
    ASSERT_NE(leg, nullptr);
    // This is 10 degrees in radians.
    EXPECT_FLOAT_EQ(leg->angles[0], 0.17453292f);
    EXPECT_FLOAT_EQ(leg->offset[2], -0.3f);

    // Two forms of instance A: the second overwrites the pointer and destroying it clears it.
    Enemy* second = bench.Create(9, kEvilCragwheelTypeId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(g_EvilCragwheelFormA, second->GetForm());
    NamedBench::Destroy(second);
    // The first form is still alive at this point, but nothing points to it any more. The hurt
    // call below therefore finds no form and leaves the window closed.
    EXPECT_EQ(g_EvilCragwheelFormA, nullptr);
    EvilCragwheelAForm_Injured(10, 23);
    EXPECT_FALSE(EvilCragwheelAForm_IsInjuring());
}

}  // namespace
