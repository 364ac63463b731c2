/*
 * Runs the robot form by combining two sources of movement: the motion poses node 1, and
 * m_Position with m_Angles places the whole form. Main joins them once per frame into
 * m_BasePosition, from which walked lengths, falls and camera goals are measured, so a script call
 * between frames works with the value of the last Main. StartFall and StartCameraMoveTo only set
 * velocities and flags, which UpdateFall and UpdateCameraMove then advance. BodyPartBreak hands a
 * part over to physics, and FollowFragments brings its movement back to the model.
 */
#include "enemy/boss/thudd_form.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/weapon/weapon_light_gun_void_shriek.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/articles/custom_missile.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/physics_world.h"
#include "platform/d3d9/d3dx_math.h"
#include "app/frame_timer.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_model.h"
#include "sound/sound_mgr.h"

using namespace enemy;

EnemyForm_THUDD* g_ThuddForm = nullptr;

namespace {

constexpr const char* kThuddScriptName = "Thudd";
constexpr const char* kThuddWaveKey = "ENEMY_THUDD_HIT_BY_ENERGY_WAVE_PERCENT";
constexpr int32_t kThuddGameCameraSlot = 9;
constexpr int32_t kThuddMuzzleArmPart = 16;
constexpr uint32_t kThuddGroundProbeMask = 0x00808000u;
// Negative because it is the y of the ray vector: the probe looks down 10 units from its start.
constexpr float kThuddGroundProbeLength = -10.0f;

const EnemyForm_Humanoid_BodyPart& ThuddRobotTable() {
    return EnemyForm_THUDD_BodyPart::Get();
}

// Maps any point to the origin, so (3, 2, 1) becomes (0, 0, 0) and the geometry on the node
// shrinks to nothing. Element 15 stays 1 to keep the matrix affine.
KaMatrix ThuddZeroScale() {
    KaMatrix zero;
    KaMatrixFill(&zero, 0.0f);
    zero.m[15] = 1.0f;
    return zero;
}

// The position's w is replaced by 1 because m_Position starts out with w 0.
KaMatrix ThuddPlacement(const KaVector& position, const SceneNodeRotation& angles) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    const KaVector move{position.x, position.y, position.z, 1.0f};
    KaMatrixTranslateSelf(&m, &move);
    KaMatrixRotateZXYAngSelf(&m, angles.x, angles.y, angles.z);
    return m;
}

// The matrix must be invertible, which ThuddZeroScale's is not. The casts and the copy rely on
// both matrix types having the same layout; the assertion checks only their size.
KaMatrix ThuddInverse(const KaMatrix& m) {
    D3DXMATRIX out;
    D3DXMatrixInverse(&out, nullptr, reinterpret_cast<const D3DXMATRIX*>(&m));
    KaMatrix result;
    static_assert(sizeof(result) == sizeof(out));
    std::memcpy(&result, &out, sizeof(result));
    return result;
}

// Goes from matrix to radians to 16-bit units, where a full turn is 65536 and a quarter turn is
// 16384.
SceneNodeRotation ThuddAnglesOf(const KaMatrix& m) {
    D3DXVECTOR3 radians;
    MatrixGetYawPitchRoll(&radians, reinterpret_cast<const D3DXMATRIX*>(&m));
    Angle16 units;
    RadiansToAngle16(&units, radians.x, radians.y, radians.z);
    return SceneNodeRotation{units.x, units.y, units.z};
}

// The translation sits in the fourth row, elements 12 to 14, and w 1 makes the result a point.
KaVector ThuddTranslation(const KaMatrix& m) {
    return KaVector{m.m[12], m.m[13], m.m[14], 1.0f};
}

}  // namespace

EnemyForm* EnemyForm_THUDD_Create(Enemy* owner) {
    return new EnemyForm_THUDD(owner);
}

// The owner may be null here, and the later methods check GetEnemy() for the same reason.
EnemyForm_THUDD::EnemyForm_THUDD(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kThuddBank, 0), 1);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    g_ThuddForm = this;
}

EnemyForm_THUDD::~EnemyForm_THUDD() {
    for (auto& [part, body] : m_Fragments) {
        if (body == nullptr) continue;
        // The body leaves the physics world before its reference is dropped, so that the world is
        // not left holding a body that may be gone.
        PhysicsWorld_RemoveBody(body);
        body->Release();
    }
    m_Fragments.clear();
    for (CustomMissile* missile : m_Missiles) missile->Release();
    m_Missiles.clear();
    g_ThuddForm = nullptr;
    ThuddHpGauge_Destroy();
}

void EnemyForm_THUDD::Pre() {
    if (CamCtrlMgr_GetControlMode() != kThuddCameraControlMode) return;
    if (KaCamera* camera = CameraTable_GetCamera(kThuddGameCameraSlot)) camera->SetRoll(0);
}

// The order matters. Fragment poses are laid on their nodes before the humanoid update. The hidden
// nodes are collapsed after it, so that the zero matrices are the last ones written. The base
// position comes at the end, when the fall has already moved m_Position.
void EnemyForm_THUDD::Main() {
    FollowFragments();
    EnemyForm_Humanoid::Main();
    ThuddHpGauge_Feed(GetEnemy());
    const float delta = FrameTimer_GetDeltaGS();
    UpdateFall(delta);
    UpdateCameraMove(delta);
    CollapseHiddenNodes();
    // The old value must be saved before the new one is computed, since StartFall takes the
    // difference of the two as its starting velocity.
    m_PreviousBasePosition = m_BasePosition;
    m_BasePosition = ComputeBasePosition();
}

// Hiding skips the drawing alone; Main goes on, so falls, camera moves and fragments still
// advance.
void EnemyForm_THUDD::Draw() {
    if (m_Hidden != 0) return;
    EnemyForm_Humanoid::Draw();
}

// Goes straight to the end state without playing a motion, whatever the pose.
void EnemyForm_THUDD::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT_END);
}

void EnemyForm_THUDD::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    ThuddBodyPartOffsetMatrix(ThuddRobotTable(), out, bodyPart);
}

int32_t EnemyForm_THUDD::GetBodyPartNode(int32_t bodyPart) {
    return ThuddBodyPartNode(ThuddRobotTable(), bodyPart);
}

void EnemyForm_THUDD::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, ThuddRobotTable(), bodyPart, entity, node, matrix);
}

void EnemyForm_THUDD::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kThuddExplodeSound, kThuddExplodeVolume);
    SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

void EnemyForm_THUDD::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ, int32_t kind,
                                         float /*damage*/, float energy, int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kThuddWaveKey, direction, kind, energy, waveId, reaction);
}

// Procedures other than these three are ignored without a message.
void EnemyForm_THUDD::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_FEIGN_ATTACK_TO_COBOT:
            ThuddFeignAttackFromPart(this, kThuddMuzzleArmPart);
            break;
        case ENEMY_PROC_CUSTOM_MISSILE_FIRE:
            FireMissile();
            break;
        case ENEMY_PROC_THUDD_CHANGE_WEAPON:
            ToggleGunPattern();
            break;
        default:
            break;
    }
}

// The mask bits are cleared after the base call, and only when enabling, so that the clearing has
// the last word on the part bodies.
void EnemyForm_THUDD::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_THUDD::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                      const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kThuddMarkHitSound, 1.0f);
}

void EnemyForm_THUDD::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/, const Contact& /*contact*/,
                                           const ShotHitInfo& /*shot*/) {
    ThuddOnAttackMarkDefeated(this, part, kThuddScriptName);
}

void EnemyForm_THUDD::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* gun = new WeaponEnemyLightGunThudd(this, kThuddGunPart, identity);
    gun->m_BurstInterval = GetTuningNumber("VOIDSHRIEK_FEIGN_ATTACK_CD_TIME");
    SetWeapon(gun);
}

// A part for which no body is made gets no entry, so code that looks one up in GetPartBodies()
// must be ready not to find it.
void EnemyForm_THUDD::CreateBodyPartCollisions() {
    for (const auto& [part, record] : ThuddRobotTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

// Turns the physics pose of a broken-off part into a node matrix in the form's space: first the
// part's offset is taken back, then the body's world matrix is applied, then the form's inverse.
// For part 153, with offset (0.05, 0.6, 0), an unturned body at (10, 2, 5) puts the node at (9.95,
// 1.4, 5) in the world.
void EnemyForm_THUDD::FollowFragments() {
    if (m_Fragments.empty()) return;
    const KaMatrix formInverse = ThuddInverse(BossFormNodeWorld(this));
    for (const auto& [part, body] : m_Fragments) {
        if (body == nullptr) continue;
        float offset[4];
        ThuddRobotTable().GetPartOffset(part, offset);
        KaMatrix unshift;
        KaMatrixIdentity(&unshift);
        unshift.m[12] = -offset[0];
        unshift.m[13] = -offset[1];
        unshift.m[14] = -offset[2];
        const D3DXMATRIX bodyWorld = body->GetWorldMatrix();
        KaMatrix world, inWorld, local;
        std::memcpy(&world, &bodyWorld, sizeof(world));
        KaMatrixMultiplyAffine(&inWorld, &unshift, &world);
        KaMatrixMultiplyAffine(&local, &inWorld, &formInverse);
        SetNodeMatrix(GetBodyPartNode(part), &local, 1);
    }
}

// Steps the fall with the acceleration worked out on the previous step, then renews it from the
// new velocity. Sideways speed fades by a fifteenth per frame: 0.3 gives an acceleration of -0.02,
// so one frame later it is 0.28. The downward pull stays at -0.02.
void EnemyForm_THUDD::UpdateFall(float delta) {
    if (m_Falling == 0) return;
    m_FallVelocity.x += m_FallAcceleration.x * delta;
    m_FallVelocity.y += m_FallAcceleration.y * delta;
    m_FallVelocity.z += m_FallAcceleration.z * delta;
    m_FallAcceleration = KaVector{-m_FallVelocity.x / kThuddFallDamping, kThuddFallGravity,
                                  -m_FallVelocity.z / kThuddFallDamping, 0.0f};
    const float heightBefore = m_Position.y;
    m_Position.x += m_FallVelocity.x * delta;
    m_Position.y += m_FallVelocity.y * delta;
    m_Position.z += m_FallVelocity.z * delta;
    // Probed from this frame's starting height: a probe from the new point starts under the
    // ground it has just passed and would never find it.
    const float ground = GroundHeight(KaVector{m_Position.x, heightBefore, m_Position.z, 1.0f});
    // The fall ends once the point reaches or passes the ground. Where the probe meets nothing,
    // the ground counts as 1.76, so a fall over empty space stops there too.
    if (ground >= m_Position.y) {
        m_Position.y = ground;
        m_Falling = 0;
    }
    // The enemy is given the corrected position, after the landing test, so it is not placed below
    // the ground that was found.
    if (Enemy* enemy = GetEnemy()) enemy->SetPosition(m_Position);
}

// Moves the camera and its target in straight lines at constant speed. The numbers are kept in the
// form and written to the camera, so the flight goes on even in a frame without a camera in the
// slot.
void EnemyForm_THUDD::UpdateCameraMove(float delta) {
    if (m_CameraMove == 0) return;
    m_CameraPosition.x += m_CameraPositionVelocity.x * delta;
    m_CameraPosition.y += m_CameraPositionVelocity.y * delta;
    m_CameraPosition.z += m_CameraPositionVelocity.z * delta;
    m_CameraTarget.x += m_CameraTargetVelocity.x * delta;
    m_CameraTarget.y += m_CameraTargetVelocity.y * delta;
    m_CameraTarget.z += m_CameraTargetVelocity.z * delta;
    if (KaCamera* camera = CameraTable_GetCamera(kThuddGameCameraSlot)) {
        camera->SetPosition(&m_CameraPosition);
        camera->SetTarget(&m_CameraTarget);
    }
    // The time is counted down after the step, so the frame that uses up the rest still moves the
    // camera.
    m_CameraMoveTime -= delta;
    if (m_CameraMoveTime <= 0.0f) m_CameraMove = 0;
}

// The matrices are written again on every Main while a flag is set. Nothing in the class clears
// these three flags, so a hidden launcher or arm stays hidden for the life of the form.
void EnemyForm_THUDD::CollapseHiddenNodes() {
    const KaMatrix zero = ThuddZeroScale();
    if (m_LeftLauncherHidden != 0) SetNodeMatrix(kThuddLeftLauncherNode, &zero, 0);
    if (m_RightLauncherHidden != 0) SetNodeMatrix(kThuddRightLauncherNode, &zero, 0);
    if (m_LeftArmHidden != 0) SetNodeMatrix(kThuddLeftArmNode, &zero, 0);
}

// With angles 0, node 1 posed at (0, 5, 2) and m_Position (10, 0, 0), the result is (10, 5, 2).
KaVector EnemyForm_THUDD::ComputeBasePosition() const {
    KaMatrix node, placed;
    GetNodeMatrix(&node, kThuddBaseNode, 1);
    const KaMatrix placement = ThuddPlacement(m_Position, m_Angles);
    KaMatrixMultiplyAffine(&placed, &node, &placement);
    return ThuddTranslation(placed);
}

// The start point must lie above the ground and within 10 units of it, or the fallback height is
// returned instead.
float EnemyForm_THUDD::GroundHeight(const KaVector& at) {
    ContactFilterNotMe filter(kThuddGroundProbeMask, nullptr);
    Contact hit{};
    if (PhysicsWorld_RayTest(D3DXVECTOR3(at.x, at.y, at.z), D3DXVECTOR3(0.0f, kThuddGroundProbeLength, 0.0f), &filter,
                             &hit))
        return hit.point.y;
    return kThuddGroundFallback;
}

float EnemyForm_THUDD::HorizontalDistance(const KaVector& a, const KaVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float EnemyForm_THUDD::GetDistanceToCamera() const {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    return HorizontalDistance(m_BasePosition, eye);
}

// The flag is set before the body is looked up, so the model part disappears even if there is no
// body. Switching off the collision object keeps the unseen launcher from still being hit.
void EnemyForm_THUDD::HideMissileLauncher(int32_t which) {
    int32_t part = 0;
    if (which == 0) {
        m_LeftLauncherHidden = 1;
        part = kThuddLeftLauncherPart;
    } else if (which == 1) {
        m_RightLauncherHidden = 1;
        part = kThuddRightLauncherPart;
    } else {
        return;
    }
    const auto found = GetPartBodies().find(part);
    if (found == GetPartBodies().end() || found->second == nullptr) return;
    if (auto* collision = dynamic_cast<CollisionObj*>(found->second->GetOwner())) collision->SetEnabled(0);
}

// Changes the motion without a jump of node 1 by moving the path node: the new path is inverse(new
// start) * old end * old path. If the old motion ends at z 8, the new one starts at z 2 and the
// path is at z 100, the path moves to 106 and node 1 stays at 108. A bank or motion of -1 plays
// nothing and leaves the path alone.
void EnemyForm_THUDD::IntelligentSetMotion(int32_t bank, int32_t motion) {
    KaMotion* next = nullptr;
    if (bank != -1 && motion != -1) {
        next = DataMgr_GetNodeMotion(bank, motion);
        if (next == nullptr) VoPrintf("error: [Thudd_IntelligentSetMotion] Motion(%d,%d) is NULL.\n", bank, motion);
    }
    // Must be read before PlayMotion, which replaces the current motion.
    KaMotion* previous = GetMotion();
    PlayMotion(next);
    if (previous == nullptr || next == nullptr) return;
    Enemy* enemy = GetEnemy();
    EntityObj* path = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* pathNode = path != nullptr ? path->GetNode() : nullptr;
    if (pathNode == nullptr) return;
    KaMatrix oldEnd, newStart;
    // The end frame is used, not the frame now showing, so the join is smooth only when the old
    // motion has played to its end.
    GetMotionNodeMatrix(&oldEnd, previous, previous->GetEndFrame(), kThuddBaseNode);
    GetMotionNodeMatrix(&newStart, next, next->GetStartFrame(), kThuddBaseNode);
    const KaMatrix pathLocal = pathNode->GetLocalMatrix();
    const KaMatrix newStartInverse = ThuddInverse(newStart);
    KaMatrix step, rebased;
    KaMatrixMultiplyAffine(&step, &newStartInverse, &oldEnd);
    KaMatrixMultiplyAffine(&rebased, &step, &pathLocal);
    pathNode->SetLocalMatrix(rebased);
    // The stored placement follows the path node; otherwise ComputeBasePosition would put the new
    // pose on the old place.
    m_Position = ThuddTranslation(rebased);
    m_Angles = ThuddAnglesOf(rebased);
}

// Stands the form on the ground beneath node 1 and keeps the angles, unlike SetWorldTrans, which
// takes them from the node too.
void EnemyForm_THUDD::RefreshPosition() {
    m_Position = m_BasePosition;
    m_Position.y = GroundHeight(m_BasePosition);
    if (Enemy* enemy = GetEnemy()) enemy->SetPosition(m_Position);
}

// Takes node 1's matrix as the new placement itself, without applying the stored one. The ground
// is probed from the node's height before y is overwritten. The walk origin is reset here, so
// GetTotalWalkedLength counts from this place.
void EnemyForm_THUDD::SetWorldTrans() {
    KaMatrix node;
    GetNodeMatrix(&node, kThuddBaseNode, 1);
    m_Position = ThuddTranslation(node);
    m_Position.y = GroundHeight(m_Position);
    m_Angles = ThuddAnglesOf(node);
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetPosition(m_Position);
        enemy->SetRotation(m_Angles);
    }
    m_WalkOrigin = m_Position;
}

void EnemyForm_THUDD::StartCameraMoveTo(float distance, float frames) {
    // A frame count that is not a number is refused here, while zero, negative and infinite counts
    // pass and become a jump further down.
    if (!std::isfinite(distance) || std::isnan(frames)) {
        VoPrintf("[Thudd]camera move refused: distance %g, frames %g\n", distance, frames);
        return;
    }
    const KaMatrix turn = ThuddPlacement(KaVector{0.0f, 0.0f, 0.0f, 1.0f}, m_Angles);
    KaVector ahead, nearer;
    const KaVector toGoal{0.0f, 0.0f, distance, 0.0f};
    // The target lies one unit short of the goal on the same line, so with a positive distance the
    // camera looks back at the form. With angles 0, base (0, 5, 0) and distance 12, the camera
    // goes to (0, 5, 12) and looks at (0, 5, 11).
    const KaVector toTarget{0.0f, 0.0f, distance - 1.0f, 0.0f};
    KaVecTransformNormal(&ahead, &turn, &toGoal);
    KaVecTransformNormal(&nearer, &turn, &toTarget);
    const KaVector goal{m_BasePosition.x + ahead.x, m_BasePosition.y + ahead.y, m_BasePosition.z + ahead.z, 1.0f};
    const KaVector goalTarget{m_BasePosition.x + nearer.x, m_BasePosition.y + nearer.y, m_BasePosition.z + nearer.z,
                              1.0f};
    if (!(frames > 0.0f) || !std::isfinite(frames)) {
        // No time to fly: the camera takes the goal now.
        m_CameraPosition = goal;
        m_CameraTarget = goalTarget;
        m_CameraPositionVelocity = m_CameraTargetVelocity = KaVector{0.0f, 0.0f, 0.0f, 0.0f};
        m_CameraMoveTime = 0.0f;
        m_CameraMove = 0;
        if (KaCamera* camera = CameraTable_GetCamera(kThuddGameCameraSlot)) {
            camera->SetPosition(&m_CameraPosition);
            camera->SetTarget(&m_CameraTarget);
        }
        return;
    }
    // The flight starts from where the camera is now, and the speed is the way left divided by the
    // frames: 15 units in 30 frames is 0.5 per frame.
    m_CameraPosition = m_CameraTarget = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&m_CameraPosition);
    CamCtrlMgr_GetTargetPos(&m_CameraTarget);
    m_CameraPositionVelocity = KaVector{(goal.x - m_CameraPosition.x) / frames, (goal.y - m_CameraPosition.y) / frames,
                                        (goal.z - m_CameraPosition.z) / frames, 0.0f};
    m_CameraTargetVelocity = KaVector{(goalTarget.x - m_CameraTarget.x) / frames,
                                      (goalTarget.y - m_CameraTarget.y) / frames,
                                      (goalTarget.z - m_CameraTarget.z) / frames, 0.0f};
    m_CameraMoveTime = frames;
    m_CameraMove = 1;
}

// Carries the walking speed into the fall: if the base moved from x 10 to 10.3 in the last frame,
// the fall starts with 0.3 sideways. The stored position is set 6.144 below node 1, so a base at y
// 20 starts from 13.856.
void EnemyForm_THUDD::StartFall() {
    m_Position = m_BasePosition;
    m_Position.y -= kThuddFallDrop;
    if (Enemy* enemy = GetEnemy()) enemy->SetPosition(m_Position);
    m_FallVelocity = KaVector{m_BasePosition.x - m_PreviousBasePosition.x, m_BasePosition.y - m_PreviousBasePosition.y,
                              m_BasePosition.z - m_PreviousBasePosition.z, 0.0f};
    m_FallAcceleration = KaVector{-m_FallVelocity.x / kThuddFallDamping, kThuddFallGravity,
                                  -m_FallVelocity.z / kThuddFallDamping, 0.0f};
    m_Falling = 1;
}

// Replaces a part's body with a free fragment at the same place. A part breaks only once:
// fragments stay in the map until the form is destroyed, and a second call returns silently.
void EnemyForm_THUDD::BodyPartBreak(int32_t part, float vx, float vy, float vz) {
    if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(vz)) {
        VoPrintf("[Thudd]break of part %d refused: velocity is not finite\n", part);
        return;
    }
    if (m_Fragments.count(part) != 0) return;
    const auto found = GetPartBodies().find(part);
    const BodyPartRecord* record = ThuddRobotTable().FindPart(part);
    if (found == GetPartBodies().end() || found->second == nullptr || record == nullptr || record->shape == nullptr) {
        VoPrintf("[Thudd]part %d has no body to break off\n", part);
        return;
    }
    RigidBody* old = found->second;
    // The old body stays in the part map, so it is made inert instead of being removed: no
    // collision categories, no simulation and no contact response.
    old->SetCollisionCategories(0, 0);
    if (btRigidBody* library = old->GetLibraryBody()) {
        library->forceActivationState(DISABLE_SIMULATION);
        library->setCollisionFlags(library->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    auto* fragment = new FragmentRigidBody(kThuddFragmentMass, record->shape, old->GetWorldMatrix(), 0.5f);
    m_Fragments[part] = fragment;
    KaVector pathVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    KaMatrix enemyWorld;
    KaMatrixIdentity(&enemyWorld);
    if (Enemy* enemy = GetEnemy()) {
        if (EntityObj* path = enemy->GetPlaceholder()) path->GetMotionNodeVelocity(&pathVelocity, enemy->GetPathNodeIndex());
        enemy->GetWorldMatrix(&enemyWorld);
    }
    // The path's own velocity is added so that the part keeps the boss's movement. The sum is in
    // the enemy's space and is turned into world space before use; without an enemy the identity
    // matrix leaves it as given.
    const KaVector local{pathVelocity.x + vx, pathVelocity.y + vy, pathVelocity.z + vz, 0.0f};
    KaVector velocity;
    KaVecTransformNormal(&velocity, &enemyWorld, &local);
    if (btRigidBody* library = fragment->GetLibraryBody())
        library->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
    PhysicsWorld_AddBody(fragment);
}

// Fires from the left launcher's node, raised by one unit in the form's space before the world
// matrix is applied. The pointer is kept in m_Missiles until the destructor releases it.
void EnemyForm_THUDD::FireMissile() {
    KaMatrix node, world, start;
    GetNodeMatrix(&node, kThuddLeftLauncherNode, 1);
    node.m[13] += 1.0f;
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&start, &node, &world);
    CustomMissileLaunch launch{};
    launch.start = start;
    m_Missiles.push_back(new CustomMissile(launch));
}

// The cast guards against there being no weapon or one of another type, in which case nothing
// happens.
void EnemyForm_THUDD::ToggleGunPattern() {
    if (auto* gun = dynamic_cast<WeaponEnemyLightGunThudd*>(GetWeapon())) gun->TogglePattern();
}
