/*
 * Moves a hovering enemy along random smooth curves and keeps its animation loop matched to its
 * speed. Main first lets UpdateHover place the path bone of the enemy's placeholder and derive a
 * velocity from the step, then picks the loop for that speed, and runs the base class last. The
 * curve advances only in EFS_MOVING; in other states the last velocity stays as it was. CallProc
 * supplies the wander ranges, and OnShot stores the shot direction and hit offset. Body-part
 * queries are answered from one shared table that holds the two eyes.
 */
#include "enemy/soldier/e09_form.h"

#include <cmath>

#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_proc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/eye_effect.h"
#include "enemy/shot_record.h"
#include "enemy/soldier/e07_flight_math.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "render/background/dp_tex.h"
#include "scene/collision_obj.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

using namespace enemy;

namespace e09_form {

constexpr int32_t kLeftEye = 3;
constexpr int32_t kRightEye = 4;
constexpr int32_t kEyeBone = 11;
constexpr int32_t kEyeEffect = 310;
constexpr int32_t kDpTexHover = 15;
constexpr int32_t kHitShape = 5;
constexpr float kHitLift = 0.22f;
constexpr int32_t kDrawOverride = 126;
// Compared with > against a draw from 0..99, so 76..99 pass and about 24 in 100 new enemies make
// the sound.
constexpr int32_t kBurbleChance = 75;
constexpr float kQuietWoundedVolume = 0.1f;
// One curve segment lasts 66 calls: the parameter runs 0.015, 0.030 and so on to 0.990, and the
// next step to 1.005 makes UpdateHover choose a new target.
constexpr float kHoverStep = 0.015f;
// Distance per call; with the factor 60 used for the velocity it matches a speed of 0.6.
constexpr float kStillStep = 0.01f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSpeedBlend = 10.0f;

class Table : public EnemyForm_Humanoid_BodyPart {
public:
    Table() {
        const float noTurn[3] = {0.0f, 0.0f, 0.0f};
        // The two eyes differ only in the sign of X, so a change to one offset has to be mirrored
        // in the other.
        const float left[3] = {0.0465f, 0.022f, 0.03f};
        const float right[3] = {-0.0465f, 0.022f, 0.03f};
        Add(kLeftEye, kEyeBone, nullptr, left, noTurn);
        Add(kRightEye, kEyeBone, nullptr, right, noTurn);
    }
};

using TableOf = SoldierBodyPartTable<Table>;

// Operand order matters to UpdateHover: Cross(Y, Z) gives +X, and swapping the arguments flips the
// sign.
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace e09_form

const EnemyForm_Humanoid_BodyPart& E09FormBodyPartTable() {
    return e09_form::TableOf::Get();
}

EnemyForm* EnemyForm_E09_Create(Enemy* owner) {
    return new EnemyForm_E09(owner);
}

EnemyForm_E09::EnemyForm_E09(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    using namespace e09_form;
    // The matrix has no default initializer in the class, so it needs a defined value before
    // GetHoverMatrix can be read.
    D3DXMatrixIdentity(&m_HoverMatrix);
    SetModel(CreateEnemyFormModel(this, kE09FormBank, 1), 1);
    // GetActionMotion reads this to choose between the two sets of attack motions.
    m_Side = KaMathRandInt(2) != 0;
    // m_SpeedClass is still 0 here, so this starts entry 16, the loop for no movement.
    PlayMotionLoop(GetActionMotion(EFS_MOVING, -1.0f, -1, -1));
    SetState(EFS_MOVING);
    if (KaMathRandInt(100) > kBurbleChance)
        SoundMgr_PlaySE(KaMathRandInt(2) != 0 ? SND_SE_ENVIRONMENT_V_BURBLE_E09_02 : SND_SE_ENVIRONMENT_V_BURBLE_E09_01,
                        1.0f);
    SetLayerOverride(1, kDrawOverride);
    if (const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kEyeEffect)) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        for (int32_t part : {kLeftEye, kRightEye}) {
            EyeEffect* eye = NewEyeEffect(0, data);
            // An eye that cannot be created is skipped by itself; the other one is still tried.
            if (eye == nullptr) continue;
            eye->Start();
            Mount(eye, part, identity);
            // Released only after mounting, so the local reference covers Start and Mount.
            eye->Release();
        }
    }
    if (enemy != nullptr) enemy->SetEnergyWaveDamage(1);
    DPTex_Apply(this, kDpTexHover);
}

// Uses a single body for the whole enemy, registered as part 0 and raised 0.22 along Y from its
// attachment point. The same body goes to both calls, so the attachment and the part list refer to
// one object.
void EnemyForm_E09::CreateBodyPartCollisions() {
    auto* body = new EnemyRigidBody(ShapeLibrary_GetShape(e09_form::kHitShape), D3DXVECTOR3(0, 0, 0),
                                    D3DXVECTOR3(0, 0, 0));
    const float offset[4] = {0.0f, e09_form::kHitLift, 0.0f, 1.0f};
    AttachBodyPartCollision(GetEnemy(), 0, body, offset, SceneNodeRotation{});
    AddPartBody(0, body);
}

// The getter function is passed instead of the table itself, so a raw node id can be answered
// without building the table.
int32_t EnemyForm_E09::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&E09FormBodyPartTable, bodyPart);
}

void EnemyForm_E09::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&E09FormBodyPartTable, out, bodyPart);
}

// Maps a state to a motion entry using only `kind`, m_SpeedClass and m_Side. A speed class outside
// 0..3 falls back to the entry of class 0, and a state without an entry gives nullptr, so callers
// must expect null.
KaMotion* EnemyForm_E09::GetActionMotion(int32_t kind, float /*direction*/, int32_t /*variant*/,
                                         int32_t /*pose*/) {
    static constexpr int32_t kBySpeedClass[4] = {16, 20, 19, 18};
    int32_t entry = -1;
    switch (kind) {
        case EFS_MOVING:
            entry = m_SpeedClass >= 0 && m_SpeedClass < 4 ? kBySpeedClass[m_SpeedClass] : kBySpeedClass[0];
            break;
        case EFS_ATTACK_IN:
            entry = m_Side ? 14 : 15;
            break;
        case EFS_ATTACKING:
            entry = m_Side ? 9 : 11;
            break;
        case EFS_ATTACK_OUT:
            entry = m_Side ? 10 : 12;
            break;
        case EFS_FALLING_DOWN:
            entry = 13;
            break;
        default:
            break;
    }
    return entry >= 0 ? DataMgr_GetNodeMotion(kE09FormBank, entry) : nullptr;
}

// The result depends on m_SpeedClass and m_Side at the moment of the call, since GetActionMotion
// reads both.
float EnemyForm_E09::MotionLength(int32_t kind) {
    return GetMotionLength(GetActionMotion(kind, -1.0f, -1, -1));
}

void EnemyForm_E09::TransformIn(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_IN);
}

void EnemyForm_E09::TransformOut(int32_t /*pose*/) {
    SetState(EFS_TRANSFORM_OUT);
}

void EnemyForm_E09::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}

void EnemyForm_E09::RemoveEnemy() {
    if (Enemy* enemy = GetEnemy()) {
        enemy->SetFinished();
        enemy->RemoveFromScene();
    }
}

// Gives nullptr if the enemy or its placeholder is missing, so callers have one pointer to test.
SceneNode* EnemyForm_E09::PlaceholderNode() const {
    const Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    return placeholder != nullptr ? placeholder->GetNode() : nullptr;
}

// OnShot lowers the wounded cry to a tenth of its volume in this one scene.
bool EnemyForm_E09::IsQuietScene() const {
    return GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() == 5;
}

void EnemyForm_E09::Main() {
    if (!DataMgr_IsBankLoaded(kE09FormBank)) {
        // Model and motions come from this bank, so without it the enemy is taken out and nothing
        // else runs in this call.
        RemoveEnemy();
        return;
    }
    // Must come before UpdateSpeedClassMotion, which reads the velocity computed here.
    UpdateHover();
    UpdateSpeedClassMotion();
    EnemyForm_Humanoid::Main();
}

// The thresholds depend on the current class, so a speed near a limit does not flip the loop back
// and forth. At 2.5, class 1 stays 1 (it needs more than 2.7) while class 2 stays 2 (it drops at
// 2.3 or less). At 5.0, class 2 stays 2 and class 3 stays 3. A class outside 0..3 restarts at 0.
int32_t EnemyForm_E09::ComputeSpeedClass(int32_t current, float v) {
    float sprint = 0.0f, run = 0.0f;
    switch (current) {
        case 0:
        case 1:
            sprint = 5.2f, run = 2.7f;
            break;
        case 2:
            sprint = 5.2f, run = 2.3f;
            break;
        case 3:
            sprint = 4.8f, run = 2.3f;
            break;
        default:
            return 0;
    }
    if (v > sprint) return 3;
    if (v > run) return 2;
    return v > 0.0001f ? 1 : 0;
}

// Switches the moving loop when the speed class changes. Outside EFS_MOVING the class is still
// updated but the playing motion is left alone.
void EnemyForm_E09::UpdateSpeedClassMotion() {
    const D3DXVECTOR3& v = m_HoverVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const int32_t next = ComputeSpeedClass(m_SpeedClass, speed);
    if (next == m_SpeedClass) return;
    if (GetState() == EFS_MOVING) {
        const int32_t previous = m_SpeedClass;
        // GetActionMotion takes the class from the member, so the new class is set just for this
        // lookup and then put back; the last line of the method still needs the old class to
        // compute the same result.
        m_SpeedClass = next;
        KaMotion* motion = GetActionMotion(EFS_MOVING, -1.0f, -1, -1);
        m_SpeedClass = previous;
        const MotionSlot& slot = GetBaseSlot(0);
        if (motion != slot.motion) {
            // The new loop starts at the same phase; a zero-length loop gives no phase to keep.
            const float oldLength = GetMotionLength(slot.motion);
            MotionSlot probe;
            probe.motion = motion;
            // Old frame and length are read before the slot is overwritten below. Frame 10 of a
            // 40-frame loop becomes frame 15 of a 60-frame loop.
            const float frame =
                oldLength > 0.0f ? slot.frame * GetMotionLength(motion) / oldLength : probe.StartFrame();
            StartCrossFade(1);
            SetSlotMotion(0, motion);
            SetSlotFrame(0, frame);
            SetSlotLoop(0, 1);
            SetBlendFrames(e09_form::kSpeedBlend);
        }
    }
    m_SpeedClass = ComputeSpeedClass(m_SpeedClass, speed);
}

// Computes this call's point on the hover curve, turns the bone toward the direction of travel and
// records the step. The anchor is captured once, on the first call that finds a placeholder,
// whatever the state.
void EnemyForm_E09::UpdateHover() {
    using namespace e09_form;
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (placeholder == nullptr) return;
    const int32_t bone = enemy->GetPathNodeIndex();
    if (!m_HoverStarted) {
        m_HoverStarted = true;
        KaVector p{0.0f, 0.0f, 0.0f, 1.0f};
        enemy->GetPathPosition(&p);
        m_HoverAnchor = D3DXVECTOR3(p.x, p.y, p.z);
        KaMatrix pose;
        placeholder->GetNodeMatrix(&pose, bone, 1);
        // Seeds the previous position with the bone's real place; otherwise the first step would
        // be measured from the origin and give a huge velocity.
        m_PreviousPosition = D3DXVECTOR3(pose.m[12], pose.m[13], pose.m[14]);
    }
    if (GetState() != EFS_MOVING) return;
    // The parameter starts at 1, so the first moving call already picks a target.
    if (m_HoverParameter >= 1.0f) {
        const float r = m_Ranges[0] + KaMathRandFloat(m_Ranges[1] - m_Ranges[0]);
        const float h = m_Ranges[2] + KaMathRandFloat(m_Ranges[3] - m_Ranges[2]);
        // The end point and end tangent of the finished segment become the start of the new one,
        // which keeps the path smooth at the joint. They have to be saved before the new target
        // overwrites them.
        m_PreviousTarget = m_HoverTarget;
        m_PreviousTangent = m_HoverTangent;
        const float a = KaMathRandFloat(kTwoPi);
        // A point on an ellipse around the anchor in the XZ plane: angle 0 gives (r, 0, 0), a
        // quarter turn gives (0, 0, h). With all ranges 0 the enemy stays at the anchor.
        m_HoverTarget = D3DXVECTOR3(r * std::cos(a), 0.0f, h * std::sin(a));
        // A segment that ends where it starts (no ranges) has no direction.
        m_HoverTangent = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        NormalizeChecked(&m_HoverTangent, m_HoverTarget - m_PreviousTarget);
        m_HoverParameter = kHoverStep;
    }
    HermiteInterpolate(&m_HoverPoint, &m_PreviousTarget, &m_PreviousTangent, &m_HoverTarget, &m_HoverTangent,
                       m_HoverParameter);
    m_HoverParameter += kHoverStep;

    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The identity is written and the matrices are updated before the read, so that the hover
    // matrix of the previous call does not feed into this pose and add up.
    placeholder->SetNodeMatrix(bone, &identity, -1);
    placeholder->UpdateNodeMatrices();
    KaMatrix pose;
    placeholder->GetNodeMatrix(&pose, bone, 1);
    const D3DXMATRIX& n = *reinterpret_cast<const D3DXMATRIX*>(&pose);
    const D3DXVECTOR3 local = m_HoverAnchor + m_HoverPoint;
    D3DXVECTOR3 q;
    D3DXVec3TransformCoord(&q, &local, &n);
    const D3DXVECTOR3 d = q - m_PreviousPosition;
    // Starts from the bone's own pose, so its turn remains if the block below is skipped.
    m_HoverMatrix = n;
    const D3DXVECTOR3 y(n._21, n._22, n._23);
    D3DXVECTOR3 x;
    // A short step, or one along the bone's own Y axis, keeps the bone's turn.
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kStillStep && NormalizeChecked(&x, Cross(y, d))) {
        // X is perpendicular to the bone's Y and the step, so Z becomes the part of the travel
        // direction at right angles to Y. With Y = (0, 1, 0) and a step along +Z, X is (1, 0, 0)
        // and Z is (0, 0, 1).
        const D3DXVECTOR3 z = Cross(x, y);
        m_HoverMatrix._11 = x.x, m_HoverMatrix._12 = x.y, m_HoverMatrix._13 = x.z, m_HoverMatrix._14 = 0.0f;
        m_HoverMatrix._21 = y.x, m_HoverMatrix._22 = y.y, m_HoverMatrix._23 = y.z, m_HoverMatrix._24 = 0.0f;
        m_HoverMatrix._31 = z.x, m_HoverMatrix._32 = z.y, m_HoverMatrix._33 = z.z, m_HoverMatrix._34 = 0.0f;
    }
    m_HoverMatrix._41 = q.x, m_HoverMatrix._42 = q.y, m_HoverMatrix._43 = q.z, m_HoverMatrix._44 = 1.0f;
    placeholder->SetNodeMatrix(bone, reinterpret_cast<const KaMatrix*>(&m_HoverMatrix), 1);
    placeholder->UpdateNodeMatrices();
    // Converts a step per call to a speed per second at 60 calls a second: a step of 0.05 gives
    // 3.0, enough to go from class 1 to class 2.
    m_HoverVelocity = d * 60.0f;
    m_PreviousPosition = q;
}

void EnemyForm_E09::CallProc(int32_t proc) {
    switch (proc) {
        case ENEMY_PROC_WITHDRAW:
            if (GetState() != EFS_MOVING) break;
            // Negating the speed runs the placeholder's motion backwards; a second call while
            // still moving turns it forward again.
            if (Enemy* enemy = GetEnemy())
                if (EntityObj* placeholder = enemy->GetPlaceholder())
                    placeholder->SetMotionSpeed(-placeholder->GetMotionSpeed());
            break;
        case ENEMY_PROC_SET_MOVING_RADIUS:
            // Script parameters count from 1, so parameters 1 to 4 fill ranges 0 to 3. The new
            // values take effect when the next curve segment is chosen.
            for (int32_t i = 0; i < 4; ++i) m_Ranges[i] = GetExParamNumber(i + 1);
            break;
        default:
            break;
    }
}

// Stores direction and offset for ray types 0 and 1 while hit points remain. The check comes
// before the base handler, so it sees the hit points as they were when the shot arrived. The base
// handler runs for every ray type.
void EnemyForm_E09::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    Enemy* enemy = GetEnemy();
    if ((rayType == 0 || rayType == 1) && enemy != nullptr && enemy->GetHitPoints() > 0.0f) {
        const auto* record = static_cast<const ShotRecord*>(shot);
        m_ShotDirection = record != nullptr
                              ? D3DXVECTOR3(record->direction[0], record->direction[1], record->direction[2])
                              : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
        if (contact.secondBody != nullptr) {
            const D3DXMATRIX world = contact.secondBody->GetWorldMatrix();
            at = D3DXVECTOR3(world._41, world._42, world._43);
        }
        // Offset from the body's centre along world axes: a hit at (2, 1.3, 5) on a body at (2, 1,
        // 5) gives (0, 0.3, 0). Without a body the contact point itself is stored.
        m_HitOffset = D3DXVECTOR3(contact.point.x - at.x, contact.point.y - at.y, contact.point.z - at.z);
        static constexpr int32_t kWounded[3] = {SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_01,
                                                SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_02,
                                                SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_03};
        SoundMgr_PlaySE(kWounded[KaMathRandInt(3)], IsQuietScene() ? e09_form::kQuietWoundedVolume : 1.0f);
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
}

// The base handler goes first; the enemy pointer is fetched and tested after it.
void EnemyForm_E09::OnDefeated() {
    EnemyForm_Humanoid::OnDefeated();
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
}
