// AttackMark: a shootable weak point hung on an anchor (an entity's node, or the entity itself for
// node index -1). It holds the hit points, the defeat and time-up state, the link points and the
// listener sets that shots and defeat report to. Drawing and the widget are not part of it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "app/delegate.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "physics/contact.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class EntityObj;

struct AttackMarkLinkPoint {
    int32_t enemyId;
    int32_t bodyPart;
    float x, y, z;
    int32_t flag;
    int32_t anchorNode;
    KaMatrix anchorMatrix;
};

class AttackMark : public SceneObj {
public:
    // (part id, ray kind, contact, shot data).
    using HitListener = K::UTILITY::Delegate4<int32_t, E_RAYCAST_TYPE, const Contact&, void*>;
    using HitListeners = std::set<HitListener>;

    // The anchor entity is not a counted reference; it is forgotten when destroyed.
    AttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t anchorNode, const KaMatrix& anchorMatrix,
               bool flag, float extra);
    ~AttackMark() override;

    virtual bool IsControllable() const { return false; }

    const AttackMarkInfo& GetInfo() const { return m_Info; }
    EntityObj* GetAnchorEntity() const { return m_Anchor; }
    int32_t GetAnchorNode() const { return m_AnchorNode; }
    const KaMatrix& GetAnchorMatrix() const { return m_AnchorMatrix; }
    bool GetFlag() const { return m_Flag; }
    float GetExtra() const { return m_Extra; }

    float GetHitPoints() const { return m_Hp; }
    float GetMaxHitPoints() const { return m_MaxHp; }
    // Takes percent x maximum / 100; defeated at 0. Nothing once defeated.
    void ApplyDamagePercent(float percent);
    bool IsDefeated() const { return m_Defeated; }
    // Acts once only.
    void SetDefeated();
    bool IsTimeUp() const { return m_TimeUp; }
    // The time bar ran out: the mark's body goes off, then the time-up signal fires. Once only.
    void TimeUp();

    // Anchor's local matrix, then the anchor node's posed matrix (the entity's own matrix for
    // node -1), then the entity's world matrix; the mark's own node without an anchor.
    void GetWorldPosition(KaVector* out) const;
    void AddLinkPoint(int32_t enemyId, int32_t bodyPart, float x, float y, float z, int32_t flag, int32_t anchorNode,
                      const KaMatrix& anchorMatrix);
    const std::vector<AttackMarkLinkPoint>& GetLinkPoints() const { return m_LinkPoints; }

    // Called when a wave marks the mark as a target; nothing happens.
    virtual void OnWaveTargetMarked(float /*delay*/, int32_t /*tag*/) {}

    int32_t m_PartId = -1;
    int32_t m_OwnerEnemyId = -1;
    int32_t m_BodyPart = -1;
    int32_t m_LastHitPlayer = -1;
    KaVector m_LastHitPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_LastMark = false;
    bool m_BodyEnabled = true;
    // Times the owner form was shot while this mark was on it (for the mark's widget).
    int32_t m_OwnerShotCount = 0;
    void OnOwnerShot() { ++m_OwnerShotCount; }

    HitListeners& GetHitListeners() { return m_HitListeners; }
    HitListeners& GetDefeatedListeners() { return m_DefeatedListeners; }
    K::UTILITY::Signal0& GetTimeUpSignal() { return m_TimeUpSignal; }

private:
    void OnAnchorDestroyed() { m_Anchor = nullptr; }

    AttackMarkInfo m_Info;
    EntityObj* m_Anchor;
    int32_t m_AnchorNode;
    KaMatrix m_AnchorMatrix;
    bool m_Flag;
    float m_Extra;
    float m_Hp;
    float m_MaxHp;
    bool m_Defeated = false;
    bool m_TimeUp = false;
    std::vector<AttackMarkLinkPoint> m_LinkPoints;
    HitListeners m_HitListeners;
    HitListeners m_DefeatedListeners;
    K::UTILITY::Signal0 m_TimeUpSignal;
};

// A mark whose defeat waits for a script-controlled timer (description kinds 13 to 16).
class AttackMarkControllable : public AttackMark {
public:
    AttackMarkControllable(const AttackMarkInfo& info, EntityObj* anchor, int32_t anchorNode,
                           const KaMatrix& anchorMatrix, float extra)
        : AttackMark(info, anchor, anchorNode, anchorMatrix, false, extra) {}
    bool IsControllable() const override { return true; }
};

AttackMarkControllable* NewAttackMarkControllable(const AttackMarkInfo& info, EntityObj* anchor, int32_t anchorNode,
                                                  const KaMatrix& anchorMatrix, float extra);
// The anchor's world matrix: local, then the posed node matrix (the entity's own matrix for node
// -1), then the entity's scene-node world matrix. Identity for a null entity.
void AttackMarkAnchorWorldMatrix(const EntityObj* entity, int32_t node, const KaMatrix& local, KaMatrix* out);
// Takes the mark out of the scene (its node is marked dead).
void RemoveSceneObj(SceneObj* object);
