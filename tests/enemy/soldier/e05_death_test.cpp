// The E05's death: the pose frozen, the placeholder at the body (on the ground), the drift by
// phase, the death motion without the root nodes, the blast, the fall that never sinks below the
// ground, the darkening and the fade to the alpha floor, the removal; and the break on the second
// death frame into head and forearm fragments by the last recorded shot.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e05_form.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/sound_ids.h"
#include "support/enemy/soldier/e05_bench.h"
#include "support/enemy/weapon_rig.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;
using testsupport::E05Bench;
using testsupport::RecordingSounds;

namespace {

void Shoot(E05Bench& bench, int32_t rayType, int32_t part, float damage, const D3DXVECTOR3& direction) {
    EnemyForm_E05* form = bench.Form();
    RigidBody* body = form->GetPartBodies().at(part);
    Contact contact{};
    contact.point = body->GetPosition() + D3DXVECTOR3(0.3f, 0.0f, 0.0f);  // off the critical line
    contact.secondBody = body;
    ShotRecord shot = testsupport::BenchShot(0, damage);
    shot.direction[0] = direction.x, shot.direction[1] = direction.y, shot.direction[2] = direction.z;
    form->OnShot(rayType, contact, &shot);
}

bool SwitchedOff(const RigidBody* body) {
    const btRigidBody* library = body->GetLibraryBody();
    const int state = library->getActivationState();
    return body->GetMask() == 0u && (state == DISABLE_SIMULATION || state == DISABLE_DEACTIVATION) &&
           (library->getCollisionFlags() & btCollisionObject::CF_DISABLE_VISUALIZE_OBJECT) != 0;
}

// The bench with a floor at y = -2 under the enemy, grounded by the script.
void Ground(E05Bench& bench) {
    ASSERT_TRUE(bench.Ground(testsupport::kE05DustGround, 0.0f, -2.0f));
    bench.Proc(ENEMY_PROC_SET_WORLD_TRANS, {0, 0, 0});
    ASSERT_FLOAT_EQ(bench.Form()->GetGroundPoint().y, -2.0f);
}

}  // namespace

TEST(E05Death, FreezesDriftsFallsOntoTheGroundDarkensFadesAndGoes) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    Ground(bench);
    RecordingSounds sounds;
    const KaMotion* before = form->GetBaseSlot(0).motion;
    bench.bench.enemy->SetHitPoints(10.0f);
    Shoot(bench, 0, 1, 30.0f, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    ASSERT_EQ(form->GetState(), EFS_FALLING_DOWN);
    EXPECT_FLOAT_EQ(form->GetDeathTimer(), 75.0f);
    EXPECT_FALSE(form->IsOnGround());
    EXPECT_FLOAT_EQ(form->GetReferencePathSpeed(), 0.0f);
    // The former pose frozen under the death motion, which leaves nodes 0 and 1 alone.
    EXPECT_EQ(form->GetBaseSlot(2).motion, before);
    EXPECT_FLOAT_EQ(form->GetBaseSlot(2).speed, 0.0f);
    const MotionSlot& slot = form->GetBaseSlot(0);
    EXPECT_EQ(slot.motion, E05Bench::Motion(kE05DeathMotion));
    ASSERT_NE(slot.allChannelsFilter, nullptr);
    EXPECT_EQ(slot.allChannelsFilter(0), 0);
    EXPECT_EQ(slot.allChannelsFilter(1), 0);
    EXPECT_EQ(slot.allChannelsFilter(2), 1);
    EXPECT_FLOAT_EQ(form->GetCrossFadeLength(), 10.0f);
    // The placeholder stands at the body, on the ground.
    EXPECT_FLOAT_EQ(bench.PlaceNode()->GetLocalMatrix().m[13], -2.0f);
    // The blast on a node under the root with its light (layer 13 falls back to 11 without soft particles).
    EXPECT_EQ(sounds.Count(SND_SE_ENEMYDIE_DIE_BOOM), 1);
    PlixEffect* blast = nullptr;
    int32_t lights = 0;
    for (PlixEffect* effect : testsupport::EffectsUnder(SceneMgr_GetRootNode()))
        if (effect->GetBlastLight().type != 0) blast = effect, ++lights;
    EXPECT_EQ(lights, 1);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->GetBlastLight().type, 1);
    EXPECT_FLOAT_EQ(blast->GetBlastLight().total, 12.0f);
    EXPECT_FLOAT_EQ(blast->GetBlastLight().red, 1.0f);
    EXPECT_FLOAT_EQ(blast->GetBlastLight().blue, 0.0f);
    EXPECT_GT(blast->m_SoftParticleScale, 1.0f);
    EXPECT_EQ(blast->GetDrawLayer(), 11);
    EXPECT_FLOAT_EQ(blast->m_Velocity.x, 0.0f) << "the blast stays where it is made";
    EXPECT_FLOAT_EQ(blast->m_Velocity.z, 0.0f);
    // The fall.
    for (int32_t frame = 1; frame <= 74; ++frame) {
        bench.Frame();
        ASSERT_EQ(form->GetState(), EFS_FALLING_DOWN) << frame;
        EXPECT_GE(bench.PlaceNode()->GetLocalMatrix().m[13], -2.0f) << "never below the ground";
        const float timer = form->GetDeathTimer();
        if (timer == 50.0f) {
            EXPECT_FLOAT_EQ(form->GetColor()[0], -2.5f);
            EXPECT_FLOAT_EQ(form->GetColor()[2], -2.5f);
        }
        if (timer == 10.0f) {
            EXPECT_NEAR(form->GetAlpha(), 0.52f, 1e-6f);
        }
        if (timer > 25.0f) {
            EXPECT_GE(form->GetColor()[1], -5.0f);
        }
    }
    EXPECT_FLOAT_EQ(form->GetDeathTimer(), 1.0f);
    EXPECT_NEAR(form->GetAlpha(), 0.2f + 0.8f / 25.0f, 1e-6f);
    Enemy* enemy = bench.bench.enemy;
    bench.Frame();
    EXPECT_TRUE(enemy->IsFinished());
}

TEST(E05Death, DriftFollowsThePathVelocityScaledByThePhase) {
    struct Row {
        int32_t phase, state;
        float scale;
    };
    const Row rows[] = {
        {0, EFS_MOVING, 1.0f},   {1, EFS_MOVING, 0.1f},    {1, EFS_ATTACKING, 0.1f},
        {2, EFS_MOVING, 1.0f},   {2, EFS_ATTACK_IN, 2.0f}, {2, EFS_ATTACK_OUT, 2.0f},
    };
    for (const Row& row : rows) {
        E05Bench bench;
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        bench.bench.StartPath();
        bench.Frames(3);
        KaVector v;
        bench.bench.enemy->GetPlaceholder()->GetMotionNodeVelocity(&v, bench.bench.enemy->GetPathNodeIndex());
        ASSERT_GT(v.z, 0.5f);
        bench.Proc(ENEMY_PROC_SET_ENEMY_PHASE_STATE, {static_cast<double>(row.phase)});
        form->ForceState(row.state);
        bench.bench.enemy->SetHitPoints(0.0f);
        form->OnDefeated();
        EXPECT_NEAR(form->GetDriftVelocity().z, v.z * row.scale, 1e-4f) << row.phase << " " << row.state;
        EXPECT_FLOAT_EQ(form->GetDriftVelocity().y, 0.0f);
        EXPECT_FLOAT_EQ(form->GetFallVelocity().y, v.y);
    }
}

TEST(E05Death, SecondDeathFrameBreaksPartsByTheLastRecordedShot) {
    struct Row {
        int32_t rayType, part;
        bool shot;
        std::vector<int32_t> fragments;
    };
    const Row rows[] = {
        {0, 2, true, {2}},           // a player's head shot: the head alone
        {0, 15, true, {15}},         // a forearm
        {0, 1, true, {}},            // the body: nothing breaks
        {1, 1, true, {2, 15, 16}},   // the cannon: head and forearms
        {0, 2, false, {}},           // never shot: nothing
    };
    for (const Row& row : rows) {
        E05Bench bench;
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        form->ForceState(EFS_ATTACKING);
        bench.bench.enemy->SetHitPoints(10.0f);
        if (row.shot)
            Shoot(bench, row.rayType, row.part, 30.0f, D3DXVECTOR3(0.6f, 0.0f, -0.8f));
        else
            bench.bench.enemy->ApplyDamage(30.0f);
        ASSERT_EQ(form->GetState(), EFS_FALLING_DOWN);
        bench.Frame();
        EXPECT_TRUE(form->GetFragments().empty()) << "nothing on the first death frame";
        bench.Frame();
        EXPECT_TRUE(form->IsBroken());
        std::vector<int32_t> got;
        for (const auto& [part, body] : form->GetFragments()) got.push_back(part);
        EXPECT_EQ(got, row.fragments) << row.rayType << " " << row.part << " " << row.shot;
        // Hit volumes: every one off for the cannon, else only the broken one.
        for (const auto& [part, volume] : form->GetPartBodies()) {
            const bool off = row.rayType == 1 || (row.shot && part == row.part && !row.fragments.empty());
            EXPECT_EQ(SwitchedOff(volume), off) << "part " << part;
        }
        for (const auto& [part, fragment] : form->GetFragments()) {
            btRigidBody* library = fragment->GetLibraryBody();
            ASSERT_NE(library, nullptr);
            EXPECT_FLOAT_EQ(library->getInvMass(), 1.0f / 50.0f);
            EXPECT_FLOAT_EQ(library->getFriction(), 1.0f);
            EXPECT_FLOAT_EQ(library->getRestitution(), 0.0f);
            EXPECT_FLOAT_EQ(library->getLinearDamping(), 0.1f);
            EXPECT_FLOAT_EQ(library->getAngularDamping(), 0.5f);
            EXPECT_FLOAT_EQ(library->getLinearSleepingThreshold(), 1.6f);
            EXPECT_FLOAT_EQ(library->getAngularSleepingThreshold(), 2.5f);
            EXPECT_FLOAT_EQ(fragment->GetGravityScale(), 0.5f);
            EXPECT_EQ(fragment->GetMask() & kHumanoidPartGroup, 0u) << "fragments miss enemy bodies";
            EXPECT_EQ(fragment->GetShape(), E05BodyPartTable::Get().FindPart(part)->shape);
            if (row.rayType == 0) {
                // The impulse (dir.x, 0.45, dir.z) x 800 on 50 units of mass, less a frame's damping.
                const btVector3 v = library->getLinearVelocity();
                EXPECT_NEAR(v.x(), 0.6f * 16.0f, 1.0f);
                EXPECT_NEAR(v.z(), -0.8f * 16.0f, 1.0f);
                EXPECT_GT(v.y(), 3.0f);
            }
        }
        // The model's nodes follow their fragments.
        bench.Frame();
        form->SyncFragmentNodes();
        for (const auto& [part, fragment] : form->GetFragments()) {
            const KaNodeOverride* overrides = form->GetNodeOverrides();
            ASSERT_NE(overrides, nullptr);
            const KaNodeOverride& o = overrides[form->GetBodyPartNode(part)];
            EXPECT_NE(o.type, KA_OBJECT_OVERRIDE_NONE);
            KaMatrix placed;
            const KaMatrix& formWorld = form->GetFormNode()->GetWorldMatrix();
            KaMatrixMultiplyAffine(&placed, &o.matrix, &formWorld);
            float offset[4];
            E05BodyPartTable::Get().GetPartOffset(part, offset);
            const D3DXMATRIX body = fragment->GetWorldMatrix();
            // The node sits at the body moved back by the part's offset along the body's axes.
            const float want[3] = {body._41 - (offset[0] * body._11 + offset[1] * body._21 + offset[2] * body._31),
                                   body._42 - (offset[0] * body._12 + offset[1] * body._22 + offset[2] * body._32),
                                   body._43 - (offset[0] * body._13 + offset[1] * body._23 + offset[2] * body._33)};
            EXPECT_NEAR(placed.m[12], want[0], 2e-3f) << part;
            EXPECT_NEAR(placed.m[13], want[1], 2e-3f) << part;
            EXPECT_NEAR(placed.m[14], want[2], 2e-3f) << part;
        }
    }
}
