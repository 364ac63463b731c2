// The ready-made actions of the common form (CallProc). Extra inputs are the script's EX_PARAMs.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <typeinfo>

#include "enemy/common/enemy_form_common.h"
#include "enemy/common/soldier_moving_dust.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/enemy_proc.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/data_mgr.h"
#include "game/automated_test_log.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "physics/polygons_shape.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "render/background/background_collision.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "script/api/checked_number.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

// Pins the enumerators' values at compile time. CallProc and ShootProc take the procedure as a
// plain int32_t, so reordering the enum would silently remap the numbers callers pass; here the
// build stops instead.
static_assert(ENEMY_PROC_CHANGE_MODEL == 35 && ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO == 36 &&
                  ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION == 37 &&
                  ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT == 38 &&
                  ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO == 40 &&
                  ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION == 41 &&
                  ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO == 43 &&
                  ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION == 44 &&
                  ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO == 47 &&
                  ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION == 48 &&
                  ENEMY_PROC_CUSTOM_FEIGN_ATTACK == 49 && ENEMY_PROC_SET_EQUIPMENT_SCALE == 52 &&
                  ENEMY_PROC_CRAGWHEEL_BIND_GROUND_EFFECT == 55 && ENEMY_PROC_SET_NODE_SCALE == 68 &&
                  ENEMY_PROC_VASK_GUN_CREATE_A_BULLET_TO == 71 && ENEMY_PROC_BIND_COLUMN_COLLISION == 72 &&
                  ENEMY_PROC_BIND_WALK_EFFECT == 73 && ENEMY_PROC_VASK_SHOOTING_CUSTOM == 78 &&
                  ENEMY_PROC_BIND_E08_WEAPON == 87 && ENEMY_PROC_ENABLE_GLARE_FOR_EQUIP == 101,
              "the common form's procedure numbers");

namespace {

constexpr int32_t kShotSound = 0x70004;
constexpr int32_t kEmitterFlashEffect = 397;
constexpr int32_t kMuzzleFlashEffect = 398;
constexpr int32_t kExplosionImpactEffect = 336;
constexpr float kDefaultBulletSpeed = 1.66f;
constexpr float kDefaultFlightFrames = 6.0f;
// 65536 / 360, the number of 16-bit angle units in one degree: 90 degrees gives 16384.
constexpr float kDegreesToAngle = 182.04445f;
// The longest axis SetEquipmentScale makes, as far as collision coordinates reach.
constexpr double kEquipmentLengthMax = 1.0e8;
constexpr uint32_t kColumnGroup = 0x00808000u;
constexpr uint32_t kColumnMask = 0x17000000u;

const PlixEffectData* CommonEffect(int32_t index) {
    return DataMgr_GetCameraMotion(kCommonEffectBank, index);
}

// Reads three consecutive parameters: ParamPoint(1) takes EX_PARAM1 to EX_PARAM3. w is 1 because
// the result is a position, while Shoot gives its direction w 0.
KaVector ParamPoint(int32_t first) {
    return KaVector{GetExParamNumber(first), GetExParamNumber(first + 1), GetExParamNumber(first + 2), 1.0f};
}

// The body part (EX_PARAM2) of the enemy EX_PARAM1; the origin when no such enemy exists.
KaVector EnemyTarget() {
    Enemy* enemy = EnemyMgr_FindEnemy(GetScriptExParam(1));
    if (enemy == nullptr) return KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    KaMatrix part, world, placed;
    enemy->GetBodyPartWorldMatrix(GetScriptExParam(2), &part);
    enemy->GetWorldMatrix(&world);
    // The part's matrix comes first and the enemy's world matrix second, which carries the part
    // from the enemy's space into the world. Elements 12 to 14 are the translation.
    KaMatrixMultiplyAffine(&placed, &part, &world);
    return KaVector{placed.m[12], placed.m[13], placed.m[14], 1.0f};
}

// Answers the generator's m_ShouldEmit question in BindGroundEffects with a constant, so that
// delegate never holds the dust back.
bool AlwaysEmit() {
    return true;
}
E_GROUND_EFFECT_TYPE AlwaysDust() {
    return GROUND_EFFECT_DUST;
}

// One shot as data: ShootProc and ShootVaskCustom fill it, Shoot carries it out. Muzzle and target
// are both world positions. effect has no default value and must be set before Shoot reads it; an
// empty setup is simply skipped.
struct ShotSpec {
    KaVector muzzle;
    KaVector target;
    int32_t effect;
    std::function<void(Bullet*)> setup;
    bool flash = false;
    bool sound = false;
};

// Without a root node nothing happens, not even the sound. setup runs after the bullet is attached
// and before Shoot returns, so the lambdas' EX_PARAM reads still see the current call's
// parameters. If no bullet could be made, setup and flash are skipped but the sound still plays.
void Shoot(const ShotSpec& shot) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    const KaVector direction{shot.target.x - shot.muzzle.x, shot.target.y - shot.muzzle.y,
                             shot.target.z - shot.muzzle.z, 0.0f};
    KaMatrix oriented;
    MakeOrientedMatrix(&oriented, shot.muzzle, direction);
    auto* node = new SceneNode(root, oriented);
    Bullet* bullet = NewBullet(CommonEffect(shot.effect), shot.muzzle, shot.target);
    if (bullet != nullptr) {
        node->Attach(bullet);
        if (shot.setup) shot.setup(bullet);
        if (shot.flash) {
            PlixEmitter_Create(nullptr, 0, CommonEffect(kEmitterFlashEffect), 60.0f, node,
                               kPlixSoftParticleLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        }
        // The creating references are given up only after attaching, when the scene holds the
        // objects; an earlier release could destroy them while they are still in use here.
        bullet->Release();
    }
    node->Release();
    if (shot.sound) SoundMgr_PlaySE(kShotSound, 1.0f);
}

// A muzzle flash on a binder at model node 0 of the entity.
void MuzzleFlash(EntityObj* entity, const KaVector& position) {
    // position is relative to the entity's model, unlike the world-space muzzle in ShotSpec, so
    // the flash moves with the entity instead of staying where the shot began.
    auto* binder = new EntityNodeBinder(entity, 0, position, SceneNodeRotation{});
    PlixEffect_Create(nullptr, 0, CommonEffect(kMuzzleFlashEffect), binder, kPlixDefaultLayer,
                      KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    binder->Release();
}

// The flight frames (EX_PARAM4, else 6) go first, so the impact effect then decides the life.
void FlightThenExplosion(Bullet* bullet, int32_t n) {
    bullet->SetFlightFrames(n >= 4 ? GetExParamNumber(4) : kDefaultFlightFrames);
    bullet->SetImpactEffect(CommonEffect(kExplosionImpactEffect));
}

}  // namespace

// Numbers listed here have their own methods; the others go on to ShootProc, which ignores those
// it does not know. A new procedure that fires nothing therefore needs its own case here.
void EnemyForm_COMMON::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_CHANGE_MODEL:
            ChangeModel();
            break;
        case ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT:
            SetNodeRotation();
            break;
        case ENEMY_PROC_SET_EQUIPMENT_SCALE:
            SetEquipmentScale();
            break;
        case ENEMY_PROC_CRAGWHEEL_BIND_GROUND_EFFECT:
            BindGroundEffects();
            break;
        case ENEMY_PROC_SET_NODE_SCALE:
            SetNodeScale();
            break;
        case ENEMY_PROC_BIND_COLUMN_COLLISION:
            BindColumnCollision();
            break;
        case ENEMY_PROC_BIND_WALK_EFFECT:
            BindWalkEffect();
            break;
        case ENEMY_PROC_VASK_SHOOTING_CUSTOM:
            ShootVaskCustom();
            break;
        case ENEMY_PROC_BIND_E08_WEAPON:
            BindE08Weapon();
            break;
        case ENEMY_PROC_ENABLE_GLARE_FOR_EQUIP:
            EnableGlareForEquipment();
            break;
        default:
            ShootProc(proc);
            break;
    }
}

// Most cases only describe the shot, and the shared tail logs and fires it. Where the parameter
// count n selects the target, 2 means an enemy number and a body part, and 3 means a point; other
// counts are handled per case.
void EnemyForm_COMMON::ShootProc(int32_t proc) {
    const int32_t n = GetScriptExParamNum();
    const KaVector origin{0.0f, 0.0f, 0.0f, 1.0f};
    ShotSpec shot;
    switch (proc) {
        case ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO:
            shot.target = n == 2 ? EnemyTarget() : n == 3 ? ParamPoint(1) : origin;
            shot.muzzle = PointInNodeFrame(35, 0.0f, 0.5f, 0.0f);
            shot.effect = 406;
            shot.setup = [](Bullet* b) { b->SetSpeed(kDefaultBulletSpeed); };
            break;
        case ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION:
            shot.target = ParamPoint(1);
            shot.muzzle = PointInNodeFrame(35, 0.0f, 0.5f, 0.0f);
            shot.effect = 406;
            shot.setup = [n](Bullet* b) { FlightThenExplosion(b, n); };
            shot.sound = true;
            break;
        case ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO:
            // With no parameters the shot goes straight ahead: target and muzzle differ only in z,
            // by 103.28 - 3.28 = 100. Three or more parameters are read as a point, which leaves
            // EX_PARAM4 for the flight frames set below.
            shot.target = n == 2   ? EnemyTarget()
                          : n == 0 ? PointInNodeFrame(0, 0.0f, 0.42f, 103.28f)
                          : n == 1 ? origin
                                   : ParamPoint(1);
            shot.muzzle = PointInNodeFrame(0, 0.0f, 0.42f, 3.28f);
            shot.effect = 418;
            shot.setup = [n](Bullet* b) {
                b->SetSpeed(kDefaultBulletSpeed);
                if (n > 3) b->SetFlightFrames(GetExParamNumber(4));
            };
            shot.flash = true;
            break;
        case ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION:
            shot.target = ParamPoint(1);
            shot.muzzle = PointInNodeFrame(0, 0.0f, 0.42f, 3.28f);
            shot.effect = 418;
            shot.setup = [n](Bullet* b) { FlightThenExplosion(b, n); };
            shot.flash = shot.sound = true;
            break;
        case ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO:
        case ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION: {
            // The two jet procedures differ only in setup, where the explosion one adds an impact
            // effect and perhaps an impact sound. EX_PARAM4 is a sound number here, whereas
            // FlightThenExplosion reads it as flight frames.
            const bool explosion = proc == ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION;
            shot.target = ParamPoint(1);
            shot.muzzle = PointInNodeFrame(3, -0.317f, 3.957f, 0.014f);
            shot.effect = 418;
            shot.setup = [n, explosion](Bullet* b) {
                b->SetSpeed(8.0f);
                if (!explosion) return;
                b->SetImpactEffect(CommonEffect(396));
                if (n > 3) b->SetImpactSound(GetScriptExParam(4));
            };
            shot.flash = shot.sound = true;
            break;
        }
        case ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO:
            // Any count other than 2 or 3 aims 100 units along the node's z axis, as the muzzle is
            // the node's own origin.
            shot.target = n == 2   ? EnemyTarget()
                          : n == 3 ? ParamPoint(1)
                                   : PointInNodeFrame(0, 0.0f, 0.0f, 100.0f);
            shot.muzzle = PointInNodeFrame(0, 0.0f, 0.0f, 0.0f);
            shot.effect = 413;
            shot.setup = [](Bullet* b) { b->SetSpeed(kDefaultBulletSpeed); };
            break;
        case ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION:
            // The parameter layout is fixed and n is not consulted: target in 1 to 3, muzzle
            // offset in 4 to 6, muzzle node in 7, flight frames in 8, speed in 9, scale in 10 to
            // 12.
            shot.target = ParamPoint(1);
            shot.muzzle = PointInNodeFrame(GetScriptExParam(7), GetExParamNumber(4), GetExParamNumber(5),
                                           GetExParamNumber(6));
            shot.effect = 413;
            shot.setup = [](Bullet* b) {
                b->SetImpactEffect(CommonEffect(kExplosionImpactEffect));
                b->SetFlightFrames(GetExParamNumber(8));
                b->SetSpeed(GetExParamNumber(9));
                b->SetScale(KaVector{GetExParamNumber(10), GetExParamNumber(11), GetExParamNumber(12), 1.0f});
            };
            shot.sound = true;
            break;
        case ENEMY_PROC_CUSTOM_FEIGN_ATTACK:
            // Shares the layout of the case above up to EX_PARAM9, but reads no scale.
            shot.target = ParamPoint(1);
            shot.muzzle = PointInNodeFrame(GetScriptExParam(7), GetExParamNumber(4), GetExParamNumber(5),
                                           GetExParamNumber(6));
            shot.effect = 406;
            shot.setup = [](Bullet* b) {
                b->SetFlightFrames(GetExParamNumber(8));
                b->SetImpactEffect(CommonEffect(kExplosionImpactEffect));
                b->SetSpeed(GetExParamNumber(9));
            };
            shot.sound = true;
            break;
        case ENEMY_PROC_VASK_GUN_CREATE_A_BULLET_TO:
            // The flash uses the same offset as the muzzle below, so the two must be changed
            // together to stay in one place.
            MuzzleFlash(this, KaVector{0.0f, 0.11f, 0.51f, 1.0f});
            shot.target = n == 2   ? EnemyTarget()
                          : n == 3 ? ParamPoint(1)
                                   : PointInNodeFrame(0, 0.0f, 0.11f, 100.51f);
            shot.muzzle = PointInNodeFrame(0, 0.0f, 0.11f, 0.51f);
            shot.effect = 400;
            shot.setup = [](Bullet* b) { b->SetImpactEffect(CommonEffect(200)); };
            Shoot(shot);
            // A random draw picks one of two sounds instead of kShotSound, which is why shot.sound
            // stays false and this case fires the shot itself.
            SoundMgr_PlaySE(KaMathRandInt(2) != 0 ? 0x60012 : 0x60011, 1.0f);
            return;
        default:
            // Unknown numbers must leave before the shared tail, since shot.effect has no value
            // yet.
            return;
    }
    // The automated test checks that the common-form enemies fire.
    if (GetEnemy() != nullptr) AutomatedTestLog("enemy %d (common form) fires a bullet (procedure %d)", GetEnemy()->GetId(), proc);
    Shoot(shot);
}

// Fires from node 8's posed position without reading any EX_PARAM. Target minus muzzle is 10 in y
// and 100 in z, so the bullet rises about 5.7 degrees above the model's z axis, whichever way node
// 8 is turned.
void EnemyForm_COMMON::ShootVaskCustom() {
    KaMatrix posed;
    GetNodeMatrix(&posed, 8, 1);
    const KaMatrix& world = EntityNodeWorld();
    // The offsets follow the model's axes, not the node's.
    auto placed = [&](float y, float z, bool inWorld) {
        KaMatrix offset, moved, out;
        KaMatrixIdentity(&offset);
        offset.m[13] = y, offset.m[14] = z;
        // With the offset multiplied in after the pose, it is added to the posed translation
        // without being rotated: a node at y 1.0 with offset 0.11 ends at 1.11.
        KaMatrixMultiplyAffine(&moved, &posed, &offset);
        if (!inWorld) return KaVector{moved.m[12], moved.m[13], moved.m[14], 1.0f};
        KaMatrixMultiplyAffine(&out, &moved, &world);
        return KaVector{out.m[12], out.m[13], out.m[14], 1.0f};
    };
    ShotSpec shot;
    shot.muzzle = placed(0.11f, 0.4f, true);
    shot.target = placed(10.11f, 100.4f, true);
    // The binder already follows the entity, so the flash needs the model-space point; the world
    // one would count the entity's placement twice.
    MuzzleFlash(this, placed(0.11f, 0.4f, false));
    shot.effect = 400;
    shot.setup = [](Bullet* b) { b->SetImpactEffect(CommonEffect(200)); };
    Shoot(shot);
}

void EnemyForm_COMMON::ChangeModel() {
    SetModel(CreateEnemyFormModel(this, GetScriptExParam(1), GetScriptExParam(2)), 1);
}

void EnemyForm_COMMON::SetNodeRotation() {
    if (GetScriptExParamNum() < 4) return;
    // Degrees to 16-bit angle units; a turn no int32 can hold refuses the whole call, so the node
    // keeps its matrix.
    int32_t turns[3];
    static const char* const kAxes[3] = {"EX_PARAM2 x turn in angle units", "EX_PARAM3 y turn in angle units",
                                          "EX_PARAM4 z turn in angle units"};
    for (int32_t axis = 0; axis < 3; ++axis) {
        // axis + 2 maps the loop to EX_PARAM2 to EX_PARAM4. The cast below truncates towards zero,
        // so 90 degrees becomes 16384, and 0.005 degrees, about 0.91 units, becomes 0.
        const double units = static_cast<double>(GetExParamNumber(axis + 2) * kDegreesToAngle);
        if (!AcceptNumber(units, INT32_MIN, INT32_MAX, {"COMMON SetNodeRotation", kAxes[axis]})) return;
        turns[axis] = static_cast<int32_t>(units);
    }
    KaMatrix m;
    KaMatrixIdentity(&m);
    // The order of the three calls is part of the result: rotations do not commute, so swapping
    // two would pose the node differently for the same parameters.
    KaMatrixRotateXAng(&m, &m, turns[0]);
    KaMatrixRotateYAng(&m, &m, turns[1]);
    KaMatrixRotateZAng(&m, &m, turns[2]);
    SetNodeMatrix(GetScriptExParam(1), &m, 0);
}

void EnemyForm_COMMON::SetEquipmentScale() {
    constexpr const char* kName = "COMMON SetEquipmentScale";
    const int32_t mount = CheckedInt(GetExParamNumber(1), INT32_MIN, INT32_MAX, -1, {kName, "EX_PARAM1 mount"});
    SceneObj* object = GetMountedObject(mount);
    SceneNode* node = object != nullptr ? object->GetNode() : nullptr;
    if (node == nullptr) return;
    const float wanted = GetExParamNumber(2);
    // A length that is no number would turn the equipment's matrix to NaN.
    if (!AcceptNumber(wanted, -kEquipmentLengthMax, kEquipmentLengthMax, {kName, "EX_PARAM2 length"})) return;
    // Works on a copy, so the node changes only when SetLocalMatrix writes it back. Both casts
    // rely on KaMatrix and D3DXMATRIX having the same memory layout.
    D3DXMATRIX local = *reinterpret_cast<const D3DXMATRIX*>(&node->GetLocalMatrix());
    float lengths[3];
    MatrixGetScale(local, lengths);
    // A collapsed axis has no direction to stretch along: it stays as it is.
    float factors[3];
    // The parameter is a final length, not a multiplier: an axis of length 2 with 3 wanted gets
    // factor 1.5, and repeating the call changes nothing more. All three axes end equally long. A
    // negative value also mirrors them, on each call. After a length of 0 the axes stay collapsed,
    // because later calls use factor 1.
    for (int32_t i = 0; i < 3; ++i) factors[i] = lengths[i] > 0.0f ? wanted / lengths[i] : 1.0f;
    MatrixScaleRows(&local, factors);
    node->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&local));
}

void EnemyForm_COMMON::BindGroundEffects() {
    struct Wheel {
        int32_t node;
        KaVector position;
        int32_t angleX;
    };
    // The two entries are opposites: y and z change sign and the x angles lie 32768 apart. Editing
    // one alone breaks that symmetry.
    const Wheel wheels[] = {{38, {0.0f, -0.35f, -0.35f, 1.0f}, 8192},
                            {44, {0.0f, 0.35f, 0.35f, 1.0f}, 40960}};
    for (const Wheel& wheel : wheels) {
        auto* binder =
            new EntityNodeBinder(this, wheel.node, wheel.position, SceneNodeRotation{wheel.angleX, 0, 0});
        auto* generator = new GroundEffectGenerator_Car(this);
        generator->m_ShouldEmit = K::UTILITY::Delegate0<bool>(&AlwaysEmit);
        generator->m_GetGroundType = K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>(&AlwaysDust);
        binder->Attach(generator);
        generator->Release();
        binder->Release();
    }
}

// Gives the node a uniform scale of one tenth through the matrix diagonal. The factor is fixed;
// the only parameter read is EX_PARAM1, the node.
void EnemyForm_COMMON::SetNodeScale() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[0] = m.m[5] = m.m[10] = 0.1f;
    SetNodeMatrix(GetScriptExParam(1), &m, 0);
}

void EnemyForm_COMMON::BindColumnCollision() {
    PolygonsShape* shape = ShapeLibrary_FindShape(kCommonColumnShapeName);
    if (shape == nullptr) return;
    D3DXMATRIX identity;
    MatrixSetIdentity(&identity);
    auto* body = new RigidBody(0.0f, shape, identity);
    body->SetCollisionCategories(kColumnGroup, kColumnMask);
    if (btRigidBody* library = body->GetLibraryBody()) {
        library->setFriction(0.7f);
        library->setRestitution(0.2f);
    }
    auto* collision = new BackgroundCollision(0, body, 1);
    KaMatrix local;
    KaMatrixIdentity(&local);
    auto* binder = new EntityNodeBinder(this, 0, local);
    binder->Attach(collision);
    // The binder now holds the collision, which was built around the body, so the three local
    // references can go. They are released last because each object is still used while the chain
    // is put together.
    body->Release();
    collision->Release();
    binder->Release();
}

// The new scene nodes only host the watchers below the enemy's node. Their identity matrix does
// not affect where dust appears, because SoldierMovingDust places each puff from the entity, the
// foot node and the offset.
void EnemyForm_COMMON::BindWalkEffect() {
    if (GetNode() == nullptr) return;
    struct Foot {
        int32_t node;
        KaVector offset;
    };
    const Foot feet[] = {{19, {0.1f, 0.1f, 0.0f, 1.0f}}, {22, {-0.1f, -0.1f, 0.0f, 1.0f}}};
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    for (const Foot& foot : feet) {
        auto* node = new SceneNode(GetNode(), identity);
        auto* watcher = new SoldierMovingDust(this, foot.node, foot.offset);
        node->Attach(watcher);
        watcher->Release();
        node->Release();
    }
}

void EnemyForm_COMMON::BindE08Weapon() {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    SetWeapon(new WeaponFriendlyLightGunE08(this, 0, identity));
}

void EnemyForm_COMMON::EnableGlareForEquipment() {
    SceneObj* object = GetMountedObject(GetScriptExParam(1));
    // Only plain model entities (EnemyMountMDL); lights and effects are entities or effects too.
    if (object != nullptr && typeid(*object) == typeid(EntityObj))
        static_cast<EntityObj*>(object)->SetChannel15Pass(1);
}
