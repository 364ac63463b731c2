/*
 * Sets up the transporter: its model, its table of solid parts and mark anchors, its collision
 * bodies, and the numbers that time and steer its later break-up. The constructor reads the script
 * globals once and stores the variant and the fade times, while the launch keys are read afresh by
 * enemy id at each break. Collision bodies made from the table are owned by m_Bodies, which the
 * explosion and launch code search for the main body. The small conversion helpers serve the
 * break-up's wheel turns and darkening.
 */
#include "enemy/troop/transporter_form.h"

#include <cmath>
#include <cstdio>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"

namespace {

constexpr int32_t kTransporterTextureSet = 33;
// These bits are taken out of each part body's default mask, leaving its other collision partners
// as they were.
constexpr uint32_t kTransporterPartMaskRemoved = 0x30u;
constexpr const char* kTransporterWaveKey = "ENEMY_TRANSPORTER_HIT_BY_ENERGY_WAVE_PERCENT";

const EnemyForm_Humanoid_BodyPart& TransporterTable() {
    return EnemyForm_TRANSPORTER_BodyPart::Get();
}

// Joins name and id: "TRANSPORTER_IMPULSE_FACTOR_BODY" with 1314 reads
// "TRANSPORTER_IMPULSE_FACTOR_BODY_1314". The longest name used here has 40 characters, so the
// buffer has ample room; a longer one would be cut off and read another key.
float Key(const char* name, int32_t id) {
    char key[96];
    std::snprintf(key, sizeof key, "%s_%d", name, static_cast<int>(id));
    return GetScriptGlobalNumber(key);
}

void ReadDirection(float out[3], const char* x, const char* y, const char* z, int32_t id) {
    out[0] = Key(x, id);
    out[1] = Key(y, id);
    out[2] = Key(z, id);
}

}  // namespace

EnemyForm_TRANSPORTER_BodyPart::EnemyForm_TRANSPORTER_BodyPart() {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    struct Row {
        int32_t part;
        int32_t node;
        int32_t shape;  // 0 none, 1 box, 2 small wheel, 3 large wheel
        float offset[3];
    };
    // The first five rows are solid parts on node 0. The mark rows on node 1 have shape 0: they
    // give attack marks a place to hang but get no collision body.
    const Row rows[] = {
        {BODY_PART_TRANSPORTER_BODY, 0, 1, {0.0f, 0.75f, 0.0f}},
        {BODY_PART_TRANSPORTER_FRONTWHEEL_L, 0, 2, {1.0f, 0.4f, 1.95f}},
        {BODY_PART_TRANSPORTER_REARWHEEL_L, 0, 3, {1.1f, 0.5f, -0.55f}},
        {BODY_PART_TRANSPORTER_FRONTWHEEL_R, 0, 2, {-1.0f, 0.4f, 1.95f}},
        {BODY_PART_TRANSPORTER_REARWHEEL_R, 0, 3, {-1.1f, 0.5f, -0.55f}},
        {BODY_PART_TRANSPORTER_MARK_THUNKS, 1, 0, {1.1f, 0.9f, -0.4f}},
        {BODY_PART_TRANSPORTER_MARK_FRONTWHEEL_L, 1, 0, {0.4f, 0.7f, -0.4f}},
        {BODY_PART_TRANSPORTER_MARK_LEFT_DOOR, 1, 0, {1.35f, 0.65f, -0.55f}},
        {BODY_PART_TRANSPORTER_MARK_LEFT_SIDE, 1, 0, {-1.2f, 0.5f, 1.8f}},
        {BODY_PART_TRANSPORTER_MARK_REARWHEEL_L, 1, 0, {-1.3f, 0.65f, -0.55f}},
    };
    for (const Row& row : rows) {
        // Stays null for shape 0, which is what CreateBodyPartCollisions tests to skip the mark
        // anchors.
        CollisionShape* shape = nullptr;
        if (row.shape == 1) shape = new BoxShape(0.9f, 0.75f, 3.25f);
        if (row.shape == 2) shape = NewCylinderShape(0, 0.4f, 0.07f);
        if (row.shape == 3) shape = NewCylinderShape(0, 0.5f, 0.2f);
        Add(row.part, row.node, shape, row.offset, none);
    }
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_TRANSPORTER_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_TRANSPORTER_BodyPart>::Get();
}

// A full turn is 65536 units, so one degree is about 182.04: 90 degrees gives 16384 and -90 gives
// -16384. The fraction is cut towards zero, and full turns are not wrapped, so 360 gives 65536.
int32_t TransporterDegreesToAngle16(float degrees) {
    const double units = static_cast<double>(degrees) * 182.04445;
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so such input
    // becomes no turn at all.
    if (!std::isfinite(units) || units >= 2147483647.0 || units <= -2147483648.0) return 0;
    return static_cast<int32_t>(units);
}

// Rises from 0 to 1 while t falls from disappear + black to disappear. With black 60 and disappear
// 30, t = 90 gives 0, t = 75 gives 0.25 and t = 30 gives 1; values outside are clamped.
float TransporterDarkness(float t, float black, float disappear) {
    // A black time of zero, below zero or NaN means fully dark at once and keeps the division
    // below from being reached.
    if (!(black > 0.0f)) return 1.0f;
    const float e = 1.0f - (t - disappear) / black;
    if (!(e > 0.0f)) return 0.0f;
    return e < 1.0f ? e : 1.0f;
}

// Four enemy ids have launch keys in the scripts. Any other id gets the struct's defaults without
// a lookup, so a newly placed transporter needs its id added here as well as its keys.
TransporterLaunchKeys ReadTransporterLaunchKeys(int32_t id) {
    TransporterLaunchKeys keys;
    if (id != 1314 && id != 1319 && id != 1326 && id != 1327) return keys;
    keys.rearWheelAngle = Key("TRANSPORTER_ROTATE_Z_ANGLE_REAR_WHEEL_L", id);
    keys.frontWheelAngle = Key("TRANSPORTER_ROTATE_Z_ANGLE_FRONT_WHEEL_L", id);
    ReadDirection(keys.rearWheelDirection, "TRANSPORTER_IMPULSE_DIR_X_REAR_WHEEL_L",
                  "TRANSPORTER_IMPULSE_DIR_Y_REAR_WHEEL_L", "TRANSPORTER_IMPULSE_DIR_Z_REAR_WHEEL_L", id);
    keys.rearWheelFactor = Key("TRANSPORTER_IMPULSE_FACTOR_REAR_WHEEL_L", id);
    ReadDirection(keys.bodyDirection, "TRANSPORTER_IMPULSE_DIR_X_BODY", "TRANSPORTER_IMPULSE_DIR_Y_BODY",
                  "TRANSPORTER_IMPULSE_DIR_Z_BODY", id);
    // Ids 1326 and 1327 throw the body with the rear wheel's factor, so that factor has to be read
    // before this line.
    keys.bodyFactor = (id == 1326 || id == 1327) ? keys.rearWheelFactor : Key("TRANSPORTER_IMPULSE_FACTOR_BODY", id);
    keys.bodyTorqueFactor = Key("TRANSPORTER_TORQUEIMPULSE_FACTOR_BODY", id);
    ReadDirection(keys.frontWheelDirection, "TRANSPORTER_IMPULSE_DIR_X_FRONT_WHEEL_L",
                  "TRANSPORTER_IMPULSE_DIR_Y_FRONT_WHEEL_L", "TRANSPORTER_IMPULSE_DIR_Z_FRONT_WHEEL_L", id);
    keys.frontWheelFactor = Key("TRANSPORTER_IMPULSE_FACTOR_FRONT_WHEEL_L", id);
    return keys;
}

EnemyForm* EnemyForm_TRANSPORTER_Create(Enemy* owner) {
    return new EnemyForm_TRANSPORTER(owner);
}

EnemyForm_TRANSPORTER::EnemyForm_TRANSPORTER(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    const int32_t variant = GetScriptGlobalInt("EX_PARAM1");
    KaObject3D* model = nullptr;
    // The variant selects the model just when the script passed exactly one extra parameter: 2
    // gives model 1, anything else model 0.
    if (GetScriptGlobalInt("EX_PARAM_NUM") == 1) model = CreateEnemyFormModel(this, kTransporterBank, variant == 2 ? 1 : 0);
    // Covers both a different parameter count and a model that could not be made, by standing in
    // object 0 of bank 0.
    if (model == nullptr) model = DataMgr_CreateObject3D(0, 0);
    SetModel(model, 1);
    // Stored whatever model was chosen; the break-up uses it to match the body piece to the
    // variant.
    m_ColourVariant = variant;
    m_BlackTime = GetTuningNumber("TRANSPORTER_CHANGE_BLACK_FRAME");
    m_DisappearTime = GetTuningNumber("TRANSPORTER_DISAPPEAR_FRAME");
    // The full countdown, darkening plus fading. It stands still until the break sets m_Exploded.
    m_RemainingTime = m_BlackTime + m_DisappearTime;
    if (enemy != nullptr) {
        enemy->SetKillable(0);
        enemy->SetEnergyWaveDamage(1);
    }
    DPTex_Apply(this, kTransporterTextureSet);
}

// Gives up the reference m_Bodies holds on each part body, then any pieces still flying.
EnemyForm_TRANSPORTER::~EnemyForm_TRANSPORTER() {
    for (auto& [part, body] : m_Bodies) {
        if (body != nullptr) body->Release();
        body = nullptr;
    }
    ReleasePieces();
}

void EnemyForm_TRANSPORTER::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&TransporterTable, out, bodyPart);
}

int32_t EnemyForm_TRANSPORTER::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&TransporterTable, bodyPart);
}

void EnemyForm_TRANSPORTER::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, TransporterTable(), bodyPart, entity, node, matrix);
}

// The wave acts on the attack marks alone: the player and the damage are dropped, and the script
// key supplies this enemy's own percentage for energy waves.
void EnemyForm_TRANSPORTER::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ, int32_t kind,
                                               float /*damage*/, float energy, int32_t waveId, int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kTransporterWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_TRANSPORTER::CreateBodyPartCollisions() {
    for (const auto& [part, record] : TransporterTable().GetRecords()) {
        if (record.shape == nullptr) continue;
        // Grab and Release bracket the constructor and cancel out, so the table's reference is
        // unchanged and the same shape can serve each transporter.
        record.shape->Grab();
        // Made at zero position and angles; the attach call below places it from the table's
        // offset and angles.
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~kTransporterPartMaskRemoved);
        const SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]), BodyPartAngleUnits(record.angles[1]),
                                         BodyPartAngleUnits(record.angles[2])};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        // m_Bodies takes over the creation reference. If the part already has a body, as after a
        // second call, emplace leaves the old entry, so the old body is released and replaced by
        // hand.
        auto [slot, added] = m_Bodies.emplace(part, body);
        if (!added) {
            if (slot->second != nullptr) slot->second->Release();
            slot->second = body;
        }
    }
}
