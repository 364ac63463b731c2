/*
 * Builds the aircraft form with its hit volumes and poses it frame by frame. A table of part rows
 * supplies the shapes, bones and offsets that the collision setup and the critical-hit test rest
 * on. Main runs the base update first, then the debut or approach movement, the turns toward the
 * camera while the enemy lives, the position tracking and the ragdoll, and ends by refreshing the
 * node matrices. The aims share one scheme: drop last frame's override, refresh, measure the
 * camera from the plain pose, then write a new override blended by a weight that rises and falls
 * over time.
 */
#include "enemy/soldier/e08_form.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/enemy_alloc.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_mgr_services.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/engine_sound_mgr.h"

using namespace enemy;

namespace e08_form {

constexpr int32_t kAxisZ = 2;
constexpr int32_t kStage4 = 3;
// Weight gained or lost per frame, so a full swing takes about 20 frames.
constexpr float kAimStep = 0.05f;
constexpr float kCriticalDistance = 1.2f;
// 65536 / (2 * pi): converts radians to angles in which a full turn is 65536 and a half turn
// 32768.
constexpr float kRadiansToAngle16 = 10430.378f;
constexpr float kFrameSeconds = 0.016666668f;
// Stage-4 phases: delay, darken, fade (a shorter fade for two placements).
constexpr float kStage4Delay = 15.0f;
constexpr float kStage4Darken = 5.0f;
constexpr float kStage4FadeOut = 40.0f;
constexpr float kStage4ShortFadeOut = 25.0f;

struct PartRow {
    int32_t part;
    int32_t bone;
    bool box;
    float size[3];  // box half extents, or cylinder radius and half height
    float offset[3];
};

// The head, spine and body boxes share bone 1 and differ by size and offset. The other parts come
// in left and right pairs of equal size on separate bones, and the right offset is the left one
// negated: (1.35, -0.45, 0.3) for the left engine, (-1.35, 0.45, -0.3) for the right. Change both
// rows of a pair together.
constexpr PartRow kRows[] = {
    {kE08PartHead, 1, true, {1.5f, 1.0f, 1.2f}, {0.0f, 1.5f, 1.7f}},
    {kE08PartSpine, 1, true, {1.5f, 1.1f, 1.5f}, {0.0f, -0.6f, 2.0f}},
    {kE08PartBody, 1, true, {1.5f, 2.4f, 3.5f}, {0.0f, 0.2f, -2.9f}},
    {kE08PartLeftEngine, 5, false, {1.9f, 3.9f, 0.0f}, {1.35f, -0.45f, 0.3f}},
    {kE08PartRightEngine, 6, false, {1.9f, 3.9f, 0.0f}, {-1.35f, 0.45f, -0.3f}},
    {kE08PartLeftCannon, 3, false, {1.15f, 5.0f, 0.0f}, {0.0f, 0.0f, 4.5f}},
    {kE08PartRightCannon, 8, false, {1.15f, 5.0f, 0.0f}, {0.0f, 0.0f, -4.5f}},
    {kE08PartLeftSubCannon, 4, true, {1.1f, 0.6f, 2.8f}, {1.15f, 0.0f, -0.5f}},
    {kE08PartRightSubCannon, 9, true, {1.1f, 0.6f, 2.8f}, {-1.15f, 0.0f, 0.5f}},
};

const EnemyForm_Humanoid_BodyPart& Table() {
    return E08BodyPartTable::Get();
}

// Moves a weight linearly and holds it within 0 to 1. With a delta of 2, 0.5 becomes 0.6 when on
// and 0.4 when off.
float MoveWeight(float weight, bool on, float delta) {
    weight += on ? kAimStep * delta : -kAimStep * delta;
    if (weight >= 1.0f) return 1.0f;
    if (weight <= 0.0f) return 0.0f;
    return weight;
}

D3DXVECTOR3 Translation(const KaMatrix& m) {
    return D3DXVECTOR3(m.m[12], m.m[13], m.m[14]);
}

D3DXVECTOR3 CameraPosition() {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    return D3DXVECTOR3(eye.x, eye.y, eye.z);
}

// Falls back to the identity without an enemy, so callers can multiply by the result
// unconditionally.
KaMatrix EnemyWorld(const Enemy* enemy) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    return world;
}

}  // namespace e08_form

// Makes one shape per row without a turn of its own. Cylinders lie along the bone's z axis and
// take two sizes, radius and half height; their third number is not read.
EnemyForm_E08_BodyPart::EnemyForm_E08_BodyPart() {
    using namespace e08_form;
    const float noTurn[3] = {0.0f, 0.0f, 0.0f};
    for (const PartRow& row : kRows) {
        CollisionShape* shape = row.box ? static_cast<CollisionShape*>(new BoxShape(row.size[0], row.size[1], row.size[2]))
                                        : NewCylinderShape(kAxisZ, row.size[0], row.size[1]);
        Add(row.part, row.bone, shape, row.offset, noTurn);
    }
}

EnemyForm* EnemyForm_E08_Create(Enemy* owner) {
    return new EnemyForm_E08(owner);
}

EnemyForm_E08::EnemyForm_E08(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    using namespace e08_form;
    const bool stage4 = GmMgr_GetStageNo() == kStage4;
    // The special model needs both the stage and its scene 0; other scenes of that stage use the
    // normal model but still get the quicker fade below.
    SetModel(CreateEnemyFormModel(this, kE08Bank, stage4 && GmMgr_GetSceneNo() == 0 ? kE08Stage4Model : kE08Model), 1);
    m_RotateToCameraFrames = GetTuningNumber("ENEMY_E08_ROTATE_TO_CAMERA_MAX_FRAME");
    KaMatrixIdentity(&m_RagdollReferenceMatrix);
    // Called from the constructor, this resolves to this class's own SetState, even if a further
    // class were derived from it.
    SetState(EFS_MOVING);
    DPTex_Apply(this, kE08TextureCode);
    // Replaces the header's defaults of 30, 60 and 60 frames. Delay, darkening and fade then total
    // 60 frames instead of 150, or 45 for the two ids with the short fade.
    if (stage4) {
        m_FadeDelayFrames = kStage4Delay;
        m_DarkenFrames = kStage4Darken;
        const int32_t id = enemy != nullptr ? enemy->GetId() : 0;
        m_FadeOutFrames = id == 276 || id == 277 ? kStage4ShortFadeOut : kStage4FadeOut;
    }
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
}

// The effects, the ragdoll and the sounds go while the form's members still exist. The sound
// manager knows this object by its address as owner, so its entries must not outlive it.
EnemyForm_E08::~EnemyForm_E08() {
    UnbindEngineEffects();
    DestroyRagdoll();
    EngineSoundMgr_RemoveOwner(this);
}

void EnemyForm_E08::CreateBodyPartCollisions() {
    for (const auto& [part, record] : e08_form::Table().GetRecords()) {
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        // Keeps the group but starts with an empty mask, which names no group to collide with
        // until another mask is set.
        body->SetCollisionCategories(body->GetGroup(), 0);
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, SceneNodeRotation{});
        AddPartBody(part, body);
    }
}

int32_t EnemyForm_E08::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&e08_form::Table, bodyPart);
}

void EnemyForm_E08::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&e08_form::Table, out, bodyPart);
}

// Critical means that the line of the shot passes close to the centre of the head, wherever it met
// the surface. The offset from the centre to the contact loses its part along the shot, and the
// length of the rest is compared with 1.2. For a shot along z, an offset of (1, 0.5, -1.2) leaves
// about 1.12 and counts; (1, 0.8, -1.2) leaves about 1.28 and does not. The shot direction has to
// be of unit length for this.
bool EnemyForm_E08::IsCriticalHit(const Contact& contact, const ShotRecord& shot) {
    const int32_t state = GetState();
    // The range test relies on the enum order: the states numbered from EFS_TRANSFORM_OUT to
    // EFS_TRANSFORM_DEAD_END are excluded together, so a state inserted between them would be
    // excluded too.
    if (state == EFS_TRANSFORM_IN || (state >= EFS_TRANSFORM_OUT && state <= EFS_TRANSFORM_DEAD_END)) return false;
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    if (collision == nullptr || collision->GetBodyPart() != kE08PartHead) return false;
    const D3DXVECTOR3 centre = body->GetPosition();
    const float d[3] = {contact.point.x - centre.x, contact.point.y - centre.y, contact.point.z - centre.z};
    const float along = d[0] * shot.direction[0] + d[1] * shot.direction[1] + d[2] * shot.direction[2];
    const float p[3] = {d[0] - shot.direction[0] * along, d[1] - shot.direction[1] * along,
                        d[2] - shot.direction[2] * along};
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= e08_form::kCriticalDistance;
}

// Direction, aim and pose make no difference to this form. Kinds outside 2 to 6 give null, which
// callers have to expect.
KaMotion* EnemyForm_E08::GetActionMotion(int32_t kind, float /*direction*/, int32_t /*aim*/, int32_t /*pose*/) {
    switch (kind) {
        case 2: return DataMgr_GetNodeMotion(kE08Bank, kE08MotionIdle);
        case 3: return DataMgr_GetNodeMotion(kE08Bank, kE08MotionAttackCancel);
        case 4: return DataMgr_GetNodeMotion(kE08Bank, kE08MotionAttacking);
        case 5: return DataMgr_GetNodeMotion(kE08Bank, kE08MotionAttackReady);
        case 6: return DataMgr_GetNodeMotion(kE08Bank, kE08MotionDie);
        default: return nullptr;
    }
}

void EnemyForm_E08::Main() {
    Enemy* enemy = GetEnemy();
    // The motions and the model come from this bank. Once it is unloaded the enemy is taken out
    // before the base update could use them.
    if (!DataMgr_IsBankLoaded(kE08Bank)) {
        if (enemy != nullptr) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        return;
    }
    EnemyForm_Humanoid::Main();
    // Fetched again because the base update may have parted the form from its enemy; the pointer
    // read at the top is not relied on after it.
    if ((enemy = GetEnemy()) == nullptr) return;
    const float delta = FrameTimer_GetDeltaGS();
    if (m_Substate == E08_SUBSTATE_DEBUTING) {
        EntityObj* placeholder = enemy->GetPlaceholder();
        SceneNode* node = placeholder != nullptr ? placeholder->GetNode() : nullptr;
        // The timer is tested and used before it advances, so the slide begins at time 0, and a
        // debut of zero frames still passes once with 0 <= 0.
        if (node != nullptr && placeholder->GetMotion() != nullptr && m_PathTimer <= m_DebutFrames) {
            // A debut without a length puts the node at the offset at once.
            const D3DXVECTOR3 at = m_DebutFrames > 0.0f ? m_DebutVelocity * m_PathTimer : m_DebutOffset;
            node->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
            m_PathTimer += delta;
        }
    } else if (m_Substate == E08_SUBSTATE_APPROACHING) {
        StepApproach();
    }
    // The turns stop at death, but tracking and the ragdoll below go on, and the ragdoll poses the
    // nodes after the aims have had their say.
    if (enemy->GetHitPoints() > 0.0f) {
        if (m_RotateToCamera != 0) UpdateRotateToCamera();
        UpdateCannonAim();
        UpdateBodyAim();
    }
    TrackBodyPosition();
    if (m_RagdollOn != 0) UpdateRagdoll();
    UpdateNodeMatrices();
}

// Keeps this frame's and last frame's world position of node 1 together with the frame's length in
// seconds, the values from which a body velocity can be formed.
void EnemyForm_E08::TrackBodyPosition() {
    KaMatrix bone, formWorld, placed;
    GetNodeMatrix(&bone, 1, 1);
    KaMatrixIdentity(&formWorld);
    if (SceneNode* node = GetNode()) formWorld = node->GetWorldMatrix();
    KaMatrixMultiplyAffine(&placed, &bone, &formWorld);
    m_PrevBodyPosition = m_BodyPosition;
    m_BodyPosition = e08_form::Translation(placed);
    m_FrameSeconds = FrameTimer_GetDeltaGS() * e08_form::kFrameSeconds;
    // On the first call both positions are made equal. Otherwise a body first seen 300 units from
    // the origin would seem to have covered that distance in one frame.
    if (m_BodyPositionValid == 0) {
        m_PrevBodyPosition = m_BodyPosition;
        m_BodyPositionValid = 1;
    }
}

// Builds the node's world matrix from bone, form and enemy, brings the direction to the camera
// into the node's own frame, and finds the turn that takes +z onto it. The caller must have
// removed the old override and refreshed the matrices, or the turn would be measured from an
// already turned node.
void EnemyForm_E08::AimNodeAtCamera(int32_t node, float weight, D3DXQUATERNION* stored) {
    using namespace e08_form;
    // At zero weight no override is written. The node keeps its animated pose, because the caller
    // has just dropped the old one.
    if (weight <= 0.0f) {
        *stored = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    KaMatrix bone, local, step, placed;
    GetNodeMatrix(&bone, node, 1);
    KaMatrixIdentity(&local);
    if (SceneNode* formNode = GetNode()) local = formNode->GetLocalMatrix();
    KaMatrixMultiplyAffine(&step, &bone, &local);
    const KaMatrix world = EnemyWorld(GetEnemy());
    KaMatrixMultiplyAffine(&placed, &step, &world);
    const D3DXMATRIX m = D3DXMatrixOf(placed);
    const D3DXVECTOR3 d = CameraPosition() - Translation(placed);
    D3DXMATRIX inverse;
    D3DXVECTOR3 inFrame = d;
    if (D3DXMatrixInverse(&inverse, nullptr, &m) != nullptr) D3DXVec3TransformNormal(&inFrame, &d, &inverse);
    D3DXMATRIX turn;
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 0.0f, 1.0f), inFrame);
    D3DXQUATERNION q;
    MatrixGetRotationQuaternion(&turn, &q);
    // A partial weight gives a partial turn: at 0.25 a camera 80 degrees off the axis turns the
    // node by 20. At full weight the blend is skipped.
    if (weight < 1.0f) {
        const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
        const D3DXQUATERNION full = q;
        QuaternionSlerp(&q, &identity, &full, weight);
    }
    *stored = q;
    D3DXMATRIX override;
    // The conversion below keeps the scale already in the matrix, so it has to start from the
    // identity to get a scale of 1.
    D3DXMatrixIdentity(&override);
    QuaternionToMatrixKeepScale(&override, q);
    const KaMatrix matrix = KaMatrixOf(override);
    SetNodeMatrix(node, &matrix, 0);
}

void EnemyForm_E08::UpdateBodyAim() {
    // Without this reset and refresh, last frame's turn would be part of the pose that is
    // measured, and the aim would feed on itself.
    SetNodeMatrix(0, nullptr, -1);
    UpdateNodeMatrices();
    AimNodeAtCamera(0, m_BodyAimWeight, &m_BodyAimRotation);
    // Moved after use, so the frame that switches the aim on still turns by the old weight: 0
    // first, then 0.05, then 0.1 at a delta of 1. Switching off lets the node swing back in the
    // same way.
    m_BodyAimWeight = e08_form::MoveWeight(m_BodyAimWeight, m_BodyAim != 0, FrameTimer_GetDeltaGS());
    UpdateNodeMatrices();
}

void EnemyForm_E08::UpdateCannonAim() {
    const int32_t left = GetBodyPartNode(kE08PartLeftCannon);
    const int32_t right = GetBodyPartNode(kE08PartRightCannon);
    // Both overrides go before the one refresh, so the two cannons are measured from unaimed
    // poses. They have separate weights but follow the same flag.
    SetNodeMatrix(left, nullptr, -1);
    SetNodeMatrix(right, nullptr, -1);
    UpdateNodeMatrices();
    const float delta = FrameTimer_GetDeltaGS();
    AimNodeAtCamera(left, m_LeftCannonAimWeight, &m_LeftCannonAimRotation);
    m_LeftCannonAimWeight = e08_form::MoveWeight(m_LeftCannonAimWeight, m_CannonAim != 0, delta);
    AimNodeAtCamera(right, m_RightCannonAimWeight, &m_RightCannonAimRotation);
    m_RightCannonAimWeight = e08_form::MoveWeight(m_RightCannonAimWeight, m_CannonAim != 0, delta);
    UpdateNodeMatrices();
}

// Turns node 1 about y toward the camera, easing in over the tuned number of frames and then
// holding the full turn. The yaw is worked out afresh on every call, so the node keeps following a
// moving camera.
void EnemyForm_E08::UpdateRotateToCamera() {
    using namespace e08_form;
    float f = 1.0f;
    // A length of 0 fails this test, so the turn is complete at once and the division is not
    // reached. The curve is sampled before the time advances: 15 of 60 frames reads it at 0.25.
    if (m_RotateToCameraElapsed < m_RotateToCameraFrames) {
        f = EvalCubicBezier(0.0f, 1.05f, 0.79f, 0.99f, m_RotateToCameraElapsed / m_RotateToCameraFrames);
        m_RotateToCameraElapsed += FrameTimer_GetDeltaGS();
    }
    KaMatrix bone, placed;
    GetNodeMatrix(&bone, 1, 1);
    const KaMatrix world = EnemyWorld(GetEnemy());
    KaMatrixMultiplyAffine(&placed, &bone, &world);
    D3DXVECTOR3 toCamera = CameraPosition() - Translation(placed);
    D3DXVec3Normalize(&toCamera, &toCamera);
    const D3DXMATRIX w = D3DXMatrixOf(world);
    D3DXMATRIX inverse;
    D3DXVECTOR3 d = toCamera;
    // Brings the direction into the enemy's frame, since the yaw is applied beneath the enemy's
    // own rotation. If the matrix has no inverse, the world direction stands in.
    if (D3DXMatrixInverse(&inverse, nullptr, &w) != nullptr) D3DXVec3TransformNormal(&d, &toCamera, &inverse);
    D3DXVec3Normalize(&d, &d);
    // Only the yaw of the turn onto the camera is applied; straight up or down has none.
    const float flat = d.x * d.x + d.z * d.z;
    // The negated signs make -z the facing with no yaw, unlike AimNodeAtCamera, which turns +z. A
    // camera along -x gives a quarter turn, about 16384 units; at an easing of 0.5 about 8192 of
    // them are applied.
    const float yaw = flat > 1e-10f ? std::atan2(-d.x, -d.z) : 0.0f;
    int32_t a = static_cast<int32_t>(yaw * kRadiansToAngle16);
    a = static_cast<int32_t>(static_cast<float>(a) * f);
    KaMatrix identity, turn;
    KaMatrixIdentity(&identity);
    KaMatrixRotateYAng(&turn, &identity, a);
    SetNodeMatrix(1, &turn, 0);
}

// Once an explosion wave has hold of the form, the fall is the one state it can enter, so a
// transform or a break-up asked for meanwhile is ignored. Asking for the present state again does
// nothing and sends no second notification.
void EnemyForm_E08::SetState(int32_t state) {
    const int32_t current = GetState();
    if (current == EFS_EXPLOSION_WAVE && state != EFS_FALLING_DOWN) return;
    if (state == current) return;
    // The base refuses every state but the fallen one after a wave or an impact; this form's rule
    // is its own, so the base only stores and notifies.
    ForceState(EFS_NONE);
    EnemyForm::SetState(state);
}

void EnemyForm_E08::TransformIn(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E08::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E08::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}
