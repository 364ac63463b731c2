// The tank's motion side: phase entry actions, phase states with their tracks and engine effects,
// the camera target, the cannon aim and the head lean towards the camera, hurt motions and the
// ground tracks.
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/troop/geometry_helpers.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "objects/common/object_math.h"
#include "physics/contact.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

using namespace enemy;

namespace {

// Angles are fractions of a 0x10000 circle, so 0x8000 is 180 degrees and 0x4000 is 90.
constexpr int32_t kTankMotionHalfTurn = 0x8000;
constexpr int32_t kTankMotionQuarterTurn = 0x4000;
constexpr int32_t kTankHeadNode = 15;
constexpr float kTankAimLimitY = 0.2f;
constexpr float kTankCaterpillarDriveSpeed = 0.5f;
constexpr int32_t kTankPlaneCrashMotion = 15;
constexpr int32_t kTankCrashMotionIndex = 17;
constexpr float kTankPlaneCrashWeight = 0.3f;
constexpr float kTankHurtCoolDownShort = 20.0f;
constexpr uint32_t kTankEnemyPartAttribute = 0x1000000u;
constexpr uint32_t kTankIceBlockAttribute = 0x10000000u;
constexpr uint32_t kTankGroundMask = 0x808000u;
constexpr float kTankGroundContactGap = 0.1f;
constexpr int32_t kTankGroundTrackEffect = 304;

struct TankEngineEffectSpec {
    int32_t effect;
    int32_t node;
    int32_t turnX;
    int32_t turnZ;
};
// Each effect appears on two nodes, the second turned half round about X. Two of these get a
// further turn about Z, which CreateEngineEffects applies after the X turn.
constexpr TankEngineEffectSpec kTankEngineEffects[8] = {
    {224, 12, 0, 0},         {224, 14, kTankMotionHalfTurn, 0},          {225, 8, 0, 0},  {225, 10, kTankMotionHalfTurn, kTankMotionQuarterTurn},
    {226, 31, 0, 0},         {226, 39, kTankMotionHalfTurn, 0},          {227, 5, 0, 0},  {227, 6, kTankMotionHalfTurn, kTankMotionHalfTurn},
};

// Both types keep rows in the same order, so elements are copied without transposing: index 13,
// the Y position, lands in row 3, column 1.
D3DXMATRIX TankToD3DX(const KaMatrix& m) {
    D3DXMATRIX out;
    for (int32_t i = 0; i < 16; ++i) out.m[i / 4][i % 4] = m.m[i];
    return out;
}

KaMatrix TankFromD3DX(const D3DXMATRIX& m) {
    KaMatrix out;
    for (int32_t i = 0; i < 16; ++i) out.m[i] = m.m[i / 4][i % 4];
    return out;
}

// An effect of the common bank on a new node bound to a model node of the entity.
PlixEffect* TankBoundCommonEffect(EntityObj* entity, int32_t effect, int32_t node, const KaMatrix& local,
                              bool keep) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (data == nullptr || entity == nullptr || entity->GetNode() == nullptr) return nullptr;
    auto* binder = new EntityNodeBinder(entity, node, local);
    PlixEffect* created = nullptr;
    // Without keep no handle is asked for, so the function returns null even when the effect was
    // created. Such a caller must not read null as a failure.
    PlixEffect_Create(keep ? &created : nullptr, 0, data, binder, kPlixDefaultLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f},
                      0.0f);
    binder->Release();
    return created;
}

// The cannon range covers ids 353 to 356. CANNON_C is 352 and falls outside it, so it gets the
// full-length cool-down.
bool IsTankShortCoolDownPart(int32_t part) {
    return part == BODY_PART_TYRANTOR_LEFT_WING || part == BODY_PART_TYRANTOR_RIGHT_WING ||
           (part >= BODY_PART_TYRANTOR_CANNON_L && part <= BODY_PART_TYRANTOR_CANNON_D);
}

bool IsTankNoCoolDownPart(int32_t part) {
    return part == BODY_PART_TYRANTOR_RF_WHEEL1 || part == BODY_PART_TYRANTOR_LF_WHEEL1 ||
           part == BODY_PART_TYRANTOR_RF_ENGINE || part == BODY_PART_TYRANTOR_LF_ENGINE;
}

float TankClamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// Only the phases listed here act on entry; the rest keep the current motion and pose.
// MAP_UNDEFINED puts the form node back to identity and stops the path motions.
void EnemyForm_TYRANTOR::EnterPhase(int32_t phase) {
    switch (phase) {
        case MAP_UNDEFINED: {
            KaMatrix identity;
            KaMatrixIdentity(&identity);
            if (SceneNode* node = GetFormNode()) node->SetLocalMatrix(identity);
            if (Enemy* enemy = GetEnemy())
                if (EntityObj* path = enemy->GetPlaceholder()) path->StopAllMotions();
            break;
        }
        case MAP_PLANE_CRASH:
            SetSlotWeight(0, kTankPlaneCrashWeight);
            SetMotion(DataMgr_GetNodeMotion(kTyrantorBank, kTankPlaneCrashMotion), 40);
            break;
        case MAP_TANK_CRASH:
            SetMotion(DataMgr_GetNodeMotion(kTyrantorBank, kTankCrashMotionIndex), 10);
            break;
        default:
            break;
    }
}

void EnemyForm_TYRANTOR::SetCaterpillarSpeed(float speed) {
    for (EntityObj* track : m_Caterpillars)
        if (track != nullptr) track->SetMotionSpeed(speed);
}

// Driving and engine effects exclude each other: MPS_TANK runs the tracks and removes the effects,
// any other state halts the tracks and adds a full set of effects. The head lean is only switched
// here; UpdateLean fades it over the following frames.
void EnemyForm_TYRANTOR::SetPhaseState(int32_t state) {
    m_PhaseState = state;
    if (state == MPS_TANK) {
        SetCaterpillarSpeed(kTankCaterpillarDriveSpeed);
        RemoveEngineEffects();
        m_Lean = true;
    } else {
        CreateEngineEffects();
        m_Lean = false;
        SetCaterpillarSpeed(0.0f);
    }
    m_Snow = state == MPS_PLANE;
}

void EnemyForm_TYRANTOR::CreateEngineEffects() {
    for (const TankEngineEffectSpec& spec : kTankEngineEffects) {
        KaMatrix local;
        KaMatrixIdentity(&local);
        if (spec.turnX != 0) KaMatrixRotateXAngSelf(&local, spec.turnX);
        if (spec.turnZ != 0) KaMatrixRotateZAngSelf(&local, spec.turnZ);
        if (PlixEffect* effect = TankBoundCommonEffect(this, spec.effect, spec.node, local, true))
            m_EngineEffects.push_back(effect);
    }
    // One call adds up to eight effects, so two non-tank states in a row reach 16 without a
    // message and a third reaches 24 and warns.
    if (m_EngineEffects.size() > static_cast<size_t>(kTyrantorEngineEffectWarn))
        VoPrintWarning("Tyrantor: %zu engine effects are running; the phase state was set again without state 2\n",
                       m_EngineEffects.size());
}

void EnemyForm_TYRANTOR::RemoveEngineEffects() {
    for (PlixEffect* effect : m_EngineEffects) {
        effect->Stop();
        effect->Release();
    }
    m_EngineEffects.clear();
}

void EnemyForm_TYRANTOR::UpdateCameraTarget() {
    // The target is handed over before it is recomputed below, so the camera gets the point from
    // the previous call.
    if (m_PhaseState == MPS_TANK)
        CamCtrlMgr_AddTarget(m_CameraTarget.x, m_CameraTarget.y, m_CameraTarget.z, m_CameraTarget.w, 1);
    if (m_PhaseState != MPS_ZAKO) g_TyrantorCameraTargetNode = kTankHeadNode;
    KaMatrix pose;
    GetNodeMatrix(&pose, g_TyrantorCameraTargetNode, 1);
    if (g_TyrantorCameraTargetNode == kTankHeadNode) {
        // Only the head node gets this offset, which puts the target 1.5 units in front of the
        // head instead of inside it.
        const KaVector ahead{0.0f, 0.0f, 1.5f, 1.0f};
        KaMatrixTranslateSelf(&pose, &ahead);
    }
    const KaMatrix formWorld = FormNodeWorld();
    KaMatrix world;
    KaMatrixMultiplyAffine(&world, &pose, &formWorld);
    m_CameraTarget = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

// Finds the node's world pose, brings the camera direction into the node's own space, limits its
// height and turns it into a quaternion that is blended from identity and written back as the
// node's matrix. On false the rotation is left at identity and the node is not overridden.
bool EnemyForm_TYRANTOR::TurnNodeToCamera(int32_t node, float blend, D3DXQUATERNION* rotation) {
    D3DXQuaternionIdentity(rotation);
    // Written as a negated comparison so that a NaN blend is turned away together with zero and
    // negative ones.
    if (!(blend > 0.0f)) return false;
    KaMatrix pose, local, placed, world;
    GetNodeMatrix(&pose, node, 1);
    KaMatrixIdentity(&local);
    if (SceneNode* formNode = GetFormNode()) local = formNode->GetLocalMatrix();
    const KaMatrix enemyWorld = EnemyWorld();
    // Matrices apply from left to right: the node's model pose, then the form node's local matrix,
    // then the enemy's world matrix.
    KaMatrixMultiplyAffine(&placed, &pose, &local);
    KaMatrixMultiplyAffine(&world, &placed, &enemyWorld);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const D3DXVECTOR3 toCamera(eye.x - world.m[12], eye.y - world.m[13], eye.z - world.m[14]);
    const D3DXMATRIX w = TankToD3DX(world);
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &w) == nullptr) return false;
    D3DXVECTOR3 local3;
    // Transforming as a normal ignores translation, which is right for a direction. Scale in the
    // inverse can still change its length, hence the normalisation that follows.
    D3DXVec3TransformNormal(&local3, &toCamera, &inverse);
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &local3);
    // Limits the pitch but not the sideways turn: (0, 0.6, 0.8) becomes (0, 0.2, 0.8), which
    // points about 14 degrees up instead of 37.
    direction.y = direction.y < -kTankAimLimitY ? -kTankAimLimitY : (direction.y > kTankAimLimitY ? kTankAimLimitY : direction.y);
    D3DXMATRIX turn;
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 0.0f, 1.0f), direction);
    D3DXQUATERNION full;
    D3DXQuaternionRotationMatrix(&full, &turn);
    if (blend < 1.0f) {
        D3DXQUATERNION identity;
        D3DXQuaternionIdentity(&identity);
        QuaternionSlerp(rotation, &identity, &full, blend);
    } else {
        *rotation = full;
    }
    D3DXMATRIX overrideMatrix;
    D3DXMatrixRotationQuaternion(&overrideMatrix, rotation);
    const KaMatrix ka = TankFromD3DX(overrideMatrix);
    SetNodeMatrix(node, &ka, 0);
    return true;
}

// The node is turned with the blend left by the previous call and the blend is stepped afterwards,
// so after a start from 0 the first call turns nothing. At the default rate of 0.013 a full swing
// takes about 77 time units, and the way back takes as long.
void EnemyForm_TYRANTOR::UpdateCannonAim() {
    TurnNodeToCamera(GetBodyPartNode(BODY_PART_TYRANTOR_CANNON_AXIS), m_AimBlend, &m_AimRotation);
    const float step = FrameTimer_GetDeltaGS() * m_AimRate;
    m_AimBlend = TankClamp01(m_AimEnabled ? m_AimBlend + step : m_AimBlend - step);
}

// Works like UpdateCannonAim with a fixed rate of 0.015, or about 67 time units from 0 to 1. The
// target side comes from m_Lean, which SetPhaseState sets.
void EnemyForm_TYRANTOR::UpdateLean() {
    TurnNodeToCamera(kTankHeadNode, m_LeanBlend, &m_LeanRotation);
    const float step = FrameTimer_GetDeltaGS() * kTyrantorLeanRate;
    m_LeanBlend = TankClamp01(m_Lean ? m_LeanBlend + step : m_LeanBlend - step);
}

// Without reset the blend carries on from its present value, so switching in the middle of a swing
// does not jump. With reset it goes straight to 1 or 0. The rate serves both directions, so a call
// that disables the aim also sets the speed of the return.
void EnemyForm_TYRANTOR::EnableCannonRotation(bool enable, float rate, bool reset) {
    m_AimEnabled = enable;
    m_AimRate = rate;
    if (reset) m_AimBlend = enable ? 1.0f : 0.0f;
}

// The order of calls matters, because PlayHurtMotion uses the first record of a part and ignores
// later ones. A motion that was not found is stored as null and makes hits on that part play
// nothing.
void EnemyForm_TYRANTOR::AddHurtMotion(int32_t part, int32_t bank, int32_t index, float fadeIn, float fadeOut) {
    m_HurtMotions.push_back(TyrantorHurtMotion{part, DataMgr_GetNodeMotion(bank, index), fadeIn, fadeOut});
}

void EnemyForm_TYRANTOR::PlayHurtMotion(int32_t part) {
    // One cool-down serves the whole tank, so a motion started by one part also holds back the
    // others.
    if (m_HurtCoolDown > 0.0f) return;
    for (const TyrantorHurtMotion& record : m_HurtMotions) {
        if (record.part != part) continue;
        if (record.motion == nullptr) return;
        MotionSlot slot(record.motion, 2);
        slot.timeSource = SpeederGS::Instance();
        slot.fadeIn = record.fadeIn;
        slot.fadeOut = record.fadeOut;
        PlayOverlayMotion(slot);
        if (IsTankShortCoolDownPart(part)) {
            m_HurtCoolDown = kTankHurtCoolDownShort;
        } else if (IsTankNoCoolDownPart(part)) {
            m_HurtCoolDown = 0.0f;
        } else {
            // The other parts wait for the motion and both fades: an end frame of 30 with fades of
            // 5 and 5 gives 40.
            m_HurtCoolDown = slot.EndFrame() + record.fadeIn + record.fadeOut;
        }
        return;
    }
}

// Expects the tank's part as the first body and the ice block as the second; a contact in the
// other order is ignored.
void EnemyForm_TYRANTOR::OnTrackContact(const Contact* contact) {
    if (contact == nullptr) return;
    if ((contact->firstAttribute & kTankEnemyPartAttribute) == 0 || (contact->secondAttribute & kTankIceBlockAttribute) == 0)
        return;
    const auto* owner = dynamic_cast<const EnemyCollision*>(GetGrabableOwner(contact->firstBody));
    if (owner == nullptr) return;
    const int32_t part = owner->GetBodyPart();
    // The range 336 to 340 takes in the four caterpillars and the root part.
    if (part < BODY_PART_TYRANTOR_LF_CATERPILLAR || part > BODY_PART_TYRANTOR_ROOT) return;
    PlayHurtMotion(part);
    // Set even when PlayHurtMotion returned early, so repeated contacts keep pushing the cool-down
    // back to 20 and the motion does not restart until they pause. It also replaces the longer
    // wait that PlayHurtMotion gives these parts.
    m_HurtCoolDown = kTankHurtCoolDownShort;
}

bool EnemyForm_TYRANTOR::IsTouchingGround(const KaMatrix& matrix) const {
    if (m_PhaseState != MPS_TANK) return false;
    const D3DXVECTOR3 axis(matrix.m[4], matrix.m[5], matrix.m[6]);
    const D3DXVECTOR3 position(matrix.m[12], matrix.m[13], matrix.m[14]);
    ContactFilterNotMe filter(kTankGroundMask, nullptr);
    // Tries reaches of 1, 2, 4, 8, 16 and 32, each ray running from that far above the position to
    // as far below. Starting short finds the surface nearest the track before one overhead. With
    // ground 3 units below, reaches 1 and 2 miss, 4 hits, and the gap of 3 gives false.
    for (float reach = 1.0f; reach <= 32.0f; reach *= 2.0f) {
        const D3DXVECTOR3 start = position + axis * reach;
        const D3DXVECTOR3 ray = axis * (-2.0f * reach);
        Contact hit{};
        if (!PhysicsWorld_RayTest(start, ray, &filter, &hit)) continue;
        // The first hit settles the answer. A track sunk into the ground has a negative gap and
        // counts as touching: position 5.0 against a hit at 5.05 gives -0.05.
        return position.y - hit.point.y < kTankGroundContactGap;
    }
    return false;
}

void EnemyForm_TYRANTOR::UpdateGroundTracks() {
    if (!IsTouchingGround(EnemyWorld())) return;
    // The timer runs down only while the tank touches the ground, so time in the air does not
    // count. It starts at 0, so the first touching frame lays tracks at once.
    m_GroundTrackTimer -= FrameTimer_GetDeltaGS();
    if (m_GroundTrackTimer > 0.0f) return;
    KaMatrix left, right;
    KaMatrixIdentity(&left);
    const KaVector leftOffset{0.0f, -1.0f, 3.5f, 1.0f};
    KaMatrixSetTranslation(&left, &leftOffset);
    KaMatrixIdentity(&right);
    KaMatrixRotateXAngSelf(&right, kTankMotionHalfTurn);
    // This is the left offset after a half turn about X, which negates Y and Z: (-1, 3.5) becomes
    // (1, -3.5), to suit the turned-over right-hand node.
    const KaVector rightOffset{0.0f, 1.0f, -3.5f, 1.0f};
    KaMatrixSetTranslation(&right, &rightOffset);
    TankBoundCommonEffect(this, kTankGroundTrackEffect, 26, left, false);
    TankBoundCommonEffect(this, kTankGroundTrackEffect, 34, right, false);
    // The random part on top of 40 time units varies the spacing between marks.
    m_GroundTrackTimer = KaMathRandFloat(20.0f) + 40.0f;
}
