/*
 * Drops ice blocks on the motion path that the tank's placeholder plays and measures each block's
 * life in frames of that motion. AddStone picks a variant and a pose, and the constructor hangs
 * the block in the scene, gives it a rigid body and notes the current path frame. A contact with
 * an enemy part swaps the intact model for a burst entity; Main later removes the block when the
 * burst ends or the tank has travelled far enough. The flag g_TyrantorObjectBroken is shared with
 * other code: a drop clears it, and Main sets it on passing or after the burst.
 */
#include "enemy/boss/tyrantor_ice_block.h"

#include "app/pause_mgr.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "game/data_mgr.h"
#include "objects/breakables/breakable_obj.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kIceBlockShapeIndex = 24;
constexpr int32_t kIceBlockBurstSound = 0x80030;
constexpr uint32_t kIceBlockEnemyPartAttribute = 0x1000000u;

struct IceBlockVariant {
    float sink;
    int32_t intact;
    int32_t burst;
    int32_t motion;
};
// Each row holds a sink depth and then indices in the ice bank: the second sinks by 0.2 and uses
// objects 3 and 5 with motion 11.
constexpr IceBlockVariant kIceBlockVariants[3] = {{0.1f, 0, 2, 9}, {0.2f, 3, 5, 11}, {0.4f, 6, 8, 13}};

// Gives null when the tank, its enemy or the placeholder is absent, and both frame queries then
// return 0.
EntityObj* IceBlockTankPath() {
    if (g_TyrantorForm == nullptr || g_TyrantorForm->GetEnemy() == nullptr) return nullptr;
    return g_TyrantorForm->GetEnemy()->GetPlaceholder();
}

}  // namespace

float TyrantorPathFrame() {
    const EntityObj* path = IceBlockTankPath();
    return path != nullptr ? path->GetMotionFrame() : 0.0f;
}

float TyrantorPathLastFrame() {
    const EntityObj* path = IceBlockTankPath();
    return path != nullptr ? path->GetMotionLastFrame() : 0.0f;
}

void EnemyForm_TYRANTOR::AddStone(float pathFrame) {
    Enemy* enemy = GetEnemy();
    EntityObj* path = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (path == nullptr) return;
    const float last = path->GetMotionLastFrame();
    // Takes off one lap at most: with a last frame of 1000, frame 1100 becomes 100. The frame
    // passed in must therefore be below two laps.
    if (pathFrame > last) pathFrame -= last;
    KaMatrix placement;
    path->GetMotionNodeMatrix(&placement, path->GetMotion(), pathFrame, enemy->GetPathNodeIndex());
    const IceBlockVariant& variant = kIceBlockVariants[KaMathRandInt(3)];
    const KaVector down{0.0f, -variant.sink, 0.0f, 1.0f};
    KaMatrixTranslateSelf(&placement, &down);
    new Object_Tyrantor(placement, DataMgr_CreateObject3D(kTyrantorIceBank, variant.intact),
                        DataMgr_CreateObject3D(kTyrantorIceBank, variant.burst),
                        DataMgr_GetNodeMotion(kTyrantorIceBank, variant.motion));
}

Object_Tyrantor::Object_Tyrantor(const KaMatrix& placement, KaObject3D* intact, KaObject3D* burst,
                                 KaMotion* burstMotion)
    : EntityObj(intact, 1, ""), m_BurstObject(burst), m_BurstMotion(burstMotion) {
    g_TyrantorObjectBroken = false;
    SceneNode* root = SceneMgr_GetRootNode();
    auto* node = new SceneNode(root, placement);
    node->Attach(this);
    // The world matrix has to be current before it is read, because it becomes the body's start
    // pose.
    node->UpdateWorldMatrix();
    const KaMatrix& world = node->GetWorldMatrix();
    D3DXMATRIX start;
    for (int32_t i = 0; i < 16; ++i) start.m[i / 4][i % 4] = world.m[i];
    if (CollisionShape* shape = ShapeLibrary_GetShape(kIceBlockShapeIndex)) {
        m_Body = new RigidBody(0.0f, shape, start);
        m_Body->SetCollisionCategories(kIceBlockGroup, kIceBlockMask);
        m_Body->SetContactCallback(ContactCallback(this, &Object_Tyrantor::OnContact));
        m_Collision = new ObstacleCollision(m_Body, 1);
        KaMatrix local;
        KaMatrixIdentity(&local);
        local.m[13] = 0.5f;
        auto* bodyNode = new SceneNode(node, local);
        bodyNode->Attach(m_Collision);
        bodyNode->Release();
    }
    node->Release();
    if (IceBlockTankPath() != nullptr) m_CreationFrame = TyrantorPathFrame();
    // The node owns the block (a block without a scene root stays with no owner at all).
    if (root != nullptr) Grabable::Release();
}

Object_Tyrantor::~Object_Tyrantor() {
    RemoveBurstEntity();
    if (m_Collision != nullptr) m_Collision->Release();
    if (m_Body != nullptr) {
        // The callback is bound to this object, so it is cleared before the release; a body kept
        // alive by another reference would otherwise call into a destroyed block.
        m_Body->SetContactCallback(ContactCallback());
        m_Body->Release();
    }
    if (m_BurstObject != nullptr) m_BurstObject->Release();
}

void Object_Tyrantor::RemoveBurstEntity() {
    if (m_BurstEntity == nullptr) return;
    EntityObj* burst = m_BurstEntity;
    m_BurstEntity = nullptr;
    burst->RemoveFromScene();
    burst->Release();
}

void Object_Tyrantor::OnContact(const Contact* contact) {
    if (contact == nullptr || (contact->secondAttribute & kIceBlockEnemyPartAttribute) == 0) return;
    // Contacts of the same step still arrive after the mask change.
    if (m_Broken) return;
    // The new mask lacks the enemy part bit 0x1000000 that the intact mask has, so the tank is no
    // longer held up by a burst block.
    if (m_Body != nullptr) m_Body->SetCollisionCategories(m_Body->GetGroup(), kIceBlockBrokenMask);
    SetVisible(0);
    if (m_BurstObject != nullptr) {
        m_BurstEntity = CreateEntityObj(m_BurstObject, 1);
        // The model now belongs to the burst entity; clearing the pointer leaves the destructor to
        // release only a burst model that was never used.
        m_BurstObject = nullptr;
        if (m_BurstEntity != nullptr) {
            if (m_BurstMotion != nullptr) m_BurstEntity->PlayMotion(m_BurstMotion);
            KaMatrix world;
            KaMatrixIdentity(&world);
            if (GetNode() != nullptr) world = GetNode()->GetWorldMatrix();
            if (SceneNode* root = SceneMgr_GetRootNode()) {
                auto* node = new SceneNode(root, world);
                node->Attach(m_BurstEntity);
                node->Release();
            }
        }
    }
    m_Broken = true;
    SoundMgr_PlaySE(kIceBlockBurstSound, 1.0f);
}

void Object_Tyrantor::Main() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    if (IceBlockTankPath() == nullptr) {
        RemoveFromScene();
        return;
    }
    float t = TyrantorPathFrame();
    // A path frame below the drop frame means the motion has started a new lap. Dropped at 900
    // with a last frame of 1000, a block at path frame 50 gets t = 1050 and has been travelled
    // past by 150.
    if (m_CreationFrame > t) t += TyrantorPathLastFrame();
    const float travelled = t - m_CreationFrame;
    // m_Passed makes this happen once. Without it an older block, which can live to 800 frames,
    // would keep setting the flag after a newer drop had cleared it.
    if (travelled > kIceBlockPassFrames && m_Passed == 0.0f) {
        m_Passed = 1.0f;
        g_TyrantorObjectBroken = true;
    }
    if (m_Broken) {
        // A burst without a motion has nothing to wait for.
        const bool burstOver = m_BurstEntity == nullptr || m_BurstEntity->GetMotion() == nullptr ||
                               m_BurstEntity->IsMotionFinished();
        if (burstOver) {
            RemoveBurstEntity();
            g_TyrantorObjectBroken = true;
            // The node owns the block, so leaving the scene may destroy it. The flag and the burst
            // entity are dealt with first, and nothing touches a member afterwards.
            RemoveFromScene();
            return;
        }
    } else if (travelled > kIceBlockLifeFrames) {
        RemoveFromScene();
        return;
    }
    EntityObj::Main();
}
