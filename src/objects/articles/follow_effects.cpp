/*
 * Keeps effects placed on moving scene nodes and stretches an electric arc between an enemy's body
 * part and a crate. Both spawners look up the effect's data and share one helper, which hangs the
 * effect on a new node of its own under the scene root. From then on the effect's Main moves that
 * node after the followed one. The arc places its node itself on each update and shares a two-way
 * link with its crate, so whichever goes first must clear the other's pointer.
 */
#include "objects/articles/follow_effects.h"

#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "game/data_mgr.h"
#include "objects/articles/article_crate.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kFollowEffectLayer = 11;
// The arc's model is 20 units long.
constexpr float kCrateElecUnitLength = 20.0f;

// Uses up the caller's reference to the effect on both the success and the failure path. The
// returned pointer is therefore borrowed and must not be released by the caller.
NodeFollowingEffect* SpawnFollowingEffect(NodeFollowingEffect* effect, const KaMatrix& at,
                                          SceneNode* followed, const KaVector& offset) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr || effect == nullptr) {
        if (effect != nullptr) effect->Release();
        return nullptr;
    }
    SceneNode* node = NewSceneNodeWithMatrix(root, at);
    effect->SetDrawLayer(kFollowEffectLayer);
    effect->SetScale(KaVector{1.0f, 1.0f, 1.0f, 1.0f});
    effect->m_AutoRemove = 1;
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    effect->SetFollow(followed, offset);
    node->Attach(effect);
    effect->Start();
    effect->Release();  // the node keeps it
    node->Release();    // the root keeps it
    return effect;
}

}  // namespace

NodeFollowingEffect::~NodeFollowingEffect() {
    GrabablePtr_Reset(&m_Followed);
}

void NodeFollowingEffect::SetFollow(SceneNode* followed, const KaVector& offset) {
    // The new node is grabbed before the old one is let go, so setting the same node again cannot
    // drop its last reference in between.
    if (followed != nullptr) followed->Grab();
    GrabablePtr_Reset(&m_Followed);
    m_Followed = followed;
    m_Offset = offset;
}

void NodeFollowingEffect::Main() {
    PlixEffect::Main();
    SceneNode* own = GetNode();
    if (own == nullptr || m_Followed == nullptr) return;
    if (m_Followed->IsDead()) own->SetDead();
    KaVector at;
    SceneNode* parent = m_Followed->GetParent();
    // A spawned effect's node hangs under the scene root, so a position relative to the camera
    // would put it in the wrong place. Elements 12 to 14 of the world matrix hold the translation.
    if (parent != nullptr && parent == SceneMgr_GetCameraNode()) {
        const KaMatrix& world = m_Followed->GetWorldMatrix();
        at = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    } else {
        at = m_Followed->GetPosition();
    }
    // The offset is added along fixed axes, so a turning followed node does not swing the effect
    // around itself.
    own->SetPosition(KaVector{at.x + m_Offset.x, at.y + m_Offset.y, at.z + m_Offset.z, 1.0f});
    own->UpdateWorldMatrix();
}

CrateElecEffect::CrateElecEffect(int32_t tag, const PlixEffectData* data, ArticleCrate* crate)
    : PlixEffect(tag, data), m_Crate(crate) {
    m_TimeScaler = SpeederNOGS::GetInstance();
}

CrateElecEffect::~CrateElecEffect() {
    // Without this the crate would keep a pointer to a deleted arc. After Detach the link is
    // already null and the crate is not called.
    if (m_Crate != nullptr) m_Crate->ForgetElecEffect(this);
}

void CrateElecEffect::Detach() {
    m_Detached = true;
    m_Crate = nullptr;
}

void CrateElecEffect::Main() {
    if (m_Detached) {
        Stop();
        return;
    }
    if (m_Crate == nullptr || m_Crate->IsDestroyed()) {
        Stop();
        // Both sides drop the link here, so the destructor does not call the crate a second time.
        if (m_Crate != nullptr) m_Crate->ForgetElecEffect(this);
        m_Crate = nullptr;
        return;
    }
    PlixEffect::Main();
    SceneNode* own = GetNode();
    Enemy* enemy = EnemyMgr_FindEnemy(kEnemyScriptId);
    EntityObj* entity = enemy != nullptr ? enemy->GetEntity(kEnemyBodyPart) : nullptr;
    SceneNode* crateNode = m_Crate->GetNode();
    // Returning here leaves the node's last matrix and the last scale in force.
    if (own == nullptr || entity == nullptr || crateNode == nullptr) return;
    KaMatrix part;
    entity->GetNodeMatrix(&part, enemy->GetBodyPartNode(kEnemyBodyPart), 1);
    const D3DXVECTOR3 from(part.m[12], part.m[13], part.m[14]);
    const KaVector& crateAt = crateNode->GetPosition();
    const D3DXVECTOR3 span(crateAt.x - from.x, crateAt.y - from.y, crateAt.z - from.z);
    D3DXMATRIX turn;
    // The arc's model runs along +Y, so that axis is turned onto the line to the crate and the
    // model's origin is put at the body part.
    MatrixRotationFromTo(&turn, D3DXVECTOR3(0.0f, 1.0f, 0.0f), span);
    MatrixSetTranslation(&turn, from);
    KaMatrix local;
    std::memcpy(local.m, turn.m, sizeof local.m);
    own->SetLocalMatrix(local);
    own->UpdateWorldMatrix();
    // Only the length is stretched: a distance of 30 gives a Y scale of 30 / 20 = 1.5.
    SetScale(KaVector{1.0f, VectorLength(span) / kCrateElecUnitLength, 1.0f, 1.0f});
}

NodeFollowingEffect* SpawnFollowEffectForCrate(int32_t item, const KaMatrix& at, SceneNode* followed,
                                               const KaVector& offset) {
    // Whatever its name suggests, this call supplies the effect data for the bank and item.
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, item);
    if (data == nullptr) return nullptr;
    return SpawnFollowingEffect(NewFollowEffectForCrate(0, data), at, followed, offset);
}

NodeFollowingEffect* SpawnFollowEffectNoRot(int32_t item, const KaMatrix& at, SceneNode* followed,
                                            const KaVector& offset) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, item);
    if (data == nullptr) return nullptr;
    return SpawnFollowingEffect(NewFollowEffectNoRot(0, data), at, followed, offset);
}
