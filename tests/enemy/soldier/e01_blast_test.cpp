// The soldiers' blast on real E01 and E03 forms: its place, drift, size, effect choice, light and
// ripple; the laser-sight chest effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/soldier/e01_form.h"
#include "render/compositor/water_wave_technique.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/soldier/open_soldier.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/enemy/weapon_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using testsupport::BehaviourSoldierMotions;
using testsupport::OpenSoldier;
using testsupport::OpenSoldiers;
using testsupport::SoldierScene;

namespace e01_blast_test {

constexpr int32_t kE01 = ENEMY_FORM_TYPE_E01;
constexpr int32_t kE03 = ENEMY_FORM_TYPE_E03;

// The colour is 255 in each of its three bytes plus a fraction that has to be dropped. The
// distances and radii are kept apart so that a swapped pair shows: the ripple runs from 3 at the
// camera to 1 at 40 away.
constexpr const char* kBlastKeys =
    "BLAST_SPEED_REDUCTION_FRAME = 30 ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE = 5 "
    "ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE = 40 BLAST_LIGHT_FALLOFF_END = 8 BLAST_LIGHT_FALLOFF_START = 2 "
    "BLAST_LIGHT_COLOR = 16777215.9 BLAST_LIGHT_FRAME = 20 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 40 "
    "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 3 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 1";

// Whole lines are compared, so effect 16 would not count "start 160". The log keeps growing, which
// is why callers take the count before and after and compare the difference.
int32_t Started(SoldierScene& s, int32_t effect) {
    const std::string line = "start " + std::to_string(effect);
    const auto& lines = s.rig.Effects().Log().lines;
    return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
}

struct BlastRig {
    explicit BlastRig(int32_t type = kE01, const SceneNodeRotation& turn = SceneNodeRotation{})
        : scene(type, BehaviourSoldierMotions(), KaVector{1.0f, 0.0f, -6.0f, 1.0f}, turn) {
        form = dynamic_cast<OpenSoldier*>(scene.form);
        scene.Script(kBlastKeys);
        // The size reads the camera of render channel 11: the game camera.
        CameraTable_FillEnv(RenderChannel_GetEnv(11), 9);
        // The recorder keeps the address of `ripples`, so the rig must stay where it was built
        // while recording is on.
        WaterWave_RecordAddsForTest(&ripples);
    }
    // Recording is switched off in the destructor body, which runs before the members are
    // destroyed, so no later ripple is written to a dead vector.
    ~BlastRig() { WaterWave_RecordAddsForTest(nullptr); }
    // The blast effects that appeared under the scene root since `before`.
    std::vector<PlixEffect*> NewEffects(const std::vector<PlixEffect*>& before) {
        // Effects are told apart by pointer, so `before` has to be taken from the same root just
        // ahead of the spawn.
        std::vector<PlixEffect*> found;
        for (PlixEffect* e : testsupport::EffectsUnder(SceneMgr_GetRootNode()))
            if (std::find(before.begin(), before.end(), e) == before.end()) found.push_back(e);
        return found;
    }
    // Members are built in this order and destroyed in reverse: `slots` exists before the scene
    // creates its soldier and outlives it. Moving it below `scene` would break both.
    OpenSoldiers slots;
    SoldierScene scene;
    OpenSoldier* form = nullptr;
    std::vector<WaterWaveAddCall> ripples;
};

// The chest is turned and the soldier yawed: the offset moves the blast in the model's axes after
// the chest, and the enemy's world comes last.
TEST(E01Blast, PlacedAtTheChestThenTheOffsetThenTheEnemysWorld) {
    BlastRig rig(kE01, SceneNodeRotation{0, 0x4000, 0});
    OpenSoldier& f = *rig.form;
    // The motions stop first, so that the hand-set chest pose is what the blast reads and not a
    // pose from a playing motion.
    f.StopAllMotions();
    KaMatrix turned;
    KaMatrixIdentity(&turned);
    KaMatrixRotateZAngSelf(&turned, 0x4000);
    turned.m[13] = 1.5f;
    f.SetNodeMatrix(f.GetBodyPartNode(1), &turned, 1);
    f.UpdateNodeMatrices();
    KaMatrix chest, world;
    f.GetBodyPartWorldMatrix(1, &chest);
    rig.scene.enemy->GetWorldMatrix(&world);
    // The offset is added to the chest's translation alone. Since the chest is turned, an offset
    // sent through the chest's rotation would land elsewhere and fail the check; the loop then
    // takes the sum through the enemy's world as a row vector, with the translation in m[12] to
    // m[14].
    const float local[3] = {chest.m[12] + 0.5f, chest.m[13] + 0.25f, chest.m[14] - 1.0f};
    float expected[3];
    for (int i = 0; i < 3; ++i)
        expected[i] = local[0] * world.m[i] + local[1] * world.m[4 + i] + local[2] * world.m[8 + i] + world.m[12 + i];
    f.SpawnExplosion(1.0f, KaVector{0.5f, 0.25f, -1.0f, 1.0f});
    ASSERT_EQ(rig.ripples.size(), 1u);
    EXPECT_NEAR(rig.ripples[0].x, expected[0], 1e-4f);
    EXPECT_NEAR(rig.ripples[0].y, expected[1], 1e-4f);
    EXPECT_NEAR(rig.ripples[0].z, expected[2], 1e-4f);
}

TEST(E01Blast, DriftSizeLightAndRipple) {
    BlastRig rig;
    OpenSoldier& f = *rig.form;
    const auto before = testsupport::EffectsUnder(SceneMgr_GetRootNode());
    rig.scene.rig.Seed(7);
    KaMathSetFloatSeed(7, 0);
    // The expected draws come from the same seed in the order x, y, z, and the seed is then set
    // again so the blast repeats them. Changing the order or the ranges of the draws in the blast
    // breaks this test.
    const float r1 = KaMathRandFloat(2.0f), r2 = KaMathRandFloat(0.5f), r3 = KaMathRandFloat(2.0f);
    rig.scene.rig.Seed(7);
    f.SpawnExplosion(2.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    const auto made = rig.NewEffects(before);
    ASSERT_EQ(made.size(), 1u);
    PlixEffect& e = *made[0];
    // A standing soldier: the random drift, never down, halved, slowing to rest over 30 frames.
    EXPECT_FLOAT_EQ(e.m_Velocity.x, (r1 - 1.0f) * 2.0f);
    EXPECT_FLOAT_EQ(e.m_Velocity.y, r2 * 2.0f);
    EXPECT_FLOAT_EQ(e.m_Velocity.z, (r3 - 1.0f) * 2.0f);
    EXPECT_FLOAT_EQ(e.m_Acceleration.y, -e.m_Velocity.y * 4.0f);
    // Size by the camera distance, times the scale.
    ASSERT_EQ(rig.ripples.size(), 1u);
    const WaterWaveAddCall& ripple = rig.ripples[0];
    const KaVector at{ripple.x, ripple.y, ripple.z, 1.0f};
    // The expected size uses the same helper as a reference, so this pins the channel, the
    // distances and the scale of 2 rather than the helper's curve. The check above zero keeps two
    // zero sizes from passing as equal.
    const float size = CalcScaleByCameraDistance(at, 11, 40.0f, 5.0f, 1.0f) * 2.0f;
    EXPECT_GT(size, 0.0f);
    EXPECT_NEAR(e.GetLocalMatrix().m[0], size, 1e-5f);
    EXPECT_NEAR(e.GetLocalMatrix().m[10], size, 1e-5f);
    // The light: white from 16777215.9.
    const PlixBlastLight& light = e.GetBlastLight();
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.total, 20.0f);
    // The fraction must be cut off at full precision. Rounded up, or held in a 32-bit float,
    // 16777215.9 becomes 16777216, whose low 24 bits are all zero, and the light would be black.
    EXPECT_FLOAT_EQ(light.red, 1.0f);
    EXPECT_FLOAT_EQ(light.blue, 1.0f);
    EXPECT_FLOAT_EQ(light.falloffStart, 2.0f);
    EXPECT_FLOAT_EQ(light.falloffEnd, 8.0f);
    // The ripple from the camera (0, 0, 10) to the blast, 40 the range.
    const float d = std::sqrt(at.x * at.x + at.y * at.y + (at.z - 10.0f) * (at.z - 10.0f));
    // The radius is blended linearly by distance: at d = 16 it is 3 * 0.6 + 1 * 0.4 = 2.2.
    EXPECT_NEAR(ripple.endPhase, 3.0f * (1.0f - d / 40.0f) + 1.0f * d / 40.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ripple.startSpeed, 0.01f);
    EXPECT_FLOAT_EQ(ripple.paramB, 0.04f);
}

// The soldier stands about 16 from the camera, well past the key of 5. Without a limit the blend
// would give 3 * (1 - 3.2) + 3.2 = -3.4; the expected 1 is the minimum radius from the rig's keys,
// which stay in force. A key of 0 must not reach the division.
TEST(E01Blast, RippleRunsToTheMinimumAtTheDistanceKeyAndAZeroKeyGivesTheMinimum) {
    for (const char* keys : {"ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 5", "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 0"}) {
        BlastRig rig;
        rig.scene.Script(keys);
        rig.form->SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_EQ(rig.ripples.size(), 1u);
        EXPECT_FLOAT_EQ(rig.ripples[0].endPhase, 1.0f) << keys;
    }
}

TEST(E01Blast, TheEffectByLaserSightThenSpecialThenOneOfSix) {
    struct Case {
        int32_t type;
        int32_t laserSight, special;
        int32_t effect;  // -1: the random pick
    };
    // The first two rows set both flags to show that the laser sight wins, and that its effect
    // depends on the type. The special effect is the same for both types.
    const Case cases[] = {
        {kE01, 1, 1, 233}, {kE03, 1, 1, 164}, {kE01, 1, 0, 233}, {kE01, 0, 1, 162}, {kE03, 0, 1, 162},
        {kE01, 0, 0, -1},  {kE03, 0, 0, -1},
    };
    constexpr int32_t kSix[] = {155, 157, 158, 159, 160, 161};
    for (const Case& c : cases) {
        BlastRig rig(c.type);
        OpenSoldier& f = *rig.form;
        f.m_LaserSightKill = c.laserSight;
        f.SetUseSpecialExplosionEffect(c.special);
        int32_t effect = c.effect;
        if (effect < 0) {
            rig.scene.rig.Seed(11);
            // The draw indexes the list, so the order of `kSix` matters as much as its contents.
            // Seeding again lets the blast make the same draw.
            effect = kSix[KaMathRandInt(6)];
            rig.scene.rig.Seed(11);
        }
        const int32_t before = Started(rig.scene, effect);
        f.SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_EQ(Started(rig.scene, effect) - before, 1) << c.type << " " << c.laserSight << c.special;
    }
}

TEST(E01Blast, TheLaserSightChestEffectOnlyWithItsFlag) {
    for (int32_t flag : {0, 1}) {
        BlastRig rig;
        OpenSoldier& f = *rig.form;
        f.m_LaserSightKill = flag;
        const int32_t before = Started(rig.scene, 97);
        f.AttachLaserSightEffect();
        // The flag doubles as the expected number of starts: 0 or 1.
        EXPECT_EQ(Started(rig.scene, 97) - before, flag);
        if (flag == 0) continue;
        // On a binder at the chest's node, 0.5 below the chest matrix.
        PlixEffect* found = nullptr;
        EntityNodeBinder* binder = nullptr;
        // The effect is looked up through the soldier's linked children: the child must be a
        // binder, carry an effect, and follow the chest's node. The binder is kept too, because
        // the 0.5 drop is in its matrix, not in the effect's.
        f.GetNode()->ForEachLinkedChild([&](SceneNode* child) {
            auto* b = dynamic_cast<EntityNodeBinder*>(child);
            auto* e = child->GetObject() != nullptr ? dynamic_cast<PlixEffect*>(child->GetObject()) : nullptr;
            if (b != nullptr && e != nullptr && b->GetNodeIndex() == f.GetBodyPartNode(1)) {
                binder = b;
                found = e;
            }
        });
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(found->GetLocalMatrix().m[0], 0.75f, 1e-6f);
        EXPECT_FLOAT_EQ(found->GetLifeTime(), 60.0f);
        KaMatrix chest;
        f.GetBodyPartWorldMatrix(1, &chest);
        EXPECT_NEAR(binder->GetLocalMatrix().m[13], chest.m[13] - 0.5f, 1e-5f);
    }
}

}  // namespace e01_blast_test
