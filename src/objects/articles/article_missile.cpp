// Construction, the scripted flight, the attack and the explosion shared by the missile classes.
#include "objects/articles/article_missile.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "enemy/rotation_helpers.h"
#include "enemy/stage_dp_texture.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/script_statement.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_body.h"
#include "objects/articles/article_constants.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "render/background/dp_tex.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_variants.h"

namespace {

constexpr int32_t kTrailLayer = 11;
constexpr float kTrailEmitterLinger = 100.0f;
constexpr int32_t kQuarterTurnX = 16384;  // 90 degrees in 16-bit angle units
constexpr int32_t kStageDecalTexture = 2;
constexpr int32_t kStageDecal = 2;
constexpr int32_t kTextureSwapGroup = 8;
// Same packing as kBlastSound: the high half is the package and the low half the cue, so 0x2000A
// is package 2, cue 10.
constexpr int32_t kLaunchCues[] = {0x2000A, 0x2000B, 0x2000C, 0x2000D, 0x2000E};
constexpr int32_t kBlastSound = 0x30002;  // package 3, cue 2
constexpr float kImpactViewDistance = 5.0f;
constexpr float kWaypointViewZ = -35.0f;
constexpr float kRandomTangentScale = 6.5f;
constexpr float kPatternTangentScale = 3.5f;
constexpr float kWaypointEndTangent = 26.0f;
constexpr float kImpactEndTangent = 40.0f;
constexpr float kScreenImpactLead = 1.4f;
constexpr float kCloseInFrames = 5.0f;
constexpr float kCurveAxis[3] = {0.0f, 0.0f, 1.0f};

// The random launch's screen boxes by target: x, width, y, height (pixels).
constexpr float kImpactBoxes[6][4] = {
    {250.0f, 370.0f, 150.0f, 210.0f}, {250.0f, 370.0f, 360.0f, 210.0f}, {590.0f, 370.0f, 150.0f, 210.0f},
    {590.0f, 370.0f, 360.0f, 210.0f}, {320.0f, 600.0f, 150.0f, 210.0f}, {320.0f, 600.0f, 360.0f, 210.0f},
};

// w defaults to 0, which suits differences and tangents. Code that needs a point has to set w to 1
// itself, as HermitePoint does on its result.
KaVector MissileVec(float x, float y, float z, float w = 0.0f) {
    return KaVector{x, y, z, w};
}
KaVector MissileSub(const KaVector& a, const KaVector& b) {
    return MissileVec(a.x - b.x, a.y - b.y, a.z - b.z);
}
KaVector MissileScaled(const KaVector& a, float s) {
    return MissileVec(a.x * s, a.y * s, a.z * s);
}
KaVector MissileSum4(const KaVector& a, float sa, const KaVector& b, float sb, const KaVector& c, float sc,
                     const KaVector& d, float sd) {
    return MissileVec(a.x * sa + b.x * sb + c.x * sc + d.x * sd, a.y * sa + b.y * sb + c.y * sc + d.y * sd,
                      a.z * sa + b.z * sb + c.z * sc + d.z * sd);
}
// The unit vector; zero stays zero.
KaVector MissileUnit(const KaVector& v) {
    // The test on length avoids a division by zero, so two coinciding points give a zero tangent
    // instead of an unreadable one.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? MissileScaled(v, 1.0f / length) : MissileVec(0.0f, 0.0f, 0.0f);
}
float MissileSign(bool negative) {
    return negative ? -1.0f : 1.0f;
}

// Turns a camera-space point into a world point by inverting the current view matrix. The result
// is fixed at the moment of the call: later camera movement does not carry it along. If the matrix
// has no inverse, the identity takes its place and the view coordinates pass through unchanged.
KaVector MissileViewToWorld(const KaVector& view) {
    KaMatrix matrix, inverse;
    KaMatrixIdentity(&matrix);
    CamCtrlMgr_GetViewMatrix(&matrix);
    if (D3DXMatrixInverse(reinterpret_cast<D3DXMATRIX*>(&inverse), nullptr,
                          reinterpret_cast<const D3DXMATRIX*>(&matrix)) == nullptr)
        KaMatrixIdentity(&inverse);
    // w is forced to 1, whatever the caller passed, so that the camera's translation is applied as
    // well as its rotation.
    const KaVector local{view.x, view.y, view.z, 1.0f};
    KaVector world;
    KaVecTransformCoord(&world, &inverse, &local);
    world.w = 1.0f;
    return world;
}

}  // namespace

// The type must have a class spec, because its model is read even before the base object exists.
// After that the spec decides which optional parts are built. Nothing here plans a flight; that
// waits for the INIT_PARAM proc and SetStartPos.
Article_Missile::Article_Missile(int32_t scriptId, int32_t type, KaMotion* path, bool trail)
    : ArticleObject(scriptId, type,
                    DataMgr_CreateObject3D(missiles::MissileClassSpecFor(type)->modelBank,
                                           missiles::MissileClassSpecFor(type)->model),
                    1, 0, 0),
      m_Spec(missiles::MissileClassSpecFor(type)),
      m_Type(type) {
    KaMatrixIdentity(&m_LaunchFrame);
    if (m_Spec->playsLaunchCue) PlayLaunchCue();
    ReadCreateParams();
    if (m_Spec->stageTexture) ApplyStageDpTexture(this, kStageDecalTexture, kStageDecal);
    ArticleBody_FollowPath(this, path);
    if (m_Spec->nodeZ != 0.0f) SetPosition(0.0f, 0.0f, m_Spec->nodeZ);
    BuildTrail(trail);
    if (m_Spec->entityScale != 1.0f) SetScale(m_Spec->entityScale, m_Spec->entityScale, m_Spec->entityScale);
    // A negative shape number means a missile without a collision body, and m_Collision then stays
    // as it was initialised.
    if (m_Spec->shape >= 0) {
        const KaVector proxy{0.0f, 0.0f, missiles::kMissileProxyZ, 1.0f};
        m_Collision = ArticleBody_Create(this, ShapeLibrary_GetShape(m_Spec->shape), this, 0,
                                         m_Spec->bodyProxy ? &proxy : nullptr);
        if (m_Collision != nullptr) SetRigidBody(m_Collision->GetBody());
    }
    if (m_Spec->textureSwap) DPTex_Apply(this, kTextureSwapGroup);
    SetAttackEnabled(m_Spec->attackAtPathEnd);
    SetDamageEnabled(m_Spec->damageEnabled);
}

// The emitter, the body and the path entity are let go here, while the object they were attached
// to is still whole; the base destructor runs afterwards.
Article_Missile::~Article_Missile() {
    GrabablePtr_Reset(&m_TrailEmitter);
    ArticleBody_Release(this, &m_Collision);
    RemovePathEntityFromScene();
}

float Article_Missile::LaunchCueVolume(int32_t stage, int32_t scene) {
    if (stage == 3 && scene == 1) return 0.2f;
    if ((stage == 1 && (scene == 2 || scene == 5 || scene == 6)) || (stage == 2 && scene == 4)) return 0.5f;
    return 1.0f;
}

void Article_Missile::PlayLaunchCue() const {
    const int32_t stage = GmMgr_GetStageNo(), scene = GmMgr_GetSceneNo();
    // One missile type launches silently in stage 2, scene 0; the others reach the random choice
    // among the five cues.
    if (m_Type == objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_EXPLODE && stage == 2 && scene == 0) return;
    SoundMgr_PlaySE(kLaunchCues[KaMathRandInt(5)], LaunchCueVolume(stage, scene));
}

// Script parameters count from 1, and a missing one leaves its member at the default. Parameter 3
// fixes the last stretch of the flight: both launches take m_LegTime2b from the difficulty table
// only while it is negative, so a value of 0 or more given here wins.
void Article_Missile::ReadCreateParams() {
    const int32_t count = GetScriptExParamNum();
    if (count >= 1) SetHp(GetExParamNumber(1));
    if (count >= 2) m_DamageOverride = GetScriptExParam(2);
    if (count >= 3) m_LegTime2b = GetExParamNumber(3);
}

void Article_Missile::BuildTrail(bool trail) {
    if (GetNode() == nullptr) return;
    const missiles::MissileTrail& trailLook = m_Spec->trail;
    // The `trail` argument switches the emitter alone. The effect further down depends just on the
    // spec, so a missile built with trail off can still carry it.
    if (trail && trailLook.emitter >= 0) {
        EntityNodeBinder* binder = NewEntityNodeBinderWithOffset(
            this, 0, KaVector{0.0f, 0.0f, trailLook.emitterZ, 1.0f}, SceneNodeRotation{});
        // Its play range (-1, -1) is "no range": the emitter plays throughout.
        PlixEmitter_Create(&m_TrailEmitter, 0, DataMgr_GetCameraMotion(kCommonEffectBank, trailLook.emitter),
                           kTrailEmitterLinger, binder, kTrailLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        binder->Release();  // the entity's node keeps it
    }
    if (trailLook.effect >= 0) {
        EntityNodeBinder* binder = NewEntityNodeBinderWithOffset(
            this, 0, KaVector{0.0f, 0.0f, trailLook.effectZ, 1.0f}, SceneNodeRotation{kQuarterTurnX, 0, 0});
        const float s = trailLook.effectScale;
        // No handle is kept for this effect, unlike the emitter, which the destructor resets
        // through m_TrailEmitter.
        PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, trailLook.effect), binder,
                          kTrailLayer, KaVector{s, s, s, 1.0f}, 0.0f);
        binder->Release();
    }
}

void Article_Missile::Update() {
    ArticleObject::Update();
    // The base update may already have destroyed the missile; a flight step after that could still
    // damage the player or move the node.
    if (!IsDestroyed()) UpdateFlight();
}

void Article_Missile::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    // A defeated mark just lowers the count. The missile is neither damaged nor exploded from
    // here.
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
}

void Article_Missile::CallProc(int32_t proc) {
    switch (proc) {
        case objects::ARTICLE_PROC_INIT_PARAM:
            HandleInitParam();
            break;
        case objects::ARTICLE_PROC_START_ATTACK:
            // Lifts the hold that LaunchPattern sets. UpdateFlight reads it once the first leg's
            // time is over, so a call before then makes the missile pass the waypoint without
            // stopping.
            m_HoldAtWaypoint = 0;
            break;
        case objects::ARTICLE_PROC_GET_EXIST_TIME:
            ReportExistTime();
            break;
        case objects::ARTICLE_PROC_EXPLODE:
            Explode();
            break;
        case objects::ARTICLE_PROC_EXPLODE_ATTACK_PLAYER:
            // The blast comes first. AttackPlayer still runs when Explode returns early on a
            // missile that is already destroyed.
            Explode();
            AttackPlayer();
            break;
        default:
            ArticleObject::CallProc(proc);
            break;
    }
}

// Parameter 1 selects the launch: 0 is random, 1 is a pattern and needs at least four parameters.
// Any other combination changes nothing. The optional last parameter is stored and takes effect in
// the closing frames of the flight, where UpdateFlight hands it to SetDamageEnabled.
void Article_Missile::HandleInitParam() {
    const int32_t count = GetScriptExParamNum();
    const int32_t mode = GetScriptExParam(1);
    if (mode == 0) {
        LaunchRandom();
        if (count >= 2) m_ShootableAtImpact = GetExParamBool(2) ? 1 : 0;
    } else if (mode == 1 && count > 3) {
        const int32_t pattern = GetScriptExParam(2), slot = GetScriptExParam(3);
        // The pair has to be checked before LaunchPattern, which uses pattern - 1 and slot as
        // direct indices into the aim table. A rejected pair leaves the flight times, target and
        // hold untouched.
        if (!missiles::MissilePatternPoints(pattern, slot, &m_Waypoint, &m_ImpactPoint)) {
            VoPrintWarning(
                "[Article] missile %d: pattern %d slot %d is outside the pattern tables: no launch\n",
                GetScriptId(), pattern, slot);
            return;
        }
        (void)GetScriptExParam(4);  // the volley size; the flight does not depend on it
        LaunchPattern(pattern, slot);
        if (count >= 5) m_ShootableAtImpact = GetExParamBool(5) ? 1 : 0;
    }
}

// Picks a screen box as the target, turns a random pixel in it into an impact point just in front
// of the camera, and picks a waypoint deeper in the view. The missile thus flies to the waypoint
// first and then comes back towards the camera.
void Article_Missile::LaunchRandom() {
    m_HoldAtWaypoint = 0;
    m_Target = KaMathRandInt(6);
    // For target 0 the box gives x from 250 to 620 and y from 150 to 360. Targets 4 and 5 use the
    // wide boxes from 320 to 920, and DamageTargetPlayer treats them as aimed at both players.
    const float* box = kImpactBoxes[m_Target];
    const float x = box[0] + KaMathRandFloat(box[1]);
    const float y = box[2] + KaMathRandFloat(box[3]);
    D3DXVECTOR3 direction(0.0f, 0.0f, -1.0f);
    ScreenPointToViewDirection(x, y, articles::kGameCameraSlot, &direction);
    // The camera looks along negative z, so the default direction would give (0, 0, -5), well
    // short of the waypoint's z of -35.
    const KaVector impactView{direction.x * kImpactViewDistance, direction.y * kImpactViewDistance,
                              direction.z * kImpactViewDistance, 1.0f};

    const missiles::MissileFlightRow& row =
        missiles::MissileFlightRowFor(missiles::kMissileRandomFlightTable, DiffMgr_GetStartLevel());
    m_LegTime1 = row.legTime1;
    m_LegTime2a = row.legTime2a;
    // A time of 0 or more came from the script's third creation parameter and must survive the
    // launch.
    if (m_LegTime2b < 0.0f) m_LegTime2b = row.legTime2b;
    const float a = kRandomTangentScale * row.tangentX, b = kRandomTangentScale * row.tangentY,
                c = kRandomTangentScale * row.tangentZ;

    const float s1 = KaMathRandInt(2) != 0 ? 1.0f : -1.0f;
    // d and e share the sign s1, so the waypoint's sideways and vertical distances are both
    // widened or both narrowed. With a waypointBase of 3, d lies between 10 and 12 and e between 4
    // and 6, or both sit up to 1 lower when s1 is negative.
    const float d = KaMathRandFloat(1.0f) * s1 + row.waypointBase + 8.0f;
    const float e = KaMathRandFloat(1.0f) * s1 + row.waypointBase + 2.0f;
    const float s2 = MissileSign(KaMathRandInt(2) != 0);
    const float s3 = MissileSign(KaMathRandInt(2) != 0);

    KaVector tangent{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector way{0.0f, 0.0f, kWaypointViewZ, 1.0f};
    // Cases 0 to 5 place the waypoint left, centre or right, above and then below the view axis.
    // The sideways tangent points to the waypoint's own side, so the path swings outwards. In the
    // side cases its vertical sign is drawn separately, while the centre cases keep it on the
    // waypoint's side.
    switch (KaMathRandInt(8)) {
        case 0:
            tangent = MissileVec(-a, s3 * b, c), way.x = -d, way.y = e;
            break;
        case 1:
            tangent = MissileVec(KaMathRandFloat(50.0f) - 25.0f, b, c), way.x = 0.0f, way.y = e;
            break;
        case 2:
            tangent = MissileVec(a, s3 * b, c), way.x = d, way.y = e;
            break;
        case 3:
            tangent = MissileVec(-a, s3 * b, c), way.x = -d, way.y = -e;
            break;
        case 4:
            tangent = MissileVec(KaMathRandFloat(50.0f) - 25.0f, -b, c), way.x = 0.0f, way.y = -e;
            break;
        case 5:
            tangent = MissileVec(a, s3 * b, c), way.x = d, way.y = -e;
            break;
        // The last two cases stay near the centre column and ignore the table's tangent: x within
        // 3 of the axis and y between 3 and 9 here, mirrored to -9 to -3 in the default case.
        case 6: {
            tangent.x = s2 * KaMathRandFloat(12.0f);
            tangent.y = s3 * KaMathRandFloat(12.0f);
            tangent.z = 20.0f;
            way.x = s2 * KaMathRandFloat(3.0f);
            way.y = s3 * KaMathRandFloat(3.0f) + 6.0f;
            break;
        }
        default: {
            tangent.x = s2 * KaMathRandFloat(12.0f);
            tangent.y = s3 * KaMathRandFloat(12.0f);
            tangent.z = 20.0f;
            way.x = s2 * KaMathRandFloat(3.0f);
            way.y = s3 * KaMathRandFloat(3.0f) - 6.0f;
            break;
        }
    }
    // Just the two points go through the view matrix. The tangent is stored as drawn, and
    // SetStartPos uses it along world axes.
    m_Waypoint = MissileViewToWorld(way);
    m_ImpactPoint = MissileViewToWorld(impactView);
    m_LaunchTangent = tangent;
}

// Expects a pattern counted from 1 and a slot counted from 0, already accepted by
// MissilePatternPoints. The missile will stop at its waypoint until START_ATTACK clears the hold.
void Article_Missile::LaunchPattern(int32_t pattern, int32_t slot) {
    m_HoldAtWaypoint = 1;
    const missiles::MissileFlightRow& row =
        missiles::MissileFlightRowFor(missiles::kMissilePatternFlightTable, DiffMgr_GetStartLevel());
    m_LegTime1 = row.legTime1;
    m_LegTime2a = row.legTime2a;
    if (m_LegTime2b < 0.0f) m_LegTime2b = row.legTime2b;
    // Here x and y are scaled but z is taken straight from the table, whereas the random launch
    // scales all three.
    const float a = kPatternTangentScale * row.tangentX, b = kPatternTangentScale * row.tangentY,
                c = row.tangentZ;

    switch (missiles::kMissilePatternAims[pattern - 1][slot]) {
        case missiles::PatternAim::kFirst:
            m_Target = 0;
            break;
        case missiles::PatternAim::kSecond:
            m_Target = 2;
            break;
        case missiles::PatternAim::kEither:
            // Gives 1 or 2, which DamageTargetPlayer maps to player 0 and player 1, so this is an
            // even choice between the players.
            m_Target = 1 + KaMathRandInt(2);
            break;
        // The target keeps its earlier value. If that is still kTargetUnset, the missile's screen
        // position on arrival decides who is hit.
        case missiles::PatternAim::kKeep:
            break;
    }

    const int32_t tangentCase = KaMathRandInt(6);
    const float s = MissileSign(KaMathRandInt(2) != 0);
    // Six draws fold into three directions of equal chance: 0 and 3 go left, 1 and 4 go up or
    // down, and 2 and 5 go right through the default.
    switch (tangentCase) {
        case 0:
        case 3:
            m_LaunchTangent = MissileVec(-a, s * b, c);
            break;
        case 1:
            m_LaunchTangent = MissileVec(KaMathRandFloat(50.0f) - 25.0f, b, c);
            break;
        case 4:
            m_LaunchTangent = MissileVec(KaMathRandFloat(50.0f) - 25.0f, -b, c);
            break;
        default:
            m_LaunchTangent = MissileVec(a, s * b, c);
            break;
    }
    missiles::MissilePatternPoints(pattern, slot, &m_Waypoint, &m_ImpactPoint);
}

// Call it after a launch, since it copies the tangent, waypoint and impact point the launch chose.
// The curve is kept relative to the start: from (10, 0, 0) a waypoint at (0, 0, 50) becomes (-10,
// 0, 50), and EvaluateFlightCurve adds the 10 back. The leg number and its clock are not reset
// here.
void Article_Missile::SetStartPos(const KaVector& point) {
    KaMatrixIdentity(&m_LaunchFrame);
    m_LaunchFrame.m[12] = point.x;
    m_LaunchFrame.m[13] = point.y;
    m_LaunchFrame.m[14] = point.z;
    m_P0 = MissileVec(0.0f, 0.0f, 0.0f, 1.0f);
    m_T0 = m_LaunchTangent;
    m_P2 = MissileSub(m_ImpactPoint, point);
    m_P1 = MissileSub(m_Waypoint, point);
    // The missile reaches the waypoint already heading for the impact point, so the next leg
    // begins without a kink.
    m_T1 = MissileScaled(MissileUnit(MissileSub(m_P2, m_P1)), kWaypointEndTangent);
}

// Leg 0 runs from the start to the waypoint. Legs 1 and 2 are two parts of a single curve from the
// waypoint to the impact point, sharing one clock, and leg 2 also handles the arrival.
void Article_Missile::UpdateFlight() {
    // A path entity with a motion moves the missile by itself; the curve must not overwrite its
    // position.
    if (GetPathEntity() != nullptr && GetPathEntity()->GetMotion() != nullptr) return;
    const float dt = FrameTimer_GetDeltaGS();
    switch (m_FlightLeg) {
        case 0:
            m_LegElapsed += dt;
            if (m_LegElapsed <= m_LegTime1) {
                EvaluateFlightCurve(m_LegElapsed, m_LegTime1);
                break;
            }
            // Pins the missile to the exact end of the leg even when the frame step overshot it.
            // While held, this repeats on each update and the missile stands still at the
            // waypoint.
            EvaluateFlightCurve(m_LegTime1, m_LegTime1);
            if (m_HoldAtWaypoint != 0) break;
            m_FlightLeg = 1;
            m_LegElapsed = 0.0f;
            // The order matters: each start value takes over the old end value before that is
            // replaced, and the new m_T1 needs m_P1 while it is still the waypoint. Both tangents
            // then lie along the line from waypoint to impact, with lengths 26 and 40, so the
            // second curve is a straight run whose speed varies.
            m_P0 = m_P1;
            m_T0 = m_T1;
            m_T1 = MissileScaled(MissileUnit(MissileSub(m_P2, m_P1)), kImpactEndTangent);
            m_P1 = m_P2;
            break;
        case 1:
            // Progress is measured over the sum of both times and the clock is not reset for leg
            // 2. With times of 40 and 20, leg 1 hands over about two thirds of the way through the
            // curve's time.
            EvaluateFlightCurve(m_LegElapsed, m_LegTime2a + m_LegTime2b);
            m_LegElapsed += dt;
            if (m_LegElapsed > m_LegTime2a) m_FlightLeg = 2;
            break;
        default: {
            m_LegElapsed += dt;
            const float total = m_LegTime2a + m_LegTime2b;
            if (m_LegElapsed <= total) {
                // With a total of 60 this starts at 55 and repeats on each update until arrival.
                if (total - m_LegElapsed <= kCloseInFrames) {
                    SetDamageEnabled(m_ShootableAtImpact);
                    SetState(kStateIdle);
                }
                EvaluateFlightCurve(m_LegElapsed, total);
                break;
            }
            if (!m_Arrived) {
                // The flag makes the damage a single event, though this branch runs again on each
                // update of the hold. A result of 0 puts the counter past the limit, so the
                // missile explodes in this same update; otherwise it waits at the impact point,
                // counted in updates and not in elapsed time.
                m_Arrived = true;
                if (DamageTargetPlayer() == 0) m_ArrivalCounter = kArrivalHoldFrames + 1;
            }
            ++m_ArrivalCounter;
            if (m_ArrivalCounter > kArrivalHoldFrames) {
                Explode();
            } else {
                EvaluateFlightCurve(total, total);
            }
            break;
        }
    }
}

// Cubic Hermite curve: f = 0 gives p0 and f = 1 gives p1, with t0 and t1 as the slopes there.
// Halfway the weights are 0.5 for both points, 0.125 for t0 and -0.125 for t1.
KaVector Article_Missile::HermitePoint(const KaVector& p0, const KaVector& t0, const KaVector& p1,
                                       const KaVector& t1, float f) {
    const float f2 = f * f, f3 = f2 * f;
    KaVector p = MissileSum4(p0, 2.0f * f3 - 3.0f * f2 + 1.0f, t0, f3 - 2.0f * f2 + f, p1,
                             3.0f * f2 - 2.0f * f3, t1, f3 - f2);
    p.w = 1.0f;
    return p;
}

// Derivative of HermitePoint by f, giving t0 at f = 0 and t1 at f = 1. It is not divided by the
// leg's time, so use it as a direction and not as a speed per frame. Note that t1 is passed before
// p1 in the sum.
KaVector Article_Missile::HermiteTangent(const KaVector& p0, const KaVector& t0, const KaVector& p1,
                                         const KaVector& t1, float f) {
    const float f2 = f * f;
    return MissileSum4(p0, 6.0f * f2 - 6.0f * f, t0, 3.0f * f2 - 4.0f * f + 1.0f, t1, 3.0f * f2 - 2.0f * f,
                       p1, 6.0f * f - 6.0f * f2);
}

void Article_Missile::EvaluateFlightCurve(float t, float legTime) {
    // A leg of no length (or of unreadable times) stands at its end.
    float f = legTime != 0.0f ? 1.0f - (legTime - t) / legTime : 1.0f;
    if (!std::isfinite(f)) f = 1.0f;
    // Both results are stored before the node is checked, so they stay current even when there is
    // nothing to move.
    m_CurvePosition = HermitePoint(m_P0, m_T0, m_P1, m_T1, f);
    m_CurveTangent = HermiteTangent(m_P0, m_T0, m_P1, m_T1, f);
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    node->SetPosition(KaVector{m_CurvePosition.x + m_LaunchFrame.m[12],
                               m_CurvePosition.y + m_LaunchFrame.m[13],
                               m_CurvePosition.z + m_LaunchFrame.m[14], 1.0f});
    FaceNodeAlong(node, kCurveAxis, m_CurveTangent, RotationMatrixToEuler);
}

int32_t Article_Missile::PlayerForScreenX(float x) {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // A point exactly on the middle line counts as player 0: at a width of 1280, 640 gives 0 and
    // 641 gives 1.
    return x > static_cast<float>(width) / 2.0f ? 1 : 0;
}

KaVector Article_Missile::ProjectToScreen(const KaVector& world) {
    // Without a game camera this stays at (0, 0, 0), which PlayerForScreenX assigns to player 0.
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(articles::kGameCameraSlot)) {
        const KaVector at{world.x, world.y, world.z, 1.0f};
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(articles::kGameCameraSlot));
    }
    return screen;
}

KaVector Article_Missile::CurrentWorldPosition() const {
    KaMatrix world;
    GetWorldMatrix(&world);
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

// Settles who is hit, where on the screen and how hard, and returns PlayerMgr_DamagePlayer's
// result, which UpdateFlight uses to choose between waiting and exploding at once. Targets 0 and 1
// mean player 0, 2 and 3 player 1, and other set targets both.
int32_t Article_Missile::DamageTargetPlayer() {
    int32_t player = articles::kBothPlayers;
    KaVector own{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_Target == kTargetUnset) {
        own = ProjectToScreen(CurrentWorldPosition());
        player = PlayerForScreenX(own.x);
    } else if (m_Target == 0 || m_Target == 1) {
        player = 0;
    } else if (m_Target == 2 || m_Target == 3) {
        player = 1;
    }
    KaVector screen = own;
    // The missile's own screen position is kept just for an unset target whose spec asks for it.
    // Otherwise the hit is shown at the planned impact point, moved 1.4 units further along the
    // final heading.
    if (m_Target != kTargetUnset || !m_Spec->ownScreenPositionWhenUnset) {
        const KaVector lead = MissileScaled(MissileUnit(m_T1), kScreenImpactLead);
        screen = ProjectToScreen(
            KaVector{m_ImpactPoint.x + lead.x, m_ImpactPoint.y + lead.y, m_ImpactPoint.z + lead.z, 1.0f});
    }
    // An override of 0 counts as a real value and gives zero damage; a negative one means the
    // tuning value applies.
    const int32_t damage = m_DamageOverride >= 0 ? m_DamageOverride : GetTuningInt("ARTICLE_MISSILE_DAMAGE");
    const float position[4] = {screen.x, screen.y, screen.z, screen.w};
    return PlayerMgr_DamagePlayer(player, -1, kMissileDamageSource, damage, 0, position, 0, 1.0f);
}

PlixEffect* Article_Missile::SpawnBlastEffect(const PlixEffectData* data) {
    KaMatrix at;
    GetBodyOrWorldMatrix(&at);
    ArticleBlast blast;
    blast.effect = data;
    blast.layer = m_Spec->blastLayer;
    blast.startScale = m_Spec->blastStartScale;
    blast.scaleByDistance = m_Spec->blastScaled;
    blast.driftEntity = m_Spec->driftOnPath ? GetPathEntity() : this;
    return ArticleBlast_Spawn(at, blast);
}

void Article_Missile::PlayBlastSound() const {
    ArticleBlast_PlaySound(kBlastSound, CurrentWorldPosition());
}

void Article_Missile::StandardBlast() {
    // Both conditions gate the effect alone; the sound plays in either case.
    if (GetExplodeType() != objects::ARTICLE_EXPLODE_TYPE_NULL && GetEnergyWaveSource() != 0)
        SpawnBlastEffect(DataMgr_GetCameraMotion(kCommonEffectBank, m_Spec->blastEffect));
    PlayBlastSound();
}

void Article_Missile::Vanish() {
    // This flag is what stops further flight steps in Update and makes a later Explode return at
    // once.
    SetDestroyed();
    RemoveFromScene();
}

void Article_Missile::Explode() {
    // A second call (shot in the frame it arrived) must not blow it up twice.
    if (IsDestroyed()) return;
    // Other blast forms get neither effect nor sound from this method; the missile just vanishes.
    if (m_Spec->blastForm == missiles::BlastForm::kStandard) StandardBlast();
    Vanish();
}

// Hands the script the planned flight time through RETURN_VALUE. Time spent held at the waypoint
// or waiting after arrival is not included. The launch fills in the leg times, so ask after
// INIT_PARAM.
void Article_Missile::ReportExistTime() const {
    const double total = static_cast<double>(m_LegTime1) + m_LegTime2a + m_LegTime2b;
    char number[64];
    // Starting from an error code lets a total that is not finite skip the conversion and take the
    // same direct route as a number too long for the buffer. A total of 90.5 is written as
    // 90.500000.
    std::to_chars_result converted{number, std::errc::value_too_large};
    if (std::isfinite(total))
        converted = std::to_chars(number, number + sizeof(number) - 1, total, std::chars_format::fixed, 6);
    char statement[SCRIPT_STATEMENT_SIZE];
    if (converted.ec != std::errc()) {
        SetScriptGlobalNumber("RETURN_VALUE", total);
        return;
    }
    *converted.ptr = '\0';
    // If the statement cannot be formatted, the global is set directly, so the script receives the
    // value either way.
    if (ScriptStatement_Format(statement, "RETURN_VALUE=%s", number)) {
        RunScriptString(statement);
    } else {
        SetScriptGlobalNumber("RETURN_VALUE", total);
    }
}
