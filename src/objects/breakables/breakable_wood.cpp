/*
 * Builds a fixed prop whose collision is a set of mass-0 cylinders following nodes of the shown
 * model, and replaces model and collision when it breaks. The constructor makes the placement
 * node, the model and then the parts, since each step hangs on the one before. Hits on the parts
 * reach OnHit through one shared handler. Break at stage 2 swaps everything and drops a loose
 * piece, which Main then fades and removes. m_Parts holds a reference to each body and collision
 * until RemoveParts or the destructor gives them back.
 */
#include "objects/breakables/breakable_wood.h"

#include "enemy/enemy_alloc.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kWoodBank = 132;
constexpr int32_t kIntactModel = 0;
constexpr int32_t kFallingModel = 1;
constexpr int32_t kBrokenModel = 2;
constexpr int32_t kCannonHitMotion = 3;
constexpr int32_t kPlayerHitMotion = 4;
constexpr int32_t kFallingMotion = 5;
constexpr int32_t kHitEffect = 197;
constexpr int32_t kDustEffect = 211;
constexpr int32_t kHitSound = breakables::SoundCue(8, 65);
constexpr int32_t kBreakSound = breakables::SoundCue(8, 50);
constexpr uint32_t kWoodMask = 0x04000000u;
constexpr int32_t kWoodObstacleKind = 5;
// The one cylinder left after the break, upright under the placement.
constexpr float kStumpAt[3] = {-0.35f, 0.5f, 0.0f};
constexpr float kStumpRadius = 0.35f;
constexpr float kStumpHalfHeight = 0.5f;

// Returns null after a message when the bank lacks the model; the callers carry on without an
// entity.
EntityObj* NewBankEntity(int32_t model) {
    KaObject3D* object = DataMgr_CreateObject3D(kWoodBank, model);
    if (object == nullptr) {
        VoPrintf("[Breakable] bank %d has no model %d\n", kWoodBank, model);
        return nullptr;
    }
    return CreateEntityObj(object, 1);
}

// A null entity is accepted, so a prop without its model still takes damage and makes its hit
// sound.
void PlayBankMotion(EntityObj* entity, int32_t index) {
    if (entity == nullptr) return;
    KaMotion* motion = DataMgr_GetNodeMotion(kWoodBank, index);
    if (motion == nullptr) {
        VoPrintf("[Breakable] bank %d has no motion %d\n", kWoodBank, index);
        return;
    }
    entity->PlayMotion(motion);
}

}  // namespace

BreakableWood::BreakableWood(int32_t id, const D3DXMATRIX& placement)
    : BreakableObj(id), m_Handler(this, &BreakableWood::OnHit) {
    SetTypeName("BreakableWood");
    SetHpAndMax(GetBreakableHp("BreakableWood"));
    SetScore(GetBreakableScore("BreakableWood"));
    SceneNode* root = SceneMgr_GetRootNode();
    // Without a root node the prop keeps its name, HP and score but gets no model and no parts;
    // the other methods test for the null placement node.
    if (root == nullptr) return;
    SceneNode* propNode = NewSceneNode(root);
    propNode->Attach(this);
    // This reference is kept until destruction, because the broken model, the falling piece and
    // the remaining cylinder are later hung on the same node.
    m_PlacementNode = NewSceneNodeWithMatrix(propNode, ToKaMatrix(placement));
    propNode->Release();  // the root keeps it
    ShowModel(kIntactModel);
    for (const BreakableWoodPart& part : kBreakableWoodParts) {
        D3DXMATRIX local;
        // Place and turn are relative to the followed model node: the second part sits 0.2 along x
        // from node 3, turned -10 degrees about z.
        MatrixFromPlacement(&local, part.x, part.y, part.z, part.rx, part.ry, part.rz);
        // Without the model the part stays at its place under the placement.
        SceneNode* node = m_Entity != nullptr
                              ? new EntityNodeBinder(m_Entity, part.node, ToKaMatrix(local))
                              : NewSceneNodeWithMatrix(m_PlacementNode, ToKaMatrix(local));
        // Axis 0 lays the cylinder along x, whereas the one added in Break uses axis 1 to stand
        // upright.
        auto* shape = new CylinderShape(0, part.radius, part.halfHeight);
        AddPart(node, shape, part.marks);
        shape->Release();
        node->Release();
    }
}

BreakableWood::~BreakableWood() {
    for (auto& [body, part] : m_Parts) {
        // The handler points at this prop, so it has to leave each listener list before the prop
        // is gone; a collision still held elsewhere would otherwise call into freed memory.
        part.collision->GetHitListeners().erase(m_Handler);
        // The cast gives null for a plain node, such as that of the cylinder added in Break, and
        // then there is no entity to let go of.
        if (auto* binder = dynamic_cast<EntityNodeBinder*>(part.collision->GetNode())) binder->SetEntity(nullptr);
        part.collision->Release();
        body->Release();
    }
    m_Parts.clear();
    GrabablePtr_Reset(&m_FallingPart);
    GrabablePtr_Reset(&m_Entity);
    GrabablePtr_Reset(&m_PlacementNode);
}

// The body pointer is the key of the list, which is how OnHit gets from the body in a contact to
// its marks flag. The caller keeps its own references to the node and shape and releases them
// afterwards.
void BreakableWood::AddPart(SceneNode* node, CollisionShape* shape, int32_t marks) {
    RigidBody* body = NewRigidBody(0.0f, shape);
    body->SetCollisionCategories(breakables::kPropGroup, kWoodMask);
    auto* collision = new ObstacleCollision(body, 1);
    collision->SetObstacleKind(kWoodObstacleKind);
    HitSignal::Connect(collision->GetHitListeners(), m_Handler);
    node->Attach(collision);
    // The list keeps the references of `new`; the node holds the collision, the collision the body.
    m_Parts[body] = PartBody{marks, collision};
}

void BreakableWood::RemoveParts() {
    for (auto& [body, part] : m_Parts) {
        // The binder stops following the entity, which may go before the binder's node does.
        if (auto* binder = dynamic_cast<EntityNodeBinder*>(part.collision->GetNode())) binder->SetEntity(nullptr);
        // The node goes with it; the handler stays bound, as the hit being handled may be this
        // collision's.
        part.collision->RemoveFromScene();
        part.collision->Release();
        body->Release();
    }
    // Some keys may now point at freed bodies, so the list must be emptied before anything looks a
    // body up. It also lets Break add the remaining cylinder to an empty list.
    m_Parts.clear();
}

bool BreakableWood::LeavesMarks(const RigidBody* body) const {
    // The map's std::less<> allows a lookup by pointer to const, though the keys are pointers to
    // non-const.
    const auto it = m_Parts.find(body);
    return it != m_Parts.end() && it->second.marks != 0;
}

void BreakableWood::ShowModel(int32_t model) {
    if (m_Entity != nullptr) {
        // Dropping the reference alone would not take the old entity off the scene, as its node
        // still has it.
        if (SceneNode* node = m_Entity->GetNode()) node->Detach();
        GrabablePtr_Reset(&m_Entity);
    }
    m_Entity = NewBankEntity(model);
    if (m_Entity != nullptr && m_PlacementNode != nullptr) m_PlacementNode->Attach(m_Entity);
}

void BreakableWood::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    // The body the cast reached.
    if (LeavesMarks(contact.secondBody)) PlaceShotMark(kind, contact);
    // The mark above needs no shot data, but everything below reads it.
    if (data == nullptr) return;
    const auto& shot = *static_cast<const ShotHitInfo*>(data);
    if (kind == RAYCAST_TYPE_PLAYER) {
        // Damage, motion and score apply only while HP is left, so the shot that takes HP to 0 or
        // below pays once. Later player shots still give the effect and sound.
        if (GetHp() > 0.0f) {
            ApplyDamage(shot.damage);
            PlayBankMotion(m_Entity, kPlayerHitMotion);
            if (GetHp() <= 0.0f) PayScore(shot.player);
        }
        SpawnHitEffect(kHitEffect, HitEffectMatrix(contact));
        SoundMgr_PlaySE(kHitSound, 1.0f);
    } else if (kind == RAYCAST_TYPE_ALLY_CANNON) {
        // The score goes to the player named by the player manager, not the one in the shot data,
        // and no effect or sound is started here.
        if (GetHp() > 0.0f) {
            ApplyDamage(shot.damage);
            PlayBankMotion(m_Entity, kCannonHitMotion);
            if (GetHp() <= 0.0f) PayScore(PlayerMgr_GetAllyCannonPlayer());
        }
    }
}

void BreakableWood::Break(int32_t stage) {
    if (stage <= m_Stage) return;
    // Only an exact 2 runs the break; other higher stages are just stored. The guard above keeps a
    // second call from dropping another piece.
    if (stage == 2) {
        // The parts go first, so that no binder follows the released entity.
        RemoveParts();
        ShowModel(kBrokenModel);
        DropFallingPart();
        StartDust();
        if (m_PlacementNode != nullptr) {
            D3DXMATRIX local;
            // The centre is 0.5 up and the half height is 0.5, so the cylinder reaches from 0 to
            // 1.0 above the placement.
            MatrixFromPlacement(&local, kStumpAt[0], kStumpAt[1], kStumpAt[2], 0.0f, 0.0f, 0.0f);
            SceneNode* node = NewSceneNodeWithMatrix(m_PlacementNode, ToKaMatrix(local));
            auto* shape = new CylinderShape(1, kStumpRadius, kStumpHalfHeight);
            // Goes through the same list as the first parts, so hits on it still reach OnHit and
            // leave marks, and the destructor releases it.
            AddPart(node, shape, 1);
            shape->Release();
            node->Release();
        }
        SoundMgr_PlaySE(kBreakSound, 1.0f);
    }
    m_Stage = stage;
}

void BreakableWood::DropFallingPart() {
    GrabablePtr_Reset(&m_FallingPart);
    if (m_PlacementNode == nullptr) return;
    // The member keeps this reference while the node is left to its parent; Main needs it to fade
    // the piece. With no model it stays null and Main does nothing.
    m_FallingPart = NewBankEntity(kFallingModel);
    if (m_FallingPart == nullptr) return;
    SceneNode* node = NewSceneNode(m_PlacementNode);
    node->Attach(m_FallingPart);
    node->Release();
    PlayBankMotion(m_FallingPart, kFallingMotion);
}

void BreakableWood::StartDust() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr || m_PlacementNode == nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kDustEffect);
    if (data == nullptr) {
        VoPrintf("[Breakable] bank %d has no effect %d\n", kCommonEffectBank, kDustEffect);
        return;
    }
    // Copies the placement's world matrix onto a node under the root, so the dust stands where the
    // prop is without hanging on its nodes.
    SceneNode* node = NewSceneNodeWithMatrix(root, m_PlacementNode->GetWorldMatrix());
    PlixEffect* dust = NewPlixEffect(0, data);
    dust->SetDrawLayer(kPlixSoftParticleLayer);
    dust->Start();
    dust->m_AutoRemove = 1;
    node->Attach(dust);
    dust->Release();
    node->Release();
}

void BreakableWood::Main() {
    if (m_Stage != 2 || m_FallingPart == nullptr) return;
    // Once the fade reports its end, the piece leaves the scene and the pointer becomes null,
    // which makes later calls return at the test above.
    if (FadeWithMotion(m_FallingPart)) {
        m_FallingPart->RemoveFromScene();
        GrabablePtr_Reset(&m_FallingPart);
    }
}
