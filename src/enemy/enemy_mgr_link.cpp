// The enemy manager's link attack marks: marks a script creates under a link id of its own and
// anchors on an enemy.
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/object_helpers.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

void EnemyMgr::CreateLinkMark(uint32_t linkId, int32_t enemyId, const AttackMarkInfo& info, float extra) {
    // A link id names at most one mark. The older one must go first, because the assignment to the
    // map below would overwrite the only pointer through which RemoveLinkMark can release it.
    RemoveLinkMark(linkId);
    Enemy* enemy = FindFirstActive(enemyId);
    EnemyForm* form = enemy != nullptr ? enemy->GetForm() : nullptr;
    EntityObj* anchor = nullptr;
    int32_t anchorNode = -1;
    KaMatrix anchorMatrix;
    KaMatrixIdentity(&anchorMatrix);
    // Without an active enemy or a form, the anchor stays null and the matrix identity, and the
    // mark is still created and stored.
    if (form != nullptr) form->GetAttackMarkAnchor(-1, &anchor, &anchorNode, &anchorMatrix);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    SceneNode* root = SceneMgr_GetRootNode();
    SceneNode* node = NewSceneNodeWithMatrix(root, identity);
    // A controllable mark receives extra as a number, while the plain one learns only whether it
    // is nonzero: 0.5 arrives there as true.
    AttackMark* mark = IsControllableAttackMarkType(info.type)
                           ? NewAttackMarkControllable(info, anchor, -1, anchorMatrix, extra)
                           : new AttackMark(info, anchor, -1, anchorMatrix, extra != 0.0f, 0.0f);
    m_LinkMarks[linkId] = mark;
    node->Attach(mark);
    // Only the node's creation reference is given back here. The mark's own stays with m_LinkMarks
    // until RemoveLinkMark releases it.
    node->Release();
    // The owner is kept as an id, not a pointer, so ExplosionWaveHit looks it up each time and
    // skips the mark once Find returns null.
    mark->m_OwnerEnemyId = enemyId;
    // Without an active enemy there is no form to hand the mark to.
    if (form != nullptr) form->ConnectAttackMark(mark);
}

void EnemyMgr::AddLinkMarkPoint(uint32_t linkId, int32_t enemyId, int32_t bodyPart, float x, float y, float z,
                                int32_t flag) {
    AttackMark* mark = GetLinkMark(linkId);
    Enemy* enemy = FindFirstActive(enemyId);
    if (mark == nullptr || enemy == nullptr || enemy->GetForm() == nullptr) return;
    EntityObj* anchor = nullptr;
    int32_t anchorNode = -1;
    KaMatrix anchorMatrix;
    KaMatrixIdentity(&anchorMatrix);
    enemy->GetForm()->GetAttackMarkAnchor(bodyPart, &anchor, &anchorNode, &anchorMatrix);
    mark->AddLinkPoint(enemyId, bodyPart, x, y, z, flag, anchorNode, anchorMatrix);
}

void EnemyMgr::RemoveLinkMark(uint32_t linkId) {
    auto it = m_LinkMarks.find(linkId);
    if (it == m_LinkMarks.end()) return;
    AttackMark* mark = it->second;
    // The entry is erased before the mark leaves the scene, so no lookup can return a mark that is
    // being removed.
    m_LinkMarks.erase(it);
    RemoveSceneObj(mark);
    mark->Grabable::Release();
}

AttackMark* EnemyMgr::GetLinkMark(uint32_t linkId) const {
    auto it = m_LinkMarks.find(linkId);
    return it != m_LinkMarks.end() ? it->second : nullptr;
}

bool EnemyMgr::IsLinkMarkExist(uint32_t linkId) const {
    return GetLinkMark(linkId) != nullptr;
}

bool EnemyMgr::IsLinkMarkDefeated(uint32_t linkId) const {
    const AttackMark* mark = GetLinkMark(linkId);
    // An unknown id gives false, the same as a mark still standing; IsLinkMarkExist tells the two
    // apart.
    return mark != nullptr && mark->IsDefeated();
}

bool EnemyMgr::IsLinkMarkTimeUp(uint32_t linkId) const {
    const AttackMark* mark = GetLinkMark(linkId);
    return mark != nullptr && mark->IsTimeUp();
}

void EnemyMgr::SetLinkMarkLast(uint32_t linkId, bool last) {
    if (AttackMark* mark = GetLinkMark(linkId)) mark->m_LastMark = last;
}
