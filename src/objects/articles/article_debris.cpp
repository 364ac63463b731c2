/*
 * Runs a piece of debris whose movement belongs to the physics engine, from launch to burst or
 * fade. The init call creates a rigid body and hangs the debris's own node beneath the collision's
 * node, after which state calls set the force, damping, sleep behaviour and launch velocity. From
 * there it ends in one of two ways: OnContact marks it as landed and Update fades it out, or OnHit
 * wears down its hit points until Explode scatters fragments. Both ways retire the collision
 * before the debris leaves the scene, and the destroyed flag keeps later hits from acting on it.
 */
#include "objects/articles/article_debris.h"

#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy_rigid_body.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "objects/articles/article_blast.h"
#include "objects/articles/article_constants.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "platform/win32/msvc_rand.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace {

constexpr float kDebrisStartHp = 150.0f;
constexpr float kDebrisBodyRadius = 4.0f;
constexpr int32_t kDebrisStateFreeFlight = 1;
constexpr int32_t kDebrisStateSettle = 2;
constexpr int32_t kDebrisStateLaunch = 3;
constexpr int32_t kDebrisSparkEffect = 112;
constexpr int32_t kDebrisEffectLayer = 11;
constexpr int32_t kDebrisHitCues[11] = {
    0x80004, 0x80005, 0x80006, 0x80007, 0x80008, 0x80009,
    0x8000A, 0x8000B, 0x8000C, 0x8000D, 0x8000E};  // package 8, cues 4 to 14
constexpr int32_t kDebrisBurstCue = 0x30000;       // package 3, cue 0
constexpr int32_t kDebrisBurstThrottleGroup = 1;
constexpr float kDebrisFragmentSpeed = 0.25f;
constexpr float kDebrisDarkenFrom = 15.0f;
constexpr float kDebrisFadeFrom = 45.0f;
constexpr float kDebrisGoneAfter = 75.0f;
// Has to match the length of both phases, 15 to 45 and 45 to 75; otherwise the darkening or the
// alpha would not reach its end value when its phase closes.
constexpr float kDebrisFadeWindow = 30.0f;
constexpr float kDebrisDarkening = -4.0f;
constexpr int32_t kDebrisFadeSortGroup = 126;

// The runtime's rand() goes up to 32767, so both 0 and 1 can come out.
float DebrisRandUnit() {
    return static_cast<float>(msvc::rand()) / 32767.0f;
}

btVector3 DebrisToBullet(const D3DXVECTOR3& v) {
    return btVector3(v.x, v.y, v.z);
}

// The translation sits in elements 12 to 14, the last row of the row-vector layout.
KaMatrix DebrisTranslation(const KaVector& at) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

}  // namespace

Article_Debris::Article_Debris(int32_t scriptId, KaObject3D* model)
    : ArticleObject(scriptId, objects::ARTICLE_TYPE_DEBRIS, model, model != nullptr ? 1 : 0, 0, 0) {
    SetDamageEnabled(1);
    // A starting value only: CreateBody replaces it with the tuned hit points.
    SetHp(kDebrisStartHp);
}

Article_Debris::~Article_Debris() {
    // This moves a live collision into m_RetiredCollision, so the lines below end the listening
    // for a collision that was still active as well as for one retired earlier.
    ReleaseCollision();
    if (m_RetiredCollision != nullptr) StopListeningToCollision(m_RetiredCollision);
    GrabablePtr_Reset(&m_RetiredCollision);
}

DebrisRigidBody* Article_Debris::GetDebrisBody() const {
    return dynamic_cast<DebrisRigidBody*>(GetRigidBody());
}

void Article_Debris::ReleaseCollision() {
    if (m_Collision == nullptr) return;
    m_Collision->RemoveFromScene();
    // A shot's hit signal may be calling this debris right now: it stops listening only as it
    // goes itself, and a dead collision's further hits find it destroyed.
    GrabablePtr_Reset(&m_RetiredCollision);
    // The reference is handed over rather than dropped, which keeps the collision alive until the
    // destructor. Clearing m_Collision afterwards makes a second release do nothing.
    m_RetiredCollision = m_Collision;
    m_Collision = nullptr;
}

void Article_Debris::CreateBody() {
    SceneNode* own = GetNode();
    SceneNode* root = SceneMgr_GetRootNode();
    if (own == nullptr || root == nullptr) return;
    if (m_Collision != nullptr) {
        VoPrintf("Article_Debris %d: the body exists already; the new speeds apply from the next launch\n",
                 GetScriptId());
        return;
    }
    SphereShape* shape = NewSphereShape(kDebrisBodyRadius);
    // The body takes its start from the node's position, so this must come before the node's
    // matrix is reset below.
    DebrisRigidBody* body = NewDebrisRigidBody(GetTuningNumber("DEBRIS_DEFAULT_MASS"), shape,
                                               DebrisTranslation(own->GetPosition()));
    shape->Release();  // the body keeps it
    SceneNode* node = NewSceneNode(root);
    m_Collision = NewArticleCollision(this, body, 0);
    SetRigidBody(body);
    body->SetContactDelegate(this, &Article_Debris::OnContact, 0);
    ListenToCollision(m_Collision);
    node->Attach(m_Collision);
    body->Release();  // the collision and the article keep it
    // The model follows the body: the debris's node moves under the collision's.
    own->Grab();
    if (SceneNode* parent = own->GetParent()) parent->RemoveChild(own);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The body already carries the start position. Kept here too it would count twice: a start at
    // x = 10 would show the model at 20.
    own->SetLocalMatrix(identity);
    node->AddChild(own);
    own->Release();
    node->Release();  // the root keeps it
    // Bullet puts slow bodies to sleep; this state keeps a gently drifting one simulated.
    body->GetLibraryBody()->forceActivationState(DISABLE_DEACTIVATION);
    SetHp(GetTuningNumber("ARTICLE_DEBRIS_HP"));
}

// The force is remembered even without a body, because OnContact reads its y to tell whether the
// debris is falling.
void Article_Debris::SetForce(const D3DXVECTOR3& force) {
    m_Force = force;
    if (DebrisRigidBody* body = GetDebrisBody()) body->SetForce(force.x, force.y, force.z);
}

void Article_Debris::RandomLaunch() {
    RigidBody* body = GetRigidBody();
    if (body == nullptr) return;
    const float sx = 2.0f * (DebrisRandUnit() - 0.5f);
    const float sy = 2.0f * (DebrisRandUnit() - 0.5f);
    const float sz = 2.0f * (DebrisRandUnit() - 0.5f);
    D3DXVECTOR3 spin;
    // Normalising leaves only a direction from the random numbers, so m_SpinSpeed alone sets how
    // fast it turns. The linear velocity below works the same way: a roll of (-0.5, 0, 0) becomes
    // (-1, 0, 0) times m_LaunchSpeed.
    VectorNormalized(D3DXVECTOR3(sx, sy, sz), &spin);
    body->GetLibraryBody()->setAngularVelocity(DebrisToBullet(spin * m_SpinSpeed));
    // x in [-1, 0]: the launch never heads along +x.
    const float vx = DebrisRandUnit() - 1.0f;
    const float vy = 2.0f * (DebrisRandUnit() - 0.5f);
    const float vz = 2.0f * (DebrisRandUnit() - 0.5f);
    D3DXVECTOR3 velocity;
    VectorNormalized(D3DXVECTOR3(vx, vy, vz), &velocity);
    body->GetLibraryBody()->setLinearVelocity(DebrisToBullet(velocity * m_LaunchSpeed));
}

// Each of the three known states takes a new force from slots 2 to 4, replacing the one set
// before; another value is only recorded. Free flight and launch both throw the debris afresh, but
// a launched body may fall asleep later while one in free flight may not. Settling keeps the
// current velocity and lets the body come to rest.
void Article_Debris::ApplyRequestedState(int32_t state) {
    m_RequestedState = state;
    if (state != kDebrisStateFreeFlight && state != kDebrisStateSettle && state != kDebrisStateLaunch) return;
    const D3DXVECTOR3 force(GetExParamNumber(2), GetExParamNumber(3), GetExParamNumber(4));
    SetForce(force);
    RigidBody* body = GetRigidBody();
    if (body == nullptr) return;
    btRigidBody* library = body->GetLibraryBody();
    // forceActivationState: setActivationState cannot take a body out of DISABLE_DEACTIVATION.
    if (state == kDebrisStateFreeFlight) {
        library->forceActivationState(DISABLE_DEACTIVATION);
        // Clears friction that an earlier settle state may have left on the body.
        library->setDamping(0.0f, 0.0f);
        RandomLaunch();
    } else if (state == kDebrisStateSettle) {
        library->forceActivationState(WANTS_DEACTIVATION);
        if (GetExParamBool(5)) {
            library->setDamping(GetTuningNumber("DEBRIS_LINEAR_FRICTION"),
                                GetTuningNumber("DEBRIS_ANGULAR_FRICTION"));
        } else {
            library->setDamping(0.0f, 0.0f);
        }
    } else {
        library->forceActivationState(ACTIVE_TAG);
        library->setDamping(0.0f, 0.0f);
        RandomLaunch();
    }
}

void Article_Debris::CallProc(int32_t proc) {
    switch (proc) {
        case objects::ARTICLE_PROC_INIT_PARAM:
            // The speeds are stored before the body is made, so a repeated init call still changes
            // them although CreateBody then returns early.
            m_LaunchSpeed = GetExParamNumber(1);
            m_SpinSpeed = GetExParamNumber(2);
            CreateBody();
            break;
        case objects::ARTICLE_PROC_SET_SCALE: {
            const float s = GetExParamNumber(1);
            SetScale(s, s, s);
            // The collision sphere is scaled along with the model: a scale of 0.5 turns its radius
            // of 4 into 2. Before the init call there is no body, and only the model changes.
            RigidBody* body = GetRigidBody();
            if (body != nullptr && body->GetShape() != nullptr &&
                body->GetShape()->GetLibraryShape() != nullptr)
                body->GetShape()->GetLibraryShape()->setLocalScaling(btVector3(s, s, s));
            break;
        }
        case objects::ARTICLE_PROC_SET_STATE:
            ApplyRequestedState(GetScriptExParam(1));
            break;
        case objects::ARTICLE_PROC_KILL_GRAVITY:
            // With the stored y at 0, OnContact no longer counts a touch as a landing either.
            SetForce(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
            break;
        case objects::ARTICLE_PROC_USE_BIG_EFFECT:
            m_Big = true;
            break;
        case objects::ARTICLE_PROC_NEED_PLAY_SE:
            m_PlaySE = GetExParamBool(1);
            break;
        default:
            break;
    }
}

void Article_Debris::OnContact(const Contact* contact) {
    RigidBody* body = GetRigidBody();
    if (m_Landed || body == nullptr || contact == nullptr) return;
    // The debris may be on either side of the contact pair, so the other body is whichever one is
    // not its own.
    RigidBody* other = contact->firstBody == body ? contact->secondBody : contact->firstBody;
    if (other == nullptr || other == body) return;
    // Only a downward force makes a touch a landing, so drifting debris can brush the same group
    // without starting to fade. The flag is never cleared, and the fade itself runs from Update.
    if (m_Force.y < 0.0f && other->GetGroup() == kLandingGroup) m_Landed = true;
}

void Article_Debris::Update() {
    ArticleObject::Update();
    if (m_Landed && !IsDestroyed()) StepFade();
}

void Article_Debris::StepFade() {
    m_FadeTime += FrameTimer_GetDeltaGS();
    const float t = m_FadeTime;
    // Nothing changes for the first 15 units after landing. At t = 30 the colour is 15 / 30 * -4 =
    // -2, and it stays at -4 once the alpha phase begins; at t = 60 the alpha is 1 - 15 / 30 =
    // 0.5.
    if (t > kDebrisDarkenFrom && t <= kDebrisFadeFrom) {
        const float c = (t - kDebrisDarkenFrom) / kDebrisFadeWindow * kDebrisDarkening;
        SetColor(c, c, c);
    } else if (t > kDebrisFadeFrom && t <= kDebrisGoneAfter) {
        SetAlpha(1.0f - (t - kDebrisFadeFrom) / kDebrisFadeWindow);
        SetLayerOverride(1, kDebrisFadeSortGroup);
    } else if (t > kDebrisGoneAfter) {
        ReleaseCollision();
        SetDestroyed();
        RemoveFromScene();
    }
}

void Article_Debris::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    if (kind != RAYCAST_TYPE_PLAYER || data == nullptr || IsDestroyed()) return;
    const auto& shot = *static_cast<const ShotHitInfo*>(data);
    const int32_t player = shot.player;
    // Checked before the damage is subtracted, so the shot that destroys the debris still counts
    // as a hit.
    if (IsDamageEnabled() && GetHp() > 0.0f) {
        PlayerMgr_Command(player, articles::kCmdCountHit, 0, 0, 0);
        GameStatistics_Record(articles::kStatShotHit, player, 0, 0);
    }
    SetHp(GetHp() - static_cast<float>(ArticleDamageFromFloat(shot.damage)));
    if (GetHp() <= 0.0f) {
        const int32_t score = GetDestructionScore();
        PlayerMgr_Command(player, articles::kCmdAddScore, score, articles::kScoreTypeArticle,
                          objects::ARTICLE_TYPE_DEBRIS);
        PlayerMgr_Command(player, articles::kCmdShowBonus, score, 0, 0);
        // The function carries on after this, so the destroying shot also leaves its spark at the
        // contact point.
        Explode();
    }
    D3DXMATRIX turn;
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 1.0f, 0.0f), contact.normal);
    MatrixSetTranslation(&turn, contact.point);
    KaMatrix at;
    std::memcpy(at.m, turn.m, sizeof at.m);
    ArticleBlast spark;
    spark.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kDebrisSparkEffect);
    spark.layer = kDebrisEffectLayer;
    spark.startScale = 1.0f;
    spark.scaleByDistance = false;
    spark.blastLight = false;
    spark.clock = SpeederNOGS::GetInstance();
    ArticleBlast_Spawn(at, spark);
    RigidBody* body = GetRigidBody();
    // Explode retires the collision but does not clear the rigid body, so the hit points are what
    // keep a destroyed debris from being pushed and playing a hit sound.
    if (GetHp() > 0.0f && body != nullptr) {
        btRigidBody* library = body->GetLibraryBody();
        const D3DXVECTOR3 impulse = D3DXVECTOR3(shot.direction[0], shot.direction[1], shot.direction[2]) *
                                    GetTuningNumber("DEBRIS_SHOT_PULSE");
        // Bullet wants the point relative to the centre of mass, hence the subtraction: a contact
        // at x = 12 on a body centred at 10 gives 2. A push that misses the centre also sets the
        // debris spinning.
        library->applyImpulse(DebrisToBullet(impulse),
                              DebrisToBullet(contact.point) - library->getCenterOfMassPosition());
        PlayRandomSE(kDebrisHitCues, 11, 1.0f);
    }
}

void Article_Debris::Explode() {
    if (IsDestroyed()) return;
    KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
    if (SceneNode* node = GetNode()) {
        // Under the collision's node the local matrix is the identity, so only the world matrix
        // tells where the debris is. It is read before the collision leaves the scene.
        const KaMatrix& world = node->GetWorldMatrix();
        at = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    }
    ReleaseCollision();
    if (GetEnergyWaveSource() != 0) ArticleBlast_SpawnBurstLight(at);
    SoundMgr_PlaySEThrottled(kDebrisBurstThrottleGroup, kDebrisBurstCue, 1.0f);
    const int32_t count = msvc::rand() % 6 + 5;
    const float minScale = GetTuningNumber("DEBRIS_FRAG_MIN_SCL");
    const float maxScale = GetTuningNumber("DEBRIS_FRAG_MAX_SCL");
    const float bigRate = GetTuningNumber("DEBRIS_BIG_FRAG_SCALR_RATE");
    const float life = GetTuningNumber("ARTICLE_METEOROLITE_MAX_LIFE");
    for (int32_t i = 1; i <= count; ++i) {
        MeteorFragmentSetup setup;
        setup.scriptId = ArticleFragments_NextDebrisId();
        setup.model = i;
        setup.kind = ArticleMeteorolite::kDebrisFragment;
        // Spreads the sizes evenly between the two tuned limits: with 0.2 and 0.6, a roll of 0.5
        // gives 0.4.
        setup.scale = DebrisRandUnit() * (maxScale - minScale) + minScale;
        if (m_Big) setup.scale *= bigRate;
        setup.velocity = ArticleMeteorolite_RandomDirection() * kDebrisFragmentSpeed;
        setup.life = life;
        setup.spinAxis = ArticleMeteorolite_RandomDirection();
        // Runs from 1.0 to 3.97 in steps of 0.03, so every fragment spins.
        setup.spinSpeed = static_cast<float>(msvc::rand() % 100) * 0.03f + 1.0f;
        ArticleMeteorolite_SpawnFragment(setup, SceneMgr_GetRootNode(), DebrisTranslation(at));
    }
    SetDestroyed();
    RemoveFromScene();
}
