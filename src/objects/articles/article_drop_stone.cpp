/*
 * Moves a rock along a path motion, then lets it fall in two accelerated stages onto a chosen
 * screen point, where it strikes a player. CallProc hands script values to SetupDrop, which picks
 * the target and the release frame. UpdateDrop then steps the phases: while riding it ramps the
 * path speed, at release ComputeFall works out the end points, velocities and times of a mode 0
 * fall, and afterwards EvaluateDropPosition turns m_DropElapsed into a position. Those later steps
 * depend on the release having happened, because m_ReleaseTime changes its meaning there.
 */
#include "objects/articles/article_drop_stone.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/troop/geometry_helpers.h"
#include "enemy/weapon/owner_node_rotation_cleaner.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_body.h"
#include "objects/articles/article_constants.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/system/ka_system.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kStoneBank = 121;
constexpr int32_t kStoneModels[] = {11, 13, 16, 18};
constexpr int32_t kStoneShape = 11;
constexpr int32_t kStoneLaunchSound = 0x10009;  // package 1, cue 9
constexpr int32_t kStoneBreakSound = 0x60010;   // package 6, cue 16
constexpr int32_t kStoneBlastEffect = 369;
constexpr int32_t kStoneBlastLayer = 11;
constexpr int32_t kStoneDamageSource = 5;
constexpr int32_t kDropSetupMode = 2;
constexpr int32_t kDropSetupParams = 10;
constexpr float kSlotOffsetX = 250.0f;
constexpr float kSlotOffsetNear = 150.0f;
constexpr float kSlotOffsetFar = 250.0f;

float StoneFinite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

// The value is truncated and clamped, so 2.7 gives index 2 and model 16, while 4.0 is held at
// index 3 and gives model 18.
int32_t ArticleDropStone::ModelForRandom(float value) {
    const int32_t index = std::clamp(ArticleTruncateToInt(value), 0, 3);
    return kStoneModels[index];
}

ArticleDropStone::ArticleDropStone(int32_t scriptId, int32_t type, KaMotion* path, int32_t model)
    : ArticleObject(scriptId, type, DataMgr_CreateObject3D(kStoneBank, model), 1, 0, 0),
      m_StoneDamage(GetTuningNumber("ARTICLE_STONE_DAMAGE")),
      m_SpinSpeed(GetTuningNumber("STONE_ROTATE_SPEED_MIN")) {
    ArticleBody_FollowPath(this, path);
    SoundMgr_PlaySE(kStoneLaunchSound, 1.0f);
    CollisionShape* shape = ShapeLibrary_GetShape(kStoneShape);
    // Without a node or a library shape the stone simply has no collision: m_Collision stays null
    // and the path and fall still run.
    if (GetNode() != nullptr && shape != nullptr && shape->GetLibraryShape() != nullptr) {
        // The body follows the stone's position but not its spin.
        SceneNode* upright = NewSceneNode(GetNode());
        auto* cleaner = new OwnerNodeRotationCleaner("STONE_ROTATION_CLEANER");
        upright->Attach(cleaner);
        cleaner->Release();
        SceneNode* holder = NewSceneNode(upright);
        upright->Release();  // the stone's node keeps it
        D3DXMATRIX start;
        D3DXMatrixIdentity(&start);
        auto* body = new RigidBody(0.0f, shape, start);
        body->SetCollisionCategories(COLLISION_CATEGORY_ARTICLE, 0);
        m_Collision = new ArticleCollision(body, 1, this);
        body->Release();  // the collision keeps it
        holder->Attach(m_Collision);
        holder->Release();
        ListenToCollision(m_Collision);
        // The local reference was given up above, but the pointer is still valid because
        // m_Collision holds the body.
        SetRigidBody(body);
    }
    // The stone starts harmless and cannot be damaged. UpdateDrop turns both on in mode 0 once the
    // arm time has passed.
    SetDamageEnabled(0);
    SetAttackEnabled(0);
}

ArticleDropStone::~ArticleDropStone() {
    RemovePathEntityFromScene();
    ArticleBody_Release(this, &m_Collision);
}

void ArticleDropStone::CallProc(int32_t proc) {
    ArticleObject::CallProc(proc);
    if (proc != objects::ARTICLE_PROC_INIT_PARAM || GetScriptExParam(1) != kDropSetupMode ||
        GetScriptExParamNum() < kDropSetupParams)
        return;
    float values[8];
    for (int32_t i = 0; i < 8; ++i) values[i] = GetExParamNumber(4 + i);
    SetupDrop(GetScriptExParam(2), GetScriptExParam(3), values);
}

void ArticleDropStone::SetupDrop(int32_t slot, int32_t mode, const float values[8]) {
    const float gravity = values[0], lastSpeed = values[1], armTime = values[2], releaseFrames = values[3],
                speedEnd = values[4], speedStart = values[5], hp = values[6], damage = values[7];
    SetHp(hp);
    m_StoneDamage = damage;
    m_ReleaseTime = releaseFrames;
    m_ArmTime = armTime;
    // In mode 0 releaseFrames counts back from the end of the path; in other modes it is the
    // release frame itself. With a life of 120 and releaseFrames 20, release comes at frame 100. A
    // speed going from 1 to 3 then has a rate of 0.02, so frame 50 runs at 2. A release frame of 0
    // makes the division non-finite, which StoneFinite turns into a rate of 0.
    if (mode == 0) {
        m_ReleaseTime = GetLifeTotal() - releaseFrames;
        m_SpeedStart = speedStart;
        m_SpeedEnd = speedEnd;
        m_SpeedRate = StoneFinite((speedEnd - speedStart) / m_ReleaseTime);
    }
    m_Gravity = gravity;
    m_LastSpeed = lastSpeed;
    const float w = KaGetScreenWidth(), h = KaGetScreenHeight();
    float x = 0.0f, y = 0.0f;
    // Slots 0 to 2 lie above the screen centre and 3 to 5 below it, in columns left, middle and
    // right. The middle column sits further from the centre vertically. On a 1280 by 720 screen
    // slot 0 is (390, 210) and slot 4 is (640, 610). Any other slot or mode gets a random point.
    if (mode == 0 && slot >= 0 && slot <= 5) {
        const float column = static_cast<float>(slot % 3 - 1);
        const float rise = column == 0.0f ? kSlotOffsetFar : kSlotOffsetNear;
        x = w / 2.0f + column * kSlotOffsetX;
        y = h / 2.0f + (slot < 3 ? -rise : rise);
    } else {
        x = KaMathRandFloat(w);
        y = KaMathRandFloat(h);
    }
    m_TargetScreenX = x;
    m_TargetScreenY = y;
    m_ScreenSlot = slot;
    m_DropMode = mode;
}

void ArticleDropStone::Update() {
    ArticleObject::Update();
    // The base update may already have destroyed the stone, and a destroyed stone must not strike
    // or move again.
    if (!IsDestroyed()) UpdateDrop();
}

void ArticleDropStone::UpdateDrop() {
    const float dt = FrameTimer_GetDeltaGS();
    // m_Armed makes this happen once, so damage or attack switched off later is not switched back
    // on here.
    if (m_DropMode == 0 && m_Armed == 0 && m_DropElapsed > m_ArmTime) {
        SetDamageEnabled(1);
        SetAttackEnabled(1);
        m_Armed = 1;
    }
    switch (m_DropPhase) {
        case kRiding: {
            const float frame = GetPathFrame();
            // Until release m_ReleaseTime is a frame of the path, so it is compared with the path
            // frame and not with m_DropElapsed.
            if (frame < m_ReleaseTime) {
                m_DropElapsed += dt;
                // The ramp is set up for mode 0 only; other modes keep the path's own speed.
                if (m_DropMode == 0) SetPathSpeed(frame * m_SpeedRate + m_SpeedStart);
            } else {
                Release();
            }
            break;
        }
        case kStage2:
            m_DropElapsed += dt;
            if (m_DropElapsed > m_ReleaseTime + m_Stage2Time) {
                // The position is left as it was for this one update. No time is lost, since stage
                // 3 is evaluated from the total elapsed time on the next one.
                m_DropPhase = kStage3;
            } else {
                EvaluateDropPosition(m_DropElapsed);
            }
            break;
        default:
            m_DropElapsed += dt;
            if (m_DropElapsed > m_ReleaseTime + m_Stage2Time + m_Stage3Time) {
                // The strike comes before Explode, which takes the stone out of the scene. The
                // return skips the position and spin of a stone that is gone.
                if (IsDamageEnabled()) AttackPlayer();
                Explode();
                return;
            }
            EvaluateDropPosition(m_DropElapsed);
            break;
    }
    // While riding, m_CurrentPosition is still the origin, because ComputeFall is the first to
    // write it. From then on it holds the point of the fall.
    if (GetNode() != nullptr) GetNode()->SetPosition(m_CurrentPosition);
    Spin();
}

void ArticleDropStone::Release() {
    // From here on m_ReleaseTime is a moment on the m_DropElapsed clock, and the stage limits in
    // UpdateDrop and EvaluateDropPosition are measured from it. It has to be set before the
    // position is evaluated, so that the stage begins at time 0.
    m_ReleaseTime = m_DropElapsed;
    m_DropPhase = kStage2;
    if (m_DropMode == 0) ComputeFall();
    EvaluateDropPosition(m_DropElapsed);
}

// Solves the fall backwards from its target. Stage 2 covers (a - 1) / a of the way from release to
// target and stage 3 the remaining 1 / a, with w the ratio of the speed at the end of stage 2 to
// that at its start. Release ignores the result, so a failed solution has to leave values that the
// later updates can run on.
bool ArticleDropStone::ComputeFall() {
    KaMatrix world;
    GetWorldMatrix(&world);
    m_ReleasePoint = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    m_CurrentPosition = m_ReleasePoint;
    D3DXMATRIX rotation;
    std::memcpy(rotation.m, world.m, sizeof rotation.m);
    D3DXVECTOR3 angles;
    MatrixGetYawPitchRoll(&angles, &rotation);
    // Spin writes these angles to the node, so they are seeded from the world rotation to carry on
    // from the orientation at release.
    m_SpinAngles[0] = angles.x;
    m_SpinAngles[1] = angles.y;
    m_SpinAngles[2] = angles.z;
    // The pose is read above before the path motion is cleared, so the fall starts where the path
    // had brought the stone.
    ClearPathMotion();
    m_Stage3Gravity = GetTuningNumber("STONE_ADD_SPEED3Y");

    D3DXVECTOR3 direction(0.0f, 0.0f, -1.0f);
    ScreenPointToViewDirection(m_TargetScreenX, m_TargetScreenY, articles::kGameCameraSlot, &direction);
    KaMatrix view, inverse;
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    if (D3DXMatrixInverse(reinterpret_cast<D3DXMATRIX*>(&inverse), nullptr,
                          reinterpret_cast<const D3DXMATRIX*>(&view)) == nullptr)
        KaMatrixIdentity(&inverse);
    // The direction is used as a point in view space with w 1, so the inverse view also applies
    // the camera's position. The target is fixed at release and does not follow later camera
    // moves.
    const KaVector local{direction.x, direction.y, direction.z, 1.0f};
    KaVecTransformCoord(&m_TargetPoint, &inverse, &local);
    m_TargetPoint.w = 1.0f;

    const float a = GetTuningNumber("STONE_STAGE2_SCALE");
    // This replaces the last speed stored by SetupDrop.
    m_LastSpeed = GetTuningNumber("STONE_LAST_SPEED");
    const float w = m_LastSpeed, g = m_Gravity, a3 = m_Stage3Gravity;
    const KaVector d{m_TargetPoint.x - m_ReleasePoint.x, m_TargetPoint.y - m_ReleasePoint.y,
                     m_TargetPoint.z - m_ReleasePoint.z, 0.0f};
    // Zero times make a failed solution end by itself: EvaluateDropPosition keeps the last
    // position for a stage without time, and UpdateDrop passes through that stage as soon as the
    // clock moves on.
    m_Stage2Time = 0.0f;
    m_Stage3Time = 0.0f;
    const int32_t id = GetScriptId();
    if (!(a != 0.0f) || !(w != 1.0f) || !(g != 0.0f) || !std::isfinite(a) || !std::isfinite(w) ||
        !std::isfinite(g)) {
        VoPrintWarning(
            "[Article] stone %d: no fall with STONE_STAGE2_SCALE %g, STONE_LAST_SPEED %g, gravity %g\n", id,
            a, w, g);
        return false;
    }
    // Starting at f * g / (w - 1) and accelerating by g for a time f covers g * f * f * k, which
    // is solved for f. With a = 4, w = 3, g = -2 and d.y = -24, k is 1, the square is 9 and f is
    // 3, and stage 2 falls 18 of the 24 units. The drop and the gravity need matching signs here
    // when a is above 1 and k is positive.
    const float k = 1.0f / (w - 1.0f) + 0.5f;
    const float square = (d.y / a) * (a - 1.0f) / g / k;
    const float f = std::sqrt(square);
    // The negated comparisons also reject NaN, which a plain "square <= 0" would let through.
    if (!(square > 0.0f) || !std::isfinite(f) || !(f > 0.0f)) {
        VoPrintWarning(
            "[Article] stone %d: STONE_LAST_SPEED %g and STONE_STAGE2_SCALE %g give no stage-2 time\n", id, w,
            a);
        return false;
    }
    const float ax = (d.x / a) * (a - 1.0f) / (f * f) / k, az = (d.z / a) * (a - 1.0f) / (f * f) / k;
    m_FallK = k;
    m_Stage2Velocity = KaVector{f * ax / (w - 1.0f), f * g / (w - 1.0f), f * az / (w - 1.0f), 0.0f};
    m_Stage2EndPoint = KaVector{m_ReleasePoint.x + 0.5f * ax * f * f + m_Stage2Velocity.x * f,
                                m_ReleasePoint.y + 0.5f * g * f * f + m_Stage2Velocity.y * f,
                                m_ReleasePoint.z + 0.5f * az * f * f + m_Stage2Velocity.z * f, 1.0f};
    // Multiplying by w gives the speed reached at the end of stage 2, so the stages join without a
    // jump. In the example -3 becomes -9, the same as -3 - 2 * 3.
    m_Stage3Velocity = KaVector{w * m_Stage2Velocity.x, w * m_Stage2Velocity.y, w * m_Stage2Velocity.z, 0.0f};
    if (!std::isfinite(m_Stage2EndPoint.x + m_Stage2EndPoint.y + m_Stage2EndPoint.z)) {
        VoPrintWarning("[Article] stone %d: STONE_LAST_SPEED %g gives no stage-2 fall\n", id, w);
        return false;
    }
    m_Stage2Time = f;
    const float v = m_Stage3Velocity.y;
    // Solves d.y / a = v * t + a3 * t * t / 2. With a downward, negative a3 the root with the
    // minus sign is the positive time. Continuing the example with a3 = -12 and 6 units left, the
    // root is 225 and t3 = (9 - 15) / -12 = 0.5.
    const float root = v * v + 2.0f * a3 * (d.y / a);
    const float t3 = a3 != 0.0f ? (-v - std::sqrt(root)) / a3 : 0.0f;
    if (!(a3 != 0.0f) || !std::isfinite(a3) || !(root >= 0.0f) || !std::isfinite(t3) || !(t3 > 0.0f)) {
        VoPrintWarning("[Article] stone %d: STONE_ADD_SPEED3Y %g gives no stage-3 time\n", id, a3);
        return false;
    }
    m_Stage3Time = t3;
    return true;
}

void ArticleDropStone::EvaluateDropPosition(float t) {
    if (m_DropPhase == kStage2) {
        const float f = m_Stage2Time;
        if (!(f > 0.0f)) return;
        const float h = t - m_ReleaseTime;
        // Stage 2 moved f * f * k times the acceleration along each axis, so dividing the distance
        // by it gives back the x and z accelerations that ComputeFall did not store.
        const float denominator = f * f * m_FallK;
        const float ax = (m_Stage2EndPoint.x - m_ReleasePoint.x) / denominator;
        const float az = (m_Stage2EndPoint.z - m_ReleasePoint.z) / denominator;
        m_CurrentPosition = KaVector{m_ReleasePoint.x + m_Stage2Velocity.x * h + 0.5f * ax * h * h,
                                     m_ReleasePoint.y + m_Stage2Velocity.y * h + 0.5f * m_Gravity * h * h,
                                     m_ReleasePoint.z + m_Stage2Velocity.z * h + 0.5f * az * h * h, 1.0f};
    } else if (m_DropPhase == kStage3) {
        const float t3 = m_Stage3Time;
        if (!(t3 > 0.0f)) return;
        const float h = t - m_ReleaseTime - m_Stage2Time;
        // The sideways acceleration is chosen so that x and z meet the target exactly at t3. With
        // 6 units to go, a speed of 4 and t3 = 2 it is -1, since 8 - 2 = 6. The height uses the
        // tuned gravity from which t3 was solved.
        const float cx = (m_TargetPoint.x - m_Stage2EndPoint.x - m_Stage3Velocity.x * t3) * 2.0f / (t3 * t3);
        const float cz = (m_TargetPoint.z - m_Stage2EndPoint.z - m_Stage3Velocity.z * t3) * 2.0f / (t3 * t3);
        m_CurrentPosition =
            KaVector{m_Stage2EndPoint.x + m_Stage3Velocity.x * h + 0.5f * cx * h * h,
                     m_Stage2EndPoint.y + m_Stage3Velocity.y * h + 0.5f * m_Stage3Gravity * h * h,
                     m_Stage2EndPoint.z + m_Stage3Velocity.z * h + 0.5f * cz * h * h, 1.0f};
    }
}

void ArticleDropStone::Spin() {
    const float lo = GetTuningNumber("STONE_ROTATE_SPEED_MIN");
    const float hi = GetTuningNumber("STONE_ROTATE_SPEED_MAX");
    m_SpinAngles[0] += m_SpinSpeed;
    // The loss is per update and not scaled by the frame time. With limits 0.1 and 0.5 and 40
    // frames, a hit's top speed falls by 0.01 per update and is back at the minimum after 40.
    m_SpinSpeed -= (hi - lo) / GetTuningNumber("STONE_ROTATE_MODERATE_FRAME");
    // A bad key (no frames, NaN) drops the spin to its minimum; a minimum above the maximum wins.
    m_SpinSpeed = std::isfinite(m_SpinSpeed) ? std::max(lo, std::min(m_SpinSpeed, hi)) : lo;
    if (GetNode() == nullptr) return;
    Angle16 units;
    RadiansToAngle16(&units, m_SpinAngles[0], m_SpinAngles[1], m_SpinAngles[2]);
    GetNode()->SetRotation(SceneNodeRotation{units.x, units.y, units.z});
}

void ArticleDropStone::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) {
    ArticleObject::OnHit(kind, contact, shot);
    m_SpinSpeed = GetTuningNumber("STONE_ROTATE_SPEED_MAX");
}

void ArticleDropStone::AttackPlayer() {
    // The exact middle counts as the right half, so the middle column slots 1 and 4 hit player 1.
    const int32_t player = m_TargetScreenX >= KaGetScreenWidth() / 2.0f ? 1 : 0;
    const float position[4] = {m_TargetScreenX, m_TargetScreenY, 0.0f, 1.0f};
    PlayerMgr_DamagePlayer(player, -1, kStoneDamageSource, ArticleTruncateToInt(m_StoneDamage), 0, position,
                           0, 1.0f);
}

void ArticleDropStone::Explode() {
    if (IsDestroyed()) return;
    // The blast needs used-up hit points and a nonzero wave source. A stone that reaches the
    // player with hit points left just makes the breaking sound.
    if (GetHp() <= 0.0f && GetEnergyWaveSource() != 0) {
        KaMatrix at;
        GetBodyOrWorldMatrix(&at);
        ArticleBlast blast;
        blast.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kStoneBlastEffect);
        blast.layer = kStoneBlastLayer;
        blast.startScale = 1.0f;
        ArticleBlast_Spawn(at, blast);
    }
    SoundMgr_PlaySE(kStoneBreakSound, 1.0f);
    SetDestroyed();
    RemoveFromScene();
}
