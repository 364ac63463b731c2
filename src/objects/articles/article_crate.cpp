/*
 * Flies a scripted crate as a small state machine and decides how it ends. The script's numbers
 * come in through CallProc; Update then runs the step function of the current move mode, and the
 * steps themselves pass the crate from path to hover to attack, while free drop is set straight
 * from the script. StepAttack raises m_Arrived and OnAttackMarkDefeated lowers the mark count;
 * UpdateCustomState reads both to choose between a plain burst and one that may also hurt a
 * player. Circle parameters have to arrive before the init parameters, because InitParam derives
 * the path's end from them.
 */
#include "objects/articles/article_crate.h"

#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/object_math.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_constants.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/follow_effects.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "platform/win32/msvc_rand.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "script/constants/script_ex_param.h"

namespace {

constexpr int32_t kCrateModelBank = 86;
// The constructor adds rand() % 3 to this, so a crate shows model 20, 21 or 22.
constexpr int32_t kCrateFirstModel = 20;
constexpr int32_t kCrateShape = 11;
constexpr int32_t kCrateSparkEffect = 201;
constexpr int32_t kCrateElecEffect = 97;
constexpr float kCrateDegrees = 0.017453292f;
constexpr float kCrateMinDuration = 0.001f;
constexpr float kCrateDropEnd = 25.0f;
constexpr float kCrateFragmentScale = 0.006f;
constexpr float kCrateFragmentSpeed = 0.25f;


// Turns v about an axis through the origin, so callers rotate an offset first and add the centre
// afterwards.
D3DXVECTOR3 CrateRotated(const D3DXVECTOR3& v, const D3DXVECTOR3& axis, float degrees) {
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &axis, degrees * kCrateDegrees);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &turn);
    return out;
}

}  // namespace

ArticleCrate::ArticleCrate(int32_t scriptId, int32_t type)
    : ArticleObject(scriptId, type,
                    DataMgr_CreateObject3D(kCrateModelBank, kCrateFirstModel + msvc::rand() % 3), 1, 0, 1) {
    SetAttackEnabled(0);
    SetDamageEnabled(0);
    SetState(kStateCustom);
}

ArticleCrate::~ArticleCrate() {
    if (m_ElecEffect != nullptr) m_ElecEffect->Detach();
    m_ElecEffect = nullptr;
    ReleaseCollision();
}

// Clears the link only if it still names the caller, so a late call from an earlier effect cannot
// drop a newer one.
void ArticleCrate::ForgetElecEffect(CrateElecEffect* effect) {
    if (m_ElecEffect == effect) m_ElecEffect = nullptr;
}

void ArticleCrate::ReleaseCollision() {
    if (m_Collision == nullptr) return;
    StopListeningToCollision(m_Collision);
    GrabablePtr_Reset(&m_Collision);
}

D3DXVECTOR3 ArticleCrate::GetPosition() const {
    const KaVector& p = GetNode()->GetPosition();
    return D3DXVECTOR3(p.x, p.y, p.z);
}

void ArticleCrate::SetPosition(const D3DXVECTOR3& p) {
    GetNode()->SetPosition(KaVector{p.x, p.y, p.z, 1.0f});
}

void ArticleCrate::CreateCollision() {
    SceneNode* own = GetNode();
    // A repeated call keeps the existing body and collision, so the crate does not end up
    // listening to two.
    if (own == nullptr || m_Collision != nullptr) return;
    RigidBody* body = NewRigidBody(0.0f, ShapeLibrary_GetShape(kCrateShape));
    body->SetCollisionCategories(COLLISION_CATEGORY_ARTICLE, 0);
    SetRigidBody(body);
    SceneNode* node = NewSceneNode(own);
    m_Collision = NewArticleCollision(this, body, 1);
    body->Release();  // the collision and the crate keep it
    ListenToCollision(m_Collision);
    node->Attach(m_Collision);
    node->Release();  // the crate's node keeps it
}

void ArticleCrate::CreateElecSparks() {
    if (GetNode() == nullptr) return;
    KaMatrix at;
    KaMatrixIdentity(&at);
    NodeFollowingEffect* sparks =
        SpawnFollowEffectForCrate(kCrateElecEffect, at, GetNode(), KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    if (sparks == nullptr) return;
    const float s = GetTuningNumber("CRATE_ELEC_EFFECT_SCL");
    sparks->SetScale(KaVector{s, s, s, 1.0f});
}

void ArticleCrate::CallProc(int32_t proc) {
    ArticleObject::CallProc(proc);
    switch (proc) {
        case objects::ARTICLE_PROC_INIT_PARAM:
            InitParam();
            break;
        // These values only wait here: StepHover is the step that reads m_StartAttack, so an order
        // given during the path takes effect once the crate hovers.
        case objects::ARTICLE_PROC_START_ATTACK:
            m_StartAttack = GetExParamBool(1);
            m_Target = ExParamVector(2);
            m_AttackSpeed = GetExParamNumber(5);
            break;
        case objects::ARTICLE_PROC_SET_SCALE: {
            const D3DXVECTOR3 s = ExParamVector(1);
            SetScale(s.x, s.y, s.z);
            break;
        }
        case objects::ARTICLE_PROC_INIT_ROTATE_AXIAS:
            VectorNormalized(ExParamVector(1), &m_SpinAxis);
            m_SpinSpeed = GetExParamNumber(4);
            break;
        // Takes over from whatever mode is running, and no step function leads out of free drop
        // again.
        case objects::ARTICLE_PROC_FREE_DROP:
            m_MoveMode = kModeFreeDrop;
            m_Gravity = GetExParamNumber(1);
            break;
        // Slots 1 to 3 hold the centre, 4 the speed, 5 to 7 the axis and 8 the flag that turns
        // circling on.
        case objects::ARTICLE_PROC_SET_CIRCLE_PARAM:
            m_Circle = GetExParamBool(8);
            m_CircleCentre = ExParamVector(1);
            m_CircleSpeed = GetExParamNumber(4);
            VectorNormalized(ExParamVector(5), &m_CircleAxis);
            break;
        default:
            break;
    }
}

void ArticleCrate::InitParam() {
    m_Start = ExParamVector(1);
    m_CircleAngle = GetExParamNumber(4);
    m_CircleRadius = GetExParamNumber(5);
    m_Duration = GetExParamNumber(6);
    m_HoverAmplitude = GetExParamNumber(7);
    m_HoverSpeed = GetExParamNumber(8);
    m_DamageAmount = GetScriptExParam(9);
    m_DamageSource = GetScriptExParam(10);
    // Without a circle the axis becomes +Y, since a zero axis gives no direction to rotate about.
    if (!m_Circle) m_CircleAxis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXMATRIX toAxis;
    MatrixRotationFromTo(&toAxis, D3DXVECTOR3(0.0f, 1.0f, 0.0f), m_CircleAxis);
    const D3DXVECTOR3 radius(0.0f, 0.0f, m_CircleRadius);
    D3DXVec3TransformCoord(&m_CircleOffset, &radius, &toAxis);
    // The path ends where the circle begins, so the change to hovering makes no jump. With axis
    // +Y, the centre at the origin, radius 10 and angle 90 degrees, the offset (0, 0, 10) turns to
    // (10, 0, 0), which becomes m_End.
    m_End = m_CircleCentre + CrateRotated(m_CircleOffset, m_CircleAxis, m_CircleAngle);
}

void ArticleCrate::Update() {
    if (GetNode() != nullptr && !IsDestroyed()) {
        const float d = FrameTimer_GetDeltaGS();
        switch (m_MoveMode) {
            case kModePath:
                StepPath(d);
                break;
            case kModeHover:
                StepHover(d);
                break;
            case kModeAttack:
                StepAttack(d);
                break;
            case kModeFreeDrop:
                StepFreeDrop(d);
                break;
            default:
                break;
        }
    }
    // The base update comes after the move, so it works with this frame's position.
    ArticleObject::Update();
}

void ArticleCrate::Spin(float d) {
    // The position is read first because the new local matrix replaces the old one whole,
    // translation included.
    const D3DXVECTOR3 at = GetPosition();
    D3DXMATRIX m;
    // A zero axis would scale the model down instead of turning it.
    if (VectorLength(m_SpinAxis) > 0.0f) {
        D3DXMatrixRotationAxis(&m, &m_SpinAxis, m_SpinAngle * kCrateDegrees);
    } else {
        D3DXMatrixIdentity(&m);
    }
    MatrixSetTranslation(&m, at);
    GetNode()->SetLocalMatrix(ToKaMatrix(m));
    m_SpinAngle += d * m_SpinSpeed;
}

void ArticleCrate::StepPath(float d) {
    // A duration closer to zero than 0.001 counts as 1, which keeps a near-zero length out of the
    // easing.
    const float duration = std::fabs(m_Duration) < kCrateMinDuration ? 1.0f : m_Duration;
    D3DXVECTOR3 at;
    EaseOutSineVec3(m_Start, m_End, duration, m_Elapsed, &at);
    SetPosition(at);
    Spin(d);
    m_Elapsed += d;
    // The position was eased with the time before this step was added. With duration 2 and steps
    // of 0.5 the crate is placed at times 0, 0.5, 1, 1.5 and 2, and only then does 2.5 > 2 start
    // the hover.
    if (m_Elapsed > duration) m_MoveMode = kModeHover;
}

void ArticleCrate::StepHover(float d) {
    if (m_Circle) {
        SetPosition(m_CircleCentre + CrateRotated(m_CircleOffset, m_CircleAxis, m_CircleAngle));
        m_CircleAngle += d * m_CircleSpeed;
    } else {
        // The sine starts at angle 0, so bobbing begins exactly at m_End; with amplitude 2 the
        // crate is 2 above it at 90 degrees and 2 below it at 270.
        SetPosition(m_End +
                    D3DXVECTOR3(0.0f, std::sin(m_HoverAngle * kCrateDegrees) * m_HoverAmplitude, 0.0f));
        m_HoverAngle += d * m_HoverSpeed;
    }
    Spin(d);
    // Tested after the hover move, so even an order that came early gets one hover step first.
    if (m_StartAttack) m_MoveMode = kModeAttack;
}

void ArticleCrate::StepAttack(float d) {
    D3DXVECTOR3 target;
    // Converted anew in each step, so the crate keeps homing on the same camera-relative point
    // when the camera moves.
    CameraToWorldPoint(m_Target, &target);
    D3DXVECTOR3 at = GetPosition();
    D3DXVECTOR3 dir = target - at;
    const float dist = VectorLength(dir);
    VectorNormalize(&dir);
    if (dist < d * GetTuningNumber("ARTICLE_CRATE_STOP_ATTACKMARK_DIST") * m_AttackSpeed)
        FadeOutFirstAttackMark();
    at += dir * (m_AttackSpeed * d);
    SetPosition(at);
    // Arrival means the distance before the move was shorter than one step: at speed 10 and d 0.1
    // that is less than 1 unit. The full step is still taken, so the crate may end slightly past
    // the target.
    if (dist < d * m_AttackSpeed) m_Arrived = true;
    Spin(d);
}

// Falls with growing speed and then vanishes without a burst or damage. For a positive constant
// gravity the limit is passed after about 25 units of frame time whatever its strength: gravity 2
// gives a limit of 50, gained at 2 per unit.
void ArticleCrate::StepFreeDrop(float d) {
    D3DXVECTOR3 at = GetPosition();
    at.y -= d * m_DropSpeed;
    SetPosition(at);
    m_DropSpeed += d * m_Gravity;
    if (m_DropSpeed > kCrateDropEnd * m_Gravity) {
        SetDestroyed();
        RemoveFromScene();
    }
}

void ArticleCrate::UpdateCustomState() {
    if (IsDestroyed()) return;
    // The marks are checked before arrival, so a crate whose last mark falls in the frame it
    // arrives bursts without hurting a player.
    if (GetRemainingMarkCount() < 1) {
        Explode();
        return;
    }
    if (!m_Arrived) return;
    if (AreAllAttackMarksTimeUp()) SetDamageEnabled(0);
    // The constructor switches attacking off, so an arriving crate does damage only if it was
    // enabled since; it bursts either way.
    if (IsAttackEnabled()) AttackPlayer();
    Explode();
}

void ArticleCrate::AttackPlayer() {
    if (GetNode() == nullptr) return;
    const D3DXVECTOR3 p = GetPosition();
    const KaVector at{p.x, p.y, p.z, 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    // Without a camera the hit is reported at screen position (0, 0).
    if (KaCamera* camera = CameraTable_GetCamera(articles::kGameCameraSlot))
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(articles::kGameCameraSlot));
    const float position[4] = {screen.x, screen.y, 0.0f, 1.0f};
    PlayerMgr_DamagePlayer(KaMathRandInt(2), -1, m_DamageSource, m_DamageAmount, 0, position, 0, 1.0f);
}

void ArticleCrate::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
    // Only counts down; the burst follows when UpdateCustomState finds no marks left.
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
}

void ArticleCrate::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* /*shot*/) {
    if (kind != RAYCAST_TYPE_PLAYER || IsDestroyed() || GetNode() == nullptr) return;
    D3DXMATRIX turn;
    // Turns the effect's +Y axis onto the surface normal, so the sparks stand out from the face
    // that was hit.
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 1.0f, 0.0f), contact.normal);
    MatrixSetTranslation(&turn, contact.point);
    const D3DXVECTOR3 self = GetPosition();
    SpawnFollowEffectForCrate(
        kCrateSparkEffect, ToKaMatrix(turn), GetNode(),
        KaVector{contact.point.x - self.x, contact.point.y - self.y, contact.point.z - self.z, 1.0f});
}

void ArticleCrate::Explode() {
    if (IsDestroyed()) return;
    KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
    if (GetNode() != nullptr) {
        const D3DXVECTOR3 p = GetPosition();
        at = KaVector{p.x, p.y, p.z, 1.0f};
    }
    if (GetEnergyWaveSource() != 0) ArticleBlast_SpawnBurstLight(at);
    // Gives 5 to 10 fragments, and the loop index doubles as the model number, so no two fragments
    // of one burst ask for the same model.
    const int32_t count = msvc::rand() % 6 + 5;
    const float life = GetTuningNumber("ARTICLE_METEOROLITE_MAX_LIFE");
    KaMatrix place;
    KaMatrixIdentity(&place);
    place.m[12] = at.x;
    place.m[13] = at.y;
    place.m[14] = at.z;
    for (int32_t i = 1; i <= count; ++i) {
        MeteorFragmentSetup setup;
        setup.scriptId = ArticleFragments_NextCrateId();
        setup.model = i;
        setup.kind = ArticleMeteorolite::kCrateFragment;
        setup.scale = kCrateFragmentScale;
        setup.velocity = ArticleMeteorolite_RandomDirection() * kCrateFragmentSpeed;
        setup.life = life;
        ArticleMeteorolite_SpawnFragment(setup, SceneMgr_GetRootNode(), place);
    }
    SetDestroyed();
    RemoveFromScene();
}
