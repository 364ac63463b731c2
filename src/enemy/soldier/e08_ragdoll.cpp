// The E08's end: Explode, its blast, and the aircraft parts as jointed bodies that the model's
// nodes follow until a last blast weakens the joints and pushes the parts apart.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "enemy/enemy.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_blast.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/troop/ragdoll_joints.h"
#include "enemy/weapon/weapon.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_mgr_services.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace e08_ragdoll {

// Breaks the E08 up. Explode stops the weapon, effects and overlays and switches the ragdoll on,
// which replaces the hit volumes with dynamic bodies, pushes them according to the last hit and
// joins them. UpdateRagdoll then copies the bodies' pose to the model, and once the fade countdown
// is low enough it fires FinalBlast a single time, which weakens the joints before it pushes the
// parts apart. The body and joint collections, the reference matrix and the pending-blast flag tie
// these steps together.
constexpr int32_t kStage4 = 3;
constexpr float kMass = 50.0f;
constexpr float kSurface = 0.7f;
// Gravity scale of the bodies after a hit of kind 1; the other kinds use kShotGravity.
constexpr float kFallGravity = 0.5f;
constexpr float kShotGravity = 1.0f;
constexpr float kBreakingThreshold = 5000.0f;
constexpr float kBlastThreshold = 10.0f;
// Within this distance of the blast centre the push grows as the part gets nearer.
constexpr float kBlastReach = 20.0f;
constexpr float kBlastPush = 200.0f;
constexpr float kBodyShare = 0.1f;
// How far, in counts of the fade countdown, the last blast comes after the start of the darkening.
constexpr float kBlastLead = 60.0f;
constexpr uint32_t kStage4Group = 0x4000000u;
constexpr int32_t kBlastEffect = 235;
constexpr int32_t kBlastLayer = 11;
constexpr float kBlastDamping = 0.2f;
constexpr int32_t kBlastSoundGroup = 1;
// The two body-blast cues of the enemy-die package (package 3).
constexpr int32_t SND_SE_ENEMYDIE_ZEZ2_ST1_M8C_BODYBLAST02 = SoundId(3, 0x41);
constexpr int32_t SND_SE_ENEMYDIE_ZEZ2_ST1_M8C_BODYBLAST03 = SoundId(3, 0x42);
constexpr int32_t kBodyBlastSounds[2] = {SND_SE_ENEMYDIE_ZEZ2_ST1_M8C_BODYBLAST02, SND_SE_ENEMYDIE_ZEZ2_ST1_M8C_BODYBLAST03};
constexpr float kQuarter = 0.78539819f;  // 45 degrees

// The parts that get a body in the second branch of BuildRagdoll and a push in FinalBlast.
constexpr int32_t kShotParts[] = {kE08PartHead,        kE08PartSpine,         kE08PartBody,
                                  kE08PartLeftEngine,  kE08PartRightEngine,   kE08PartLeftCannon,
                                  kE08PartRightCannon, kE08PartLeftSubCannon, kE08PartRightSubCannon};

// Short name for the table below: three angles in degrees, then three offsets.
const auto Frame = &RagdollEulerFrame;

// Every joint: +-45 degrees (a cone-twist without twist), breaking at the fixed threshold.
RagdollJointRow Hinge(int32_t slot, int32_t a, int32_t b, const RagdollJointFrame& fa, const RagdollJointFrame& fb) {
    return RagdollHingeRow(slot, a, b, fa, fb, -kQuarter, kQuarter, kBreakingThreshold);
}

RagdollJointRow Cone(int32_t slot, int32_t a, int32_t b, const RagdollJointFrame& fa, const RagdollJointFrame& fb) {
    return RagdollConeRow(slot, a, b, fa, fb, kQuarter, kQuarter, 0.0f, kBreakingThreshold);
}

// Slots 1..10 are indexes 0..9; 1, 2, 8 and 10 stay empty.
const RagdollJointRow* JointRows() {
    // Built at the first call and kept, so the returned pointer stays valid. The first value of a
    // row is its joint slot, counted from 0. Each sub cannon hangs on its cannon and not on the
    // body, so a cannon that breaks loose can take its sub cannon along.
    static const RagdollJointRow rows[] = {
        Hinge(2, kE08PartBody, kE08PartLeftEngine, Frame(0, 0, 0, 1.6f, 1.1f, 0), Frame(0, 0, 0, -2.0f, 0, 0)),
        Hinge(3, kE08PartBody, kE08PartRightEngine, Frame(0, 0, 180, -1.6f, 1.1f, 0), Frame(180, 0, 180, 2.0f, 0, 0)),
        Cone(4, kE08PartBody, kE08PartLeftCannon, Frame(0, 0, 45, 1.55f, 0, 0),
             Frame(-22.5f, -22.5f, 45, -1.2f, 1.0f, -5.0f)),
        Hinge(5, kE08PartLeftCannon, kE08PartLeftSubCannon, Frame(0, 0, 0, 1.2f, 0, -5.0f),
              Frame(0, 0, 0, -1.2f, -0.6f, -1.0f)),
        Cone(6, kE08PartBody, kE08PartRightCannon, Frame(0, 0, 135, -1.55f, 0, 0),
             Frame(-157.5f, 22.5f, -135, 1.2f, -1.0f, 5.0f)),
        Hinge(8, kE08PartRightCannon, kE08PartRightSubCannon, Frame(0, 0, 180, -1.2f, 0, 5.0f),
              Frame(0, 0, 180, 1.2f, 0.6f, 1.0f)),
    };
    return rows;
}
constexpr size_t kJointRowCount = 6;
// Repeats the first value of each row above. FinalBlast weakens only the slots named here, so a
// new row needs its slot added here and the count raised.
constexpr int32_t kJointSlotsUsed[kJointRowCount] = {2, 3, 4, 5, 6, 8};

// Placements of stage 4 whose nodes follow their bodies through the live node, not the frozen one.
bool FollowsLiveNode(int32_t enemyId) {
    // Both ends count: 303 and 306 follow the live node, 307 does not.
    return enemyId >= 303 && enemyId <= 306;
}

bool InStage4() {
    return GmMgr_GetStageNo() == kStage4;
}

}  // namespace e08_ragdoll

// The explosion is spawned before the ragdoll is switched on, while the body part still has the
// pose of the motion. Forms whose wave reaction is 0 skip the explosion but still break up and
// play the sound.
void EnemyForm_E08::Explode(int32_t /*kind*/) {
    using namespace e08_ragdoll;
    if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
    UnbindEngineEffects();
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    StopOverlayMotions();
    SetRagdoll(true);
    SoundMgr_PlaySEThrottled(kBlastSoundGroup, kBodyBlastSounds[KaMathRandInt(2)], 1.0f);
}

// Spawns the blast effect and ripple at the body part. The offset is multiplied in after the
// part's matrix and before the enemy's, so it runs along the enemy's axes whatever the part's own
// turn: a part at (0, 2, 0) with offset (1, 0, 0) lands at (1, 2, 0) before the enemy's matrix is
// applied.
void EnemyForm_E08::SpawnExplosion(float scale, const KaVector& offset) {
    using namespace e08_ragdoll;
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaMatrix part, moved, placed, shift;
    GetBodyPartWorldMatrix(kE08PartBody, &part);
    KaMatrixIdentity(&shift);
    const KaVector by{offset.x, offset.y, offset.z, 1.0f};
    KaMatrixSetTranslation(&shift, &by);
    KaMatrixMultiplyAffine(&moved, &part, &shift);
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &moved, &world);
    auto* node = new SceneNode(root, placed);
    node->UpdateWorldMatrix();
    const KaMatrix& at = node->GetWorldMatrix();
    // Copied by value because the matrix belongs to the node, which is released before the ripple
    // uses the position.
    const KaVector position{at.m[12], at.m[13], at.m[14], 1.0f};
    PlixEffect* effect = nullptr;
    if (const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kBlastEffect))
        PlixEffect_Create(&effect, 0, data, node, kBlastLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    if (effect != nullptr) {
        // Lets the blast drift along with the wreck, so both velocities must be up to date before
        // this call.
        const D3DXVECTOR3 v = m_FallVelocity + m_MoveVelocity;
        effect->m_Velocity = KaVector{v.x, v.y, v.z, 1.0f};
        effect->m_Damping = kBlastDamping;
        effect->SetScale(KaVector{scale, scale, scale, 1.0f});
        SoldierSetBlastLight(effect);
        effect->Release();
    }
    node->Release();
    // Outside the effect test, so the ripple appears even when the effect data is not found.
    SoldierAddBlastRipple(D3DXVECTOR3(position.x, position.y, position.z), RippleClamp::Ordered);
}

// A repeated request changes nothing. Building twice would overwrite the entries in
// m_RagdollBodies and lose track of the first set.
void EnemyForm_E08::SetRagdoll(bool on) {
    const int32_t value = on ? 1 : 0;
    if (value == m_RagdollOn) return;
    m_RagdollOn = value;
    if (on)
        BuildRagdoll();
    else
        DestroyRagdoll();
}

// Builds one body per part from its hit volume, pushes it, and joins the bodies last. The form's
// world matrix is kept first, because UpdateRagdoll may use it as a fixed reference after the node
// has moved.
void EnemyForm_E08::BuildRagdoll() {
    using namespace e08_ragdoll;
    m_BlastPending = 1;
    KaMatrixIdentity(&m_RagdollReferenceMatrix);
    if (SceneNode* node = GetNode()) m_RagdollReferenceMatrix = node->GetWorldMatrix();
    const bool stage4 = InStage4();
    const D3DXVECTOR3 start = m_FallVelocity + m_MoveVelocity;
    // Returns null if the part has no table record, no shape or no hit volume, and callers skip
    // it. The constructor always gets the fall gravity; the scale set right after it is the one
    // that counts.
    const auto makeBody = [&](int32_t part, RigidBody* volume, float gravity) -> FragmentRigidBody* {
        const EnemyForm_Humanoid_BodyPart& table = E08BodyPartTable::Get();
        const auto record = table.GetRecords().find(part);
        if (record == table.GetRecords().end() || record->second.shape == nullptr || volume == nullptr) return nullptr;
        auto* body = new FragmentRigidBody(kMass, record->second.shape, volume->GetWorldMatrix(), kFallGravity);
        body->SetGravityScale(gravity);
        SoldierBodySettings settings;
        settings.friction = kSurface;
        settings.restitution = kSurface;
        // In stage 4 the bodies start at rest; elsewhere they inherit the wreck's velocity.
        if (!stage4) settings.linearVelocity = start;
        SoldierApplyBodySettings(body, settings);
        PhysicsWorld_AddBody(body);
        m_RagdollBodies[part] = body;
        return body;
    };
    const PartBodyMap& volumes = GetPartBodies();
    const auto volumeOf = [&](int32_t part) -> RigidBody* {
        const auto found = volumes.find(part);
        return found != volumes.end() ? found->second : nullptr;
    };
    if (m_LastHitKind == 1) {
        for (const auto& [part, volume] : volumes) {
            if (volume == nullptr) continue;
            SoldierSwitchOffHitVolume(volume, 0, HitVolumeActivation::Force);
            // Volumes outside this range are switched off but get no body. The comparison relies
            // on the part numbers from body to right sub cannon being in one run.
            if (part < kE08PartBody || part > kE08PartRightSubCannon) continue;
            FragmentRigidBody* body = makeBody(part, volume, kFallGravity);
            if (body == nullptr || part != kE08PartBody) continue;
            D3DXVECTOR3 n;
            // A hit without a direction gives the body no push.
            if (!(D3DXVec3Length(&m_LastShotDirection) > 1e-6f)) continue;
            D3DXVec3Normalize(&n, &m_LastShotDirection);
            // The vertical push is cut to a fifth: a unit direction of (0, -0.6, 0.8) gives (0,
            // -120, 800).
            const btVector3 impulse(n.x * 1000.0f, n.y * 1000.0f * 0.2f, n.z * 1000.0f);
            // The impulse acts up to 0.1 off the centre of mass on each axis, which gives the body
            // a random spin.
            const btVector3 at(KaMathRandFloat(0.2f) - 0.1f, KaMathRandFloat(0.2f) - 0.1f, KaMathRandFloat(0.2f) - 0.1f);
            body->GetLibraryBody()->applyImpulse(impulse, at);
        }
    } else {
        for (int32_t part : kShotParts) {
            RigidBody* volume = volumeOf(part);
            SoldierSwitchOffHitVolume(volume, 0, HitVolumeActivation::Force);
            FragmentRigidBody* body = makeBody(part, volume, kShotGravity);
            if (body == nullptr) continue;
            // Ranges from 100 down to -100, so a part may fly along the shot or against it. A draw
            // of 0.5 gives 50 and an upward push of 60; a draw of 1.5 gives -50 and a downward one
            // of 60.
            const float push = (1.0f - KaMathRandFloat(2.0f)) * 100.0f;
            SoldierApplyCentralImpulse(body, D3DXVECTOR3(m_LastShotDirection.x, 1.2f, m_LastShotDirection.z) * push);
        }
    }
    ResetMotion();
    // Comes after the bodies are made, since SetAllBodyGroups reaches only those already in the
    // map.
    if (stage4) {
        MoveToCameraSpace();
        SetAllBodyGroups(kStage4Group);
    }
    // Needs the filled body map, because the rows name their two bodies by part.
    BuildRagdollJoints(JointRows(), kJointRowCount, m_RagdollBodies, m_RagdollJoints, kE08JointSlots);
}

void EnemyForm_E08::DestroyRagdoll() {
    SoldierDestroyRagdoll(m_RagdollJoints, kE08JointSlots, m_RagdollBodies);
}

// Chooses what the bodies' pose is measured against: the matrix frozen when the ragdoll was built,
// or the node as it is now together with the part table. The frozen one serves stage 4 except for
// ids 303 to 306; without an enemy the id counts as 0 and so is frozen too.
void EnemyForm_E08::UpdateRagdoll() {
    using namespace e08_ragdoll;
    SoldierPoseCopy copy;
    const Enemy* enemy = GetEnemy();
    if (InStage4() && !FollowsLiveNode(enemy != nullptr ? enemy->GetId() : 0)) {
        copy.reference = m_RagdollReferenceMatrix;
    } else {
        copy.table = &E08BodyPartTable::Get();
        KaMatrixIdentity(&copy.reference);
        if (SceneNode* node = GetNode()) copy.reference = node->GetWorldMatrix();
    }
    SoldierCopyRagdollPose(*this, m_RagdollBodies, copy);
    // With 30 fade-out and 90 darkening frames the blast comes at a count of 60, halfway from the
    // start of the darkening at 120 to the end at 0.
    if (m_BlastPending != 0 && m_FadeCountdown <= m_FadeOutFrames + m_DarkenFrames - kBlastLead) FinalBlast();
}

void EnemyForm_E08::FinalBlast() {
    using namespace e08_ragdoll;
    // Cleared at once, so later updates cannot fire the blast again.
    m_BlastPending = 0;
    const auto centre = m_RagdollBodies.find(kE08PartBody);
    D3DXVECTOR3 c(0.0f, 0.0f, 0.0f);
    if (centre != m_RagdollBodies.end() && centre->second != nullptr) c = centre->second->GetPosition();
    // With the centre half a unit below the body, the body itself is pushed straight up and parts
    // level with it get some lift.
    c.y -= 0.5f;
    // Must come before the pushes: the joints drop from a threshold of 5000 to 10, so the impulses
    // can break them.
    SoldierSetJointThresholds(m_RagdollJoints, kE08JointSlots, kJointSlotsUsed, kJointRowCount, kBlastThreshold);
    for (int32_t part : kShotParts) {
        const auto found = m_RagdollBodies.find(part);
        if (found == m_RagdollBodies.end() || found->second == nullptr) continue;
        D3DXVECTOR3 d = found->second->GetPosition() - c;
        const float l = D3DXVec3Length(&d);
        D3DXVECTOR3 n(0.0f, 0.0f, 0.0f);
        if (l > 0.0f) n = d / l;
        // A part 5 away gets (20 - 5) * 200 = 3000. The body, 0.5 away, gets 19.5 * 0.1 * 200 =
        // 390. From 20 on the direction keeps length 1 and the push is 200; at distance 0 there is
        // none.
        if (l < kBlastReach) {
            n *= kBlastReach - l;
            if (part == kE08PartBody) n *= kBodyShare;
        }
        SoldierApplyCentralImpulse(found->second, n * kBlastPush);
    }
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}
