/*
 * Builds and tears down the soldier form, and answers questions about its body parts. The factory
 * creates it through EnemyForm_E01_Create; the constructor then sets up model, first motion, scar
 * hooks and tuning values, while weapon, eyes and hit bodies come from the separate CreateParts
 * and CreateBodyPartCollisions calls. What varies between soldiers is read from the traits record,
 * whose table supplies shapes, nodes and offsets. The destructor gives back the mounts, ragdoll,
 * detached head, shield and hook stubs.
 */
#include "enemy/soldier/e01_form.h"

#include <new>

#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/enemy_shield.h"
#include "enemy/soldier/e01_body_parts.h"
#include "enemy/soldier/soldier_math.h"
#include "enemy/stage_dp_texture.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "render/background/dp_tex.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

namespace e01_form {

// Stage texture surface and decal of the soldier models.
constexpr int32_t kStageTextureSurface = 2;
constexpr int32_t kStageTextureDecal = 1;

}  // namespace e01_form

// The form keeps a reference to this record, so it has to outlive every soldier; the
// function-local static does, and it is built on the first call. The table is stored as a getter
// and not called here. Only the first eyeCount entries of eyeParts are read, so the two -1 entries
// are never mounted.
const SoldierFormTraits& E01Traits() {
    static const SoldierFormTraits traits{.typeId = ENEMY_FORM_TYPE_E01,
                                          .modelBank = kE01ModelBank,
                                          .table = &E01BodyPartTable::Get,
                                          .eyeEffect = 293,
                                          .eyeCount = 2,
                                          .eyeParts = {3, 4, -1, -1},
                                          .dpTexGroup = 9,
                                          .dpTexLast = false,
                                          .hidesHeadCover = false,
                                          .ignoresDamageOnAttack = false,
                                          .hasShotReactionSwitch = true,
                                          .hasExplosionDeathFlag = true,
                                          .shieldKeyForm = "E01",
                                          .landingVolumeScale = 1.0f,
                                          .landingVolumeFloor = 0.4f,
                                          .explodeVolumeScale = 0.75f,
                                          .bodyShotDamageBonus = 5.0f,
                                          .quietExplosionScene = true,
                                          .notifiesWeaponKills = true,
                                          .raisesKillAchievement = true,
                                          .laserSightFalls = true,
                                          .shieldBlocksHurts = true,
                                          .laserSightBlastEffect = 233,
                                          .ragdollPoseByExplosionDeath = true,
                                          .deathHeadSkippedInStage2Scene5 = true};
    return traits;
}

EnemyForm* EnemyForm_E01_Create(Enemy* owner) {
    return new EnemyForm_E01(owner);
}

void EnemyForm_E01_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_E01, &EnemyForm_E01_Create);
}

// The traits are passed in full to the constructor below, so both ways of building the form run
// the same steps.
EnemyForm_E01::EnemyForm_E01(Enemy* enemy) : EnemyForm_E01(enemy, E01Traits()) {}

// Virtual calls made in here, such as GetActionMotion, reach this class's versions even when a
// derived form is being built. Differences between the soldiers must therefore come from the
// traits and not from overrides.
EnemyForm_E01::EnemyForm_E01(Enemy* enemy, const SoldierFormTraits& traits)
    : EnemyForm_Humanoid(enemy), m_Traits(traits) {
    SetModel(CreateEnemyFormModel(this, m_Traits.modelBank, 0), 1);
    m_HurtMotionCooldown = GetTuningNumber("ENEMY_E01_HURT_MOTION_CD_BASE");
    ApplyStageDpTexture(this, e01_form::kStageTextureSurface, e01_form::kStageTextureDecal);
    // The flag decides whether this step comes here or at the very end; exactly one of the two
    // calls runs.
    if (!m_Traits.dpTexLast) DPTex_Apply(this, m_Traits.dpTexGroup);
    PlayMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
    SetState(EFS_MOVING);
    for (btTypedConstraint*& joint : m_Joints) joint = nullptr;
    m_FootDown[0] = m_FootDown[1] = 0;
    // The hooks go in only as a pair. If either stub cannot be allocated, the extra pass stays
    // off, since a draw hook without its restore hook would leave the scar material and flag set.
    if (m_DrawHook.Allocate() && m_RestoreHook.Allocate()) {
        SetAttrHooks(m_DrawHook.BuildForHumanoid(this, &EnemyForm_E01::ScarDrawHook),
                     m_RestoreHook.BuildForHumanoid(this, &EnemyForm_E01::ScarRestoreHook));
        SetChannel14Pass(1);
    }
    // Every id from 23 to 33 gets an entry at 0. MarkScar and the draw hook look ids up without
    // inserting, so an id missing here could never be marked.
    for (int32_t scar = kE01FirstScar; scar <= kE01LastScar; ++scar) m_Scars[scar] = 0;
    if (enemy != nullptr) enemy->SetKillable(1);
    m_DeathBreakingThreshold = GetTuningNumber("ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD");
    m_RagdollMass = GetTuningNumber("ENEMY_E01_RAGDOLL_MASS");
    SetExplodeSeByDistance(1);
    for (int32_t& mount : m_EyeMounts) mount = -1;
    if (m_Traits.dpTexLast) DPTex_Apply(this, m_Traits.dpTexGroup);
}

// The mounts and the ragdoll go first, while the form's members are still whole; the base class is
// destroyed after this body.
EnemyForm_E01::~EnemyForm_E01() {
    UnmountEyeEffects();
    DestroyRagdoll();
    if (m_FlyingHead != nullptr) {
        // Taken out of the scene before the form drops its reference, so the scene does not go on
        // showing it.
        m_FlyingHead->RemoveFromScene();
        m_FlyingHead->Release();
        m_FlyingHead = nullptr;
    }
    if (m_FlyingHeadBody != nullptr) {
        m_FlyingHeadBody->Release();
        m_FlyingHeadBody = nullptr;
    }
    RestoreImpactGravity();
    // The form owns the shield; deleting null does nothing, so a soldier without one needs no
    // test.
    delete m_EnemyShield;
    m_EnemyShield = nullptr;
    // The stubs stop reaching this form before it goes.
    SetAttrHooks(nullptr, nullptr);
    m_DrawHook.Free();
    m_RestoreHook.Free();
}

void EnemyForm_E01::CopyLookTo(EntityObj* target) const {
    // Null is the normal case: PostMain calls this for both heads whether or not one has come off.
    if (target == nullptr) return;
    target->SetVisible(IsVisible());
    target->SetAlpha(GetAlpha());
    const float* colour = GetColor();
    target->SetColor(colour[0], colour[1], colour[2]);
    target->SetLayerOverride(GetLayerOverride(), GetLayerOverrideValue());
}

void EnemyForm_E01::PostMain() {
    CopyLookTo(m_RagdollHead);
    CopyLookTo(m_FlyingHead);
}

// The gun is set before the effect data is looked up, so a missing effect costs the soldier its
// eyes but not its weapon.
void EnemyForm_E01::CreateParts() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* gun = new WeaponEnemyLightGunE01(this, kE01PartGunArm, identity);
    gun->m_BurstInterval = GetTuningNumber("ENEMY_E01_ATTACT_CD_TIME");
    SetWeapon(gun);
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, m_Traits.eyeEffect);
    if (data == nullptr) return;
    // eyeCount must not exceed kSoldierMaxEyes, the size of m_EyeMounts.
    for (int32_t i = 0; i < m_Traits.eyeCount; ++i) {
        auto* eye = new (std::nothrow) PlixEffect(0, data);
        // The skipped eye keeps its mount at -1, which UnmountEyeEffects passes over.
        if (eye == nullptr) continue;
        eye->Start();
        m_EyeMounts[i] = Mount(eye, m_Traits.eyeParts[i], identity);
        eye->Release();
    }
}

// Creates one hit body for each record with a shape. The E01 rows give eleven; the eye points 3
// and 4 give none.
void EnemyForm_E01::CreateBodyPartCollisions() {
    for (const auto& [part, record] : m_Traits.table().GetRecords()) {
        if (record.shape == nullptr) continue;
        // The body uses the table's own shape and makes no copy, so changing that shape would
        // reach beyond this soldier.
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        Angle16 angles;
        // The table holds radians, while the node rotation takes 16-bit angles.
        RadiansToAngle16(&angles, record.angles[0], record.angles[1], record.angles[2]);
        const SceneNodeRotation rotation{angles.x, angles.y, angles.z};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        // Registered under its part number, which is how SpawnFlyingHead finds the head volume
        // again.
        AddPartBody(part, body);
    }
}

// Each mount is reset to -1 once removed, so a second call does nothing. That matters because both
// Explode and the destructor call it.
void EnemyForm_E01::UnmountEyeEffects() {
    for (int32_t& mount : m_EyeMounts) {
        if (mount >= 0) Unmount(mount);
        mount = -1;
    }
}

// Passes the getter itself, without calling it.
int32_t EnemyForm_E01::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(m_Traits.table, bodyPart);
}

void EnemyForm_E01::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(m_Traits.table, out, bodyPart);
}

// Scar ids and part numbers overlap but do not mean the same thing, so the scar has to be
// translated first. Scar 24 belongs to part 20, whose row names bone 19; taken as a part number,
// 24 would lead to bone 20. Ids without a case are used as part numbers unchanged.
int32_t EnemyForm_E01::GetAliasedBodyPartNode(int32_t scar) {
    switch (scar) {
        case 23:
            return GetBodyPartNode(24);
        case 24:
            return GetBodyPartNode(20);
        case 25:
            return GetBodyPartNode(23);
        case 26:
            return GetBodyPartNode(19);
        case 27:
        case 28:
            return GetBodyPartNode(1);
        case 29:
            return GetBodyPartNode(11);
        case 30:
            return GetBodyPartNode(15);
        case 32:
            return GetBodyPartNode(12);
        case 33:
            return GetBodyPartNode(16);
        default:
            return GetBodyPartNode(scar);
    }
}

// The requested part is ignored: the mark always hangs on the first eye. Each output may be null
// and is then left out.
void EnemyForm_E01::GetAttackMarkAnchor(int32_t /*bodyPart*/, EntityObj** entity, int32_t* node,
                                        KaMatrix* matrix) {
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = GetBodyPartNode(kE01PartEyeA);
    if (matrix == nullptr) return;
    // 0.2 above the eye point, in the eye's frame on its bone.
    KaMatrix eye;
    GetBodyPartOffsetMatrix(&eye, kE01PartEyeA);
    KaMatrix lift;
    KaMatrixIdentity(&lift);
    const KaVector up{0.0f, 0.2f, 0.0f, 1.0f};
    KaMatrixSetTranslation(&lift, &up);
    KaMatrixMultiplyAffine(matrix, &lift, &eye);
}

void EnemyForm_E01::SetThrowPivot(float x, float y, float z) {
    m_ThrowPivot[0] = x;
    m_ThrowPivot[1] = y;
    m_ThrowPivot[2] = z;
}

// The switch and its weight are separate. With snap the weight jumps to 1 or 0 at once; without it
// the weight keeps its value, say 0.3, and only the switch changes. The next two setters follow
// the same rule.
void EnemyForm_E01::SetHeadShoulderWaistLink(int32_t on, int32_t snap) {
    m_LinkOn = on;
    if (snap != 0) m_LinkWeight = on != 0 ? 1.0f : 0.0f;
}

void EnemyForm_E01::SetHeadLookAt(int32_t on, int32_t snap) {
    m_LookAtOn = on;
    if (snap != 0) m_LookAtWeight = on != 0 ? 1.0f : 0.0f;
}

void EnemyForm_E01::SetShoulderAim(int32_t on, int32_t snap) {
    m_ShoulderAimOn = on;
    if (snap != 0) m_ShoulderAimWeight = on != 0 ? 1.0f : 0.0f;
}

// The matrix is reset to identity first, so the scale that is kept is 1 and nothing from the
// caller's old contents gets into the result.
D3DXMATRIX* EnemyForm_E01::GetBoneMatrixFromQuaternion(D3DXMATRIX* out, const D3DXQUATERNION& q) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return QuaternionToMatrixKeepScale(out, q);
}
