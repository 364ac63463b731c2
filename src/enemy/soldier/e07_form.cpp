/*
 * Sets up a flying soldier from constant rows and turns its current action into motions. The rows
 * become one body-part table shared by the E07 forms, from which the collision bodies, the
 * part-to-bone lookup and the part offsets are taken. The constructor loads the model and starts a
 * looping motion before it requests the first state; the gun, eyes and physics bodies are added by
 * separate calls. State changes made here go through SetState, which filters them by the current
 * state. GetActionMotion derives its choice from m_MoveKind, m_AttackKind and m_LastShotPart, so
 * these must be set before a motion is asked for.
 */
#include "enemy/soldier/e07_form.h"

#include <new>

#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "render/background/dp_tex.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"

using namespace enemy;

namespace e07_form {

constexpr int32_t kEyeEffect = 309;
constexpr int32_t kDpTexGroup = 13;
constexpr float kGunTurn = 2.3561945f;  // 3 pi / 4 about X
constexpr float kGunDrop = -0.2f;
constexpr float kGunPause = 120.0f;
constexpr float kBodyShade = 0.6f;

enum class Shape { None, Sphere, CapsuleZ, Box };

// One body part tied to a model bone. A row with Shape::None still supplies a bone and an offset,
// which gives the eyes a place to be mounted without a collision body; its size is not read.
struct PartRow {
    int32_t part;
    int32_t bone;
    Shape shape;
    float size[3];  // sphere: radius; capsule: radius, height; box: half extents
    float offset[3];
};

// part, bone, shape, size, offset
constexpr PartRow kRows[] = {
    {kE07PartHead, 13, Shape::Sphere, {0.15f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {kE07PartSpine, 8, Shape::CapsuleZ, {0.1f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {kE07PartLeftUpperArm, 2, Shape::Box, {0.25f, 0.1f, 0.25f}, {0.3f, 0.0f, 0.0f}},
    {kE07PartLeftLowerArm, 5, Shape::Box, {0.25f, 0.1f, 0.45f}, {0.0f, 0.0f, 0.2f}},
    {kE07PartRightUpperArm, 14, Shape::Box, {0.25f, 0.1f, 0.25f}, {-0.3f, 0.0f, 0.0f}},
    {kE07PartRightLowerArm, 17, Shape::Box, {0.25f, 0.1f, 0.45f}, {0.0f, 0.0f, -0.2f}},
    {kE07PartLeftEye, 13, Shape::None, {0.0f, 0.0f, 0.0f}, {0.05f, -0.06f, 0.01f}},
    {kE07PartRightEye, 13, Shape::None, {0.0f, 0.0f, 0.0f}, {-0.05f, -0.06f, 0.01f}},
};

// Null means either that the row has no shape or that a nothrow allocation failed.
// CreateBodyPartCollisions treats both alike and gives the part no body.
CollisionShape* NewShape(const PartRow& row) {
    switch (row.shape) {
        case Shape::Sphere:
            return new (std::nothrow) SphereShape(row.size[0]);
        case Shape::CapsuleZ:
            return NewCapsuleShape(2, row.size[0], row.size[1]);
        case Shape::Box:
            return new (std::nothrow) BoxShape(row.size[0], row.size[1], row.size[2]);
        case Shape::None:
            break;
    }
    return nullptr;
}

class Table : public EnemyForm_Humanoid_BodyPart {
public:
    Table() {
        const float noTurn[3] = {0.0f, 0.0f, 0.0f};
        // No row carries a turn of its own, so each part is added with zero angles and differs
        // only in bone, shape and offset.
        for (const PartRow& row : kRows) Add(row.part, row.bone, NewShape(row), row.offset, noTurn);
    }
};

using TableOf = SoldierBodyPartTable<Table>;

// Motion entries of bank 21.
constexpr int32_t kHoverInPlace = 18;
constexpr int32_t kStartToFly = 21;
constexpr int32_t kFly = 19;
constexpr int32_t kDiveStart = 17;
constexpr int32_t kClawStrike = 9;
constexpr int32_t kNibStrike = 11;
constexpr int32_t kClawPullOut = 12;
constexpr int32_t kNibPullOut = 23;
constexpr int32_t kFallLeft = 15;
constexpr int32_t kFallRight = 16;
constexpr int32_t kFall = 14;

}  // namespace e07_form

const EnemyForm_Humanoid_BodyPart& E07BodyPartTable() {
    return e07_form::TableOf::Get();
}

bool IsE07BodyPartTableBuilt() {
    return e07_form::TableOf::IsBuilt();
}

EnemyForm* EnemyForm_E07_Create(Enemy* owner) {
    return new EnemyForm_E07(owner);
}

EnemyForm_E07::EnemyForm_E07(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kE07Bank, 0), 1);
    // m_MoveKind is still 0 here, so this picks entry 18, the hover in place.
    PlayMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
    SetState(EFS_TRANSFORM_IN);
    SetColor(e07_form::kBodyShade, e07_form::kBodyShade, e07_form::kBodyShade);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, e07_form::kDpTexGroup);
}

EnemyForm_E07::~EnemyForm_E07() {
    ReleaseDetachedArm();
}

void EnemyForm_E07::CreateParts() {
    KaMatrix turned, offset;
    KaMatrixIdentity(&turned);
    KaMatrixRotateX(&offset, &turned, e07_form::kGunTurn);
    const KaVector drop{0.0f, e07_form::kGunDrop, 0.0f, 1.0f};
    // Set after the rotation so that the drop stays on the part's own Y axis instead of being
    // turned with the gun.
    KaMatrixSetTranslation(&offset, &drop);
    auto* gun = new WeaponEnemyLightGun(this, kE07PartSpine, offset);
    gun->m_BurstInterval = e07_form::kGunPause;
    gun->m_FacingCheck = 0;
    SetWeapon(gun);

    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, e07_form::kEyeEffect);
    // The gun is already in place by now, so missing effect data costs the form only its eyes.
    if (data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (int32_t part : {kE07PartLeftEye, kE07PartRightEye}) {
        EyeEffect* eye = NewEyeEffect(0, data);
        if (eye == nullptr) continue;
        eye->Start();
        Mount(eye, part, identity);
        // Gives up the reference held by this function; it must come after Mount, while the eye is
        // still needed here.
        eye->Release();
    }
}

void EnemyForm_E07::CreateBodyPartCollisions() {
    // The shapes belong to the shared table, so bodies of several E07 forms can point at the same
    // shape, and changing one would affect them all.
    for (const auto& [part, record] : E07BodyPartTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        const SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]),
                                         BodyPartAngleUnits(record.angles[1]),
                                         BodyPartAngleUnits(record.angles[2])};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

int32_t EnemyForm_E07::GetBodyPartNode(int32_t bodyPart) {
    // Hands over the accessor itself rather than its result, so this line does not build the
    // table.
    return SoldierBodyPartNode(&E07BodyPartTable, bodyPart);
}

void EnemyForm_E07::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&E07BodyPartTable, out, bodyPart);
}

// Gives null for a kind without an entry here, so callers must be ready for no motion.
KaMotion* EnemyForm_E07::GetActionMotion(int32_t kind, float /*direction*/, int32_t /*variant*/,
                                         int32_t /*pose*/) {
    using namespace e07_form;
    int32_t entry = -1;
    switch (kind) {
        case EFS_TRANSFORM_IN:
        case EFS_MOVING:
            // Move kind 0 gives entry 18, 1 gives 21 and any other value 19.
            entry = m_MoveKind == 0 ? kHoverInPlace : (m_MoveKind == 1 ? kStartToFly : kFly);
            break;
        case EFS_ATTACK_IN:
            entry = kDiveStart;
            break;
        case EFS_ATTACKING:
            // Everything that is not a claw kind counts as a nib: attack kind 16 gives entry 9
            // here and 12 on the way out, while 17 gives 11 and then 23.
            entry = IsClawKind() ? kClawStrike : kNibStrike;
            break;
        case EFS_ATTACK_OUT:
            entry = IsClawKind() ? kClawPullOut : kNibPullOut;
            break;
        case EFS_FALLING_DOWN:
            // The fall follows the last part hit: part 11 or 15 gives entry 15, part 12 or 16
            // gives entry 16, and the initial -1, the head or the spine gives 14.
            if (m_LastShotPart == kE07PartLeftUpperArm || m_LastShotPart == kE07PartLeftLowerArm)
                entry = kFallLeft;
            else if (m_LastShotPart == kE07PartRightUpperArm || m_LastShotPart == kE07PartRightLowerArm)
                entry = kFallRight;
            else
                entry = kFall;
            break;
        default:
            break;
    }
    return entry >= 0 ? DataMgr_GetNodeMotion(kE07Bank, entry) : nullptr;
}

void EnemyForm_E07::SetState(int32_t state) {
    const int32_t current = GetState();
    if (current == EFS_EXPLOSION_WAVE && state != EFS_FALLING_DOWN) return;
    if (state == current) return;
    // The base refuses to leave a thrown state; this form decides that itself. A neutral state
    // first lets the base store the new one and tell the listeners.
    if (current == EFS_EXPLOSION_WAVE || current == EFS_IMPACT) ForceState(state == EFS_NONE ? EFS_MAX : EFS_NONE);
    EnemyForm::SetState(state);
}

void EnemyForm_E07::TransformIn(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E07::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E07::OnBrokenIntoFragments() {
    // Goes through the same filter as other requests, so it is dropped while the form is in the
    // explosion-wave state.
    SetState(EFS_TRANSFORM_DEAD_END);
}

// Script parameters are numbered from 1. Procedures not listed here are ignored.
void EnemyForm_E07::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_WITHDRAW:
            StartWithdraw();
            break;
        case ENEMY_PROC_SET_MOVE_SPEED:
            m_HoverRate = GetExParamNumber(1);
            break;
        case ENEMY_PROC_SET_ATTACK_GAP:
            // The cast yields null when there is no weapon or it is of another type, and the call
            // then does nothing. Without a parameter the pause becomes 0 rather than returning to
            // the initial 120.
            if (auto* gun = dynamic_cast<WeaponEnemyLightGun*>(GetWeapon()))
                gun->m_BurstInterval = GetScriptExParamNum() > 0 ? GetExParamNumber(1) : 0.0f;
            break;
        case ENEMY_PROC_SET_MOVING_RADIUS: {
            float p[6] = {};
            const int32_t count = GetScriptExParamNum();
            for (int32_t i = 0; i < 6 && i < count; ++i) p[i] = GetExParamNumber(i + 1);
            // The parameter count decides the meaning: 1 is one radius for all axes, 2 a uniform
            // minimum and maximum, 3 a fixed radius per axis, 6 both limits per axis. For example,
            // 1.5 and 3 give (1.5, 1.5, 1.5) to (3, 3, 3). Other counts, including more than 6,
            // leave the radii as they were.
            switch (count) {
                case 1:
                    m_HoverRadiusMin = m_HoverRadiusMax = D3DXVECTOR3(p[0], p[0], p[0]);
                    break;
                case 2:
                    m_HoverRadiusMin = D3DXVECTOR3(p[0], p[0], p[0]);
                    m_HoverRadiusMax = D3DXVECTOR3(p[1], p[1], p[1]);
                    break;
                case 3:
                    m_HoverRadiusMin = m_HoverRadiusMax = D3DXVECTOR3(p[0], p[1], p[2]);
                    break;
                case 6:
                    m_HoverRadiusMin = D3DXVECTOR3(p[0], p[1], p[2]);
                    m_HoverRadiusMax = D3DXVECTOR3(p[3], p[4], p[5]);
                    break;
                default:
                    break;
            }
            break;
        }
        case ENEMY_PROC_WORLD_TO_CAMERA:
            // Only raises the flag; the enemy is not moved at this point, and no procedure here
            // lowers it again.
            m_WorldToCamera = 1;
            break;
        default:
            break;
    }
}
