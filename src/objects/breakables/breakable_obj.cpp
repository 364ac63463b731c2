/*
 * Holds what the breakable props share: HP and breaking, the nodes, body and model of a prop, and
 * its answer to shots and waves. BuildProp reads HP and score from script tables, lays out the
 * nodes, then makes the body and the model. Shots are handled in HandleShot and waves in
 * OnWaveHit; both take HP through ApplyDamage, which runs the destruction hooks. Once a prop
 * reaches stage 2, a fade by motion or timer marks it dead and removes it from the scene. The prop
 * keeps counted references to its nodes, body, collision and entity.
 */
#include "objects/breakables/breakable_obj.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/special_weapon_module.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/diff_mgr.h"
#include "game/script_globals.h"
#include "game/script_statement.h"
#include "objects/common/blast_light.h"
#include "objects/common/hit_spark.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "objects/object_play_log.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/marks/bullet_mark_mgr.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

KaVector ContactPoint(const Contact& contact) {
    return KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f};
}

// Fade over the last third of [start, end] at frame f.
float LastThirdAlpha(float f, float start, float end) {
    // d is where the last third begins: for 10 to 40 it is 30, so frame 35 gives 0.5. A range
    // without length has no third to divide by and steps straight from 1 to 0 at its end.
    const float d = end * (2.0f / 3.0f) + start * (1.0f / 3.0f);
    if (end - d <= 0.0f) return f >= end ? 0.0f : 1.0f;
    return std::clamp(1.0f - (f - d) / (end - d), 0.0f, 1.0f);
}

}  // namespace

// --- BreakableObj ---

BreakableObj::BreakableObj(int32_t id) : SceneObj("BreakableObj"), m_Id(id) {}

void BreakableObj::Break(int32_t stage) {
    if (stage != 2) return;
    SetDead();
    RemoveFromScene();
}

void BreakableObj::ApplyDamage(float damage) {
    // A prop at or below zero HP ignores further damage, so the destruction steps below do not run
    // again for a broken prop. The negated form also turns away a NaN.
    if (!(m_Hp > 0.0f)) return;
    m_Hp -= damage;
    OnDamaged(damage);
    // A copy, so that a listener can change the set while it is being called.
    const std::set<DamageListener> listeners = m_DamageListeners;
    for (const DamageListener& listener : listeners) {
        if (!listener.IsEmpty()) listener(damage);
    }
    if (m_Hp <= 0.0f) {
        ObjectPlayLog_Prop(m_Id, m_TypeName, "broken");
        OnDestroyed();
        m_BrokenSignal.Emit();
    }
}

// --- BreakableObjSimpleBase ---

BreakableObjSimpleBase::BreakableObjSimpleBase(int32_t id)
    : BreakableObj(id), m_SpecialWeapon(std::make_unique<SpecialWeaponModule>(nullptr)) {}

BreakableObjSimpleBase::~BreakableObjSimpleBase() {
    // The node holds its own reference to the collision, so it can outlive this prop; a listener
    // left in it would call a destroyed object.
    if (m_Collision != nullptr && !m_Handler.IsEmpty()) m_Collision->GetHitListeners().erase(m_Handler);
    GrabablePtr_Reset(&m_Collision);
    GrabablePtr_Reset(&m_Body);
    GrabablePtr_Reset(&m_Entity);
    GrabablePtr_Reset(&m_ModelNode);
    GrabablePtr_Reset(&m_BodyNode);
}

void BreakableObjSimpleBase::Main() {
    m_SpecialWeapon->Update();
}

void BreakableObjSimpleBase::OnWaveHit(const D3DXVECTOR3& /*direction*/, int32_t kind, float damage, float /*push*/,
                                       float /*extra*/) {
    SetLastWaveKind(kind);
    if (IsDead()) return;
    ApplyDamage(damage);
    if (GetHp() < 0.0f) {
        D3DXVECTOR3 at;
        GetPosition(&at);
        // One draw in [0, 2): only an exact 0 hands the item to player 0.
        const int32_t player = KaMathRandFloat(2.0f) == 0.0f ? 0 : 1;
        m_SpecialWeapon->DropItem(player, KaVector{at.x, at.y, at.z, 1.0f});
    }
}

void BreakableObjSimpleBase::GetPosition(D3DXVECTOR3* out) const {
    // With no body the origin is reported; otherwise it is the body's position, which lies the
    // body offset away from the placement.
    if (m_Body == nullptr) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return;
    }
    *out = m_Body->GetPosition();
}

void BreakableObjSimpleBase::SetHighlightBorderEnabled(int32_t on) {
    if (m_Entity == nullptr) return;
    const float* border = m_Entity->GetChannel55Vector();
    m_Entity->SetChannel55Pass(on, border[0], border[1], border[2], border[3]);
}

void BreakableObjSimpleBase::SetHighlightBorderParam(int32_t a, float b, int32_t c, int32_t d) {
    if (m_Entity == nullptr) return;
    m_Entity->SetChannel55Pass(m_Entity->GetChannel55Pass(), static_cast<float>(a), b, static_cast<float>(c),
                               static_cast<float>(d));
}

// Builds root, prop node, body node and model node as a chain. The body node is raised by the
// offset and the model node lowered by it again, so the model's origin meets the placement: with
// offset 0.75 and an unturned placement at height 2 the body is at 2.75 and the model at 2.
// Without a scene root only the body matrix is returned and no node is made.
D3DXMATRIX BreakableObjSimpleBase::BuildLayout(const D3DXMATRIX& placement, const D3DXVECTOR3& bodyOffset) {
    D3DXVECTOR3 turned;
    D3DXVec3TransformNormal(&turned, &bodyOffset, &placement);
    D3DXMATRIX bodyWorld = placement;
    MatrixTranslate(&bodyWorld, turned);
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return bodyWorld;
    SceneNode* propNode = NewSceneNode(root);
    propNode->Attach(this);
    GrabablePtr_Reset(&m_BodyNode);
    m_BodyNode = NewSceneNodeWithMatrix(propNode, ToKaMatrix(bodyWorld));
    D3DXMATRIX back;
    D3DXVECTOR3 minus;
    VectorNegated(bodyOffset, &minus);
    MatrixTranslationFromVector(&back, minus);
    GrabablePtr_Reset(&m_ModelNode);
    m_ModelNode = NewSceneNodeWithMatrix(m_BodyNode, ToKaMatrix(back));
    propNode->Release();  // the root keeps it
    return bodyWorld;
}

void BreakableObjSimpleBase::BuildProp(const BreakablePropDesc& desc, const D3DXMATRIX& placement,
                                       const HitListener& handler) {
    if (desc.typeName != nullptr) {
        SetTypeName(desc.typeName);
        SetHpAndMax(GetBreakableHp(desc.typeName));
        SetScore(GetBreakableScore(desc.typeName));
    }
    // The layout comes first because CreateBody attaches the collision to m_BodyNode and
    // SwapEntity the model to m_ModelNode, both made there.
    const D3DXMATRIX bodyWorld = BuildLayout(placement, D3DXVECTOR3(0.0f, desc.bodyOffsetY, 0.0f));
    // A shape number of 0 or more wins over a compound supplied by the prop; below, a negative
    // model number leaves the prop without an entity.
    CollisionShape* shape = desc.shape >= 0 ? ShapeLibrary_GetShape(desc.shape) : desc.compound;
    CreateBody(shape, desc.mass, bodyWorld, desc.group, desc.mask, desc.settings, desc.obstacleKind, handler);
    if (desc.model >= 0) SwapEntity(desc.bank, desc.model);
}

RigidBody* BreakableObjSimpleBase::CreateBody(CollisionShape* shape, float mass, const D3DXMATRIX& world,
                                             uint32_t group, uint32_t mask, const BreakableBodySettings& settings,
                                             int32_t obstacleKind, const HitListener& handler, SceneNode* node,
                                             int32_t kinematic) {
    if (shape == nullptr) {
        VoPrintf("[Breakable] %d: no collision shape\n", GetId());
        return nullptr;
    }
    auto* body = new RigidBody(mass, shape, world);
    body->SetCollisionCategories(group, mask);
    if (btRigidBody* library = body->GetLibraryBody()) {
        if (settings.friction >= 0.0f) library->setFriction(settings.friction);
        if (settings.restitution >= 0.0f) library->setRestitution(settings.restitution);
        if (settings.linearDamping >= 0.0f || settings.angularDamping >= 0.0f) {
            // Bullet sets both dampings in one call, so a negative partner is raised to 0: (-1,
            // 0.35) becomes (0, 0.35).
            library->setDamping(std::max(settings.linearDamping, 0.0f), std::max(settings.angularDamping, 0.0f));
        }
        if (settings.deactivationTime >= 0.0f) library->setDeactivationTime(settings.deactivationTime);
        if (settings.linearSleep >= 0.0f) library->setSleepingThresholds(settings.linearSleep, settings.angularSleep);
        if (settings.hasAngularFactor) {
            library->setAngularFactor(
                btVector3(settings.angularFactor.x, settings.angularFactor.y, settings.angularFactor.z));
        }
    }
    auto* collision = new ObstacleCollision(body, kinematic);
    collision->SetObstacleKind(obstacleKind);
    Listen(collision, handler);
    if (SceneNode* at = node != nullptr ? node : m_BodyNode) at->Attach(collision);
    GrabablePtr_Reset(&m_Collision);
    GrabablePtr_Reset(&m_Body);
    m_Collision = collision;  // the reference of `new`; the node holds its own
    m_Body = body;            // likewise; the collision holds one too
    m_Handler = handler;
    return body;
}

void BreakableObjSimpleBase::Listen(CollisionObj* collision, const HitListener& handler) {
    if (collision != nullptr && !handler.IsEmpty()) HitSignal::Connect(collision->GetHitListeners(), handler);
}

void BreakableObjSimpleBase::ReleaseEntity() {
    if (m_Entity == nullptr) return;
    // The node holds a reference of its own; without the detach the old model would stay in the
    // scene.
    if (SceneNode* node = m_Entity->GetNode()) node->Detach();
    GrabablePtr_Reset(&m_Entity);
}

// Takes over the caller's reference to the entity and tells the special-weapon module of the new
// owner, null included.
void BreakableObjSimpleBase::SetEntity(EntityObj* entity) {
    GrabablePtr_Reset(&m_Entity);
    m_Entity = entity;
    m_SpecialWeapon->SetOwner(entity);
}

EntityObj* BreakableObjSimpleBase::SwapEntity(int32_t bank, int32_t model, SceneNode* node) {
    // The old model goes before the new one is known to load, so after a failure the prop has no
    // model and the special weapon no owner.
    ReleaseEntity();
    SceneNode* at = node != nullptr ? node : m_ModelNode;
    KaObject3D* object = DataMgr_CreateObject3D(bank, model);
    if (object == nullptr) {
        VoPrintf("[Breakable] %d: bank %d has no model %d\n", GetId(), bank, model);
        SetEntity(nullptr);
        return nullptr;
    }
    EntityObj* entity = CreateEntityObj(object, 1);
    if (at != nullptr) at->Attach(entity);
    SetEntity(entity);
    return entity;
}

// Puts the new model on a fresh node under the prop node, at the old model's present place, so it
// stops following the body. After a wave hit the node is disabled at once. Without a prop node or
// model node it falls back to a swap in place.
EntityObj* BreakableObjSimpleBase::SwapEntityOnNewNode(int32_t bank, int32_t model) {
    if (m_Entity != nullptr) m_Entity->SetVisible(0);
    ReleaseEntity();
    SceneNode* propNode = GetNode();
    if (propNode == nullptr || m_ModelNode == nullptr) return SwapEntity(bank, model);
    // The prop node is created without a matrix of its own, so a world matrix serves as the local
    // one beneath it.
    SceneNode* node = NewSceneNodeWithMatrix(propNode, m_ModelNode->GetWorldMatrix());
    if (IsHitByWave()) node->SetEnabled(false);
    GrabablePtr_Reset(&m_ModelNode);
    m_ModelNode = node;
    return SwapEntity(bank, model);
}

KaMotion* BreakableObjSimpleBase::BankMotion(int32_t bank, int32_t index) {
    KaMotion* motion = DataMgr_GetNodeMotion(bank, index);
    if (motion == nullptr) VoPrintf("[Breakable] bank %d has no motion %d\n", bank, index);
    return motion;
}

void BreakableObjSimpleBase::TakeBodyOut(uint32_t group, uint32_t mask, bool disableCollisionNode,
                                         bool keepActivation) {
    if (m_Body != nullptr) {
        m_Body->SetCollisionCategories(group, mask);
        if (btRigidBody* library = m_Body->GetLibraryBody()) {
            // Bullet's broadphase filters by the copy in the proxy, so a body already in the world
            // needs the new group and mask written there as well; outside a world there is no
            // proxy.
            if (btBroadphaseProxy* proxy = library->getBroadphaseHandle()) {
                proxy->m_collisionFilterGroup = static_cast<int>(group);
                proxy->m_collisionFilterMask = static_cast<int>(mask);
            }
            if (!keepActivation) library->setActivationState(breakables::kSimulationOff);
            library->setCollisionFlags(library->getCollisionFlags() | breakables::kNoDebugDrawFlag);
        }
    }
    // BuildLayout hangs the model node under the body node, which carries the collision by
    // default. The crate therefore moves its model to a new node first.
    if (disableCollisionNode && m_Collision != nullptr && m_Collision->GetNode() != nullptr) {
        m_Collision->GetNode()->SetEnabled(false);
    }
}

void BreakableObjSimpleBase::PushBody(const ShotHitInfo& shot, const Contact& contact,
                                      const BreakableShotReaction& reaction) {
    if (m_Body == nullptr || m_Body->GetLibraryBody() == nullptr) return;
    btRigidBody* library = m_Body->GetLibraryBody();
    if (reaction.torque) {
        library->applyTorqueImpulse(
            btVector3(reaction.torqueImpulse.x, reaction.torqueImpulse.y, reaction.torqueImpulse.z));
    } else if (reaction.impulse != 0.0f) {
        D3DXVECTOR3 direction(shot.direction[0], shot.direction[1], shot.direction[2]);
        VectorNormalize(&direction);
        const btVector3 impulse(direction.x * reaction.impulse, direction.y * reaction.impulse,
                                direction.z * reaction.impulse);
        const btVector3 point(contact.point.x, contact.point.y, contact.point.z);
        // Bullet wants the point relative to the centre of mass; a hit off-centre therefore also
        // spins the body.
        library->applyImpulse(impulse, point - library->getCenterOfMassPosition());
    } else {
        return;
    }
    // An impulse alone does not wake a sleeping body. The false leaves static and kinematic bodies
    // as they are.
    library->activate(false);
}

void BreakableObj::PayScore(int32_t player) {
    // The shot credits the prop once: a wave update meeting it still listed pays nothing more.
    SetWaveScoreGiven();
    PlayerMgr_Command(player, breakables::kCmdAddScore, GetScore(), breakables::kScoreCategory, 0);
    PlayerMgr_Command(player, breakables::kCmdCountKill, GetScore(), 0, 0);
}

// Every kind leaves a mark. A cannon shot then only damages, pays and drops; a player shot also
// pushes, sparks and sounds; other kinds, and shots without data, stop at the mark.
void BreakableObjSimpleBase::HandleShot(E_RAYCAST_TYPE kind, const Contact& contact, void* data,
                                        const BreakableShotReaction& reaction) {
    PlaceShotMark(kind, contact);
    if (data == nullptr) return;
    const auto& shot = *static_cast<const ShotHitInfo*>(data);
    if (kind == RAYCAST_TYPE_ALLY_CANNON) {
        if (GetHp() > 0.0f) {
            ApplyDamage(shot.damage);
            if (GetHp() <= 0.0f) {
                PayScore(PlayerMgr_GetAllyCannonPlayer());
                m_SpecialWeapon->DropItem(0, ContactPoint(contact));
            }
        }
        return;
    }
    if (kind != RAYCAST_TYPE_PLAYER) return;
    PushBody(shot, contact, reaction);
    // HP is tested on both sides of the damage so that only the shot that crosses zero pays and
    // drops: 15 damage on 10 HP pays, the next shot does not. The push before and the effect after
    // come for a broken prop too.
    if (GetHp() > 0.0f) {
        ApplyDamage(shot.damage);
        if (GetHp() <= 0.0f) {
            PayScore(shot.player);
            m_SpecialWeapon->DropItem(shot.player, ContactPoint(contact));
        }
    }
    if (reaction.hitEffect >= 0) SpawnHitEffect(reaction.hitEffect, HitEffectMatrix(contact));
    if (reaction.hitCueCount > 0) PlayRandomSE(reaction.hitCues, reaction.hitCueCount, reaction.hitVolume);
}

void BreakableObjSimpleBase::FadeWithBreakMotion() {
    // Needs stage 2 and a motion on the entity; without a motion nothing here removes the prop.
    if (m_Stage != 2 || m_Entity == nullptr || m_Entity->GetMotion() == nullptr) return;
    if (FadeWithMotion(m_Entity)) {
        SetDead();
        RemoveFromScene();
    }
}

bool FadeWithMotion(EntityObj* entity) {
    if (entity->GetMotion() == nullptr) return false;
    if (entity->IsMotionFinished()) return true;
    const MotionSlot& slot = entity->GetBaseSlot(0);
    entity->SetAlpha(LastThirdAlpha(slot.frame, slot.StartFrame(), slot.EndFrame()));
    return false;
}

void BreakableObjSimpleBase::FadeWithTimer(float* timer, float endTime) {
    if (m_Stage != 2) return;
    *timer += FrameTimer_GetDeltaGS();
    if (*timer >= endTime) {
        SetDead();
        RemoveFromScene();
        return;
    }
    // With endTime 60 and the timer at 45 this is 1 - 5 / 20 = 0.75; before 40 the clamp holds it
    // at 1.
    const float alpha = std::clamp(1.0f - (*timer - endTime * (2.0f / 3.0f)) / (endTime / 3.0f), 0.0f, 1.0f);
    if (m_Entity != nullptr) m_Entity->SetAlpha(alpha);
}

// --- shared helpers ---

BreakableBodySettings BreakableSleepySettings(float friction, float restitution, float linearDamping,
                                              float angularDamping) {
    BreakableBodySettings s;
    s.friction = friction;
    s.restitution = restitution;
    s.linearDamping = linearDamping;
    s.angularDamping = angularDamping;
    // Bullet adds up a body's rest time in this value, so 0.8 is a head start towards sleep. The
    // two thresholds lie above Bullet's defaults of 0.8 and 1.0, so a prop counts as resting at
    // higher speeds.
    s.deactivationTime = 0.8f;
    s.linearSleep = 1.6f;
    s.angularSleep = 2.5f;
    return s;
}

D3DXMATRIX* MatrixFromPlacement(D3DXMATRIX* out, float x, float y, float z, float rx, float ry, float rz) {
    // D3DX takes yaw, pitch and roll, hence the order Y, X, Z; it turns about Z first, then X,
    // then Y.
    D3DXMatrixRotationYawPitchRoll(out, ry * kDegreesToRadians, rx * kDegreesToRadians, rz * kDegreesToRadians);
    MatrixSetTranslationXYZ(out, x, y, z);
    return out;
}

namespace {

// Builds for example BreakableCone_Difficulty_Tbl.Score. snprintf returns the length it needed, so
// a result of size or more means the text was cut, and a cut expression is refused.
bool FormatTableEntry(char* out, size_t size, const char* typeName, const char* entry) {
    if (typeName == nullptr) return false;
    const int written = std::snprintf(out, size, "%s_Difficulty_Tbl.%s", typeName, entry);
    return written > 0 && static_cast<size_t>(written) < size;
}

}  // namespace

// Two playing sides use first index 2 and any other count 1: a crate with two players at level 3
// reads BreakableCrate_Difficulty_Tbl.Hp[2][3]. A null name gives 100, which is also the fallback
// handed to the evaluation.
float GetBreakableHp(const char* typeName) {
    const int32_t players = PlayerMgr_GetPlayingSide(0, 0) == 2 ? 2 : 1;
    char entry[32];
    std::snprintf(entry, sizeof entry, "Hp[%d][%d]", players, DiffMgr_GetStartLevel());
    char expression[SCRIPT_STATEMENT_SIZE];
    if (!FormatTableEntry(expression, sizeof expression, typeName, entry)) return 100.0f;
    return EvalScriptReturnNumber(expression, 100.0f);
}

int32_t GetBreakableScore(const char* typeName) {
    char expression[SCRIPT_STATEMENT_SIZE];
    if (!FormatTableEntry(expression, sizeof expression, typeName, "Score")) return 0;
    const int32_t none = 0;
    return EvalScriptReturnValue(expression, &none);
}

void PlaceShotMark(E_RAYCAST_TYPE kind, const Contact& contact) {
    // SpawnHitEffect works out its delay in the same way, so mark and effect of one hit are timed
    // alike.
    BulletMarkMgr_AddMark(kind, contact, HitSparkDelay(DistanceToCamera(contact.point)));
}

D3DXMATRIX HitEffectMatrix(const Contact& contact) {
    D3DXMATRIX m;
    MatrixRotationFromTo(&m, D3DXVECTOR3(0.0f, 1.0f, 0.0f), contact.normal);
    MatrixSetTranslation(&m, contact.point);
    return m;
}

void SpawnHitEffect(int32_t effect, const D3DXMATRIX& matrix) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (data == nullptr) {
        VoPrintf("[Breakable] bank %d has no effect %d\n", kCommonEffectBank, effect);
        return;
    }
    D3DXVECTOR3 at;
    MatrixGetTranslation(matrix, &at);
    SceneNode* node = NewSceneNodeWithMatrix(root, ToKaMatrix(matrix));
    PlixEffect_Create(nullptr, 0, data, node, 13, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, HitSparkDelay(DistanceToCamera(at)));
    node->Release();
}

PlixEffect* SpawnBlastFlash(SceneNode* parent, int32_t effect) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    if (data == nullptr) {
        VoPrintf("[Breakable] bank %d has no effect %d\n", kCommonEffectBank, effect);
        return nullptr;
    }
    PlixEffect* flash = PlixEffect_Create(nullptr, 0, data, parent, 13, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    SetTunedBlastLight(flash);
    return flash;
}

// The array size in the signature is not enforced; the caller must supply at least four cues.
void PlaySoundRandomOf4(const int32_t cues[4], float volume) {
    PlayRandomSE(cues, 4, volume);
}

void PlaySoundRandomOf7(const int32_t cues[7], float volume) {
    PlayRandomSE(cues, 7, volume);
}
