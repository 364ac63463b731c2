// AttackMark: a weak point that players must shoot before an attack lands. It sits on a model node
// of its owner through its updater, holds its own hit points, time limit and score, and reports
// hits, defeat and the end of its time bar to its owner through listener sets.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <vector>

#include "app/delegate.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "physics/contact.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class AttackMarkUpdater;
class CollisionObj;
class EntityObj;
class SceneNode;
class HighlightBorderMark;
class UIAttackMarkBase;
struct ShotHitInfo;

struct AttackMarkLinkPoint {
    int32_t enemyId = -1;
    int32_t bodyPart = -1;  // the part id passed to the listeners
    float appearDelay = 0.0f;  // within the segment
    float duration = 200.0f;
    float radius = 1.0f;
    int32_t refillHp = 0;
    int32_t anchorNode = 0;  // model node index
    KaMatrix anchorMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    int32_t started = 0;
};

class AttackMark : public SceneObj {
public:
    // (part id, ray kind, contact, shot data).
    using HitListener = K::UTILITY::Delegate4<int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&>;
    using HitListeners = std::set<HitListener>;
    using RelayListener = K::UTILITY::Delegate1<int32_t>;

    // A node index below 0 leaves the updater without a node. The owner entity is not a counted
    // reference; it is forgotten when destroyed.
    AttackMark(const AttackMarkDesc& desc, EntityObj* owner, int32_t nodeIndex, const KaMatrix& local,
               bool showScore, float protectTime);
    ~AttackMark() override;

    void Main() override { Update(); }
    void Draw() override { UpdateScreenSprite(); }
    virtual void Update();
    // Follows the mark with an optional 2D sprite slot (none unless SetScreenSprite gave one).
    void UpdateScreenSprite();
    // A 2D animation slot that starts after `delay` game frames and is released after `lifetime`.
    void SetScreenSprite(int32_t slot, float delay, float lifetime);
    int32_t GetScreenSpriteSlot() const { return m_SpriteSlot; }
    virtual bool CanBeDefeated() const;
    virtual bool IsControllable() const { return false; }

    // Kinds 0 (a player's shot) and 1 (a partner shell) only.
    void HitByShot(E_RAYCAST_TYPE kind, const Contact& contact, const ShotHitInfo& shot);
    // Scripted damage of percent x max HP / 100; only while shootable. Defeated listeners are not
    // called.
    void ApplyDamagePercent(float percent);
    // Once only: stops the collision, freezes the updater and keeps the remaining time.
    void SetDefeated();
    bool IsDefeated() const { return m_Defeated != 0; }
    // Active and the updater's time-up flag set.
    bool IsTimeUp() const;
    // The marker's time bar ended (as the marker reports it).
    void TimeUp();
    void FadeOut();
    void HideBorder();
    // Forwards to the updater's HP event with no damage (the owner took damage itself).
    void NotifyOwnerDamaged();

    int32_t GetLastHitter() const { return m_LastHitPlayer; }
    const KaVector& GetLastHitPoint() const { return m_LastHitPoint; }
    // The updater's world position while it has a node; else the anchor's.
    void GetWorldPosition(KaVector* out) const;
    void AddLinkPoint(int32_t enemyId, int32_t partId, float appearDelay, float duration, float radius,
                      int32_t refillHp, int32_t nodeIndex, const KaMatrix& local);
    const std::vector<AttackMarkLinkPoint>& GetLinkPoints() const { return m_LinkPoints; }
    void SetMarkPosition(float x, float y, float z, float w);
    // A sphere ghost of the radius on a new node under `node` (group 0x8000000, mask 0), replacing
    // the previous one; its hits reach OnOwnHit.
    void CreateCollision(SceneNode* node, float radius);
    void DisableCollision();
    CollisionObj* GetCollision() const { return m_Collision; }
    // The own collision's hit handler: ignored while unshootable or timed out; sparks for a
    // player's shot unless suppressed, then HitByShot.
    void OnOwnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot);
    void ReduceBorderTime(float frames);
    void SetBorderTimeOverFlag(int32_t value);
    int32_t GetBorderTimeOverFlag() const { return m_BorderFlag; }
    int32_t GetUpdaterTimeOverFlag() const;

    const AttackMarkDesc& GetInfo() const { return m_Desc; }
    EntityObj* GetAnchorEntity() const { return m_Owner; }
    int32_t GetAnchorNode() const { return m_NodeIndex; }
    const KaMatrix& GetAnchorMatrix() const { return m_AnchorMatrix; }
    bool GetFlag() const { return m_ShowScore; }
    float GetProtectTime() const { return m_ProtectTime; }
    float GetExtra() const { return m_ProtectTime; }
    float GetHitPoints() const { return m_Hp; }
    float GetMaxHitPoints() const { return m_MaxHp; }
    float GetElapsed() const { return m_Elapsed; }
    float GetRemainingAtDefeat() const { return m_RemainingAtDefeat; }
    int32_t GetScore() const { return m_Score; }
    AttackMarkUpdater* GetUpdater() const { return m_Updater; }
    // The stored marker (types 1, 2, 3, 5, 13, 14, 15); null once the UI manager deleted it.
    UIAttackMarkBase* GetMarker() const { return m_Marker; }
    const std::list<HighlightBorderMark*>& GetBorderMarks() const { return m_BorderMarks; }

    // Called when a wave marks the mark as a target; nothing happens.
    virtual void OnWaveTargetMarked(float /*delay*/, int32_t /*tag*/) {}

    int32_t m_PartId = 0;
    int32_t m_OwnerEnemyId = -1;
    int32_t m_LastHitPlayer = -1;
    KaVector m_LastHitPoint{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_LastMark = false;
    int32_t m_NoHitEffect = 0;
    // Times the owner form was shot while this mark was on it.
    int32_t m_OwnerShotCount = 0;
    // The owner form was shot: the mark's widget hears of it.
    void OnOwnerShot() {
        ++m_OwnerShotCount;
        NotifyOwnerDamaged();
    }

    HitListeners& GetHitListeners() { return m_HitListeners; }
    HitListeners& GetDefeatedListeners() { return m_DefeatedListeners; }
    std::set<RelayListener>& GetRelayListeners() { return m_RelayListeners; }
    K::UTILITY::Signal0& GetTimeUpSignal() { return m_TimeUpSignal; }

protected:
    float ScaledDelta() const;

private:
    void CreateMarker();
    void OnOwnerDestroyed() { m_Owner = nullptr; }
    void OnMarkerDestroyed() { m_Marker = nullptr; }
    void OnUpdaterRelay(int32_t value);
    void OnUpdaterTimeUp();
    void PayDefeat(int32_t player, int32_t statisticsPlayerMask);
    void BindUpdater(EntityObj* entity, int32_t nodeIndex, const KaMatrix& local);
    void ReleaseCollision();
    void UpdateJump();
    void UpdateSweep();
    void StartSweepSegment(const AttackMarkLinkPoint& target);
    void SwitchEnemy(const AttackMarkLinkPoint& point, bool connect);

    AttackMarkDesc m_Desc;
    EntityObj* m_Owner;
    int32_t m_NodeIndex;
    KaMatrix m_AnchorMatrix;
    AttackMarkUpdater* m_Updater = nullptr;
    UIAttackMarkBase* m_Marker = nullptr;
    CollisionObj* m_Collision = nullptr;
    bool m_ShowScore;
    float m_ProtectTime;
    float m_SweepStep = 0.0f;
    float m_RadiusStep = 0.0f;
    float m_ScaleStep = 0.0f;
    float m_Hp;
    float m_MaxHp;
    int32_t m_Score;
    int32_t m_Defeated = 0;
    int32_t m_Active = 1;
    int32_t m_CooperationBonus = 0;
    float m_Radius;
    float m_SegmentEnd = 0.0f;
    float m_Elapsed = 0.0f;
    int32_t m_BorderFlag = 0;
    float m_RemainingAtDefeat = 0.0f;
    std::vector<AttackMarkLinkPoint> m_LinkPoints;
    int32_t m_LinkIndex = -1;
    int32_t m_CurrentEnemyId = -1;
    std::list<HighlightBorderMark*> m_BorderMarks;
    int32_t m_SpriteSlot = -1;
    float m_SpriteDelay = 0.0f;
    float m_SpriteLifetime = 0.0f;
    HitListeners m_HitListeners;
    HitListeners m_DefeatedListeners;
    std::set<RelayListener> m_RelayListeners;
    K::UTILITY::Signal0 m_TimeUpSignal;
};

// A mark whose defeat waits for a script-controlled timer (types 13 to 16).
class AttackMarkControllable : public AttackMark {
public:
    // The control timer starts at the time limit - EX_PARAM1 when the script passed parameters.
    AttackMarkControllable(const AttackMarkDesc& desc, EntityObj* owner, int32_t nodeIndex, const KaMatrix& local,
                           float threshold);
    void Update() override;
    // Enabled and threshold >= the control timer.
    bool CanBeDefeated() const override;
    bool IsControllable() const override { return true; }
    float GetControlTimer() const { return m_ControlTimer; }
    float GetThreshold() const { return m_Threshold; }
    float GetExtra() const { return m_Threshold; }

    int32_t m_Enabled = 1;

private:
    float m_ControlTimer = 0.0f;
    float m_Threshold;
};

AttackMarkControllable* NewAttackMarkControllable(const AttackMarkDesc& desc, EntityObj* owner, int32_t nodeIndex,
                                                  const KaMatrix& local, float threshold);
// The anchor's world matrix: local, then the posed node matrix (the entity's own matrix for node
// -1), then the entity's scene-node world matrix. Identity for a null entity.
void AttackMarkAnchorWorldMatrix(const EntityObj* entity, int32_t node, const KaMatrix& local, KaMatrix* out);
// SceneObj::RemoveFromScene for a possibly null object.
void RemoveSceneObj(SceneObj* object);
