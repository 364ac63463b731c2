/*
 * Sets up a transforming car from constant tables and adds tyre tracks to what its base class
 * does. The base receives the asset table in the constructor; this code supplies the textures, the
 * two effect generators and the collision body. Tracks follow two members: CallProc switches them
 * on or off and picks the surface, and UpdateWheelNodes reads them after the base has moved the
 * wheels, adding points while the car drives.
 */
#include "enemy/vehicle/enemy_form_c01.h"

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/vehicle/c01_enums.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "enemy/vehicle/vehicle_alloc.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "physics/shape_library.h"
#include "render/background/dp_tex.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/marks/track_mgr.h"

using namespace enemy;

namespace {

constexpr StageTexture kC01CarTextures[] = {{2, 2}, {4, 3}, {3, 4}, {5, 5}};
// The same four texture indices as on the car, but on the slots of the transform model, so a
// change of index belongs in both tables.
constexpr StageTexture kC01TransformTextures[] = {{2, 2}, {10, 3}, {9, 4}, {11, 5}};
constexpr int32_t kC01BodyShape = 1;
constexpr float kC01BodyOffset[4] = {0.0f, 0.25f, 0.1f, 1.0f};
constexpr KaVector kC01GeneratorPositions[] = {{0.7f, 0.0f, -2.0f, 1.0f}, {-0.7f, 0.0f, -2.0f, 1.0f}};

// One strip of track: the key under which the track manager holds it for this enemy, the node it
// follows and a shift along z from that node.
struct TrackStrip {
    int32_t key;
    int32_t node;
    float alongZ;
};
// The rear strips follow the same nodes 2 and 4 as the front ones, moved back by 2.96. Adding and
// clearing both walk this table, so the keys stay matched.
constexpr TrackStrip kC01TrackStrips[] = {
    {2, 2, 0.0f}, {4, 4, 0.0f}, {7, 2, kC01RearWheelOffset}, {8, 4, kC01RearWheelOffset}};

// The dead transform shares the texture table of the normal one; both counts have to match the
// length of that array.
const EnemyForm_TransformCar::Assets kC01Assets = {
    .car = {.type = 43,
            .bank = BANK_C01,
            .wheelRadiusKey = "ENEMY_C01_WHEEL_RADIUS",
            .boomVolume = 0.02f,
            .deadType = 1,
            .clearsBodyMask = true},
    .inMotion = 4,
    .outMotions = {8, kNoMotion, 3, 2},
    .deadMotion = 5,
    .transformTextures = kC01TransformTextures,
    .transformTextureCount = 4,
    .deadTextures = kC01TransformTextures,
    .deadTextureCount = 4,
    .variantSet = kC01DpTexSet,
};

// Multiplies the point as a row vector: the axes are the first three rows of the matrix and the
// translation sits in elements 12 to 14.
void PlaceInWorld(const KaMatrix& world, const float local[3], float out[3]) {
    for (int32_t i = 0; i < 3; ++i)
        out[i] = local[0] * world.m[i] + local[1] * world.m[4 + i] + local[2] * world.m[8 + i] + world.m[12 + i];
}

}  // namespace

GroundEffectGenerator_Car* NewGroundEffectGenerator_Car(EnemyForm_C01* form) {
    return NewGroundEffectGeneratorCar(form);
}

EnemyForm* EnemyForm_C01_Create(Enemy* owner) {
    return new EnemyForm_C01(owner);
}

EnemyForm_C01::EnemyForm_C01(Enemy* enemy) : EnemyForm_TransformCar(enemy, kC01Assets) {
    ApplyStageTextures(this, kC01CarTextures, 4);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, kC01DpTexSet);
}

void EnemyForm_C01::InitAttachments() {
    // The generator nodes hang below the form's own node, so there is nothing to build without
    // one.
    if (GetNode() == nullptr) return;
    for (const KaVector& at : kC01GeneratorPositions) {
        SceneNode* node = NewSceneNodeWithPosRot(GetNode(), at, SceneNodeRotation{});
        GroundEffectGenerator_Car* generator = NewGroundEffectGenerator_Car(this);
        if (generator != nullptr) {
            node->Attach(generator);
            // The local reference is given up once the generator is attached; if none was made,
            // the node simply stays empty.
            generator->Release();
        }
        node->Release();
    }
}

void EnemyForm_C01::CreateBodyCollision() {
    auto* body = new EnemyRigidBody(ShapeLibrary_GetShape(kC01BodyShape), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    SetBodyCollision(body);
    AttachBodyPartCollision(GetEnemy(), kCarBodyNodePart, body, kC01BodyOffset, SceneNodeRotation{});
    // The handler is a member of EnemyForm_CAR, so the object is passed as that base to match it.
    body->SetContactDelegate(static_cast<EnemyForm_CAR*>(this), &EnemyForm_CAR::OnBodyContact, 0);
}

// Handles only the substate call, with the wanted substate in extra parameter 1. A new surface
// affects points added from then on.
void EnemyForm_C01::CallProc(int32_t proc) {
    if (proc != ENEMY_PROC_SET_SUBSTATE) return;
    const Enemy* enemy = GetEnemy();
    switch (GetExParamInt(1)) {
        case C01_SUBSTATE_ENABLE_TRACK_ON_ROAD:
            m_TrackEnabled = 1;
            m_TrackSurface = kC01TrackSurfaceRoad;
            break;
        case C01_SUBSTATE_ENABLE_TRACK_ON_GRASS:
            m_TrackEnabled = 1;
            m_TrackSurface = kC01TrackSurfaceGrass;
            break;
        case C01_SUBSTATE_DISABLE_TRACK:
            // Stops new points; strips already laid stay until they are cleared.
            m_TrackEnabled = 0;
            break;
        case C01_SUBSTATE_CLEAR_TRACK:
            if (enemy == nullptr) break;
            // Clearing leaves the enabled flag alone, so a driving car goes on laying new strips
            // afterwards.
            for (const TrackStrip& strip : kC01TrackStrips) TrackMgr_RemoveTracks(enemy->GetId(), strip.key);
            break;
        default:
            break;
    }
}

float EnemyForm_C01::UpdateWheelNodes() {
    const float distance = EnemyForm_TransformCar::UpdateWheelNodes();
    // A standing car adds nothing, which keeps points from piling up on one spot.
    if (m_TrackEnabled != 0 && distance != 0.0f) AddTrackPoints();
    return distance;
}

void EnemyForm_C01::AddTrackPoints() {
    const Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    KaMatrix world;
    enemy->GetWorldMatrix(&world);
    for (const TrackStrip& strip : kC01TrackStrips) {
        KaMatrix pose;
        GetNodeMatrix(&pose, strip.node, 1);
        // The offsets are added before the enemy's world matrix is applied, so the strips turn
        // with the enemy. A wheel at x 0.7 gets edges at 0.87 and 0.53, which are 0.34 apart and
        // so agree with the width passed along.
        const float wheel[3] = {pose.m[12], pose.m[13], pose.m[14] + strip.alongZ};
        const float leftLocal[3] = {wheel[0] + kC01TrackHalfWidth, wheel[1] + kC01TrackDrop, wheel[2]};
        const float rightLocal[3] = {wheel[0] - kC01TrackHalfWidth, wheel[1] + kC01TrackDrop, wheel[2]};
        float left[3], right[3];
        PlaceInWorld(world, leftLocal, left);
        PlaceInWorld(world, rightLocal, right);
        TrackMgr_AddTrackPoint(enemy->GetId(), strip.key, m_TrackSurface, left, right, kC01TrackWidth);
    }
}
