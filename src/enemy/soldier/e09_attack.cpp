// The E09's attack flight in camera space (approach, strike, leave) and its explosion into a
// tumbling wreck with a flame that keeps upright.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e07_flight_math.h"
#include "enemy/soldier/e09_form.h"
#include "enemy/soldier/soldier_blast.h"
#include "enemy/soldier/soldier_physics.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "render/background/dp_tex.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace e09_attack {

constexpr int32_t kAttackModel = 0;
constexpr int32_t kWreckModel = 1;
constexpr int32_t kDpTexAttack = 16;
constexpr int32_t kDpTexWreck = 15;
constexpr float kTargetXScale = 0.5f;
// Largest sideways distance of the flight target from the camera's axis.
constexpr float kTargetXLimit = 0.7f;
constexpr float kApproachExponent = 0.5f;
constexpr int32_t kAttackInBlend = 5;
constexpr float kApproachEndFrames = 10.0f;
constexpr float kEaseKnee = 0.05f;
constexpr int32_t kCameraSlot = 9;
constexpr int32_t kDamageKind = 2;
constexpr int32_t kHitShape = 5;
constexpr float kHitLift = 0.22f;
constexpr float kWreckMass = 100.0f;
constexpr float kWreckGravity = 0.5f;
constexpr uint32_t kWreckMask = 0x808000u;
constexpr int32_t kFlameEffect = 243;
constexpr int32_t kBlastEffect = 242;
constexpr int32_t kEffectLayer = 13;
constexpr float kFlameLift = 0.3f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kRadiansToUnits = 10430.378f;

const BlastLightKeys kFlameLight{.frame = "BLAST_LIGHT_FRAME_SHORT",
                                 .colour = "BLAST_LIGHT_COLOR_WEAK",
                                 .falloffStart = "BLAST_LIGHT_FALLOFF_START_TINY",
                                 .falloffEnd = "BLAST_LIGHT_FALLOFF_END_TINY"};

// Converts radians to integer angles with 65536 to the turn. The cast to 16 bits wraps the result
// into -32768..32767: 4 radians give 41721, which becomes -23815.
int32_t Units(float radians) {
    return static_cast<int32_t>(static_cast<int16_t>(static_cast<int32_t>(radians * kRadiansToUnits)));
}

btVector3 Bt(const D3DXVECTOR3& v) {
    return btVector3(v.x, v.y, v.z);
}

}  // namespace e09_attack

// Raises the progress to the power e, with a straight line below the knee. For e = 0.5 the root is
// infinitely steep at zero and would make the start jump; the line reaches the curve's own value,
// about 0.224, at p = 0.05, so there is no step between them. Thus 0.025 gives about 0.112 and
// 0.25 gives 0.5. NaN counts as not started.
float EnemyForm_E09::EaseApproach(float p, float e) {
    using namespace e09_attack;
    if (std::isnan(p) || p <= 0.0f) return 0.0f;
    if (p >= 1.0f) return 1.0f;
    if (p >= kEaseKnee) return std::pow(p, e);
    return std::pow(kEaseKnee, e) * p / kEaseKnee;
}

// Starts the attack flight: it brings the placement into camera space, fixes the start, target and
// timer, and enters the attack-in state, from which UpdateBehaviour carries on.
void EnemyForm_E09::Attack(int32_t /*kind*/) {
    using namespace e09_attack;
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* place = PlaceholderNode();
    SceneNode* carrier = place != nullptr ? place->GetParent() : nullptr;
    SceneNode* camera = SceneMgr_GetCameraNode();
    // All three are checked before anything is moved, so a failed call leaves the form as it was.
    if (placeholder == nullptr || carrier == nullptr || camera == nullptr) return;
    const int32_t bone = enemy->GetPathNodeIndex();
    KaMatrix pose, n;
    placeholder->GetNodeMatrix(&pose, bone, 1);
    // The world placement has to be fresh and has to be read before the carrier moves under the
    // camera, as the move changes what it is relative to.
    place->UpdateWorldMatrix();
    KaMatrixMultiplyAffine(&n, &pose, &place->GetWorldMatrix());
    MoveSceneNodeUnder(carrier, camera);
    KaMatrix view, mc;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    KaMatrixMultiplyAffine(&mc, &n, &view);
    m_FlightStart = D3DXVECTOR3(mc.m[12], mc.m[13], mc.m[14]);
    MatrixGetRotationQuaternion(reinterpret_cast<const D3DXMATRIX*>(&mc), &m_StartOrientation);
    // The placeholder's motion is dropped and its bone reset below because mc already contains
    // that pose; otherwise it would be applied twice.
    placeholder->PlayMotion(nullptr);
    place->SetLocalMatrix(mc);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    placeholder->SetNodeMatrix(bone, &identity, -1);
    placeholder->UpdateNodeMatrices();
    // The height is the script's second value; without one a stale global would decide it.
    const float height = GetScriptExParamNum() >= 2 ? GetExParamNumber(2) : 0.0f;
    // The target lies at half the start's x, held within 0.7 of the middle: a start at 1 aims at
    // 0.5, one at 3 would give 1.5 and aims at 0.7.
    m_FlightTarget = D3DXVECTOR3(std::clamp(kTargetXScale * mc.m[12], -kTargetXLimit, kTargetXLimit), height, 0.0f);
    SetModel(CreateEnemyFormModel(this, kE09FormBank, kAttackModel), 1);
    DPTex_Apply(this, kDpTexAttack);
    m_ApproachExponent = kApproachExponent;
    m_AttackHitDone = false;
    const float a = DiffMgr_GetEnemyParam("AtkTiming", -1, ENEMY_FORM_TYPE_E09);
    // One timer covers both phases. With a strike motion of 40 frames and a timing of 20 it starts
    // at 60, the strike motion begins at 40 and the leave at 0.
    m_Timer = MotionLength(EFS_ATTACKING) + a;
    KaMotion* in = GetActionMotion(EFS_ATTACK_IN, -1.0f, -1, -1);
    SetMotion(in, kAttackInBlend);
    // The speed fits the attack-in motion into the timing: 30 frames in a time of 20 play at 1.5.
    // Without a positive timing it plays at normal speed, which avoids the division.
    SetMotionSpeed(a > 0.0f ? GetMotionLength(in) / a : 1.0f);
    SetState(EFS_ATTACK_IN);
}

void EnemyForm_E09::UpdateBehaviour() {
    const float t = FrameTimer_GetDeltaGS();
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            SetState(EFS_MOVING);
            break;
        case EFS_TRANSFORM_OUT:
            SetState(EFS_TRANSFORM_OUT_END);
            break;
        case EFS_ATTACK_IN:
        case EFS_ATTACKING:
            // Runs before the timer is lowered, so the first step sees the full time and a
            // progress of 0.
            UpdateApproach(t);
            // The state is asked again because UpdateApproach may just have gone over to the leave
            // and loaded its time, which must not be shortened here.
            if (GetState() == EFS_ATTACK_IN || GetState() == EFS_ATTACKING) m_Timer -= t;
            break;
        case EFS_ATTACK_OUT:
            UpdateLeave(t);
            break;
        default:
            break;
    }
}

// Places the form on its curve to the target, then changes from attack-in to strike and from
// strike to leave as the timer runs down.
void EnemyForm_E09::UpdateApproach(float /*dt*/) {
    using namespace e09_attack;
    SceneNode* place = PlaceholderNode();
    const float a = DiffMgr_GetEnemyParam("AtkTiming", -1, ENEMY_FORM_TYPE_E09);
    const float l4 = MotionLength(EFS_ATTACKING);
    const float span = l4 + a - kApproachEndFrames;
    // The flight arrives 10 frames before the timer ends. With 40 + 20 frames the span is 50: 60
    // left gives 0, 35 gives 0.5, and 10 gives 1. Later values exceed 1 and EaseApproach holds
    // them there. When there is no span the form is at the end at once.
    const float p = span > 0.0f ? 1.0f - (m_Timer - kApproachEndFrames) / span : 1.0f;
    const float eased = EaseApproach(p, m_ApproachExponent);
    const D3DXVECTOR3 end(m_FlightTarget.x, m_FlightTarget.y - 0.3f, m_FlightTarget.z - 1.8f);
    const D3DXVECTOR3 startTangent(0.0f, 3.0f, 0.0f);
    // The x part points back to the middle and grows with the distance: a target at 0.5 gives -1,
    // so the curve comes in from the outside.
    const D3DXVECTOR3 endTangent(-2.0f * m_FlightTarget.x, -2.0f, 0.0f);
    D3DXVECTOR3 at;
    HermiteInterpolate(&at, &m_FlightStart, &startTangent, &end, &endTangent, eased);
    if (place != nullptr) {
        place->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
        const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
        D3DXQUATERNION q;
        // The turn uses the same eased progress as the path, so the form has lost its starting
        // rotation at the moment it arrives.
        QuaternionSlerp(&q, &m_StartOrientation, &identity, eased);
        D3DXVECTOR3 e;
        QuaternionToEuler(&q, &e);
        place->SetRotation(SceneNodeRotation{Units(e.x), Units(e.y), Units(e.z)});
    }
    if (GetState() == EFS_ATTACK_IN) {
        // The strike motion starts when the time left is no more than its length, so that motion
        // and timer run out together. The return below leaves the hit test to the next update.
        if (l4 >= m_Timer) {
            SoundMgr_PlaySE(SND_SE_ENEMYATTACK_ATTACK_E09, 1.0f);
            SetMotion(GetActionMotion(EFS_ATTACKING, -1.0f, -1, -1), 0);
            SetMotionSpeed(1.0f);
            SetState(EFS_ATTACKING);
        }
        return;
    }
    // The flag set by Strike keeps the hit to one for each attack, although the frame test stays
    // true afterwards.
    if (!m_AttackHitDone && GetMotionFrame() >= kE09FormStrikeFrame) Strike();
    if (m_Timer <= 0.0f) {
        if (place != nullptr) {
            const KaVector& now = place->GetPosition();
            // The start point and the timer are used again by UpdateLeave, so the way out begins
            // where the form is now.
            m_FlightStart = D3DXVECTOR3(now.x, now.y, now.z);
        }
        m_Timer = kE09FormLeaveFrames;
        SetMotion(GetActionMotion(EFS_ATTACK_OUT, -1.0f, -1, -1), 0);
        SetState(EFS_ATTACK_OUT);
    }
}

// Finds the striking node's place on the screen and hands the player the damage together with that
// position and an angle.
void EnemyForm_E09::Strike() {
    using namespace e09_attack;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    KaMatrix node, world, placed;
    GetNodeMatrix(&node, kE09FormStrikeNode, 1);
    // Identity stands in when the form has no node, so the product below is defined.
    KaMatrixIdentity(&world);
    if (SceneNode* own = GetNode()) world = own->GetWorldMatrix();
    KaMatrixMultiplyAffine(&placed, &node, &world);
    const KaVector at{placed.m[12], placed.m[13], placed.m[14], 1.0f};
    // Stays at zero when the camera slot is empty; the damage is dealt all the same.
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(kCameraSlot))
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(kCameraSlot));
    // The random part adds up to 10, so one side gets angles from 40 to 50 and the other from -50
    // to -40.
    const float angle = KaMathRandFloat(10.0f) + (m_Side ? 40.0f : -50.0f);
    const int32_t amount =
        TruncatedPower(DiffMgr_GetEnemyParam("Pow", enemy->GetSpecialId(), ENEMY_FORM_TYPE_E09));
    const float position[4] = {screen.x, screen.y, screen.z, 1.0f};
    PlayerMgr_DamagePlayer(m_FlightTarget.x >= 0.0f ? 1 : 0, ENEMY_FORM_TYPE_E09, kDamageKind, amount, 0, position,
                           static_cast<int32_t>(angle), 1.0f);
    IgnoreDamage(GetTuningNumber("ENEMY_E09_DAMAGE_IGNORE_AFTER_ATTACK"));
    // Set only after the damage is dealt; the early return for a missing enemy leaves the hit
    // open.
    m_AttackHitDone = true;
}

// Sinks the form by one unit from m_FlightStart, beginning at rest, and removes the enemy once the
// time is out. The timer is lowered first, so the division sees what is left after this step.
void EnemyForm_E09::UpdateLeave(float dt) {
    m_Timer -= dt;
    if (m_Timer > 0.0f) {
        const D3DXVECTOR3 still(0.0f, 0.0f, 0.0f);
        const D3DXVECTOR3 end = m_FlightStart - D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        const D3DXVECTOR3 endTangent(0.0f, -3.0f, 0.0f);
        D3DXVECTOR3 at;
        HermiteInterpolate(&at, &m_FlightStart, &still, &end, &endTangent, 1.0f - m_Timer / kE09FormLeaveFrames);
        if (SceneNode* place = PlaceholderNode()) place->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
        return;
    }
    RemoveEnemy();
}

// Puts a blast at body part 1, shifted by the offset. Its node hangs under the scene root and not
// under the enemy, so it does not depend on the enemy, which Explode removes right afterwards.
void EnemyForm_E09::SpawnExplosion(float scale, const KaVector& offset) {
    using namespace e09_attack;
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kBlastEffect);
    if (enemy == nullptr || root == nullptr || data == nullptr) return;
    KaMatrix part, moved, world, placed;
    GetBodyPartWorldMatrix(1, &part);
    const KaVector shift{offset.x, offset.y, offset.z, 1.0f};
    KaMatrixTranslate(&moved, &part, &shift);
    enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &moved, &world);
    auto* node = new SceneNode(root, placed);
    if (PlixEffect* blast =
            PlixEffect_Create(nullptr, 0, data, node, kEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f)) {
        blast->SetScale(KaVector{scale, scale, scale, 1.0f});
        SoldierSetBlastLight(blast, kFlameLight);
    }
    // Gives up the reference from new; this also runs when no effect could be created.
    node->Release();
}

// Replaces the enemy by a wreck that lives on its own under the scene root: a rigid body, its
// model and a flame. The form's placement, motion, draw flags and palette must be read before
// RemoveEnemy at the end.
void EnemyForm_E09::Explode(int32_t /*kind*/) {
    using namespace e09_attack;
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    if (enemy == nullptr || root == nullptr) {
        RemoveEnemy();
        return;
    }
    enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.3f, 0.0f, 1.0f});
    KaMatrix part, world, lifted, t;
    GetBodyPartWorldMatrix(0, &part);
    enemy->GetWorldMatrix(&world);
    // The body is raised by kHitLift and the model is hung the same distance lower under its node,
    // so the wreck appears at the old place while the collision shape sits higher.
    const KaVector up{0.0f, kHitLift, 0.0f, 1.0f};
    KaMatrixTranslate(&lifted, &world, &up);
    KaMatrixMultiplyAffine(&t, &part, &lifted);

    auto* body = new FragmentRigidBody(kWreckMass, ShapeLibrary_GetShape(kHitShape),
                                       *reinterpret_cast<const D3DXMATRIX*>(&t), kWreckGravity);
    // The group is passed back unchanged; only the mask is replaced.
    body->SetCollisionCategories(body->GetGroup(), kWreckMask);
    const float low = GetTuningNumber("EXPLOSION_IMPULSE_FACTOR_MIN");
    // A random factor between the two tuning values; it scales the scatter impulse below but not
    // the push of the shot.
    const float f = low + KaMathRandFloat(GetTuningNumber("EXPLOSION_IMPULSE_FACTOR_MAX") - low);
    SoldierBodySettings settings = SoldierRagdollBodySettings();
    settings.angularDamping = 0.65f;
    SoldierApplyBodySettings(body, settings);
    if (btRigidBody* library = body->GetLibraryBody()) {
        // Bullet stores the inverse mass, which is 0 for a body that cannot move, so that case
        // gives no impulse. Multiplying by the mass makes each impulse a fixed change of speed,
        // whatever the wreck weighs.
        const float m = library->getInvMass() > 0.0f ? 1.0f / library->getInvMass() : 0.0f;
        const float a = KaMathRandFloat(kTwoPi);
        const btMatrix3x3& basis = library->getWorldTransform().getBasis();
        const btVector3 x = basis.getColumn(0), y = basis.getColumn(1), z = basis.getColumn(2);
        const int32_t state = GetState();
        // A form hit during its attack flight is scattered more widely and farther from its centre
        // than one hit elsewhere.
        const bool inFlight = state == EFS_ATTACK_IN || state == EFS_ATTACKING || state == EFS_ATTACK_OUT;
        const float reach = inFlight ? 0.1f : 0.05f;
        const int32_t range = inFlight ? 10 : 4;
        const float centre = inFlight ? 5.0f : 2.0f;
        const float lift = inFlight ? 5.0f : 6.0f;
        // A random point on a ring in the body's own x-z plane. An impulse away from the centre
        // also turns the body, which makes it tumble.
        const btVector3 r = x * (reach * std::cos(a)) + z * (reach * std::sin(a));
        const int32_t i = KaMathRandInt(range);
        const int32_t j = KaMathRandInt(range);
        // Subtracting the centre lets the sideways parts point either way: in flight a j of 8
        // gives 3 and a j of 1 gives -4, while the lift is fixed.
        library->applyImpulse(
            btVector3(static_cast<float>(j) - centre, lift, static_cast<float>(i) - centre) * (m * f), r);
        const btVector3 s = Bt(m_ShotDirection);
        if (inFlight) {
            // In flight the shot pushes through the centre of mass with 18 times its direction, so
            // it adds speed but no spin.
            library->applyCentralImpulse(s * (m * 18.0f));
        } else {
            // The shot reflected off the wreck's up axis, at the hit point.
            const btVector3 reflected = s - y * (2.0f * s.dot(y));
            library->applyImpulse(reflected * (m * 10.0f), Bt(m_HitOffset));
        }
    }

    EntityObj* wreck = CreateEntityObj(DataMgr_CreateObject3D(kE09FormBank, kWreckModel), 1);
    auto* collision = new FragmentCollsion(body, wreck);
    auto* wreckNode = new SceneNode(root, t);
    // The node carries the body and the model hangs on a child node, so the lowering by kHitLift
    // stays apart from the physics.
    wreckNode->Attach(collision);
    SceneNode* modelNode =
        NewSceneNodeWithPosRot(wreckNode, KaVector{0.0f, -kHitLift, 0.0f, 1.0f}, SceneNodeRotation{});
    // The model is optional; without it the node, the body and the flame are still set up.
    if (wreck != nullptr) {
        modelNode->Attach(wreck);
        wreck->PlayMotionLoop(GetActionMotion(EFS_FALLING_DOWN, -1.0f, -1, -1));
        // The draw flags and palette are taken over from the form, so the wreck looks like the
        // enemy it replaces.
        wreck->SetDrawFlags(GetDrawFlags());
        wreck->SetPalette(GetPaletteEnable(), GetPaletteIndex());
        DPTex_Apply(wreck, kDpTexWreck);
    }
    if (const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kFlameEffect)) {
        SceneNode* flameNode =
            NewSceneNodeWithPosRot(modelNode, KaVector{0.0f, kFlameLift, 0.0f, 1.0f}, SceneNodeRotation{});
        // This allocation gives null on failure instead of throwing, hence the test; the wreck
        // then simply has no flame.
        if (auto* flame = new (std::nothrow) UnrotatablePlixEffect(0, data)) {
            flame->Start();
            flame->SetDrawLayer(kEffectLayer);
            flame->m_AutoRemove = 1;
            SoldierSetBlastLight(flame, kFlameLight);
            flameNode->Attach(flame);
            flame->Release();
        }
        flameNode->Release();
    }
    SoundMgr_PlaySEThrottled(1, SND_SE_ENEMYDIE_DIE_BOOM_E09, IsQuietScene() ? 0.07f : 0.3f);
    // These end the references held by this method, after the last use of each object; what was
    // attached to the nodes is kept by the scene from here on.
    if (wreck != nullptr) wreck->Release();
    modelNode->Release();
    wreckNode->Release();
    collision->Release();
    body->Release();
    SetState(EFS_FALLING_DOWN);
    RemoveEnemy();
}
