/*
 * Runs a motorcycle form whose transformations play on a separate entity while the form itself is
 * hidden. Main drives each update: it finishes a transform that has ended, runs the base, spins
 * the wheels and lays the body shake over the base's tilt. TransformIn and TransformOut start a
 * motion and set the state that UpdateTransform later resolves. OnShot starts a shake when the
 * cool-down allows, and UpdateBodyShake plays it out and counts that cool-down. Explode replaces
 * the enemy with a single flying fragment.
 */
#include "enemy/vehicle/enemy_form_c02.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/vehicle/car_shake_module.h"
#include "enemy/vehicle/car_transform_entity.h"
#include "enemy/vehicle/car_wheels.h"
#include "enemy/vehicle/enemy_form_wheeled_car.h"
#include "enemy/vehicle/vehicle_alloc.h"
#include "enemy/vehicle/vehicle_node_helpers.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace {

// Object 1 of the bank is the transform model; object 0 is the motorcycle, used for the form's
// model and for its wreck.
constexpr int32_t kC02TransformObject = 1;
constexpr int32_t kC02BodyShape = 2;
constexpr float kC02BodyOffset[4] = {0.0f, 0.6f, 0.0f, 1.0f};
constexpr KaVector kC02GeneratorPosition{0.0f, 0.0f, -0.8f, 1.0f};
constexpr StageTexture kC02CarTextures[] = {{2, 2}, {4, 5}};
constexpr StageTexture kC02TransformTextures[] = {{1, 5}};
constexpr int32_t kC02WheelNodes[] = {2, 3};
constexpr float kC02FragmentSpread[2] = {0.5f, 0.08f};
constexpr float kC02BoomVolume = 0.02f;

// Transform motions: into the running robot (4 jumping, 6 running, 9 jumping to the rear) and back
// into the running motorcycle (7 from a jump, 8 from a run).
constexpr int32_t kC02InFromJump = 7;
constexpr int32_t kC02InFromRun = 8;
constexpr int32_t kC02OutJumping = 4;
constexpr int32_t kC02OutRunning = 6;
constexpr int32_t kC02OutToRear = 9;
// Kinds passed to TransformIn and TransformOut; a kind not tested for there gets the running
// motion.
constexpr int32_t kC02JumpKind = 4;
constexpr int32_t kC02RearKind = 5;

// A missing entity or motion counts as done, so a transform that could not start does not leave
// the form stuck in its transform state.
bool TransformDone(const EntityObj* entity) {
    return entity == nullptr || entity->GetMotion() == nullptr || entity->IsMotionFinished();
}

}  // namespace

EnemyForm* EnemyForm_C02_Create(Enemy* owner) {
    return new EnemyForm_C02(owner);
}

EnemyForm_C02::EnemyForm_C02(Enemy* enemy) : EnemyForm_CAR(enemy, CreateEnemyModel(enemy, nullptr, BANK_C02, 0)) {
    // The matrix member has no initializer of its own, so it is set here before anything can read
    // it.
    KaMatrixIdentity(&m_BodyShakeMatrix);
    m_WheelRadius = GetCarTuningNumber("ENEMY_C02_WHEEL_RADIUS");
    m_BodyShakeTime = GetCarTuningNumber("ENEMY_C02_SHAKE_TIME");
    ApplyStageTextures(this, kC02CarTextures, 2);
    SetState(EFS_MOVING);
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
}

EnemyForm_C02::~EnemyForm_C02() {
    // The form holds a reference to the transform entity, which has to go if the form ends in the
    // middle of a transform.
    ReleaseTransformEntity(m_TransformEntity);
}

void EnemyForm_C02::Initialize() {
    EnemyForm_CAR::Initialize();
    // Zero limits go in after the base call, so they override whatever it set. The limits of the
    // form's own shake follow, turned from degrees into radians.
    SetMaxAngles(0.0f, 0.0f, 0.0f);
    m_BodyShakeMaxAngle[0] = GetCarTuningNumber("ENEMY_C02_SHAKE_X_ANGLE") * kCarDegreesToRadians;
    m_BodyShakeMaxAngle[1] = GetCarTuningNumber("ENEMY_C02_SHAKE_Y_ANGLE") * kCarDegreesToRadians;
    m_BodyShakeMaxAngle[2] = GetCarTuningNumber("ENEMY_C02_SHAKE_Z_ANGLE") * kCarDegreesToRadians;
}

void EnemyForm_C02::InitAttachments() {
    if (GetNode() == nullptr) return;
    SceneNode* node = NewSceneNodeWithPosRot(GetNode(), kC02GeneratorPosition, SceneNodeRotation{});
    if (GroundEffectGenerator_Car* generator = NewGroundEffectGeneratorCar(this)) {
        node->Attach(generator);
        generator->Release();
    }
    node->Release();
}

void EnemyForm_C02::CreateBodyCollision() {
    auto* body = new EnemyRigidBody(ShapeLibrary_GetShape(kC02BodyShape), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    SetBodyCollision(body);
    AttachBodyPartCollision(GetEnemy(), 0, body, kC02BodyOffset, SceneNodeRotation{});
}

void EnemyForm_C02::Main() {
    // When this reports the enemy removed, the rest of the update is skipped.
    if (RemoveEnemyWhenBankGone(GetEnemy(), BANK_C02)) return;
    // Runs before the base, so the base already sees the state that follows a finished transform.
    UpdateTransform();
    EnemyForm_CAR::Main();
    m_SpinAngle = AdvanceSpinAngle(m_SpinAngle, CarFrameDistance(GetEnemy()), m_WheelRadius);
    KaMatrix identity, spin;
    KaMatrixIdentity(&identity);
    KaMatrixRotateXAng(&spin, &identity, m_SpinAngle);
    for (const int32_t node : kC02WheelNodes) SetNodeMatrix(node, &spin, 0);
    // Comes after the base so that it combines the shake with the tilt the base left for this
    // update.
    UpdateBodyShake();
}

void EnemyForm_C02::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

int32_t EnemyForm_C02::GetBodyPartNode(int32_t bodyPart) {
    return RawPartNode(bodyPart);
}

void EnemyForm_C02::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

void EnemyForm_C02::StartTransform(int32_t motion) {
    // A transform ordered while another is running replaces it; without this the earlier entity's
    // reference would be lost.
    ReleaseTransformEntity(m_TransformEntity);
    m_TransformEntity = NewTransformEntity(this, BANK_C02, kC02TransformObject);
    // The car is still visible at this point, and with no entity the next UpdateTransform treats
    // the transform as finished.
    if (m_TransformEntity == nullptr) return;
    ApplyStageTextures(m_TransformEntity, kC02TransformTextures, 1);
    ShowTransformEntity(this, m_TransformEntity, DataMgr_GetNodeMotion(BANK_C02, motion));
}

void EnemyForm_C02::TransformIn(int32_t kind) {
    // Kind 4 plays motion 7, any other kind motion 8.
    StartTransform(kind == kC02JumpKind ? kC02InFromJump : kC02InFromRun);
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_C02::TransformOut(int32_t kind) {
    // Kind 4 plays motion 4, kind 5 motion 9 and any other kind motion 6.
    StartTransform(kind == kC02JumpKind ? kC02OutJumping : (kind == kC02RearKind ? kC02OutToRear : kC02OutRunning));
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_C02::UpdateTransform() {
    const int32_t state = GetState();
    if (state != EFS_TRANSFORM_IN && state != EFS_TRANSFORM_OUT) return;
    if (!TransformDone(m_TransformEntity)) return;
    // The entity is hidden and released before the state changes. Going in, the car is shown again
    // and moves on; going out, it stays hidden behind the ended state.
    if (m_TransformEntity != nullptr) m_TransformEntity->SetVisible(0);
    ReleaseTransformEntity(m_TransformEntity);
    if (state == EFS_TRANSFORM_IN) {
        SetVisible(1);
        SetState(EFS_MOVING);
    } else {
        SetState(EFS_TRANSFORM_OUT_END);
    }
}

void EnemyForm_C02::OnShot(int32_t hitKind, const Contact& hit, void* shot) {
    // Hits during the cool-down start no new shake but still reach the base below.
    if (m_BodyShakeReady != 0) {
        StartBodyShake(hitKind, hit);
        m_BodyShakeReady = 0;
        const int32_t randomSpan = static_cast<int32_t>(GetCarTuningNumber("ENEMY_C02_SHAKE_RANDOM_CD_TIME"));
        // A span of 0 or less has no whole number below it: no random share.
        const int32_t randomPart = randomSpan > 0 ? KaMathRandInt(randomSpan) : 0;
        // The cool-down is a fixed minimum plus the random part. UpdateBodyShake counts it down by
        // the frame delta, and it runs while the shake is still playing.
        m_BodyShakeCoolDownLeft = GetCarTuningNumber("ENEMY_C02_SHAKE_MIN_CD_TIME") + static_cast<float>(randomPart);
    }
    EnemyForm_CAR::OnShot(hitKind, hit, shot);
}

// Turns the hit point into swing sizes: the farther the hit lies from the centre along z, the
// larger the y amplitude, and likewise x for the z amplitude. The x amplitude stays 0.
void EnemyForm_C02::StartBodyShake(int32_t /*hitKind*/, const Contact& hit) {
    m_BodyShakeTimeLeft = m_BodyShakeTime;
    if (!(m_BodyShakeTime > 0.0f)) {
        // No shake: the kick would divide by the length.
        for (float& k : m_BodyShakeKick) k = 0.0f;
        for (float& a : m_BodyShakeAmplitude) a = 0.0f;
        return;
    }
    const CarHitInBody inBody = CarShake_HitInBodyFrame(hit);
    const D3DXVECTOR3& local = inBody.point;
    const D3DXVECTOR3& normal = inBody.normal;
    const float r = inBody.radius;
    // A radius of 0 would divide by zero, so such a hit starts with zero amplitudes and gets just
    // the random share on y.
    const bool sized = r > 0.0f;
    m_BodyShakeAmplitude[0] = 0.0f;
    m_BodyShakeAmplitude[1] = sized ? std::fabs(local.z) * m_BodyShakeMaxAngle[1] / r : 0.0f;
    m_BodyShakeAmplitude[2] = sized ? std::fabs(local.x) * m_BodyShakeMaxAngle[2] / r : 0.0f;
    // Tested before the sign is flipped, so it compares the size of the swing. With z 0.5, radius
    // 1 and a limit of 0.4 the amplitude is 0.2, below 0.3, and so is raised.
    if (m_BodyShakeAmplitude[1] < kC02MinYawAmplitude) m_BodyShakeAmplitude[1] += KaMathRandFloat(0.2f) + 0.1f;
    // A normal pointing clearly to negative x reverses both swings.
    if (normal.x < -kCarShakeSideThreshold) {
        m_BodyShakeAmplitude[1] = -m_BodyShakeAmplitude[1];
        m_BodyShakeAmplitude[2] = -m_BodyShakeAmplitude[2];
    }
    // The amount taken off per update in the opening phase. An amplitude of 0.3 with a length of
    // 30 gives 0.03.
    for (int32_t i = 0; i < 3; ++i) m_BodyShakeKick[i] = m_BodyShakeAmplitude[i] * 3.0f / m_BodyShakeTimeLeft;
}

void EnemyForm_C02::UpdateBodyShake() {
    if (m_BodyShakeTimeLeft > 0.0f) {
        const float elapsed = m_BodyShakeTime - m_BodyShakeTimeLeft;
        const float k = elapsed * GetCarTuningNumber("ENEMY_C02_SHAKE_DAMP");
        // A sine over the elapsed time, scaled by an exponential that fades when the damp value is
        // negative. Elapsed starts at 0, so the first pose is unrotated.
        const float w = std::sin(GetCarTuningNumber("ENEMY_C02_SHAKE_CYCLE") * elapsed) * std::exp(k);
        MatrixSetRotationYawPitchRoll(reinterpret_cast<D3DXMATRIX*>(&m_BodyShakeMatrix), m_BodyShakeAmplitude[0] * w,
                                      m_BodyShakeAmplitude[1] * w, m_BodyShakeAmplitude[2] * w);
        m_BodyShakeTimeLeft -= FrameTimer_GetDeltaGS();
        // With length 30 and delta 1 this holds for 11 updates, which take 0.3 down through zero
        // to about -0.03. After that each amplitude loses a share of itself; at k = -0.9 the share
        // is about 0.37.
        if (m_BodyShakeTimeLeft > kC02ShakeKickedShare * m_BodyShakeTime) {
            for (int32_t i = 0; i < 3; ++i) m_BodyShakeAmplitude[i] -= m_BodyShakeKick[i];
        } else {
            const float decay = std::exp(k - 0.1f);
            for (float& a : m_BodyShakeAmplitude) a -= a * decay;
        }
    } else {
        // Once the time has run out the node carries the base's tilt alone.
        KaMatrixIdentity(&m_BodyShakeMatrix);
    }
    // Rolled first, then shaken, as the base combines its own.
    KaMatrix body;
    KaMatrixMultiplyAffine(&body, &GetTiltMatrix(), &m_BodyShakeMatrix);
    SetNodeMatrix(GetBodyPartNode(kCarBodyNodePart), &body, 0);
    if (m_BodyShakeReady == 0) {
        m_BodyShakeCoolDownLeft -= FrameTimer_GetDeltaGS();
        // The flag returns when the count drops below 0, and the next hit may start a shake again.
        if (m_BodyShakeCoolDownLeft < 0.0f) m_BodyShakeReady = 1;
    }
}

void EnemyForm_C02::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, kC02BoomVolume);
    if (GetWaveReaction() != 0) SpawnExplosionEffect();
    // The fragment is launched before the enemy is finished and taken out of the scene.
    SpawnBreakFragment();
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
}

void EnemyForm_C02::SpawnBreakFragment() {
    // Uses the collision shape of the living body, at the same height of 0.6 as its offset there.
    SpawnFragment(DataMgr_CreateObject3D(BANK_C02, 0), ShapeLibrary_GetShape(kC02BodyShape),
                  KaVector{0.0f, 0.6f, 0.0f, 1.0f}, kC02FragmentSpread);
}
