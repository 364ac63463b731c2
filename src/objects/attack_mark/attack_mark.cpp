#include "objects/attack_mark/attack_mark.h"

#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

AttackMark::AttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t anchorNode, const KaMatrix& anchorMatrix,
                       bool flag, float extra)
    : SceneObj("AttackMark"),
      m_Info(info),
      m_Anchor(anchor),
      m_AnchorNode(anchorNode),
      m_AnchorMatrix(anchorMatrix),
      m_Flag(flag),
      m_Extra(extra),
      m_Hp(info.hitPoints),
      m_MaxHp(info.hitPoints) {
    if (m_Anchor != nullptr) {
        m_Anchor->GetOnDestroySignal().Connect(K::UTILITY::Delegate0<void>(this, &AttackMark::OnAnchorDestroyed));
    }
}

AttackMark::~AttackMark() {
    if (m_Anchor != nullptr) {
        m_Anchor->GetOnDestroySignal().Disconnect(K::UTILITY::Delegate0<void>(this, &AttackMark::OnAnchorDestroyed));
    }
}

void AttackMark::ApplyDamagePercent(float percent) {
    if (m_Defeated) return;
    m_Hp -= percent * m_MaxHp / 100.0f;
    if (m_Hp <= 0.0f) {
        m_Hp = 0.0f;
        SetDefeated();
    }
}

void AttackMark::SetDefeated() {
    m_Defeated = true;
}

void AttackMark::TimeUp() {
    if (m_TimeUp) return;
    m_BodyEnabled = false;
    m_TimeUp = true;
    m_TimeUpSignal.Emit();
}

void AttackMarkAnchorWorldMatrix(const EntityObj* entity, int32_t node, const KaMatrix& local, KaMatrix* out) {
    KaMatrixIdentity(out);
    if (entity == nullptr) return;
    KaMatrix pose;
    if (node >= 0) {
        entity->GetNodeMatrix(&pose, node, 1);
    } else {
        pose = entity->GetEntityMatrix();
    }
    KaMatrix entityWorld;
    KaMatrixIdentity(&entityWorld);
    if (const SceneNode* entityNode = entity->GetNode()) entityWorld = entityNode->GetWorldMatrix();
    KaMatrix placed;
    KaMatrixMultiplyAffine(&placed, &local, &pose);
    KaMatrixMultiplyAffine(out, &placed, &entityWorld);
}

void AttackMark::GetWorldPosition(KaVector* out) const {
    KaMatrix world;
    if (m_Anchor != nullptr) {
        AttackMarkAnchorWorldMatrix(m_Anchor, m_AnchorNode, m_AnchorMatrix, &world);
    } else if (const SceneNode* own = GetNode()) {
        world = own->GetWorldMatrix();
    } else {
        KaMatrixIdentity(&world);
    }
    KaMatrixGetTranslation(out, &world);
}

void AttackMark::AddLinkPoint(int32_t enemyId, int32_t bodyPart, float x, float y, float z, int32_t flag,
                              int32_t anchorNode, const KaMatrix& anchorMatrix) {
    m_LinkPoints.push_back(AttackMarkLinkPoint{enemyId, bodyPart, x, y, z, flag, anchorNode, anchorMatrix});
}

AttackMarkControllable* NewAttackMarkControllable(const AttackMarkInfo& info, EntityObj* anchor, int32_t anchorNode,
                                                  const KaMatrix& anchorMatrix, float extra) {
    return new AttackMarkControllable(info, anchor, anchorNode, anchorMatrix, extra);
}

void RemoveSceneObj(SceneObj* object) {
    if (object != nullptr) object->RemoveFromScene();
}
