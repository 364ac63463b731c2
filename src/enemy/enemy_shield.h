// EnemyShield: the hand-held shield a soldier form carries on one body part. It has its own hit
// points and box hit volume: player shots on it spark, ring and wobble it and cost shield HP, not
// the soldier's. At zero HP it plays its breaking model and gives the soldier its hurt reactions
// back. Once broken, or once the soldier died, the model keeps its colour for a while, darkens to
// black, fades out and is removed.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

enum E_RAYCAST_TYPE : int32_t;
class EnemyForm;
class EnemyRigidBody;
class EntityObj;
class FragmentRigidBody;
struct Contact;

inline constexpr int32_t kShieldModelBank = 24;
inline constexpr int32_t kShieldCollisionPart = 0x10001;
inline constexpr int32_t kShieldDeathEvent = 47;
inline constexpr int32_t kShieldHitEffect = 40;

struct EnemyShieldCreateInfo {
    float hp = 0.0f;
    float maxHp = 0.0f;  // also the extra cost of a one-shot-kill power-up hit
    float damagePerHit = 0.0f;
    int32_t part = 0;
};

class EnemyShield {
public:
    EnemyShield(EnemyForm* owner, const EnemyShieldCreateInfo& info);
    ~EnemyShield();
    EnemyShield(const EnemyShield&) = delete;
    EnemyShield& operator=(const EnemyShield&) = delete;

    // Hangs the model on the owner's part and wires the hit volume to OnHit.
    void Attach();
    // Per frame from the owner form: death check, fade, wobble.
    void Update();
    void SetInvincible(int32_t on) { m_Invincible = on; }
    // Removes both models and releases both bodies.
    void DestroyParts();
    // The hit listener of the shield's collision object; `data` is a ShotRecord.
    void OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data);
    // Swaps the hit volume for a falling body. Nothing in the game drops a shield; kept for a
    // falling-shield variant.
    void Drop();

    float GetHitPoints() const { return m_Hp; }
    bool IsFinished() const { return m_Finished != 0; }
    bool IsShaking() const { return m_Shaking != 0; }
    float GetFadeTimer() const { return m_FadeTimer; }
    EntityObj* GetEntity() const { return m_Entity; }
    EntityObj* GetBrokenEntity() const { return m_BrokenEntity; }
    EnemyRigidBody* GetBody() const { return m_Body; }
    // The body Drop made, null before.
    FragmentRigidBody* GetFallingBody() const { return m_FallingBody; }

private:
    void Break();
    void PlayBreakSound();
    void StartShake();
    void StepShake();
    void FollowDroppedBody();
    float CameraDistance(float x, float y, float z) const;

    float m_Hp;
    float m_MaxHp;
    float m_DamagePerHit;
    int32_t m_Part;
    EntityObj* m_Entity = nullptr;
    EntityObj* m_BrokenEntity = nullptr;
    EnemyRigidBody* m_Body = nullptr;
    FragmentRigidBody* m_FallingBody = nullptr;
    EnemyForm* m_Owner;
    int32_t m_Finished = 0;
    float m_FadeTimer = 0.0f;
    int32_t m_FollowFallingBody = 0;
    int32_t m_Invincible = 0;
    float m_FadeInBlack = 0.0f;
    float m_FadeOutBlack = 0.0f;
    float m_KeepStayColor = 0.0f;
    int32_t m_Shaking = 0;
    float m_ShakeTime = 0.0f;
    float m_ShakeFrameMax = 0.0f;
    float m_ShakeAngleMax[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_ShakeSign[3] = {1, 1, 1};
    KaMatrix m_RestMatrix;
};
