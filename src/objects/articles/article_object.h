// ArticleObject: the base of the scripted, shootable props and projectiles a stage script places by
// number (missiles, drum cans, trucks, stones, rubble, cores, meteors, the sword, crates, debris).
// It adds to the entity a script id, hit points, three switches, a special-weapon module, a life
// timer run by a path motion, the attack marks placed on it and the whole hit path: pay the
// shooter, damage, pass the shot to nearby marks, the spark and the delayed hit sound. Concrete
// classes give the type, the explosion and the attack on the players.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "app/delegate.h"
#include "objects/article_enums.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "physics/contact.h"
#include "scene/collision_obj.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_types.h"

class AttackMark;
class KaMotion;
class RigidBody;
class SceneNode;
class SpecialWeaponModule;
struct ShotHitInfo;

// The collision object of an article: its body in the scene, remembering the article's entity.
class ArticleCollision : public CollisionObj {
public:
    ArticleCollision(RigidBody* body, int32_t kinematic, EntityObj* owner)
        : CollisionObj(body, kinematic), m_Owner(owner) {}
    EntityObj* GetOwnerEntity() const { return m_Owner; }

private:
    EntityObj* m_Owner;  // not counted: the article outlives the collision under its node
};

// The type's name ("" outside 0 to 24).
const char* GetArticleTypeName(int32_t type);
// "ARTICLE_" + name + "_HP" (100 when nil), times ENEMY_HP_FACTOR_TWO_PLAYER while both play.
float GetArticleTypeHp(int32_t type);
// The unit view-space direction from the camera of `cameraSlot` through the screen point (pixels);
// false, with out untouched, without the slot's camera.
bool ScreenPointToViewDirection(float x, float y, int32_t cameraSlot, D3DXVECTOR3* out);
// A shot's or wave's damage as the article takes it: truncated toward zero; negative (and NaN)
// damage is none, and a damage past the unsigned range takes the largest value.
uint32_t ArticleDamageFromFloat(float damage);
// Truncation toward zero that saturates at the int range; NaN gives 0 (tuning values and script
// arguments may hold anything).
int32_t ArticleTruncateToInt(float value);

class ArticleObject : public EntityObj {
public:
    // States of the per-frame update.
    enum State : int32_t {
        kStateMarks = 0,
        kStatePath = 1,
        kStateMarksAndPath = 2,
        kStateIdle = 3,
        kStateCustom = 4,
    };
    using DamageListener = K::UTILITY::Delegate1<float>;

    // The entity is registered as the type name + "_" + the script id.
    ArticleObject(int32_t scriptId, int32_t type, KaObject3D* model, int32_t ownsModel, int32_t subKey,
                  int32_t marksHitThrough);
    ~ArticleObject() override;

    void Main() override { Update(); }
    void Draw() override { EntityObj::Draw(); }
    virtual void Update();

    virtual SpecialWeaponModule* GetSpecialWeaponModule() const { return m_SpecialWeapon.get(); }
    virtual int32_t GetArticleType() const = 0;
    // Sets the destroyed flag, except for the core, which stays in place broken.
    virtual void Explode() = 0;
    // The hit delegate of the article's collisions: kind, contact, the shooter's ShotHitInfo.
    virtual void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot);
    virtual void ApplyDamage(uint32_t damage);
    virtual void ApplyEnergyWaveDamage(uint32_t damage, int32_t source);
    virtual void OnHitReaction(const Contact& /*contact*/) {}
    virtual void AttackPlayer() = 0;
    virtual void SetStartPos(const KaVector& /*point*/) {}
    virtual void SetEndPos(const KaVector& /*point*/) {}
    virtual void OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*kind*/, const Contact& /*contact*/,
                                 const ShotHitInfo& /*shot*/) {}
    virtual void OnAttackMarkDefeated(int32_t /*part*/, E_RAYCAST_TYPE /*kind*/, const Contact& /*contact*/,
                                      const ShotHitInfo& /*shot*/) {}
    // ARTICLE_PROC_EXPLODE explodes; every other request does nothing.
    virtual void CallProc(int32_t proc);
    virtual bool IsCoreAppear() const { return false; }
    virtual bool IsCoreBroken() const { return false; }
    virtual void UpdateCustomState() {}
    virtual void SetMotion(KaMotion* motion) { PlayMotion(motion); }
    virtual void SetHighlightBorderEnabled(int32_t on);
    virtual void SetHighlightBorderParam(float red, float green, float blue, float width);
    // The energy-wave sweep's per-class rules: a wave this article is immune to, and what its
    // destruction by the wave pays.
    virtual bool IsSafeFromEnergyWave(int32_t /*waveId*/) const { return false; }
    virtual int32_t GetEnergyWaveDestructionScore(int32_t /*waveId*/) { return GetDestructionScore(); }

    // "ARTICLE_" + type name + "_SCORE" as an integer; 0 when nil or for a type outside 0 to 24.
    int32_t GetDestructionScore() const;

    void CreateAttackMark(int32_t nodeIndex, const AttackMarkDesc& desc, const KaMatrix& local);
    // With all false the invisible marks stay.
    void RemoveAttackMarks(bool all);
    bool HasAttackMarks() const { return !m_AttackMarks.empty(); }
    // True for an empty list.
    bool AreAllAttackMarksTimeUp() const;
    // Starts the fade-out of the first mark that is not invisible; false when there is none.
    bool FadeOutFirstAttackMark();
    const std::list<AttackMark*>& GetAttackMarks() const { return m_AttackMarks; }

    // The invisible path carrier on a new node under `parent`, playing the motion.
    void CreatePathEntity(SceneNode* parent, KaMotion* motion);
    void SetPathMotion(KaMotion* motion, float startFrame);
    void ClearPathMotion();
    void SetPathMotionSpeed(float speed);
    void SetPathSpeed(float speed);
    void SetPathFrame(float frame);
    float GetPathFrame() const;
    EntityObj* GetPathEntity() const { return m_PathEntity; }

    // With a path carrier the world matrix of the article's node; without, model node 0's posed matrix.
    void GetWorldMatrix(KaMatrix* out) const;
    // The rigid body's world matrix when the article has one, else GetWorldMatrix: where its
    // blasts start.
    void GetBodyOrWorldMatrix(KaMatrix* out) const;
    void SetPosition(float x, float y, float z);
    // Three 16-bit angles.
    void SetRotation(int32_t x, int32_t y, int32_t z);
    void SetRigidBody(RigidBody* body);
    RigidBody* GetRigidBody() const { return m_RigidBody; }

    // The spark of a hit and its delayed sound.
    void SpawnHitEffect(E_RAYCAST_TYPE kind, const Contact& contact);
    void StartHitSoundTimer(SceneNode* node, float delay);
    void PlayHitSound();

    // Connects OnHit to a collision's hit listeners.
    void ListenToCollision(CollisionObj* collision);
    void StopListeningToCollision(CollisionObj* collision);

    int32_t GetScriptId() const { return m_ScriptId; }
    int32_t GetSubKey() const { return m_SubKey; }
    bool IsDestroyed() const { return m_Destroyed != 0; }
    void SetDestroyed() { m_Destroyed = 1; }
    float GetHp() const { return m_Hp; }
    void SetHp(float hp) { m_Hp = hp; }
    bool IsAttackEnabled() const { return m_AttackEnabled != 0; }
    void SetAttackEnabled(int32_t on) { m_AttackEnabled = on; }
    bool IsDamageEnabled() const { return m_DamageEnabled != 0; }
    void SetDamageEnabled(int32_t on) { m_DamageEnabled = on; }
    bool IsEnergyWaveDamageEnabled() const { return m_EnergyWaveDamageEnabled != 0; }
    void SetEnergyWaveDamageEnabled(int32_t on) { m_EnergyWaveDamageEnabled = on; }
    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    float GetLifeRemaining() const { return m_LifeRemaining; }
    float GetLifeTotal() const { return m_LifeTotal; }
    float GetLifeSpeed() const { return m_LifeSpeed; }
    bool IsPathActive() const { return m_PathActive != 0; }
    float GetHeavyHitCooldown() const { return m_HeavyHitCooldown; }
    bool MarksHitThrough() const { return m_MarksHitThrough != 0; }
    int32_t GetEnergyWaveSource() const { return m_EnergyWaveSource; }
    int32_t GetExplodeType() const { return m_ExplodeType; }
    void SetExplodeType(int32_t type) { m_ExplodeType = type; }
    int32_t GetRemainingMarkCount() const { return m_RemainingMarkCount; }
    void SetRemainingMarkCount(int32_t count) { m_RemainingMarkCount = count; }
    std::set<DamageListener>& GetDamagedListeners() { return m_DamagedListeners; }

protected:
    // Removes the path carrier's node from the scene (the concrete classes do so as they end).
    void RemovePathEntityFromScene();
    // For classes that take energy-wave damage their own way.
    void SetEnergyWaveSource(int32_t source) { m_EnergyWaveSource = source; }

private:
    void RunLifeTimer();
    void HearMarkHit(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact, const ShotHitInfo& shot);
    void HearMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact, const ShotHitInfo& shot);
    void HearHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) { OnHit(kind, contact, shot); }
    // HP lowered, listeners told; true when the article has no HP left, its marks defeated and gone.
    bool TakeDamage(uint32_t damage);
    void DetachMark(AttackMark* mark);

    std::set<DamageListener> m_DamagedListeners;
    float m_LifeRemaining = -1.0f;
    float m_LifeTotal = -1.0f;
    float m_LifeSpeed = 1.0f;
    int32_t m_ScriptId;
    int32_t m_SubKey;
    int32_t m_Destroyed = 0;
    float m_Hp;
    int32_t m_AttackEnabled = 1;
    int32_t m_DamageEnabled = 1;
    int32_t m_EnergyWaveDamageEnabled = 1;
    int32_t m_PathActive = 0;
    EntityObj* m_PathEntity = nullptr;
    float m_HeavyHitCooldown = -1.0f;
    RigidBody* m_RigidBody = nullptr;
    std::unique_ptr<SpecialWeaponModule> m_SpecialWeapon;
    int32_t m_State = kStateIdle;
    std::list<AttackMark*> m_AttackMarks;
    int32_t m_MarksHitThrough;
    int32_t m_EnergyWaveSource = 1;
    int32_t m_ExplodeType = objects::ARTICLE_EXPLODE_TYPE_EXPLODE;
    int32_t m_RemainingMarkCount = 1;
};
