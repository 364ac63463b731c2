// The partner-robot actors: their tables and bodies, no damage and the shield mark for a player's
// shot only, and each member's procedures (bullets, node turn, model changes), with the script
// node numbers and numbers that are not finite refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "datakit/xw_container_writer.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/robot_actor_forms.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/form_bench.h"
#include "support/framework/print_capture.h"
#include "support/game/textured_model_bank.h"
#include "vfx/effect/plix_effect_variants.h"

using testsupport::FormBench;
using testsupport::FormBenchBank;
using testsupport::FormBenchOptions;

namespace robot_actor_forms_test {

// Checks the three partner-robot actors, which share one base form, take no damage and act through
// numbered procedures. A test loads small cube models as banks, creates one actor, sets the
// EX_PARAM script globals and calls a procedure. It then compares what changed: bullets in the
// scene, sounds played, node overrides or the model. Script globals outlive a call, so loops put
// good values back before each bad one. The node counts decide which script node numbers are
// valid: 0 up to the count minus one.
constexpr int32_t kZephyrkinNodes = 53;
constexpr int32_t kZephyrkinCannonNodes = 60;
constexpr int32_t kCragwheelNodes = 47;
constexpr int32_t kValorinNodes = 46;
constexpr int32_t kValorinEventNodes = 50;
constexpr int32_t kBulletSound = 0x70004;

// Models of `count` entries of bank `bank`, with the node counts given by entry (3 otherwise).
FormBenchBank ModelBank(int32_t bank, int32_t count, std::vector<std::pair<int32_t, int32_t>> nodes) {
    FormBenchBank out{bank, {}};
    for (int32_t entry = 0; entry < count; ++entry) {
        int32_t n = 3;
        // The entry's place in the bank is its model number, so the unnamed entries are still
        // made, as fillers with 3 nodes. If an entry is listed twice, the last count wins.
        for (const auto& [e, c] : nodes)
            if (e == entry) n = c;
        out.entries.push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(n)));
    }
    return out;
}

// Without variants the last model of two banks is left out, entry 1 for the Zephyrkin and entry 6
// for the Valorin, so changing to it must fail while the normal model still loads. The Cragwheel's
// bank is the same either way.
FormBenchOptions ActorOptions(int32_t type, bool withVariants = true) {
    FormBenchOptions options;
    options.type = type;
    options.hitPoints = 100.0f;
    options.extraEffects = {336, 397, 406, 413, 418};
    options.script = "ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    options.banks = {
        ModelBank(kZephyrkinActorBank, withVariants ? 2 : 1,
                  {{0, kZephyrkinNodes}, {1, kZephyrkinCannonNodes}}),
        ModelBank(kCragwheelActorBank, 4, {{3, kCragwheelNodes}}),
        ModelBank(kValorinActorBank, withVariants ? 7 : 6, {{5, kValorinNodes}, {6, kValorinEventNodes}}),
    };
    return options;
}

// Collects the bullets of the whole scene, not of one shooter, so callers compare the count before
// and after a call.
std::vector<Bullet*> Bullets() {
    std::vector<Bullet*> out;
    for (PlixEffect* effect : testsupport::EffectsUnder(SceneMgr_GetRootNode()))
        if (auto* bullet = dynamic_cast<Bullet*>(effect)) out.push_back(bullet);
    return out;
}

float Length(const KaVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Distance(const KaVector& a, const KaVector& b) {
    return Length(KaVector{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f});
}

// The one new bullet of a procedure, or null when it made none or more.
Bullet* CallForOneBullet(FormBench& bench, int32_t proc) {
    const size_t before = Bullets().size();
    // Emptied before the call, so that a later Count covers the plays of this procedure alone.
    bench.rig.sounds.plays.clear();
    bench.form->CallProc(proc);
    const std::vector<Bullet*> after = Bullets();
    return after.size() == before + 1 ? after.back() : nullptr;
}

// A form that was never given an override may have no array at all, which counts as none. The node
// indexes the array unchecked, so callers pass only nodes of the model.
bool HasOverride(const EntityObj* form, int32_t node) {
    const KaNodeOverride* overrides = form->GetNodeOverrides();
    return overrides != nullptr && overrides[node].type != KA_OBJECT_OVERRIDE_NONE;
}

// One table row per actor, each on its own bench. The part and its node are a single sample of the
// part table, while the mask is checked on all bodies.
TEST(RobotActorFormsTest, EachMemberHasItsModelTableAndNoDamageFlags) {
    struct Case {
        int32_t type;
        int32_t nodes;
        size_t bodies;
        int32_t part, partNode;
        bool gun;
    } cases[] = {
        {kZephyrkinActorTypeId, kZephyrkinNodes, 17, 18, 35, true},
        {kCragwheelActorTypeId, kCragwheelNodes, 13, 24, 43, false},
        {kValorinActorTypeId, kValorinNodes, 16, 8, 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(c.type));
        FormBench bench(ActorOptions(c.type));
        auto* form = dynamic_cast<EnemyForm_RobotActor*>(bench.form);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetTypeId(), c.type);
        EXPECT_EQ(form->GetNodeCount(), c.nodes);
        EXPECT_FALSE(bench.enemy->IsKillable());
        EXPECT_FALSE(bench.enemy->IsEnergyWaveDamageable()) << "explosion waves pass the actors by";
        EXPECT_NE(form->GetAllyShieldMark(), nullptr);
        EXPECT_EQ(form->GetBodyPartNode(c.part), c.partNode);
        EXPECT_EQ(form->GetPartBodies().size(), c.bodies);
        for (const auto& [part, body] : form->GetPartBodies())
            EXPECT_EQ(body->GetMask(), 0x14808000u) << part;
        // The two checks belong together: the Zephyrkin holds a weapon of exactly this class, and
        // the other two hold no weapon of any class.
        EXPECT_EQ(dynamic_cast<WeaponFriendlyLightGunE08*>(form->GetWeapon()) != nullptr, c.gun);
        EXPECT_EQ(c.gun, form->GetWeapon() != nullptr);
        EXPECT_FLOAT_EQ(form->GetAttackInMotionLength(), 0.0f);
        const size_t effects = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
        form->Explode(0);
        EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), effects) << "no explosion";
    }
}

// Reads the static part tables directly, without building an enemy. A part that a table lacks is
// found as null.
TEST(RobotActorFormsTest, TablesKeepTheirRows) {
    // The Cragwheel keeps the evil Cragwheel's rows of its 13 parts, tilted lower legs included.
    const EnemyForm_Humanoid_BodyPart& cragwheel = EnemyForm_CRAGWHEEL_BodyPart::Get();
    EXPECT_EQ(cragwheel.GetRecords().size(), 13u);
    EXPECT_EQ(cragwheel.FindPart(71), nullptr) << "no tyre";
    EXPECT_EQ(cragwheel.FindPart(73), nullptr) << "no sword";
    const BodyPartRecord* leg = cragwheel.FindPart(23);
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->node, 37);
    // The angle is in radians: 0.17453292 is 10 degrees.
    EXPECT_FLOAT_EQ(leg->angles[0], 0.17453292f);
    EXPECT_FLOAT_EQ(leg->offset[2], -0.3f);

    struct Row {
        const EnemyForm_Humanoid_BodyPart* table;
        int32_t part, node;
        float offset[3];
    } rows[] = {
        {&EnemyForm_ZEPHYRKIN_BodyPart::Get(), 1, 1, {0.0f, 0.84f, 0.0f}},
        {&EnemyForm_ZEPHYRKIN_BodyPart::Get(), 10, 32, {-0.5f, -0.2f, 0.0f}},
        {&EnemyForm_VALORIN_BodyPart::Get(), 5, 19, {0.0f, -0.65f, -0.7f}},
        {&EnemyForm_VALORIN_BodyPart::Get(), 23, 41, {0.1f, -1.7f, 0.0f}},
    };
    for (const Row& row : rows) {
        const BodyPartRecord* record = row.table->FindPart(row.part);
        ASSERT_NE(record, nullptr) << row.part;
        EXPECT_EQ(record->node, row.node) << row.part;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(record->offset[i], row.offset[i]) << row.part;
    }
}

TEST(RobotActorFormsTest, APlayersShotShowsTheShieldMarkAndNoShotHurts) {
    for (const int32_t type : {kZephyrkinActorTypeId, kCragwheelActorTypeId, kValorinActorTypeId}) {
        SCOPED_TRACE(type);
        FormBench bench(ActorOptions(type));
        auto* form = dynamic_cast<EnemyForm_RobotActor*>(bench.form);
        ASSERT_NE(form, nullptr);
        bench.Frame();
        const D3DXVECTOR3 at = form->GetPartBodies().at(0)->GetPosition();
        Contact hit{};
        ASSERT_TRUE(bench.Probe(at.x, at.y, &hit));
        // This record is as harmful as the player's shot below, and only the kind passed to OnShot
        // differs. It goes first because the mark's show time is still 0 then.
        ShotRecord other = testsupport::BenchShot(0, 90.0f);
        form->OnShot(RAYCAST_TYPE_PLAYER + 1, hit, &other);
        EXPECT_EQ(form->GetAllyShieldMark()->GetShowTime(), 0.0f) << "not a player's shot";
        EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
        // 90 damage would leave 10 of the 100 hit points, so any damage that got through would be
        // plain to see.
        ASSERT_TRUE(bench.Fire(at.x, at.y, testsupport::BenchShot(0, 90.0f), RAYCAST_TYPE_PLAYER));
        EXPECT_GT(form->GetAllyShieldMark()->GetShowTime(), 0.0f);
        EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
    }
}

TEST(RobotActorFormsTest, ZephyrkinBulletReachesTheTargetAtTwoUnitsPerFrame) {
    FormBench bench(ActorOptions(kZephyrkinActorTypeId));
    const KaVector target{35.0f, 0.5f, -40.0f, 1.0f};
    // Muzzle: 0.5 above node 35, which stands at x = 35 of the form at the origin.
    const KaVector muzzle{35.0f, 0.5f, 0.0f, 1.0f};
    // Runs with three and with four parameters. The fourth, 50, must not become the life in either
    // case: target and muzzle are 40 apart, and at 2 units per frame the bullet lives 20 frames.
    for (const char* count : {"EX_PARAM_NUM = 3 EX_PARAM4 = 50", "EX_PARAM_NUM = 4 EX_PARAM4 = 50"}) {
        SCOPED_TRACE(count);
        bench.rig.Script(count);
        bench.rig.Script("EX_PARAM1 = 35 EX_PARAM2 = 0.5 EX_PARAM3 = -40");
        Bullet* bullet =
            CallForOneBullet(bench, enemy::ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION);
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->GetPosition().x, muzzle.x, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, muzzle.y, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().z, muzzle.z, 1e-3f);
        EXPECT_NEAR(Length(bullet->GetVelocityPerFrame()), 2.0f, 1e-4f);
        EXPECT_NEAR(bullet->GetLife(), Distance(target, muzzle) / 2.0f, 1e-3f)
            << "the impact decides the life";
        EXPECT_EQ(bench.rig.sounds.Count(kBulletSound), 1);
    }
    // NaN sits in the fourth parameter, with a count that includes it, and infinity in the second.
    // Both must be refused before a bullet is made or a sound played, and the refusal must be
    // printed.
    for (const char* bad : {"EX_PARAM_NUM = 4 EX_PARAM4 = 0/0", "EX_PARAM_NUM = 3 EX_PARAM2 = math.huge"}) {
        // Good values go back first, otherwise the infinity or NaN of one round would still be
        // there in the next and hide which parameter was refused.
        bench.rig.Script("EX_PARAM2 = 0.5 EX_PARAM4 = 50");
        bench.rig.Script(bad);
        testsupport::PrintCapture capture;
        EXPECT_EQ(CallForOneBullet(bench, enemy::ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION),
                  nullptr)
            << bad;
        EXPECT_EQ(bench.rig.sounds.Count(kBulletSound), 0) << bad;
        EXPECT_NE(capture.Text().find("not a finite number"), std::string::npos) << bad;
    }
}

TEST(RobotActorFormsTest, AngleUnitsTruncateTowardZeroAndRefuseWhatDoesNotFit) {
    // A full turn has 65536 units, so 90 degrees is 16384 and 1 degree 182.04, cut to 182. The
    // negative cases tell cutting from rounding down: -45.5 is about -8283.02 and gives -8283, and
    // -0.004 gives 0 rather than -1. Values too large for the integer are refused like NaN.
    struct Case {
        float degrees;
        bool ok;
        int32_t units;
    } cases[] = {
        {90.0f, true, 16384}, {-45.5f, true, -8283}, {1.0f, true, 182},
        {0.004f, true, 0},    {-0.004f, true, 0},    {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {INFINITY, false, 0}, {1e30f, false, 0},     {-1e30f, false, 0},
    };
    for (const Case& c : cases) {
        int32_t units = 0;
        EXPECT_EQ(RobotActorAngleUnits(c.degrees, &units), c.ok) << c.degrees;
        // On a refusal only the return value is checked, so callers should not rely on what the
        // output then holds.
        if (c.ok) {
            EXPECT_EQ(units, c.units) << c.degrees;
        }
    }
}

TEST(RobotActorFormsTest, ZephyrkinNodeTurnNeedsFourParametersAndANodeOfTheModel) {
    FormBench bench(ActorOptions(kZephyrkinActorTypeId));
    EntityObj* form = dynamic_cast<EntityObj*>(bench.form);
    ASSERT_NE(form, nullptr);
    bench.rig.Script("EX_PARAM_NUM = 4 EX_PARAM1 = 12 EX_PARAM2 = 90 EX_PARAM3 = -45.5 EX_PARAM4 = 1");
    bench.form->CallProc(enemy::ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT);
    ASSERT_TRUE(HasOverride(form, 12));
    EXPECT_EQ(form->GetNodeOverrides()[12].type, 0);
    // The expected matrix turns about x, then y, then z, with the angles cut to whole units: 90,
    // -45.5 and 1 degree become 16384, -8283 and 182. The order counts, because turns about
    // different axes do not commute.
    KaMatrix expected;
    KaMatrixIdentity(&expected);
    KaMatrixRotateXAng(&expected, &expected, 16384);
    KaMatrixRotateYAng(&expected, &expected, -8283);
    KaMatrixRotateZAng(&expected, &expected, 182);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(form->GetNodeOverrides()[12].matrix.m[i], expected.m[i]) << i;

    // With only three parameters the call does nothing and prints nothing. Node 53 is the first
    // one past the end of the 53-node model, and the largest integer catches an index sum that
    // would overflow.
    struct Refused {
        const char* script;
        const char* message;  // null: silently nothing
    } refused[] = {
        {"EX_PARAM_NUM = 3 EX_PARAM1 = 20", nullptr},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 53", "outside the model"},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = -1", "outside the model"},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 2147483647", "outside the model"},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 20 EX_PARAM3 = 0/0", "angle"},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 20 EX_PARAM4 = 1e30", "angle"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.script);
        // Restores usable angles, so each row is refused for its own reason and not for a NaN left
        // by the row before.
        bench.rig.Script("EX_PARAM2 = 10 EX_PARAM3 = 10 EX_PARAM4 = 10");
        bench.rig.Script(r.script);
        testsupport::PrintCapture capture;
        bench.form->CallProc(enemy::ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT);
        // Node 20 is used because node 12 already carries the override set above.
        EXPECT_FALSE(HasOverride(form, 20));
        if (r.message != nullptr) {
            EXPECT_NE(capture.Text().find(r.message), std::string::npos) << capture.Text();
        }
    }
}

// Each change runs once with the variant model in its bank and once without. When it is missing,
// the actor keeps its present model and says so, and the change back to normal has to work from
// either state.
TEST(RobotActorFormsTest, ModelChangesSwapTheModelAndAMissingModelKeepsIt) {
    struct Case {
        int32_t type;
        bool variants;
        int32_t proc;
        int32_t nodes;  // after the change
        bool missing;
    } cases[] = {
        {kZephyrkinActorTypeId, true, enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_CANNON, kZephyrkinCannonNodes,
         false},
        {kZephyrkinActorTypeId, false, enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_CANNON, kZephyrkinNodes, true},
        {kValorinActorTypeId, true, enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT, kValorinEventNodes, false},
        {kValorinActorTypeId, false, enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_EVENT, kValorinNodes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.proc) +
                     (c.variants ? "" : " without variant"));
        FormBench bench(ActorOptions(c.type, c.variants));
        auto* form = dynamic_cast<EnemyForm_RobotActor*>(bench.form);
        ASSERT_NE(form, nullptr);
        // Kept only to compare addresses. After a successful change it is not to be dereferenced,
        // as the form has moved on to another model.
        KaObject3D* before = form->GetObject3D();
        testsupport::PrintCapture capture;
        form->CallProc(c.proc);
        EXPECT_EQ(form->GetNodeCount(), c.nodes);
        // The pointer stays the same exactly when the variant is missing, so one comparison covers
        // both outcomes.
        EXPECT_EQ(form->GetObject3D() == before, c.missing);
        EXPECT_EQ(capture.Text().find("missing") != std::string::npos, c.missing) << capture.Text();
        // Frames run on the changed model before changing back, so the form has to work with the
        // new node count, for example 60 instead of 53.
        bench.Frames(2);
        form->CallProc(enemy::ENEMY_PROC_CHANGE_OBJECT_WITH_NORMAL);
        EXPECT_EQ(form->GetNodeCount(), c.type == kZephyrkinActorTypeId ? kZephyrkinNodes : kValorinNodes);
        // Compared only when the variant was missing, since the form then held the first model
        // right up to this call. In the other case that model was replaced earlier and its address
        // proves nothing.
        if (c.missing) {
            EXPECT_NE(form->GetObject3D(), before) << "the normal model is a new instance";
        }
        bench.Frame();
    }
}

TEST(RobotActorFormsTest, ValorinBulletsWithAndWithoutImpact) {
    FormBench bench(ActorOptions(kValorinActorTypeId));
    // Parameters 1 to 3 are the target, 4 to 6 the offset from the muzzle node, 7 that node, 8 the
    // life without impact, 9 the speed, 10 to 12 the scale and 13 whether the sound plays.
    bench.rig.Script(
        "EX_PARAM1 = 9 EX_PARAM2 = 0 EX_PARAM3 = -30 EX_PARAM4 = 0 EX_PARAM5 = 1 EX_PARAM6 = 0 EX_PARAM7 = 9 "
        "EX_PARAM8 = 10 EX_PARAM9 = 4 EX_PARAM10 = 2 EX_PARAM11 = 3 EX_PARAM12 = 4");
    const KaVector target{9.0f, 0.0f, -30.0f, 1.0f};
    const KaVector muzzle{9.0f, 1.0f, 0.0f, 1.0f};  // node 9 at x = 9, offset (0, 1, 0)
    // With impact the distance sets the life: (0, 1, 30) is about 30.02 long, which at speed 4
    // gives about 7.5 frames, not the 10 of parameter 8. Without impact the life is that 10, and
    // the bullet stays silent although parameter 13 is 1.
    struct Case {
        int32_t proc;
        const char* sound;
        float speed, life;
        int32_t plays;
    } cases[] = {
        {enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION, "EX_PARAM13 = 1", 4.0f,
         Distance(target, muzzle) / 4.0f, 1},
        {enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION, "EX_PARAM13 = 0", 4.0f,
         Distance(target, muzzle) / 4.0f, 0},
        {enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION,
         "EX_PARAM13 = 1 EX_PARAM9 = 1", 1.0f, 10.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.proc) + " " + c.sound);
        bench.rig.Script(c.sound);
        Bullet* bullet = CallForOneBullet(bench, c.proc);
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->GetPosition().x, muzzle.x, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, muzzle.y, 1e-3f);
        EXPECT_NEAR(Length(bullet->GetVelocityPerFrame()), c.speed, 1e-3f);
        EXPECT_NEAR(bullet->GetLife(), c.life, 1e-3f);
        EXPECT_EQ(bench.rig.sounds.Count(kBulletSound), c.plays);
        // The diagonal of the local matrix holds the scale along x, y and z. Three different
        // values show that no axis is mixed up with another.
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[0], 2.0f);
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[5], 3.0f);
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[10], 4.0f);
        int32_t trails = 0;
        // The trail has to hang on a node of its own below the bullet's, and there must be exactly
        // one.
        for (PlixEffect* effect : testsupport::EffectsUnder(bullet->GetNode())) {
            auto* emitter = dynamic_cast<PlixEmitter*>(effect);
            if (emitter == nullptr) continue;
            ++trails;
            EXPECT_NE(emitter->GetNode(), bullet->GetNode()) << "on a child node of the bullet's";
        }
        EXPECT_EQ(trails, 1);
        // The case without impact lowers the speed to 1, so it is set back here and the rows do
        // not depend on their order.
        bench.rig.Script("EX_PARAM9 = 4");
    }
    // Node 46 is the first beyond the 46-node model. The rest put NaN or an infinity into speed,
    // offset and scale in turn, since each of them goes into the bullet's placement or flight.
    struct Refused {
        const char* script;
        const char* message;
    } refused[] = {
        {"EX_PARAM7 = 46", "outside the model"},           {"EX_PARAM7 = -1", "outside the model"},
        {"EX_PARAM7 = -2147483648", "outside the model"},  {"EX_PARAM9 = 0/0", "not a finite number"},
        {"EX_PARAM5 = -math.huge", "not a finite number"}, {"EX_PARAM11 = math.huge", "not a finite number"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.script);
        // Restores every parameter that a row may spoil, and leaves the sound on so that silence
        // proves the refusal.
        bench.rig.Script("EX_PARAM5 = 1 EX_PARAM7 = 9 EX_PARAM9 = 4 EX_PARAM11 = 3 EX_PARAM13 = 1");
        bench.rig.Script(r.script);
        testsupport::PrintCapture capture;
        const size_t before = Bullets().size();
        bench.rig.sounds.plays.clear();
        bench.form->CallProc(enemy::ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION);
        EXPECT_EQ(Bullets().size(), before);
        EXPECT_EQ(bench.rig.sounds.Count(kBulletSound), 0);
        EXPECT_NE(capture.Text().find(r.message), std::string::npos) << capture.Text();
    }
}

TEST(RobotActorFormsTest, CragwheelFiresTheEvilCragwheelsGunBullets) {
    FormBench bench(ActorOptions(kCragwheelActorTypeId));
    // The parameters are laid out as for the Valorin's bullets. The way from the muzzle to the
    // target is (-9, -1, -40), about 41.01 long, so at speed 4 the life is about 10.25 frames and
    // the 5 of parameter 8 is not used.
    bench.rig.Script(
        "EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = -40 EX_PARAM4 = 0 EX_PARAM5 = 1 EX_PARAM6 = 0 EX_PARAM7 = 9 "
        "EX_PARAM8 = 5 EX_PARAM9 = 4 EX_PARAM10 = 2 EX_PARAM11 = 3 EX_PARAM12 = 4");
    const KaVector target{0.0f, 0.0f, -40.0f, 1.0f};
    const KaVector muzzle{9.0f, 1.0f, 0.0f, 1.0f};
    // Both procedures share aim, life and sound. They differ in the scale: 48 applies the 2 of
    // parameter 10, while 49 leaves the bullet at 1.
    for (const int32_t proc : {48, 49}) {
        SCOPED_TRACE(proc);
        Bullet* bullet = CallForOneBullet(bench, proc);
        ASSERT_NE(bullet, nullptr);
        EXPECT_NEAR(bullet->GetPosition().x, muzzle.x, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, muzzle.y, 1e-3f);
        EXPECT_NEAR(bullet->GetLife(), Distance(target, muzzle) / 4.0f, 1e-2f);
        EXPECT_EQ(bench.rig.sounds.Count(kBulletSound), 1);
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[0], proc == 48 ? 2.0f : 1.0f)
            << "only the event bullet is scaled";
    }
    // The model has 47 nodes, so 47 is the first number outside it. The other parameters stay
    // good, which leaves the node as the only reason to refuse.
    bench.rig.Script("EX_PARAM7 = 47");
    testsupport::PrintCapture capture;
    EXPECT_EQ(CallForOneBullet(bench, 49), nullptr);
    EXPECT_NE(capture.Text().find("[Cragwheel]"), std::string::npos) << capture.Text();
}

// Procedure numbers mean something only to the actor that owns them. Here each actor is called
// with numbers that belong to others and must fall through without any effect.
TEST(RobotActorFormsTest, OtherMembersCodesDoNothing) {
    struct Case {
        int32_t type;
        int32_t proc;
    } cases[] = {
        {kZephyrkinActorTypeId, 48}, {kZephyrkinActorTypeId, 49}, {kZephyrkinActorTypeId, 41},
        {kZephyrkinActorTypeId, 91}, {kValorinActorTypeId, 48},   {kValorinActorTypeId, 49},
        {kValorinActorTypeId, 37},   {kValorinActorTypeId, 38},   {kCragwheelActorTypeId, 37},
        {kCragwheelActorTypeId, 38}, {kCragwheelActorTypeId, 41}, {kCragwheelActorTypeId, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.proc));
        FormBench bench(ActorOptions(c.type));
        // All parameters are valid, so a code that was wrongly accepted would show itself: a
        // bullet or a sound, an override on node 5 or another model. With bad values a refusal
        // could pass for the code being unknown.
        bench.rig.Script(
            "EX_PARAM_NUM = 13 EX_PARAM1 = 5 EX_PARAM2 = 10 EX_PARAM3 = 10 EX_PARAM4 = 10 EX_PARAM5 = 1 "
            "EX_PARAM7 = 9 EX_PARAM8 = 5 EX_PARAM9 = 4 EX_PARAM10 = 1 EX_PARAM11 = 1 EX_PARAM12 = 1 "
            "EX_PARAM13 = 1");
        auto* form = dynamic_cast<EnemyForm_RobotActor*>(bench.form);
        ASSERT_NE(form, nullptr);
        KaObject3D* model = form->GetObject3D();
        const size_t before = Bullets().size();
        bench.rig.sounds.plays.clear();
        form->CallProc(c.proc);
        EXPECT_EQ(Bullets().size(), before);
        EXPECT_TRUE(bench.rig.sounds.plays.empty());
        EXPECT_FALSE(HasOverride(form, 5));
        EXPECT_EQ(form->GetObject3D(), model);
    }
}

}  // namespace
