// EnemyForm: the part of a form object (an EntityObj first, this second) through which the enemy
// record, the manager, the scripts, the collision objects and the weapons talk to one enemy type.
// It holds the owner, the state with its listeners, the weapon, the special-weapon module, the
// impact data and the mounted objects. Operations a form class must give have empty defaults.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "app/delegate.h"
#include "enemy/enemy.h"
#include "scenegfx/math/ka_math_types.h"

class AimTarget;
class AttackMark;
class EntityObj;
class SceneObj;
class SpecialWeaponModule;
class Weapon;
struct AttackMarkDesc;
using AttackMarkInfo = AttackMarkDesc;
struct Contact;

class EnemyForm {
public:
    using StateListener = K::UTILITY::Delegate1<int32_t>;

    explicit EnemyForm(Enemy* owner);
    // Releases every mount's reference (the objects stay in the scene) and lets go of the owner.
    virtual ~EnemyForm();
    EnemyForm(const EnemyForm&) = delete;
    EnemyForm& operator=(const EnemyForm&) = delete;

    // The held weapon is released first; giving the held weapon again changes nothing.
    virtual void SetWeapon(Weapon* weapon);
    virtual Weapon* GetWeapon() { return m_Weapon; }
    virtual SpecialWeaponModule* GetSpecialWeaponModule() { return m_SpecialWeaponModule; }
    virtual void StartFeignAttack();
    virtual void Attack(int32_t kind);
    virtual void StopFeignAttack();
    // A thrown form (wave or impact) accepts only EFS_FALLEN; a repeated state is dropped; an
    // accepted state goes to every listener.
    virtual void SetState(int32_t state);
    virtual void ForceState(int32_t state) { m_State = state; }
    virtual int32_t GetState() const { return m_State; }
    // The lines GetState reads: the header for the call, then the state.
    void PrefetchState() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_State);
    }
    virtual void Initialize() {}
    virtual void Release() {}
    virtual int32_t GetTypeId() const = 0;
    virtual void TransformIn(int32_t /*pose*/) {}
    virtual void TransformOut(int32_t /*pose*/) {}
    virtual void OnBrokenIntoFragments() {}
    virtual void SpareHookA() {}
    virtual float GetAttackInMotionLength() { return 0.0f; }
    virtual float GetAttackOutMotionLength() { return 0.0f; }
    virtual void SetMotion(KaMotion* /*motion*/, int32_t /*value*/) {}
    virtual void SetMotionLoop(KaMotion* /*motion*/, int32_t /*value*/) {}
    virtual void ResetMotion() {}
    // Stops every motion of the owner's placeholder.
    virtual void ResetPath();
    virtual void SetMotionFrame(float /*frame*/) {}
    virtual float GetMotionFrame() { return 0.0f; }
    virtual float GetMaxMotionFrame() { return 0.0f; }
    virtual void SetMotionSpeed(float /*speed*/) {}
    virtual bool IsMotionEnd() { return false; }
    virtual bool IsHumanoid() { return false; }
    virtual EntityObj* GetMotionEntity() { return nullptr; }
    // Parts -1 and 0 mean the main model.
    virtual EntityObj* GetEntity(int32_t /*bodyPart*/) { return nullptr; }
    virtual void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart);
    virtual int32_t GetBodyPartNode(int32_t /*bodyPart*/) { return 0; }
    virtual void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out);
    virtual void CreateAttackMark(int32_t /*bodyPart*/, const AttackMarkInfo& /*info*/, float /*value*/) {}
    virtual void RemoveAttackMark(int32_t /*bodyPart*/) {}
    virtual bool IsAttackMarkExist(int32_t /*bodyPart*/) { return false; }
    virtual bool IsAttackMarkDefeated(int32_t /*bodyPart*/) { return false; }
    virtual bool IsAttackMarkPlayEnded(int32_t /*bodyPart*/) { return false; }
    virtual void SetAttackMarkLast(int32_t /*bodyPart*/, int32_t /*flag*/) {}
    virtual void GetAttackMarkAnchor(int32_t /*bodyPart*/, EntityObj** /*entity*/, int32_t* /*node*/,
                                     KaMatrix* /*matrix*/) {}
    virtual void UpdateAttackMarksHook(int32_t /*a*/, int32_t /*b*/) {}
    virtual void OnAfterExplosionWaveHit() {}
    virtual void SpareHookB(int32_t /*value*/) {}
    virtual void ConnectAttackMark(AttackMark* /*mark*/) {}
    virtual void DisconnectAttackMark(AttackMark* /*mark*/) {}
    virtual void CreateHighlightBorder(float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}
    virtual void RemoveHighlightBorder() {}
    virtual void Explode(int32_t /*kind*/) {}
    virtual void SetAimTarget(int32_t /*enabled*/, AimTarget* /*target*/) {}
    virtual bool IsAimEnabled() { return false; }
    virtual AimTarget* GetAimTarget() { return nullptr; }
    virtual void OnShot(int32_t /*rayType*/, const Contact& /*contact*/, void* /*shot*/) {}
    virtual void OnDamaged(float /*damage*/) {}
    virtual void OnDefeated() {}
    // Default death by wave: OnDefeated, stop, thrown state, drop of the carried item.
    virtual void OnDefeatedByExplosionWave();
    // Default wave hit: one damage per wave, the kill credited to the player by wave kind.
    virtual void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind,
                                    float damage, float energy, int32_t waveId, int32_t reaction);
    virtual void SetEnableCollision(int32_t /*flag*/) {}
    // Hangs the object on the part's node; ids count up from 0 and are never reused.
    virtual int32_t Mount(SceneObj* object, int32_t bodyPart, const KaMatrix& matrix);
    virtual void Unmount(int32_t id);
    // The effect stays where it is in the world, stops emitting and leaves once finished.
    virtual void UnmountNotKill(int32_t id);
    virtual SceneObj* GetMountedObject(int32_t id);
    virtual void CallProc(int32_t /*proc*/) {}
    virtual void SetExtraPassObject(int32_t value);
    virtual void SetExtraPassParams(float x, float y, float z, float w);
    virtual bool IsHighLightFinished() { return false; }
    virtual bool IsHurtPlayEnded() { return true; }
    virtual void Impact(float x, float y, float z, float parameter);
    virtual void BreakEnemy() {}
    virtual bool HasShield() { return m_Shield != 0; }

    // The owner; null once it was destroyed first.
    Enemy* GetEnemy() const { return m_Owner; }
    void SetTrackYOffset(float offset) { m_TrackYOffset = offset; }
    void SetUseSpecialExplosionEffect(int32_t on) { m_SpecialExplosionEffect = on; }
    float GetTrackYOffset() const { return m_TrackYOffset; }
    int32_t GetUseSpecialExplosionEffect() const { return m_SpecialExplosionEffect; }
    int32_t GetWaveReaction() const { return m_WaveReaction; }
    // The explosion-effect flag of the last explosion wave taken (1 before any).
    void SetWaveReaction(int32_t reaction) { m_WaveReaction = reaction; }
    const float* GetImpactVector() const { return m_ImpactVector; }
    float GetImpactParameter() const { return m_ImpactParameter; }
    int32_t GetImpactFlag() const { return m_ImpactFlag; }
    void AddStateListener(const StateListener& listener) { m_StateListeners.insert(listener); }
    void RemoveStateListener(const StateListener& listener) { m_StateListeners.erase(listener); }

protected:
    void SetSpecialWeaponModule(SpecialWeaponModule* module) { m_SpecialWeaponModule = module; }
    void SetShield(int32_t on) { m_Shield = on; }
    void SetImpactFlag(int32_t on) { m_ImpactFlag = on; }

private:
    void OnOwnerDestroyed();

    std::set<StateListener> m_StateListeners;
    Enemy* m_Owner;
    int32_t m_State = 0;
    Weapon* m_Weapon = nullptr;
    SpecialWeaponModule* m_SpecialWeaponModule = nullptr;
    float m_ImpactVector[3] = {0.0f, 0.0f, 0.0f};
    float m_ImpactParameter = 0.0f;
    int32_t m_ImpactFlag = 0;
    std::map<int32_t, SceneObj*> m_Mounts;
    int32_t m_NextMountId = 0;
    float m_TrackYOffset = 0.0f;
    int32_t m_SpecialExplosionEffect = 0;
    int32_t m_WaveReaction = 1;
    int32_t m_Shield = 0;
};
