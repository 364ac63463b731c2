/*
 * Drives an undersea enemy that swims along a placeholder's path, leaps into camera space, claws a
 * player once and then swims off and ends. Attack loads the parameters, and UpdateBehaviour then
 * runs one phase per frame according to the state. The phases share a countdown timer, a start
 * position and a move target, and each phase sets these up for the next before it changes the
 * state. After the leap, positions are relative to the camera and the placeholder's node is moved
 * directly. On defeat, Explode leaves a physics wreck in the enemy's place and ends the enemy.
 */
#include "enemy/troop/e09_special_form.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <new>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/soldier/soldier_body_part_table.h"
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

using namespace enemy;

namespace e09_special_form {

constexpr int32_t kLeftEye = 3;
constexpr int32_t kRightEye = 4;
constexpr int32_t kEyeNode = 11;
constexpr int32_t kEyeEffect = 310;
constexpr int32_t kAttackEyeEffect = 114;
constexpr int32_t kDpTexSwimming = 15;
constexpr int32_t kDpTexAttacking = 16;
constexpr int32_t kHitShape = 5;
// The hit body is raised by this amount, and Explode lowers the wreck's model by the same amount,
// so both uses must keep sharing one value.
constexpr float kHitLift = 0.22f;
constexpr int32_t kEnvOverride = 126;
constexpr float kWreckMass = 100.0f;
constexpr uint32_t kWreckMask = 0x808000u;
constexpr int32_t kBlastA = 154;
constexpr int32_t kBlastB = 121;
constexpr int32_t kEffectLayer = 11;
constexpr int32_t kCameraSlot = 9;
// This is 65536 / (2 pi): a full turn is 65536 units.
constexpr float kRadiansToUnits = 10430.378f;
constexpr float kZeroZ = 0.000001f;

// The eye records have no shape, so they serve only as mount points, mirrored in x on one node.
// The hit body is created separately.
class Table : public EnemyForm_Humanoid_BodyPart {
public:
    Table() {
        const float noTurn[3] = {0.0f, 0.0f, 0.0f};
        const float left[3] = {0.0465f, 0.022f, 0.03f};
        const float right[3] = {-0.0465f, 0.022f, 0.03f};
        Add(kLeftEye, kEyeNode, nullptr, left, noTurn);
        Add(kRightEye, kEyeNode, nullptr, right, noTurn);
    }
};

using TableOf = SoldierBodyPartTable<Table>;

// Motion entries of bank 23 by motion kind, for variant 1 (left) and 0 (right).
int32_t MotionEntry(int32_t kind, int32_t variant) {
    // A kind without an entry gives -1, which MotionOfKind turns into a null motion.
    switch (kind) {
        case 2:
            return 2;
        case 3:
            return variant != 0 ? 4 : 7;
        case 4:
            return variant != 0 ? 3 : 6;
        case 5:
            return variant != 0 ? 5 : 8;
        case 6:
            return 13;
        default:
            return -1;
    }
}

// The ratio is not clamped, so a t above 1 goes past b.
D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) {
    return a + (b - a) * t;
}

// The step through int32_t lets angles beyond half a turn wrap, where a direct conversion to
// int16_t would be undefined. An angle of 4 radians gives 41721, which wraps to -23815, the same
// direction.
int16_t Units(float radians) {
    return static_cast<int16_t>(static_cast<int32_t>(radians * kRadiansToUnits));
}

}  // namespace e09_special_form

namespace e09 = e09_special_form;

uint32_t E09BlastLightColour(double value) {
    // Outside the 64-bit range (and for NaN) the conversion would be undefined.
    if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    // Only the low 24 bits are kept. The signed step makes negative values wrap, so -1 gives
    // 0xFFFFFF, and 16777471 gives 255.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)) & 0xFFFFFFu);
}

EnemyForm* EnemyForm_E09_SPECIAL_Create(Enemy* owner) {
    return new EnemyForm_E09_SPECIAL(owner);
}

void EnemyForm_E09_SPECIAL_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_E09_SPECIAL, &EnemyForm_E09_SPECIAL_Create);
}

// The variant has to be drawn before the first motion lookup, since MotionOfKind reads it. It
// stays fixed afterwards, so the motions and the claw's angle agree on the side.
EnemyForm_E09_SPECIAL::EnemyForm_E09_SPECIAL(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kE09Bank, 1), 1);
    m_Variant = KaMathRandInt(2) != 0 ? 1 : 0;
    PlayMotionLoop(MotionOfKind(EFS_MOVING));
    SetState(EFS_MOVING);
    SetLayerOverride(1, e09::kEnvOverride);
    MountEyes(e09::kEyeEffect);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, e09::kDpTexSwimming);
}

KaMotion* EnemyForm_E09_SPECIAL::MotionOfKind(int32_t kind) const {
    const int32_t entry = e09::MotionEntry(kind, m_Variant);
    return entry >= 0 ? DataMgr_GetNodeMotion(kE09Bank, entry) : nullptr;
}

// Attack phases use these lengths as countdown times, which ties the movement to the motion being
// played.
float EnemyForm_E09_SPECIAL::MotionLength(int32_t kind) const {
    return GetMotionLength(MotionOfKind(kind));
}

// Without effect data no eye is mounted, and one failed allocation skips only that eye. The local
// reference is dropped after mounting. Attack calls this again for its own effect after it has
// changed the model.
void EnemyForm_E09_SPECIAL::MountEyes(int32_t effect) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t part : {e09::kLeftEye, e09::kRightEye}) {
        EyeEffect* eye = NewEyeEffect(0, data);
        if (eye == nullptr) continue;
        eye->Start();
        Mount(eye, part, identity);
        eye->Release();
    }
}

int32_t EnemyForm_E09_SPECIAL::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&e09::TableOf::Get, bodyPart);
}

void EnemyForm_E09_SPECIAL::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&e09::TableOf::Get, out, bodyPart);
}

// The single body is registered as part 0, the part whose world matrix Explode later reads to
// place the wreck.
void EnemyForm_E09_SPECIAL::CreateBodyPartCollisions() {
    auto* body =
        new EnemyRigidBody(ShapeLibrary_GetShape(e09::kHitShape), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    const float offset[4] = {0.0f, e09::kHitLift, 0.0f, 1.0f};
    AttachBodyPartCollision(GetEnemy(), 0, body, offset, SceneNodeRotation{});
    AddPartBody(0, body);
}

// The state lasts only until the next UpdateBehaviour, which moves it on to swimming; no transform
// motion is played.
void EnemyForm_E09_SPECIAL::TransformIn(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E09_SPECIAL::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E09_SPECIAL::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}

void EnemyForm_E09_SPECIAL::EndEnemy() {
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
}

// Models and motions come from this bank, so once it is unloaded the enemy ends before the base
// class can run another frame.
void EnemyForm_E09_SPECIAL::Main() {
    if (!DataMgr_IsBankLoaded(kE09Bank)) {
        EndEnemy();
        return;
    }
    EnemyForm_Humanoid::Main();
}

bool EnemyForm_E09_SPECIAL::IsInCameraSpace() const {
    const Enemy* enemy = GetEnemy();
    return enemy != nullptr && enemy->IsAttachedToCamera();
}

// Any missing link gives null, so position reads fall back to the origin and position writes do
// nothing.
SceneNode* EnemyForm_E09_SPECIAL::PlaceholderNode() const {
    const Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

D3DXVECTOR3 EnemyForm_E09_SPECIAL::PlaceholderPosition() const {
    SceneNode* node = PlaceholderNode();
    if (node == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const KaVector& p = node->GetPosition();
    return D3DXVECTOR3(p.x, p.y, p.z);
}

void EnemyForm_E09_SPECIAL::SetPlaceholderPosition(const D3DXVECTOR3& at) {
    if (SceneNode* node = PlaceholderNode()) node->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
}

// Parameters 1 to 3 are the jump target and 5 scales the speed at the end of the flight. The
// attack uses another model of the same bank, so the texture and the eyes are applied again after
// SetModel.
void EnemyForm_E09_SPECIAL::Attack(int32_t /*kind*/) {
    m_JumpTarget = D3DXVECTOR3(GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3));
    m_ApproachRatio = GetExParamNumber(5);
    SetModel(CreateEnemyFormModel(this, kE09Bank, 0), 1);
    DPTex_Apply(this, e09::kDpTexAttacking);
    m_AttackDone = 0;
    m_AttackLength = GetTuningNumber("TO_ATTACK_LENGTH");
    m_JumpTiming = DiffMgr_GetEnemyParam("JumpTiming", -1, ENEMY_FORM_TYPE_E09_SPECIAL);
    m_AttackTiming = DiffMgr_GetEnemyParam("AtkTiming", -1, ENEMY_FORM_TYPE_E09_SPECIAL);
    m_AttackSpeed = DiffMgr_GetEnemyParam("AtkSpeed", -1, ENEMY_FORM_TYPE_E09_SPECIAL);
    // An unset attack speed would stop the attack and divide by zero: it counts as 1.
    if (!(m_AttackSpeed > 0.0f)) m_AttackSpeed = 1.0f;
    const float l3 = MotionLength(EFS_ATTACK_IN);
    // The motion is stretched to fill the whole phase. With a length of 30 and a jump timing of
    // 10, the timer is 40 and the playback speed is 30 / 40 = 0.75.
    m_PhaseTimer = l3 + m_JumpTiming;
    PlayMotion(MotionOfKind(EFS_ATTACK_IN));
    SetSlotSpeed(0, m_PhaseTimer > 0.0f ? l3 / m_PhaseTimer : 1.0f);
    SetState(EFS_ATTACK_IN);
    MountEyes(e09::kAttackEyeEffect);
}

// Moves the enemy from its path into camera space without a visible jump. It returns without any
// change when a needed node is missing, so UpdateAttackIn checks IsInCameraSpace again before it
// starts the flight.
void EnemyForm_E09_SPECIAL::LeapIntoCameraSpace() {
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* place = PlaceholderNode();
    SceneNode* carrier = place != nullptr ? place->GetParent() : nullptr;
    SceneNode* camera = SceneMgr_GetCameraNode();
    if (placeholder == nullptr || carrier == nullptr || camera == nullptr) return;
    const int32_t attachNode = enemy->GetPathNodeIndex();
    KaMatrix attach, w;
    // The world pose is taken before the carrier changes its parent, because the move would alter
    // the placeholder's world matrix.
    placeholder->GetNodeMatrix(&attach, attachNode, 1);
    KaMatrixMultiplyAffine(&w, &attach, &place->GetWorldMatrix());
    // The placeholder's carrier (the enemy's own node) moves under the camera node.
    MoveSceneNodeUnder(carrier, camera);
    KaMatrix view, k;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    // The world pose times the view matrix is the pose relative to the camera; it becomes the new
    // local matrix and the start of the flight.
    KaMatrixMultiplyAffine(&k, &w, &view);
    m_StartPosition = D3DXVECTOR3(k.m[12], k.m[13], k.m[14]);
    MatrixGetRotationQuaternion(reinterpret_cast<const D3DXMATRIX*>(&k), &m_StartRotation);
    placeholder->StopAllMotions();
    place->SetLocalMatrix(k);
    // The path node's transform is already contained in k. Left in place, it would be applied a
    // second time.
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    placeholder->SetNodeMatrix(attachNode, &identity, -1);
    placeholder->UpdateNodeMatrices();
}

// Plans a flight with constant deceleration that stops short of the jump target by the attack
// length. LeapIntoCameraSpace must have set the start position, and the phase timer must hold the
// time left.
void EnemyForm_E09_SPECIAL::StartFlight() {
    D3DXVECTOR3 d = m_StartPosition - m_JumpTarget;
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (dl > 0.0f) d /= dl;
    const D3DXVECTOR3 end = m_JumpTarget + d * m_AttackLength;
    const D3DXVECTOR3 v = m_StartPosition - end;
    const float distance = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    m_AttackLengthL4 = MotionLength(EFS_ATTACKING);
    const float attackFrames = (m_AttackLengthL4 + m_AttackTiming) / m_AttackSpeed;
    // With a ratio of 1 this is the average speed of the following attack phase, so the flight
    // hands over without a change of pace. An attack length of 12 over 24 frames gives 0.5 per
    // frame.
    m_EndSpeed = attackFrames > 0.0f ? m_AttackLength * m_ApproachRatio / attackFrames : 0.0f;
    const float t = m_PhaseTimer;
    // No time or no way to go: the flight arrives at once.
    if (!(t > 0.0f) || !(distance > 0.0f)) {
        SetPlaceholderPosition(end);
        m_LeapVelocity = m_LeapAcceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        m_StartSpeed = 0.0f;
        return;
    }
    // Solves distance = t x end speed + a x t x t / 2. For distance 100, t 20 and end speed 2, a
    // is 2 x (100 - 40) / 400 = 0.3 and the start speed is 8; the mean speed of 5 over 20 frames
    // covers the 100.
    const float a = 2.0f * (distance - t * m_EndSpeed) / (t * t);
    m_StartSpeed = t * a + m_EndSpeed;
    const D3DXVECTOR3 n = v / distance;
    // n points from the end back to the start, so the velocity is negated and the acceleration
    // brakes.
    m_LeapVelocity = -n * m_StartSpeed;
    m_LeapAcceleration = n * a;
}

void EnemyForm_E09_SPECIAL::UpdateAttackIn(float dt) {
    // The leap waits for the second half of the phase: with 40 frames in all, it may start once 20
    // or fewer are left. A shaking camera delays it further.
    const float half = (MotionLength(EFS_ATTACK_IN) + m_JumpTiming) * 0.5f;
    if (IsInCameraSpace()) {
        // s rises from 0 at the half to 1 at the end of the phase, so the start rotation has
        // turned to identity when the attack begins.
        const float s = half > 0.0f ? 1.0f - m_PhaseTimer / half : 1.0f;
        SetPlaceholderPosition(PlaceholderPosition() + m_LeapVelocity * FrameTimer_GetDeltaGS());
        m_LeapVelocity += m_LeapAcceleration * FrameTimer_GetDeltaGS();
        const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
        D3DXQUATERNION q;
        QuaternionSlerp(&q, &m_StartRotation, &identity, s);
        D3DXVECTOR3 e;
        QuaternionToEuler(&q, &e);
        if (SceneNode* node = PlaceholderNode())
            node->SetRotation(SceneNodeRotation{e09::Units(e.x), e09::Units(e.y), e09::Units(e.z)});
    } else if (m_PhaseTimer <= half && CamCtrlMgr_IsShaking() == 0) {
        LeapIntoCameraSpace();
        if (IsInCameraSpace()) StartFlight();
    }
    if (m_PhaseTimer <= 0.0f) {
        SoundMgr_PlaySE(SND_SE_ENEMYATTACK_ZEZ2_ATTACK_E09_SEAFLOOR, 1.0f);
        PlayMotion(MotionOfKind(EFS_ATTACKING));
        SetSlotSpeed(0, m_AttackSpeed);
        SetState(EFS_ATTACKING);
        m_AttackLengthL4 = MotionLength(EFS_ATTACKING);
        m_PhaseTimer = m_AttackLengthL4 + m_AttackTiming;
        // The attack starts from the position actually reached, not the planned one, which hides
        // the small error of stepping the flight frame by frame.
        m_StartPosition = PlaceholderPosition();
        m_MoveTarget = m_JumpTarget;
    }
    m_PhaseTimer -= dt;
}

// Strikes once per attack. The claw node's world position is projected to the screen to place the
// mark; without a camera the mark stays at the origin.
void EnemyForm_E09_SPECIAL::ClawPlayer() {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    KaMatrix claw, world;
    GetNodeMatrix(&claw, kE09ClawNode, 1);
    KaMatrixIdentity(&world);
    if (SceneNode* node = GetNode()) world = node->GetWorldMatrix();
    KaMatrix placed;
    KaMatrixMultiplyAffine(&placed, &claw, &world);
    const KaVector at{placed.m[12], placed.m[13], placed.m[14], 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(e09::kCameraSlot))
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(e09::kCameraSlot));
    // The sign follows the variant: 40 plus a random part up to 10 for variant 1, and -50 plus the
    // same for variant 0.
    const float angle = (m_Variant != 0 ? 40.0f : -50.0f) + KaMathRandFloat(10.0f);
    const int32_t damage = static_cast<int32_t>(
        DiffMgr_GetEnemyParam("Pow", enemy->GetSpecialId(), ENEMY_FORM_TYPE_E09_SPECIAL));
    const float position[4] = {screen.x, screen.y, screen.z, 1.0f};
    // The side of the jump target picks the player: x of 0 or more hits player 1, a negative x
    // hits player 0.
    PlayerMgr_DamagePlayer(m_JumpTarget.x >= 0.0f ? 1 : 0, ENEMY_FORM_TYPE_E09_SPECIAL, 2, damage, 0,
                           position, static_cast<int32_t>(angle), 1.0f);
    IgnoreDamage(m_AttackLengthL4 / m_AttackSpeed - m_AttackSpeed * kE09ClawFrame);
    // UpdateAttacking tests this flag, so later frames of the same attack do not strike again.
    m_AttackDone = 1;
}

// Moves in a straight line to the move target. The timer runs down at the attack speed, so 40
// frames at speed 2 take 20.
void EnemyForm_E09_SPECIAL::UpdateAttacking(float dt) {
    const float frames = m_AttackLengthL4 + m_AttackTiming;
    const float u = frames > 0.0f ? 1.0f - m_PhaseTimer / frames : 1.0f;
    SetPlaceholderPosition(e09::Lerp(m_StartPosition, m_MoveTarget, u));
    if (m_AttackDone == 0 && GetMotionFrame() >= m_AttackSpeed * kE09ClawFrame) ClawPlayer();
    if (m_PhaseTimer <= 0.0f) {
        m_StartPosition = PlaceholderPosition();
        m_PhaseTimer = MotionLength(EFS_ATTACK_OUT);
        PlayMotion(MotionOfKind(EFS_ATTACK_OUT));
        SetSlotSpeed(0, 1.0f);
        SetState(EFS_ATTACK_OUT);
        return;
    }
    m_PhaseTimer -= dt * m_AttackSpeed;
}

// The timer is lowered before the position is computed, so the frame that ends the phase goes
// straight on to set up the swim away.
void EnemyForm_E09_SPECIAL::UpdateAttackOut(float dt) {
    const float length = MotionLength(EFS_ATTACK_OUT);
    m_PhaseTimer -= dt;
    if (m_PhaseTimer > 0.0f) {
        if (length > 0.0f)
            SetPlaceholderPosition(e09::Lerp(m_StartPosition, m_JumpTarget, 1.0f - m_PhaseTimer / length));
        return;
    }
    m_PhaseTimer = kE09StraightMoveFrames;
    m_StartPosition = PlaceholderPosition();
    // The enemy leaves towards the side it is already on and keeps its height.
    m_MoveTarget = D3DXVECTOR3(m_StartPosition.x > 0.0f ? 1.0f : -1.0f, m_StartPosition.y, 1.0f);
    PlayMotionLoop(MotionOfKind(EFS_MOVING));
    SetSlotSpeed(0, 1.0f);
    SetState(EFS_MOVING);
}

// Here u falls from 1 to 0 and weights the start position, so the enemy reaches the target as the
// timer runs out, and then it ends.
void EnemyForm_E09_SPECIAL::UpdateStraightMove(float dt) {
    m_PhaseTimer -= dt;
    if (m_PhaseTimer <= 0.0f) {
        EndEnemy();
        return;
    }
    // The divisor must be the length the timer was started with; otherwise the first step would
    // jump away from the start.
    const float frames = m_TimedMove != 0 ? m_TimedMoveLength : kE09StraightMoveFrames;
    const float u = frames > 0.0f ? m_PhaseTimer / frames : 0.0f;
    SetPlaceholderPosition(m_StartPosition * u + m_MoveTarget * (1.0f - u));
}

void EnemyForm_E09_SPECIAL::UpdateBehaviour() {
    const float dt = FrameTimer_GetDeltaGS();
    switch (GetState()) {
        case EFS_TRANSFORM_IN:
            SetState(EFS_MOVING);
            break;
        case EFS_TRANSFORM_OUT:
            SetState(EFS_TRANSFORM_OUT_END);
            break;
        // Outside camera space the placeholder's own motion carries the enemy, so there is nothing
        // to move here.
        case EFS_MOVING:
            if (IsInCameraSpace()) UpdateStraightMove(dt);
            break;
        case EFS_ATTACK_IN:
            UpdateAttackIn(dt);
            break;
        case EFS_ATTACKING:
            UpdateAttacking(dt);
            break;
        case EFS_ATTACK_OUT:
            UpdateAttackOut(dt);
            break;
        default:
            break;
    }
}

void EnemyForm_E09_SPECIAL::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_WITHDRAW:
            // Reversing the speed sends the enemy back along its path; a second call would turn it
            // round again.
            if (GetState() == EFS_MOVING)
                if (Enemy* enemy = GetEnemy())
                    if (EntityObj* placeholder = enemy->GetPlaceholder())
                        placeholder->SetMotionSpeed(-placeholder->GetMotionSpeed());
            break;
        case ENEMY_PROC_SET_MOVING_RADIUS:
            for (int32_t i = 0; i < 4; ++i) m_MovingRadius[i] = GetExParamNumber(i + 1);
            break;
        case ENEMY_PROC_E09UNDERSEA_TO_CAMERA: {
            // Both branches leave the start position in camera coordinates: the first reads it
            // directly, and the leap stores it itself.
            if (IsInCameraSpace())
                m_StartPosition = PlaceholderPosition();
            else
                LeapIntoCameraSpace();
            m_TimedMoveLength = m_PhaseTimer = GetExParamNumber(1);
            float x = GetExParamNumber(2);
            if (m_StartPosition.x < 0.0f) x = -x;
            const float y = GetExParamNumber(3);
            // The depth is a divisor in the next step, so a value near zero is replaced by a tiny
            // negative one.
            if (std::fabs(m_StartPosition.z) < e09::kZeroZ) m_StartPosition.z = -e09::kZeroZ;
            // Extends the line from the start through (x, y, 0) until it is 2 units beyond the
            // camera plane. From z = -10, f is 1.2 and the target's z is -0.2 x -10 = 2; the plane
            // is crossed at 1 / 1.2 of the way, exactly at x and y.
            const float f = std::fabs(2.0f / m_StartPosition.z) + 1.0f;
            m_MoveTarget =
                D3DXVECTOR3(f * x + (1.0f - f) * m_StartPosition.x, f * y + (1.0f - f) * m_StartPosition.y,
                            (1.0f - f) * m_StartPosition.z);
            m_TimedMove = 1;
            PlayMotionLoop(MotionOfKind(EFS_MOVING));
            SetSlotSpeed(0, 1.0f);
            SetState(EFS_MOVING);
            break;
        }
        default:
            break;
    }
}

void EnemyForm_E09_SPECIAL::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    Enemy* enemy = GetEnemy();
    if ((rayType == 0 || rayType == 1) && enemy != nullptr && enemy->GetHitPoints() > 0.0f) {
        // The direction is stored before the base call, so it is ready if this shot leads to
        // Explode. Clearing it first keeps an older shot's direction from being reused when no
        // record is passed.
        m_ShotVector = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        if (shot != nullptr) {
            const ShotRecord& record = *static_cast<const ShotRecord*>(shot);
            m_ShotVector = D3DXVECTOR3(record.direction[0], record.direction[1], record.direction[2]);
        }
        static constexpr int32_t kWounded[3] = {SND_SE_ENEMYWOUNDED_ZEZ2_V_WOUNDED_E09_01_SEAFLOOR,
                                                SND_SE_ENEMYWOUNDED_ZEZ2_V_WOUNDED_E09_02_SEAFLOOR,
                                                SND_SE_ENEMYWOUNDED_ZEZ2_V_WOUNDED_E09_03_SEAFLOOR};
        SoundMgr_PlaySE(kWounded[KaMathRandInt(3)], 1.0f);
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
}

void EnemyForm_E09_SPECIAL::OnDefeated() {
    EnemyForm_Humanoid::OnDefeated();
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
}

// Replaces the enemy with a physics wreck under the camera node, so without a camera the enemy
// simply ends. The impulse depends on whether an attack was under way, which is why the state is
// read before it changes at the end.
void EnemyForm_E09_SPECIAL::Explode(int32_t /*kind*/) {
    Enemy* enemy = GetEnemy();
    SceneNode* camera = SceneMgr_GetCameraNode();
    if (enemy == nullptr || camera == nullptr) {
        EndEnemy();
        return;
    }
    enemy->SetFixSpeed(0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    KaMatrix part, world, lifted, m;
    GetBodyPartWorldMatrix(0, &part);
    enemy->GetWorldMatrix(&world);
    const KaVector up{0.0f, e09::kHitLift, 0.0f, 1.0f};
    KaMatrixTranslate(&lifted, &world, &up);
    KaMatrixMultiplyAffine(&m, &part, &lifted);

    const float gravity = GetTuningNumber("EXTRA_GRAVITY_FOR_E09_UNDERSEA");
    auto* body = new FragmentRigidBodyForE09Spe(e09::kWreckMass, ShapeLibrary_GetShape(e09::kHitShape),
                                                *reinterpret_cast<const D3DXMATRIX*>(&m), gravity);
    body->SetCollisionCategories(body->GetGroup(), e09::kWreckMask);
    const float low = GetTuningNumber("EXPLOSION_IMPULSE_FACTOR_MIN");
    // Draws a factor between the two tuning values, the minimum plus a random share of the
    // difference.
    const float f = low + KaMathRandFloat(GetTuningNumber("EXPLOSION_IMPULSE_FACTOR_MAX") - low);
    if (btRigidBody* library = body->GetLibraryBody()) {
        library->setFriction(GetTuningNumber("EXPLOSION_IMPULSE_FRICTION"));
        library->setRestitution(0.0f);
        library->setDamping(GetTuningNumber("EXPLOSION_IMPULSE_LINE_DAMPING"), 0.65f);
        library->setDeactivationTime(0.8f);
        library->setSleepingThresholds(1.6f, 2.5f);
        // An inverse mass of 0 marks a body that cannot move; its mass is taken as 0, which also
        // makes the impulse 0 and avoids the division.
        const float mass = library->getInvMass() > 0.0f ? 1.0f / library->getInvMass() : 0.0f;
        const float a = GetTuningNumber("EXPLOSION_IMPULSE_ANGLE");
        // The lever is a point on an ellipse in the body's XZ plane, turned into world
        // orientation. Applying the impulse off centre makes the wreck tumble.
        const btVector3 lever = library->getWorldTransform().getBasis() *
                                btVector3(GetTuningNumber("E09_EXPLODE_ANGLE_Y") * std::cos(a), 0.0f,
                                          GetTuningNumber("E09_EXPLODE_ANGLE_X") * std::sin(a));
        const int32_t state = GetState();
        const bool attacking = state == EFS_ATTACK_IN || state == EFS_ATTACKING || state == EFS_ATTACK_OUT;
        // The factor includes the mass, which cancels the inverse mass in applyImpulse, so the
        // resulting speed does not depend on how heavy the wreck is.
        const float k = mass * f *
                        GetScriptGlobalNumber(attacking ? "EXPLOSION_IMPULSE_IMPLUSE_DOT_FACTOR1"
                                                        : "EXPLOSION_IMPULSE_IMPLUSE_DOT_FACTOR2");
        // Centring the draws gives sideways steps of -5 to 4 during an attack and -2 to 1
        // otherwise, while the lift is always upwards for a positive factor.
        const int32_t range = attacking ? 10 : 4;
        const float centre = attacking ? 5.0f : 2.0f;
        const float lift = attacking ? 5.0f : 6.0f;
        const int32_t first = KaMathRandInt(range);
        const int32_t second = KaMathRandInt(range);
        library->applyImpulse(btVector3((static_cast<float>(second) - centre) * k, lift * k,
                                        (static_cast<float>(first) - centre) * k),
                              lever);
        const float push =
            GetScriptGlobalNumber(attacking ? "EXPLOSION_IMPULSE_FACTOR1" : "EXPLOSION_IMPULSE_FACTOR2");
        const btVector3 shot(m_ShotVector.x * push, m_ShotVector.y * push, m_ShotVector.z * push);
        // The push from the last shot is added to the velocity the impulse has just given. The
        // linear factor removes it on axes where the body is locked.
        library->setLinearVelocity(library->getLinearVelocity() + shot * library->getLinearFactor());
    }
    body->SetGravityScale(gravity);

    EntityObj* wreck = CreateEntityObj(DataMgr_CreateObject3D(kE09Bank, 1), 1);
    auto* collision = new FragmentCollsion(body, wreck);
    collision->m_Life = GetTuningNumber("E09_UNDERSEA_FRAG_LIFE");
    collision->m_DarkenTime = GetTuningNumber("E09_UNDERSEA_FRAG_BLACK_TIME");
    collision->m_FadeTime = GetTuningNumber("E09_UNDERSEA_FRAG_FADE_TIME");
    auto* nodeA = new SceneNode(camera, m);
    nodeA->Attach(collision);
    // The body's centre lies above the model's origin by the hit lift, so the model hangs on a
    // child node lowered by that amount.
    auto* nodeB = new SceneNode(nodeA, KaVector{0.0f, -e09::kHitLift, 0.0f, 1.0f}, SceneNodeRotation{});
    if (wreck != nullptr) {
        nodeB->Attach(wreck);
        wreck->PlayMotionLoop(MotionOfKind(6));
        // The wreck is a new object and has to take over the enemy's draw flags and palette to
        // look the same.
        wreck->SetDrawFlags(GetDrawFlags());
        wreck->SetPalette(GetPaletteEnable(), GetPaletteIndex());
        DPTex_Apply(wreck, e09::kDpTexSwimming);
    }
    // The blast effects and the explosion sound belong to wave reactions; without one, only the
    // wreck appears.
    if (GetWaveReaction() != 0) {
        const uint32_t colour = E09BlastLightColour(GetTuningNumber("BLAST_LIGHT_COLOR_WEAK"));
        for (int32_t index : {e09::kBlastA, e09::kBlastB}) {
            const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, index);
            if (data == nullptr) continue;
            // Each effect gets its own node slightly above the wreck's model node and follows it.
            // If the allocation fails, only the effect is left out and the local node reference is
            // still released.
            auto* node = new SceneNode(nodeB, KaVector{0.0f, 0.3f, 0.0f, 1.0f}, SceneNodeRotation{});
            auto* blast = new (std::nothrow) UnrotatablePlixEffect(0, data);
            if (blast != nullptr) {
                blast->SetDrawLayer(e09::kEffectLayer);
                blast->Start();
                blast->m_TimeScale = GetTuningNumber("E09_BLAST_PLIX_SPEED");
                blast->m_AutoRemove = 1;
                blast->SetBlastLight(1, GetTuningNumber("BLAST_LIGHT_FRAME_SHORT"), colour,
                                     GetTuningNumber("BLAST_LIGHT_FALLOFF_START_TINY"),
                                     GetTuningNumber("BLAST_LIGHT_FALLOFF_END_TINY"));
                node->Attach(blast);
                blast->Release();
            }
            node->Release();
        }
        SoundMgr_PlaySE(SND_SE_ENEMYDIE_ZEZ2_DIE_BOOM_E09_SEAFLOOR, 1.0f);
    }
    // Only the local references are given back here, after everything has been attached; releasing
    // them earlier could destroy objects still in use above.
    if (wreck != nullptr) wreck->Release();
    nodeB->Release();
    nodeA->Release();
    collision->Release();
    body->Release();
    SetState(EFS_FALLING_DOWN);
    EndEnemy();
}
