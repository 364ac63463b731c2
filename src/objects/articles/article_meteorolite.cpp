// The meteor's set-up by script requests, its collision, marks, hits and burst.
#include "objects/object_math.h"
#include "objects/articles/article_meteorolite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/special_weapon_module.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/articles/article_constants.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/follow_effects.h"
#include "objects/common/blast_light.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "platform/win32/msvc_rand.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

namespace {

constexpr int32_t kMeteorBank = 53;
// Not a model number but a request for a random one: MeteorModelFor replaces it with an entry of
// kMeteorRandomModels and passes other choices through unchanged.
constexpr int32_t kMeteorRandomModelChoice = 50;
constexpr int32_t kMeteorRandomModels[3] = {0, 40, 41};
constexpr float kMeteorBodyMass = 10.0f;
constexpr int32_t kMeteorEffectLayer = 11;
constexpr int32_t kMeteorFarHitEffect = 16;
constexpr int32_t kMeteorNearHitEffect = 15;
constexpr int32_t kMeteorHitTrailEffect = 17;
constexpr int32_t kMeteorRockHitEffect = 235;
constexpr int32_t kMeteorBurstEffect = 103;
constexpr float kMeteorBurstDamping = 0.2f;
constexpr int32_t kMeteorIncomingCues[3] = {0x600A1, 0x600A2, 0x600A4};  // package 6, cues 161, 162, 164
constexpr int32_t kMeteorGiantCue = 0x600A3;                             // package 6, cue 163
constexpr float kMeteorGiantCueVolume = 1.6f;
constexpr int32_t kMeteorDamageSource = 7;
// Compared strictly, so a size of exactly 0.03 does not count as big in SpawnSons or for the
// wobble.
constexpr float kBigMeteorSize = 0.03f;
constexpr int32_t kBigMeteorSons = 32;
// Son ids wrap after 600: more sons than that would only repeat ids.
constexpr int32_t kMeteorMaxSons = 600;
constexpr float kBigSonForward = 5.0f;
constexpr float kMeteorSonCollisionScale = 0.2f;
constexpr float kMeteorCarriedItemValue = 1500.0f;
constexpr int32_t kMeteorCarriedItemKind = 1;
constexpr float kMeteorKindNineHitSpin = 0.05f;
constexpr float kMeteorDegrees = 0.017453292f;


int32_t MeteorModelFor(int32_t choice) {
    return choice == kMeteorRandomModelChoice ? kMeteorRandomModels[msvc::rand() % 3] : choice;
}

// Returns by value so that cross products can be nested in one expression, as TurnSpinByHit does.
D3DXVECTOR3 MeteorCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

}  // namespace

// Each component is a whole number from -180 to 179 before normalising. The draws fill a cube
// rather than a sphere, so directions towards its corners come up somewhat more often.
D3DXVECTOR3 ArticleMeteorolite_RandomDirection() {
    const float x = static_cast<float>(msvc::rand() % 360 - 180);
    const float y = static_cast<float>(msvc::rand() % 360 - 180);
    const float z = static_cast<float>(msvc::rand() % 360 - 180);
    D3DXVECTOR3 u;
    VectorNormalized(D3DXVECTOR3(x, y, z), &u);
    return u;
}

// A new meteor can neither attack nor be damaged; CreateAttackMark later turns on the attack and
// the wave damage. No collision is made here, because that needs a node and the object has none
// until it is attached.
ArticleMeteorolite::ArticleMeteorolite(int32_t scriptId, int32_t type, int32_t modelChoice)
    : ArticleObject(scriptId, type, DataMgr_CreateObject3D(kMeteorBank, MeteorModelFor(modelChoice)), 1, 0,
                    1),
      m_Life(GetTuningNumber("ARTICLE_METEOROLITE_DEFAULT_LIFE")),
      m_CollisionOffset(GetTuningNumber("METEO_COLLISIONOBJ_OFFSET_X"),
                        GetTuningNumber("METEO_COLLISIONOBJ_OFFSET_Y"),
                        GetTuningNumber("METEO_COLLISIONOBJ_OFFSET_Z")) {
    SetDamageEnabled(0);
    SetAttackEnabled(0);
    SetEnergyWaveDamageEnabled(0);
    SetState(kStateCustom);
}

ArticleMeteorolite::~ArticleMeteorolite() {
    ReleaseCollision();
}

// Listening stops first, so the collision cannot report back while it is being taken down. The
// null test and the reset make a second call harmless, which matters because both Explode and the
// destructor call this.
void ArticleMeteorolite::ReleaseCollision() {
    if (m_Collision == nullptr) return;
    StopListeningToCollision(m_Collision);
    m_Collision->RemoveFromScene();
    GrabablePtr_Reset(&m_Collision);
}

KaVector ArticleMeteorolite::GetWorldPosition() const {
    if (GetNode() == nullptr) return KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    const KaMatrix& world = GetNode()->GetWorldMatrix();
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

void ArticleMeteorolite::Update() {
    UpdateMotion();
    ArticleObject::Update();
    // The item module advances twice a frame for meteors.
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->Update();
}

// Call this after the meteor has been attached to a node; without one it does nothing, and a
// second call keeps the existing collision.
void ArticleMeteorolite::CreateCollision() {
    if (GetNode() == nullptr || m_Collision != nullptr) return;
    SphereShape* shape = NewSphereShape(GetTuningNumber("METEO_COLLISION_RADIUS"));
    RigidBody* body = NewRigidBody(kMeteorBodyMass, shape);
    shape->Release();  // the body keeps it
    body->SetCollisionCategories(COLLISION_CATEGORY_ARTICLE, 0);
    SetRigidBody(body);
    m_Collision = NewArticleCollision(this, body, 1);
    body->Release();  // the collision and the article keep it
    ListenToCollision(m_Collision);
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[12] = m_CollisionOffset.x;
    local.m[13] = m_CollisionOffset.y;
    local.m[14] = m_CollisionOffset.z;
    SceneNode* node = NewSceneNodeWithMatrix(GetNode(), local);
    node->Attach(m_Collision);
    node->Release();  // the meteor's node keeps it
    // SetCollisionScale may have been called before there was a collision, when it could only
    // store the value. Applying it now scales the sphere and moves the node from the unscaled
    // offset set above.
    SetCollisionScale(m_CollisionScale);
}

// The offset is scaled with the sphere so that it keeps its place relative to the model: an offset
// of 2 at scale 0.5 becomes 1.
void ArticleMeteorolite::SetCollisionScale(float s) {
    m_CollisionScale = s;
    if (m_Collision == nullptr) return;
    RigidBody* body = m_Collision->GetBody();
    if (body != nullptr && body->GetShape() != nullptr && body->GetShape()->GetLibraryShape() != nullptr)
        body->GetShape()->GetLibraryShape()->setLocalScaling(btVector3(s, s, s));
    if (SceneNode* node = m_Collision->GetNode()) {
        node->SetPosition(
            KaVector{m_CollisionOffset.x * s, m_CollisionOffset.y * s, m_CollisionOffset.z * s, 1.0f});
    }
}

// Keeps the drawn size, the collision and m_ScaleFactor in step; SpawnSons uses the last to spread
// the fragments over the rock's actual size.
void ArticleMeteorolite::SetUniformScale(float s) {
    SetScale(s, s, s);
    SetCollisionScale(s);
    m_ScaleFactor = s;
}

void ArticleMeteorolite::SetupFragment(int32_t kind, const D3DXVECTOR3& velocity, float life,
                                       const D3DXVECTOR3& spinAxis, float spinSpeed) {
    m_Kind = kind;
    m_Velocity = velocity;
    m_Life = life;
    m_SpinAxis = spinAxis;
    m_SpinSpeed = spinSpeed;
}

// The point is in camera space, and so are m_Start and m_Position. The node needs a world
// position, which is worked out from the camera as it stands at this call.
void ArticleMeteorolite::SetStartPos(const KaVector& point) {
    m_Start = D3DXVECTOR3(point.x, point.y, point.z);
    m_Position = m_Start;
    D3DXVECTOR3 world;
    CameraToWorldPoint(m_Start, &world);
    if (GetNode() != nullptr) GetNode()->SetPosition(KaVector{world.x, world.y, world.z, 1.0f});
}

void ArticleMeteorolite::SetEndPos(const KaVector& point) {
    m_End = D3DXVECTOR3(point.x, point.y, point.z);
}

// Only the plain meteor type can be exempt; a derived type such as the giant gets false even when
// the wave id matches.
bool ArticleMeteorolite::IsSafeFromEnergyWave(int32_t waveId) const {
    return GetArticleType() == objects::ARTICLE_TYPE_METEOROLITE && waveId == m_SafeShockwaveId;
}

// The base class handles the request first. The requests depend on each other: INIT_PARAM sets the
// kind that later ones branch on, and the spin request reads the size and the mark's time limit,
// so those must have been set before it.
void ArticleMeteorolite::CallProc(int32_t proc) {
    ArticleObject::CallProc(proc);
    switch (proc) {
        case objects::ARTICLE_PROC_INIT_PARAM:
            InitParam();
            break;
        case objects::ARTICLE_PROC_SET_LIFE_TIME:
            m_Life = static_cast<float>(GetScriptExParam(1));
            break;
        case objects::ARTICLE_PROC_SET_SCALE: {
            const D3DXVECTOR3 s = ExParamVector(1);
            SetScale(s.x, s.y, s.z);
            // The model may be stretched per axis, but the collision sphere has one scale and
            // takes x.
            SetCollisionScale(s.x);
            if (m_Kind == kThrown || m_Kind == kStepping || m_Kind == kShrinking) m_SizeFactor = s.x;
            m_ScaleFactor = s.x;
            break;
        }
        case objects::ARTICLE_PROC_SET_TARGET_SCALE:
            m_SizeFactor = GetExParamNumber(1);
            m_Grow = GetExParamBool(2);
            // When growing, the target is only stored and the current scale is left alone.
            if (!m_Grow) SetUniformScale(m_SizeFactor);
            if (m_SizeFactor > kBigMeteorSize) {
                // Big meteors do not wobble. Nothing in this request switches it back on if a
                // smaller size is set later.
                m_WobbleAllowed = false;
                m_WobbleActive = false;
            }
            break;
        case objects::ARTICLE_PROC_INIT_ATTACK_MARK_PARAM:
            InitMarkParam();
            break;
        case objects::ARTICLE_PROC_INIT_ROTATE_AXIAS:
            VectorNormalized(ExParamVector(1), &m_SpinAxis);
            if (m_Kind == kIncoming && m_SizeFactor < kBigMeteorSize) {
                // A smaller incoming meteor spins at a rate inverse to its mark's time limit: a
                // factor of 10 and a limit of 50 give 0.2. INIT_ATTACK_MARK_PARAM has to come
                // first, since it computes that limit.
                m_SpinSpeed = GetTuningNumber("ARTICLE_METEO_ROTVEC_FACTOR") / m_MarkDesc.timeLimit;
            } else {
                m_SpinSpeed = GetExParamNumber(4);
            }
            break;
        case objects::ARITCLE_PROC_INIT_DIVIDE:
            m_DivideFlag = true;
            m_DivideCount = GetScriptExParam(1);
            break;
        case objects::ARTICLE_PROC_CREATE_PICKITEM:
            if (SpecialWeaponModule* module = GetSpecialWeaponModule()) {
                module->SetItem(1, kMeteorCarriedItemKind, kMeteorCarriedItemValue, 0.0f);
                module->SetDirectGive(1);
            }
            break;
        case objects::ARTICLE_PROC_SET_WORLD_STARTPOS: {
            D3DXVECTOR3 view;
            // The script gives a world point but SetStartPos expects camera space, so it is
            // converted here and SetStartPos turns it back for the node.
            WorldToCameraPoint(ExParamVector(1), &view);
            SetStartPos(KaVector{view.x, view.y, view.z, 1.0f});
            break;
        }
        case objects::ARTICLE_PROC_SET_SAFE_SHOCKWAVE_ID:
            m_SafeShockwaveId = GetScriptExParam(1);
            break;
        case objects::ARTICLE_PROC_SET_HALF_MOVE_PARAM:
            m_HalfTarget = ExParamVector(1);
            m_HalfTime = GetExParamNumber(4);
            StartHalfMove();
            break;
        default:
            break;
    }
}

// EX_PARAM1 selects the kind, and the same parameter number means different things from kind to
// kind. EX_PARAM4, for instance, is a growth factor for an incoming meteor and the x of the start
// point for a thrown one.
void ArticleMeteorolite::InitParam() {
    m_Kind = GetScriptExParam(1);
    switch (m_Kind) {
        case kRing: {
            m_RingRadiusRange = GetScriptExParam(9);
            // A range of 0 or less adds nothing (a draw modulo it would divide by zero).
            const int32_t extra = m_RingRadiusRange > 0 ? msvc::rand() % m_RingRadiusRange : 0;
            // The random part is a whole number below the range: a base of 20 with a range of 5
            // gives a radius from 20 to 24.
            m_RingRadius = GetExParamNumber(2) + static_cast<float>(extra);
            m_RingSpeed = GetExParamNumber(3);
            m_RingCentre = ExParamVector(4);
            m_RingAngle = ArticleTruncateToInt(GetExParamNumber(7));
            m_RingJitter = GetScriptExParam(8);
            m_MaxAngle = GetTuningInt("METEORITE_MAX_ANGLE");
            m_MinAngle = GetTuningInt("METEORITE_MIN_ANGLE");
            m_RingSteps = 0;
            PlaceOnRing(m_RingAngle);
            AimOnRing(m_RingAngle);
            break;
        }
        case kIncoming:
        // No position is read for these two kinds; the start point has to come from a separate
        // request.
        case kGiantIncoming:
            m_Life = GetExParamNumber(2);
            m_GrowFraction = GetExParamNumber(3);
            m_GrowFactor = GetExParamNumber(4);
            m_GrowOffset = GetExParamNumber(5);
            m_ExtraMarkTime = GetExParamNumber(6);
            m_Damage = GetScriptExParam(7);
            m_WobbleStep = m_Kind == kIncoming ? GetTuningNumber("ARTICLE_METEO_HIT_ROT_UNITANGLE") : 0.0f;
            break;
        case kResting: {
            const D3DXVECTOR3 at = ExParamVector(2);
            // Written to the node as given, without the camera conversion that SetStartPos makes,
            // and m_Position is not updated.
            if (GetNode() != nullptr) GetNode()->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
            m_Life = GetExParamNumber(5);
            m_WobbleStep = GetTuningNumber("ARTICLE_METEO_HIT_ROT_UNITANGLE");
            break;
        }
        case kThrown:
            m_Life = GetExParamNumber(2);
            m_TargetEnemyId = GetScriptExParam(3);
            SetStartPos(KaVector{GetExParamNumber(4), GetExParamNumber(5), GetExParamNumber(6), 1.0f});
            m_End = ExParamVector(7);
            break;
        case kStepping: {
            m_Velocity = ExParamVector(2);
            m_SecondVelocity = ExParamVector(5);
            const D3DXVECTOR3 at = ExParamVector(8);
            if (GetNode() != nullptr) GetNode()->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
            // The life is the ratio of the two lengths: a second velocity of length 6 and a first
            // of length 2 give 3. A zero first velocity gives infinity or NaN and a zero second
            // one gives 0, and the test below holds the rock in place in all these cases.
            m_Life = VectorLength(m_SecondVelocity) / VectorLength(m_Velocity);
            m_Held = !(std::isfinite(m_Life) && m_Life > 0.0f);
            if (m_Held) {
                VoPrintf(
                    "ArticleMeteorolite %d: a stepping rock needs velocities EX_PARAM2-7 of non-zero "
                    "finite length; it stays in place\n",
                    GetScriptId());
                m_Life = 0.0f;
            }
            // EX_PARAM11 is the share of the life already spent at the start: 0.5 of a life of 3
            // starts the rock at 1.5.
            m_Elapsed = m_Life * GetExParamNumber(11);
            if (!std::isfinite(m_Elapsed)) m_Elapsed = 0.0f;
            break;
        }
        case kShrinking:
            m_Life = GetExParamNumber(2);
            SetStartPos(KaVector{GetExParamNumber(3), GetExParamNumber(4), GetExParamNumber(5), 1.0f});
            m_End = ExParamVector(6);
            break;
        default:
            break;
    }
}

// Only stores the description; CreateAttackMark builds the mark from it. InitParam has to run
// first, because the kind decides how the time limit is found and m_Life enters into it.
void ArticleMeteorolite::InitMarkParam() {
    m_MarkId = GetScriptExParam(1);
    m_MarkDesc.type = GetScriptExParam(2);
    m_MarkDesc.hp = GetExParamNumber(3);
    m_MarkDesc.radius = GetExParamNumber(5);
    m_MarkDesc.score = GetScriptExParam(6);
    m_MarkDesc.ownCollision = GetExParamBool(7) ? 1 : 0;
    m_MarkOffset = ExParamVector(8);
    m_MarkDesc.spare = GetScriptExParam(11);
    if (m_Kind == kIncoming) {
        m_MarkFraction = GetExParamNumber(4);
        m_MarkDelay = GetExParamNumber(12);
        // With a fraction of 0.25, a life of 100, an extra time of 10, a delay of 5 and a game
        // speed of 2, this is (75 + 10 - 5) / 2 - 5 = 35. The final 5 comes off after the
        // division, so the game speed does not scale it.
        m_MarkDesc.timeLimit = ((1.0f - m_MarkFraction) * m_Life + m_ExtraMarkTime - m_MarkDelay) /
                                   GetTuningNumber("METEO_TIME_GAME_SPEED") -
                               5.0f;
        // The path is planned from m_Start, so the start position must be set before this request.
        // A half move in progress keeps its own path.
        if (!m_HalfMove) PlanPath(m_Start, false);
    } else if (m_Kind == kResting) {
        // A resting rock takes the limit directly from EX_PARAM4, which for an incoming meteor is
        // the mark's fraction.
        m_MarkDesc.timeLimit = GetExParamNumber(4);
    }
}

void ArticleMeteorolite::CreateAttackMark() {
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[12] = m_MarkOffset.x;
    local.m[13] = m_MarkOffset.y;
    local.m[14] = m_MarkOffset.z;
    ArticleObject::CreateAttackMark(m_MarkId, m_MarkDesc, local);
    // From here on the meteor is a threat: UpdateCustomState attacks on arrival only while this is
    // set, so a meteor that never got a mark arrives without hurting anyone.
    SetAttackEnabled(1);
    SetEnergyWaveDamageEnabled(1);
}

// Only counts the mark and drops the item for the shooter, at the meteor's centre rather than at
// the contact. The burst is left to UpdateCustomState, which sees the count reach zero;
// m_ItemDropped stops it from dropping the item again.
void ArticleMeteorolite::OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&,
                                              const ShotHitInfo& shot) {
    SetRemainingMarkCount(GetRemainingMarkCount() - 1);
    if (SpecialWeaponModule* module = GetSpecialWeaponModule())
        module->DropItem(shot.player, GetWorldPosition());
    m_ItemDropped = true;
}

// Ends the meteor in one of two ways: its marks are gone, or it has arrived and attacks. Explode
// marks it destroyed, so a meteor that bursts in the first part cannot attack in the second during
// the same call.
void ArticleMeteorolite::UpdateCustomState() {
    if (GetRemainingMarkCount() <= 0 && !IsDestroyed()) {
        if (!m_ItemDropped) {
            // The item is dropped before Explode takes the meteor out of the scene, while its
            // world position can still be read.
            if (SpecialWeaponModule* module = GetSpecialWeaponModule())
                module->DropItem(0, GetWorldPosition());
            m_ItemDropped = true;
        }
        Explode();
    }
    if (!m_Arrived) return;
    // Once the time of all marks has run out, neither shots nor a wave can stop the meteor any
    // more.
    if (AreAllAttackMarksTimeUp()) {
        SetDamageEnabled(0);
        SetEnergyWaveDamageEnabled(0);
    }
    if (IsAttackEnabled() && !IsDestroyed()) {
        AttackPlayer();
        // Cleared so that one meteor attacks once.
        SetAttackEnabled(0);
        Explode();
    }
}

// The camera-space end point goes to world and then to screen space, because the damage call is
// given a screen position. Without a camera the position stays at 0, 0, 0. The victim is drawn at
// random from players 0 and 1.
void ArticleMeteorolite::AttackPlayer() {
    D3DXVECTOR3 world;
    CameraToWorldPoint(m_End, &world);
    const KaVector at{world.x, world.y, world.z, 1.0f};
    KaVector screen{0.0f, 0.0f, 0.0f, 1.0f};
    if (KaCamera* camera = CameraTable_GetCamera(articles::kGameCameraSlot))
        camera->WorldToScreen(&at, &screen, CameraTable_GetScreen(articles::kGameCameraSlot));
    const float position[4] = {screen.x, screen.y, screen.z, screen.w};
    PlayerMgr_DamagePlayer(KaMathRandInt(2), -1, kMeteorDamageSource, m_Damage, 0, position, 0, 1.0f);
}

// Replaces the base class's hit path: a shot on the rock itself costs no hp and pays no score, it
// only turns the spin and shows effects. Shots other than a player's are ignored.
void ArticleMeteorolite::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* /*shot*/) {
    if (kind != RAYCAST_TYPE_PLAYER || IsDestroyed()) return;
    const float d = FrameTimer_GetDeltaGS();
    if (m_Kind == kIncoming || m_Kind == kResting || (m_Kind == kGiantIncoming && m_HitSpinOn))
        TurnSpinByHit(contact.normal, d);
    const int32_t every = GetTuningInt("METEO_BLAST_NUM_DELTA");
    const bool show = m_HitEffectCounter == 0;
    // The counter spaces out the effects: with a setting of 3 they appear on the 1st, 4th and 7th
    // hit. A setting of 1 or less shows them on every hit and avoids a modulo by zero.
    m_HitEffectCounter = every > 1 ? (m_HitEffectCounter + 1) % every : 0;
    if (show) SpawnHitEffects(contact);
}

// Removes the part of the spin axis that lies along the surface normal and adds a small push
// across it. With normal (1, 0, 0), axis (0, 0, 1) and a positive step o, w is (0, -1, 0), p
// becomes (0, 0, o) and the new axis is (0, o, 1). The result is not normalised, so its length can
// change from hit to hit.
void ArticleMeteorolite::TurnSpinByHit(const D3DXVECTOR3& n, float d) {
    const D3DXVECTOR3 w = MeteorCross(n, m_SpinAxis);
    // Scaled by the frame time, so the turn a stream of hits adds does not depend on the frame
    // rate.
    float o = GetTuningNumber("ARTICLE_METEO_HIT_RESULT_VEC") * d / GetTuningNumber("METEO_TIME_GAME_SPEED");
    if (m_Kind == kGiantIncoming) o *= kMeteorKindNineHitSpin;
    const D3DXVECTOR3 k(0.0f, 0.0f, o);
    D3DXVECTOR3 p;
    VectorNormalized(MeteorCross(n, MeteorCross(n, k)), &p);
    p *= p.z * o;
    const D3DXVECTOR3 turned = MeteorCross(p + w, n);
    // A normal along z makes both cross products zero and leaves p without a direction. If that
    // produces a value that is not finite, the old axis is kept rather than spoiling the spin for
    // good.
    if (std::isfinite(turned.x) && std::isfinite(turned.y) && std::isfinite(turned.z)) m_SpinAxis = turned;
    if (!m_WobbleAllowed) return;
    // Hits during a running wobble do not restart it; a new one begins only when none is active or
    // the last has passed its tuned number of frames.
    if (!m_WobbleActive || m_WobbleFrame > GetTuningInt("ARTICLE_METEO_HIT_FRAME")) {
        m_WobbleActive = true;
        m_WobbleFrame = 0;
        m_WobbleAngle = 0.0f;
        m_WobbleAxis = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    }
}

void ArticleMeteorolite::SpawnHitEffects(const Contact& contact) {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    D3DXMATRIX turn;
    // The effects are built pointing along +y, so this turn makes them stand out from the struck
    // surface.
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 1.0f, 0.0f), contact.normal);
    MatrixSetTranslation(&turn, contact.point);
    const KaMatrix at = ToKaMatrix(turn);
    KaVector self;
    if (m_Kind == kMeteorFragment) {
        // SpawnSons hangs fragments under the camera node, where GetPosition would be in camera
        // space. The contact point is in world space, so the offset needs the world position.
        self = GetWorldPosition();
    } else {
        self = node->GetPosition();
    }
    const KaVector offset{contact.point.x - self.x, contact.point.y - self.y, contact.point.z - self.z, 1.0f};
    const bool flying = m_Kind == kIncoming || m_Kind == kThrown || m_Kind == kMeteorFragment ||
                        m_Kind == kShrinking || m_Kind == kGiantIncoming;
    if (!flying) {
        SpawnFollowEffectNoRot(kMeteorRockHitEffect, at, node, offset);
        SpawnFollowEffectNoRot(kMeteorNearHitEffect, at, node, offset);
        return;
    }
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const D3DXVECTOR3 toEye(contact.point.x - eye.x, contact.point.y - eye.y, contact.point.z - eye.z);
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    // A distant hit gets the far effect, attached to the camera node at the view-space contact
    // point; a near one gets an effect that follows the rock. Without a camera node the near
    // effect serves at any distance.
    if (VectorLength(toEye) > GetTuningNumber("ARTICLE_METEO_BIGEFFECT_DIST") && cameraNode != nullptr) {
        D3DXVECTOR3 view;
        WorldToCameraPoint(contact.point, &view);
        D3DXMATRIX local = turn;
        MatrixSetTranslation(&local, view);
        SceneNode* effectNode = NewSceneNodeWithMatrix(cameraNode, ToKaMatrix(local));
        PlixEffect* effect =
            PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kMeteorFarHitEffect),
                              effectNode, kMeteorEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        if (effect != nullptr) effect->m_TimeScaler = SpeederNOGS::GetInstance();
        effectNode->Release();  // the camera node keeps it
    } else {
        SpawnFollowEffectNoRot(kMeteorNearHitEffect, at, node, offset);
    }
    SpawnFollowEffectNoRot(kMeteorHitTrailEffect, at, node, offset);
}

// Marks the meteor destroyed before anything else, so repeated calls from the damage path or the
// update return at once and its fragments are made only once.
void ArticleMeteorolite::Explode() {
    if (IsDestroyed()) return;
    SetDestroyed();
    RemoveFromScene();
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    // The burst effect is for meteors brought down after a wave set a source. It is placed at
    // m_Position under the camera node, since that position is in camera space.
    if (m_Kind != kThrown && GetEnergyWaveSource() != 0 && cameraNode != nullptr) {
        KaMatrix local;
        KaMatrixIdentity(&local);
        local.m[12] = m_Position.x;
        local.m[13] = m_Position.y;
        local.m[14] = m_Position.z;
        SceneNode* node = NewSceneNodeWithMatrix(cameraNode, local);
        PlixEffect* effect =
            PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kMeteorBurstEffect),
                              node, kMeteorEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
        if (effect != nullptr) {
            effect->m_Damping = kMeteorBurstDamping;
            effect->m_TimeScaler = SpeederNOGS::GetInstance();
            SetTunedBlastLight(effect);
        }
        node->Release();  // the camera node keeps it
    }
    // The meteor's own body goes before SpawnSons creates fragments with bodies in the same space.
    ReleaseCollision();
    if (m_Kind == kIncoming) {
        PlayRandomSE(kMeteorIncomingCues, 3, 1.0f);
    } else if (m_Kind == kGiantIncoming) {
        SoundMgr_PlaySE(kMeteorGiantCue, kMeteorGiantCueVolume);
    }
    // A thrown rock disappears without breaking into fragments.
    if (m_Kind == kThrown) return;
    SpawnSons();
}

// Fragments start around the meteor's camera-space position and fly outwards under the camera
// node. The loop starts at 1, so a count of 32 makes 31 fragments, and a count of 1 or less makes
// none.
void ArticleMeteorolite::SpawnSons() {
    const bool big = m_SizeFactor > kBigMeteorSize;
    int32_t count = big ? kBigMeteorSons
                        : RandomInt(GetTuningInt("ARTICLE_METEO_FRAG_NUM_MIN"),
                                    GetTuningInt("ARTICLE_METEO_FRAG_NUM_MAX"));
    if (count > kMeteorMaxSons) {
        VoPrintf("ArticleMeteorolite: ARTICLE_METEO_FRAG_NUM_MAX gives %d fragments; %d are made\n", count,
                 kMeteorMaxSons);
        count = kMeteorMaxSons;
    }
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    if (cameraNode == nullptr || count <= 1) return;
    D3DXVECTOR3 from = m_Position;
    if (big) from.z += kBigSonForward;
    const float radius = GetTuningNumber("METEO_COLLISION_RADIUS");
    // Explode has already called RemoveFromScene, so the node may be gone; the fragments then
    // start unrotated.
    KaMatrix orientation = GetNode() != nullptr ? GetNode()->GetWorldMatrix() : KaMatrix{};
    if (GetNode() == nullptr) KaMatrixIdentity(&orientation);
    const float life = GetTuningNumber("ARTICLE_METEOROLITE_MAX_LIFE");
    const float velMin = GetTuningNumber("ARTICLE_FRAG_VEL_MIN");
    const float velMax = GetTuningNumber("ARTICLE_FRAG_VEL_MAX");
    float scale = GetTuningNumber("ARTICLE_METEO_FRAG_DEFAULT_SCL") * m_SizeFactor;
    // Halving keeps the many pieces of a big meteor small: with a default scale of 1, a size of
    // 0.04 gives pieces of 0.02, while a size of 0.03 gives 0.03.
    if (big) scale *= 0.5f;
    for (int32_t i = 1; i < count; ++i) {
        const D3DXVECTOR3 u = ArticleMeteorolite_RandomDirection();
        // Each fragment starts between 30% and 100% of the scaled radius from the centre: a radius
        // of 100 at scale 0.02 gives 0.6 to 2. The same direction is used for its velocity, so
        // pieces move apart instead of crossing.
        const D3DXVECTOR3 at = from + u * (radius * m_ScaleFactor * RandomFloat(0.3f, 1.0f));
        KaMatrix local = orientation;
        local.m[12] = at.x;
        local.m[13] = at.y;
        local.m[14] = at.z;
        SceneNode* node = NewSceneNodeWithMatrix(cameraNode, local);
        // The loop index doubles as the model choice, so a big meteor's fragments use models 1 to
        // 31, each once.
        ArticleMeteorolite* son =
            NewArticleMeteorolite(ArticleFragments_NextSonId(), objects::ARTICLE_TYPE_METEOROLITE, i);
        node->Attach(son);
        node->Release();  // the camera node keeps it
        // Has to follow Attach, because CreateCollision does nothing without a node.
        son->CreateCollision();
        son->SetScale(scale, scale, scale);
        son->SetCollisionScale(kMeteorSonCollisionScale * scale);
        const D3DXVECTOR3 velocity = u * RandomFloat(velMin, velMax);
        const D3DXVECTOR3 spinAxis = ArticleMeteorolite_RandomDirection();
        // Gives a spin speed from 1.0 to 3.97 in steps of 0.03.
        const float spinSpeed = static_cast<float>(msvc::rand() % 100) * 0.03f + 1.0f;
        son->SetupFragment(kMeteorFragment, velocity, life, spinAxis, spinSpeed);
        if (g_ArticleObjectMgr != nullptr) g_ArticleObjectMgr->Add(son);
        son->Release();  // the node and the manager keep it
    }
}

// Makes one fragment from a caller's description. The returned pointer is borrowed: the reference
// taken at creation is released here, so the caller must not release it. Without a parent nothing
// is made and the result is null.
ArticleMeteorolite* ArticleMeteorolite_SpawnFragment(const MeteorFragmentSetup& setup, SceneNode* parent,
                                                     const KaMatrix& at) {
    if (parent == nullptr) return nullptr;
    SceneNode* node = NewSceneNodeWithMatrix(parent, at);
    ArticleMeteorolite* fragment =
        NewArticleMeteorolite(setup.scriptId, objects::ARTICLE_TYPE_METEOROLITE, setup.model);
    node->Attach(fragment);
    node->Release();  // the parent keeps it
    // Unlike SpawnSons, this makes no collision, so a caller that wants the fragment to be hit has
    // to call CreateCollision itself.
    fragment->SetScale(setup.scale, setup.scale, setup.scale);
    fragment->SetupFragment(setup.kind, setup.velocity, setup.life, setup.spinAxis, setup.spinSpeed);
    if (g_ArticleObjectMgr != nullptr) g_ArticleObjectMgr->Add(fragment);
    fragment->Release();  // the node and the manager keep it
    return fragment;
}
