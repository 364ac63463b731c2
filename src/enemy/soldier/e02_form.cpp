/*
 * Builds the rider, picks its motions and tears it down again. One table of part rows feeds the
 * body: each row becomes a record with an optional shape, and the hit volumes, the node and offset
 * queries and the ragdoll read those records. The constructor loads model and tuning values,
 * starts the first motion and sets the state. Motion choice goes through one function that reads
 * the attack, feign and side fields, so these must be set before a motion is asked for. Effects
 * made here are handed to the scene and the local reference is given up.
 */
#include "enemy/soldier/e02_form.h"

#include <new>
#include <vector>

#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/enemy_alloc.h"
#include "enemy/soldier/e02_attack_path.h"
#include "enemy/stage_dp_texture.h"
#include "enemy/vehicle/vehicle_alloc.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "render/background/dp_tex.h"
#include "scene/entity/motion_slot.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "scene/camera/cam_ctrl_services.h"
#include "sound/engine_sound_mgr.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

namespace e02_form {

constexpr int32_t kAxisX = 0;
constexpr int32_t kAxisY = 1;
constexpr int32_t kStageTextureSurface = 2;
constexpr int32_t kStageTextureDecal = 1;
constexpr int32_t kDpTexGroup = 10;
constexpr float kAnchorLift = 0.14f;

enum class Shape { None, Capsule, Cylinder };

// One body part: the model node it follows, its hit shape, and the offset and turn (radians) of
// that shape against the node. With Shape::None the axis, radius and length go unread.
struct PartRow {
    int32_t part;
    int32_t bone;
    Shape shape;
    int32_t axis;
    float radius;
    float length;  // capsule height or cylinder half height
    float offset[3];
    float rotation[3];
};

// In insertion order. Part 23 is the wheel, part 19 the fork and body above it; the eyes only
// anchor the trails.
constexpr PartRow kRows[] = {
    {0, 16, Shape::Capsule, kAxisY, 0.25f, 0.8f, {0.0f, -0.3f, -0.15f}, {0.15f, 0.0f, 0.0f}},
    {1, 3, Shape::Capsule, kAxisX, 0.22f, 0.1f, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {2, 10, Shape::Capsule, kAxisY, 0.17f, 0.0f, {0.0f, 0.07f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {19, 17, Shape::Capsule, kAxisY, 0.3f, 0.6f, {0.0f, -0.2f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {23, 19, Shape::Cylinder, kAxisX, 0.37f, 0.2f, {0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {11, 5, Shape::Capsule, kAxisY, 0.25f, 0.3f, {0.2f, 0.0f, -0.15f}, {-0.8f, 0.0f, -0.8f}},
    {15, 7, Shape::Capsule, kAxisY, 0.12f, 0.3f, {0.0f, -0.2f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {12, 12, Shape::Capsule, kAxisY, 0.12f, 0.15f, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {16, 14, Shape::Capsule, kAxisY, 0.12f, 0.5f, {0.0f, 0.4f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {3, 10, Shape::None, 0, 0.0f, 0.0f, {0.042f, 0.06f, 0.12f}, {0.0f, 0.0f, 0.0f}},
    {4, 10, Shape::None, 0, 0.0f, 0.0f, {-0.042f, 0.06f, 0.12f}, {0.0f, 0.0f, 0.0f}},
};

// Null is a valid result: the row still gets a record, so the part can be looked up, but
// CreateBodyPartCollisions makes no hit volume for it. Part 23 gives a cylinder about X of radius
// 0.37 and half height 0.2, so 0.4 wide.
CollisionShape* NewShape(const PartRow& row) {
    switch (row.shape) {
        case Shape::Capsule:
            return NewCapsuleShape(row.axis, row.radius, row.length);
        case Shape::Cylinder:
            return NewCylinderShape(row.axis, row.radius, row.length);
        default:
            return nullptr;
    }
}

constexpr int32_t kBurbles[] = {SND_SE_ENVIRONMENT_V_BURBLE_E02_01, SND_SE_ENVIRONMENT_V_BURBLE_E02_02,
                                SND_SE_ENVIRONMENT_V_BURBLE_E02_03};

}  // namespace e02_form

EnemyForm_E02_BodyPart::EnemyForm_E02_BodyPart() {
    // Shapes are made here once per table object. Hit volumes and ragdoll bodies later take the
    // same shape pointers from the records, so neither may treat a shape as its own.
    for (const e02_form::PartRow& row : e02_form::kRows)
        Add(row.part, row.bone, e02_form::NewShape(row), row.offset, row.rotation);
}

EnemyForm* EnemyForm_E02_Create(Enemy* owner) {
    return new EnemyForm_E02(owner);
}

// Virtual calls in this body reach this class's versions, not those of a derived class.
// GetActionMotion can already be used here because the member initialisers have run before the
// body starts. A null enemy is accepted: only the wave damage setting is skipped.
EnemyForm_E02::EnemyForm_E02(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kE02Bank, 0), 1);
    m_SlopeMax = GetTuningNumber("ENEMY_E02_SLOPE_RAD_MAX_X");
    m_SlopeStartSpeed = GetTuningNumber("ENEMY_E02_SLOPE_START_VELOCITY");
    ApplyStageDpTexture(this, e02_form::kStageTextureSurface, e02_form::kStageTextureDecal);
    SetMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1), 0);
    SetState(EFS_MOVING);
    const int32_t burble = KaMathRandInt(3);
    // An index outside 0 to 2 falls back to the first cue, so the array is never read out of
    // bounds.
    SoundMgr_PlaySE(e02_form::kBurbles[burble >= 0 && burble < 3 ? burble : 0], 1.0f);
    for (btTypedConstraint*& joint : m_RagdollJoints) joint = nullptr;
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, e02_form::kDpTexGroup);
}

EnemyForm_E02::~EnemyForm_E02() {
    if (m_SwordEffect != nullptr) {
        m_SwordEffect->Release();
        m_SwordEffect = nullptr;
    }
    DestroyRagdoll();
    // The part numbers are copied first because RemoveAttackMark must not change the mark
    // container while it is being walked.
    std::vector<int32_t> marked;
    for (const auto& [part, mark] : GetAttackMarks()) marked.push_back(part);
    for (int32_t part : marked) RemoveAttackMark(part);
    EngineSoundMgr_RemoveOwner(this);
    m_RagdollBodies.clear();
}

KaMotion* EnemyForm_E02::Motion(int32_t index) const {
    return DataMgr_GetNodeMotion(kE02Bank, index);
}

void EnemyForm_E02::CreateParts() {
    CreateGroundEffectGenerator();
    CreateEyeEffects();
    EngineSoundMgr_AddOwner(this);
}

void EnemyForm_E02::CreateGroundEffectGenerator() {
    SceneNode* parent = GetNode();
    if (parent == nullptr) return;
    SceneNode* node = NewSceneNodeWithPosRot(parent, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{});
    if (node == nullptr) return;
    if (GroundEffectGenerator_Car* generator = NewGroundEffectGeneratorCar(this)) {
        node->Attach(generator);
        generator->Release();
    }
    // Released whether or not a generator could be made: this drops the function's own reference
    // to the node created under the parent.
    node->Release();
}

void EnemyForm_E02::CreateEyeEffects() {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kE02EyeTrailEffect);
    // Without the effect data the form simply has no eye trails; CreateParts goes on with the
    // engine sound.
    if (data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t part : {kE02PartLeftEye, kE02PartRightEye}) {
        EyeEffect* eye = NewEyeEffect(0, data);
        if (eye == nullptr) continue;
        eye->Start();
        Mount(eye, part, identity);
        eye->Release();
    }
}

void EnemyForm_E02::CreateBodyPartCollisions() {
    for (const auto& [part, record] : E02BodyPartTable::Get().GetRecords()) {
        if (record.shape == nullptr) continue;
        // The body itself starts with zero vectors; the part's offset and turn are given to
        // AttachBodyPartCollision instead, relative to the part. The turn is converted from
        // radians to 16-bit angles on the way.
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        Angle16 angles;
        RadiansToAngle16(&angles, record.angles[0], record.angles[1], record.angles[2]);
        const SceneNodeRotation rotation{angles.x, angles.y, angles.z};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

// Maps a kind to a motion number, using the form's current fields for the variants. Direction and
// variant are ignored. A pose of -1 means the enemy's own pose; without an enemy it stays -1, and
// kind 1 then gives the plain kTransformIn.
KaMotion* EnemyForm_E02::GetActionMotion(int32_t kind, float /*direction*/, int32_t /*variant*/, int32_t pose) {
    using namespace e02_motion;
    if (pose == -1) pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    int32_t index = -1;
    switch (kind) {
        case 1:
            index = pose == ENEMY_POSE_JUMP ? kTransformInJump
                    : pose == ENEMY_POSE_JUMP_TR ? kTransformInRearJump
                                                 : kTransformIn;
            break;
        case 2:
            index = kRide;
            break;
        case 3:
            index = m_FeignKind == 1 ? (m_SideFlag != 0 ? kRearTurnInLeft : kRearTurnInRight) : kTurnIn;
            break;
        case 4:
            // Kind 4 covers both halves of an attack: the waiting stance while m_AttackReady is
            // set, the swing once it is cleared. With ATTACK_NORMAL_TR and the side flag set, that
            // is motion 43 first and 41 afterwards.
            if (m_AttackReady != 0) {
                index = m_AttackType == ATTACK_NORMAL_TR ? (m_SideFlag != 0 ? kRearStanceLeft : kRearStanceRight)
                                                         : kStance;
            } else {
                switch (m_AttackType) {
                    case ATTACK_NORMAL_TR:
                        index = m_SideFlag != 0 ? kRearSwingLeft : kRearSwingRight;
                        break;
                    case ATTACK_NORMAL_TO_JUMP:
                        index = kJumpRearSwing;
                        break;
                    case ATTACK_JUMP_NORMAL:
                        index = kJumpSwing;
                        break;
                    case ATTACK_JUMP_NORMAL_TR:
                        index = kRearJumpSwing;
                        break;
                    default:
                        index = kRideSwing;
                        break;
                }
            }
            break;
        case 5:
            index = kTurnOut;
            break;
        case 6:
            index = kDeathRun;
            break;
        case 8:
            index = kTransformOut;
            break;
        default:
            // Kinds without a case, such as 7, have no motion, so callers must expect null.
            return nullptr;
    }
    return Motion(index);
}

// The length depends on the enemy's pose at the time of the call, as kind 1 has separate motions
// for the two jump poses.
float EnemyForm_E02::GetAttackInMotionLength() {
    const int32_t pose = GetEnemy() != nullptr ? GetEnemy()->GetPose() : -1;
    return GetMotionLength(GetActionMotion(1, -1.0f, -1, pose));
}

float EnemyForm_E02::GetAttackOutMotionLength() {
    return GetMotionLength(Motion(e02_motion::kTransformOut));
}

int32_t EnemyForm_E02::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&E02BodyPartTable::Get, bodyPart);
}

void EnemyForm_E02::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&E02BodyPartTable::Get, out, bodyPart);
}

// The body part is ignored, so marks on different parts share one anchor, 0.14 above node 3 along
// that node's Y axis. Each out pointer may be null and is then left out.
void EnemyForm_E02::GetAttackMarkAnchor(int32_t /*bodyPart*/, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = kE02AnchorNode;
    if (matrix == nullptr) return;
    KaMatrixIdentity(matrix);
    const KaVector lift{0.0f, e02_form::kAnchorLift, 0.0f, 1.0f};
    KaMatrixTranslateSelf(matrix, &lift);
}

// StartCrossFade has to come before SetSlotMotion: it freezes the pose that is fading out, which
// would otherwise already belong to the new motion. With fromFrameZero false the slot's frame is
// not touched here.
void EnemyForm_E02::PlayWithFade(KaMotion* motion, bool loop, bool fromFrameZero, float blendFrames) {
    StartCrossFade(1);
    SetSlotMotion(0, motion);
    SetSlotSpeed(0, 1.0f);
    SetSlotLoop(0, loop ? 1 : 0);
    if (fromFrameZero) SetSlotFrame(0, 0.0f);
    SetBlendFrames(blendFrames);
}

// The sign tells on which side of the view a point lies; PlayHurtMotion takes a value above zero
// as right. The matrix is set to identity before the camera fills it, so it never holds
// uninitialised values.
float EnemyForm_E02::CameraSpaceX(const KaVector& world) {
    KaMatrix view;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    KaVector inView;
    KaVecTransformCoord(&inView, &view, &world);
    return inView.x;
}
