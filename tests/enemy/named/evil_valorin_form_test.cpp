// The evil Valorin: construction, its compound of two arm guns as the form builds it, and the two
// bullet procedures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/weapon_compound.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/evil_twin_bench.h"
#include "support/enemy/gun_fixture.h"
#include "vfx/effect/plix_effect_variants.h"

using namespace enemy;
using testsupport::EffectsUnder;
using testsupport::EvilTwinBench;
using testsupport::EvilTwinBenchOptions;

namespace evil_valorin_test {

// The type has to be set before the bench is built, and the script must already hold the values
// that the form reads while it is being constructed.
EvilTwinBenchOptions Options(const char* script = "") {
    EvilTwinBenchOptions options;
    options.type = kEvilValorinTypeId;
    options.script = script;
    return options;
}

EnemyForm_EVILVALORIN* FormOf(const EvilTwinBench& bench) {
    return dynamic_cast<EnemyForm_EVILVALORIN*>(bench.form);
}

// Lists the bullets in the order EffectsUnder returns them, so the last entry serves as the one
// just fired.
std::vector<Bullet*> Bullets() {
    std::vector<Bullet*> out;
    for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode()))
        if (auto* bullet = dynamic_cast<Bullet*>(effect)) out.push_back(bullet);
    return out;
}

// The matrices keep their translation in elements 12 to 14. The w of 1 marks the result as a
// point.
KaVector Translation(const KaMatrix& m) {
    return KaVector{m.m[12], m.m[13], m.m[14], 1.0f};
}

// Checks what the constructor leaves behind, before any frame or attack of the test's own: flags,
// part bodies, eyes, the part table and the two guns inside the compound.
TEST(EvilValorinTest, BuildsAnUnkillableRobotWithEyesTableAndTwoArmGuns) {
    EvilTwinBench bench(Options("VOIDSHRIEK_FEIGN_ATTACK_CD_TIME = 37"));
    EnemyForm_EVILVALORIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTypeId(), 28);
    EXPECT_EQ(form->GetNodeCount(), testsupport::kEvilValorinNodes);
    EXPECT_FALSE(bench.enemy->IsKillable());
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_EQ(form->GetPartBodies().size(), 23u);
    for (const auto& [part, body] : form->GetPartBodies())
        EXPECT_NE(body->GetMask() & 0x8000u, 0u) << part << ": the evil Valorin keeps the full mask";
    EXPECT_NE(form->GetMountedObject(form->GetEyeMount(0)), nullptr);
    EXPECT_NE(form->GetMountedObject(form->GetEyeMount(1)), nullptr);
    EXPECT_EQ(form->GetBodyPartNode(BODY_PART_EVILVALORIN_NOSE), 22);
    // The id 0x10009 leads straight to node 9, whereas an unknown id such as 999 falls back to
    // node 0.
    EXPECT_EQ(form->GetBodyPartNode(0x10009), 9);
    EXPECT_EQ(form->GetBodyPartNode(999), 0);
    const BodyPartRecord* rightEye = EnemyForm_EVILVALORIN_BodyPart::Get().FindPart(4);
    ASSERT_NE(rightEye, nullptr);
    // This is -3 degrees in radians.
    EXPECT_FLOAT_EQ(rightEye->angles[2], -0.05236f);

    WeaponCompound* compound = form->GetCompound();
    ASSERT_NE(compound, nullptr);
    EXPECT_EQ(form->GetWeapon(), static_cast<Weapon*>(compound));
    ASSERT_NE(compound->GetNode(), nullptr);
    EXPECT_EQ(compound->GetNode()->GetParent(), form->GetFormNode()) << "the compound on its own node under the form";
    ASSERT_EQ(compound->GetMembers().size(), 2u);
    // The order of the members matters: index 0 is the left gun on node 6, index 1 the right gun
    // on node 26. The shot test below matches the drawn number to a gun by this order.
    const int32_t nodes[2] = {6, 26};  // left and right lower arm
    for (size_t i = 0; i < 2; ++i) {
        auto* gun = dynamic_cast<WeaponEnemyLightGunEvilValorin*>(compound->GetMembers()[i]);
        ASSERT_NE(gun, nullptr);
        // The 37 comes from the script given to the bench, so the value was read while the form
        // was being built.
        EXPECT_FLOAT_EQ(gun->m_BurstInterval, 37.0f);
        auto* binder = dynamic_cast<EntityNodeBinder*>(gun->GetNode());
        ASSERT_NE(binder, nullptr);
        EXPECT_EQ(binder->GetNodeIndex(), nodes[i]);
    }
}

TEST(EvilValorinTest, RealShotFromTheMemberOfTheDrawAndReleaseEmptiesTheScene) {
    EvilTwinBench bench(Options());
    EnemyForm_EVILVALORIN* form = FormOf(bench);
    ASSERT_NE(form, nullptr);
    // The left arm moved away, so the two guns' shots start apart.
    KaMatrix moved;
    KaMatrixIdentity(&moved);
    const KaVector away{4.0f, 0.0f, 0.0f, 1.0f};
    KaMatrixSetTranslation(&moved, &away);
    // The guns follow their arm nodes, so a frame has to run before their world matrices show the
    // new position.
    form->SetNodeMatrix(6, &moved, 1);
    bench.Frame();
    auto* guns = &form->GetCompound()->GetMembers();
    const KaVector left = Translation((*guns)[0] != nullptr ? dynamic_cast<SceneObj*>((*guns)[0])->GetNode()->GetWorldMatrix() : moved);
    const KaVector right = Translation(dynamic_cast<SceneObj*>((*guns)[1])->GetNode()->GetWorldMatrix());
    // The guns must be clearly apart, or the comparison within 0.001 further down could not tell
    // which one fired.
    ASSERT_GT(std::abs(left.x - right.x), 1.0f);

    int32_t draws[2] = {0, 0};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        // The seed is set, the draw is read in advance, and the same seed is set again, so the
        // attack repeats that draw. This holds as long as picking the gun is the first random
        // number the attack takes.
        KaMathSetIntSeed(seed, 0);
        const int32_t expected = KaMathRandInt(2);
        KaMathSetIntSeed(seed, 0);
        const size_t before = testsupport::SureHitBullets().size();
        form->Attack(0);
        const std::vector<BulletEnsureHit*> bullets = testsupport::SureHitBullets();
        ASSERT_EQ(bullets.size(), before + 1) << "one shot per attack";
        const KaVector at = Translation(bullets.back()->GetNode()->GetWorldMatrix());
        const KaVector& gun = expected == 0 ? left : right;
        EXPECT_NEAR(at.x, gun.x, 1e-3f) << "seed " << seed << " drew member " << expected;
        ++draws[expected];
    }
    // Both guns must come up within the eight seeds, otherwise one of them would never have been
    // tested.
    EXPECT_GT(draws[0], 0);
    EXPECT_GT(draws[1], 0);

    std::vector<SceneObj*> members;
    for (Weapon* w : form->GetCompound()->GetMembers()) {
        auto* obj = dynamic_cast<SceneObj*>(w);
        // The compound gives up its members when the weapon is removed. These extra references
        // keep the objects readable until the checks are done.
        obj->Grab();
        members.push_back(obj);
    }
    WeaponCompound* compound = form->GetCompound();
    compound->Grab();
    // Removing the weapon empties the compound at once, but the nodes are merely marked dead. They
    // are detached in the next frame, so the checks come in two steps.
    form->SetWeapon(nullptr);
    EXPECT_TRUE(compound->GetMembers().empty());
    ASSERT_NE(compound->GetNode(), nullptr);
    EXPECT_TRUE(compound->GetNode()->IsDead()) << "the compound leaves the scene";
    for (SceneObj* obj : members) {
        ASSERT_NE(obj->GetNode(), nullptr);
        EXPECT_TRUE(obj->GetNode()->IsDead()) << "released members leave the scene";
    }
    bench.Frame();
    for (SceneObj* obj : members) {
        EXPECT_EQ(obj->GetNode(), nullptr) << "and are gone after the frame";
        obj->Grabable::Release();
    }
    compound->Grabable::Release();
}

// Effects at the root that are neither bullets nor flashes nor on the robot.
size_t ImpactEffects(const EnemyForm_EVILVALORIN* form) {
    size_t count = 0;
    for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode())) {
        // Bullets and emitters are skipped because they appear for both procedures and would hide
        // the difference that the test looks for.
        if (dynamic_cast<Bullet*>(effect) != nullptr || dynamic_cast<PlixEmitter*>(effect) != nullptr) continue;
        bool onRobot = false;
        // Walks up through the parents to the root. An effect that meets the form's node on the
        // way, such as a mounted eye, belongs to the robot and is not counted.
        for (SceneNode* n = effect->GetNode(); n != nullptr; n = n->GetParent())
            if (n == form->GetFormNode()) onRobot = true;
        if (!onRobot) ++count;
    }
    return count;
}

TEST(EvilValorinTest, BulletProceduresFromTheNodeWithImpactOnlyFor45) {
    for (const int32_t proc : {ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION,
                               ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITHOUT_EXPLOSION}) {
        SCOPED_TRACE(proc);
        EvilTwinBench bench(Options());
        EnemyForm_EVILVALORIN* form = FormOf(bench);
        ASSERT_NE(form, nullptr);
        // The enemy stands away from the origin, so a start computed in the form's own space would
        // be 2 units off in x.
        bench.enemy->SetPosition(KaVector{2.0f, 0.0f, 0.0f, 1.0f});
        KaMatrix moved;
        KaMatrixIdentity(&moved);
        const KaVector at{0.0f, 3.0f, 0.0f, 1.0f};
        KaMatrixSetTranslation(&moved, &at);
        form->SetNodeMatrix(12, &moved, 1);
        bench.Frame();
        bench.Script(
            "EX_PARAM1 = 0 EX_PARAM2 = 0 EX_PARAM3 = -40 EX_PARAM4 = 0 EX_PARAM5 = 1 EX_PARAM6 = 0 EX_PARAM7 = 12 "
            "EX_PARAM8 = 5 EX_PARAM9 = 4 EX_PARAM10 = 2 EX_PARAM11 = 3 EX_PARAM12 = 4");
        KaMatrix node;
        form->GetNodeMatrix(&node, 12, 1);
        const KaMatrix& world = form->GetFormNode()->GetWorldMatrix();
        // The sum of node translation, offset and world translation of the form holds because
        // nothing here is rotated. With the form node exactly at the enemy's position it gives (2,
        // 4, 0).
        const KaVector start{node.m[12] + world.m[12], node.m[13] + 1.0f + world.m[13], node.m[14] + world.m[14],
                             1.0f};
        const size_t before = Bullets().size();
        form->CallProc(proc);
        const std::vector<Bullet*> bullets = Bullets();
        ASSERT_EQ(bullets.size(), before + 1);
        Bullet* bullet = bullets.back();
        EXPECT_NEAR(bullet->GetPosition().x, start.x, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().y, start.y, 1e-3f);
        EXPECT_NEAR(bullet->GetPosition().z, start.z, 1e-3f);
        const KaVector& v = bullet->GetVelocityPerFrame();
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 4.0f, 1e-3f) << "the speed, set after the frames";
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[0], 2.0f);
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[5], 3.0f);
        EXPECT_FLOAT_EQ(bullet->GetLocalMatrix().m[10], 4.0f);
        int32_t flashes = 0;
        // An emitter deeper in the tree does not count: its node must hang directly from the
        // bullet's node, so that it moves along with the bullet.
        for (PlixEffect* effect : EffectsUnder(bullet->GetNode()))
            if (dynamic_cast<PlixEmitter*>(effect) != nullptr && effect->GetNode()->GetParent() == bullet->GetNode())
                ++flashes;
        EXPECT_EQ(flashes, 1) << "the flash on a child node of the bullet's node";
        // Taken while the bullet is still flying, so that any increase comes from its arrival.
        const size_t impactsBefore = ImpactEffects(form);
        // From (2, 4, 0) to (0, 0, -40) is about 40.2 units, or just over 10 frames at speed 4, so
        // 15 frames are enough.
        bench.Frames(15);
        EXPECT_TRUE(Bullets().size() == before) << "the bullet reached its target";
        // Compares two truth values: the count must rise for the procedure with the explosion and
        // must not rise for the other.
        EXPECT_EQ(ImpactEffects(form) > impactsBefore,
                  proc == ENEMY_PROC_EVILVALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION)
            << "an impact effect at the target only for 45";

        // A node index past the model, a negative one and a speed that is not a number. The valid
        // values are restored after each round, so one bad input cannot cover up the next.
        for (const char* bad : {"EX_PARAM7 = 46", "EX_PARAM7 = -1", "EX_PARAM7 = 12 EX_PARAM9 = 0/0"}) {
            bench.Script(bad);
            const size_t count = Bullets().size();
            form->CallProc(proc);
            EXPECT_EQ(Bullets().size(), count) << bad << ": no bullet";
            bench.Script("EX_PARAM7 = 12 EX_PARAM9 = 4");
        }
        const size_t count = Bullets().size();
        form->CallProc(ENEMY_PROC_EVILZEPHYRKIN_CREATE_A_BULLET_TO);
        form->CallProc(47);
        EXPECT_EQ(Bullets().size(), count) << "other codes do nothing";
    }
}

}  // namespace evil_valorin_test
