// ArticleCrate: a flying crate a stage script launches at the players. It glides along an eased
// path to a hover point, bobs or circles there, then on the script's word rushes at a point in
// front of the camera. Shooting its marks stops it; one that arrives hits a player and bursts.
// Shots on its body only throw sparks.
#pragma once

#include <cstdint>

#include "objects/articles/article_object.h"
#include "platform/d3d9/d3dx_math.h"

class ArticleCollision;
class CrateElecEffect;

class ArticleCrate : public ArticleObject {
public:
    enum MoveMode : int32_t {
        kModePath = 0,
        kModeHover = 1,
        kModeAttack = 2,
        kModeFreeDrop = 3,
    };

    ArticleCrate(int32_t scriptId, int32_t type);
    ~ArticleCrate() override;

    void Update() override;
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_CRATE; }
    void Explode() override;
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) override;
    void AttackPlayer() override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CallProc(int32_t proc) override;
    void UpdateCustomState() override;
    // The mass-0 body of the shape library's shape 11 and its collision under the crate's node.
    virtual void CreateCollision();
    // The sparks that follow the crate (after creation).
    void CreateElecSparks();

    // The arc is going: it no longer names this crate.
    void ForgetElecEffect(CrateElecEffect* effect);
    void SetElecEffect(CrateElecEffect* effect) { m_ElecEffect = effect; }
    CrateElecEffect* GetElecEffect() const { return m_ElecEffect; }

    int32_t GetMoveMode() const { return m_MoveMode; }
    const D3DXVECTOR3& GetEndPosition() const { return m_End; }
    const D3DXVECTOR3& GetCircleOffset() const { return m_CircleOffset; }
    float GetSpinAngle() const { return m_SpinAngle; }
    bool HasArrived() const { return m_Arrived; }
    float GetDropSpeed() const { return m_DropSpeed; }
    ArticleCollision* GetCollision() const { return m_Collision; }

private:
    void InitParam();
    void StepPath(float d);
    void StepHover(float d);
    void StepAttack(float d);
    void StepFreeDrop(float d);
    void Spin(float d);
    D3DXVECTOR3 GetPosition() const;
    void SetPosition(const D3DXVECTOR3& p);
    void ReleaseCollision();

    int32_t m_MoveMode = kModePath;
    D3DXVECTOR3 m_Start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_End{0.0f, 0.0f, 0.0f};
    float m_Duration = 0.0f;
    float m_Elapsed = 0.0f;
    float m_HoverAmplitude = 0.0f;
    float m_HoverAngle = 0.0f;
    float m_HoverSpeed = 0.0f;
    bool m_Circle = false;
    D3DXVECTOR3 m_CircleCentre{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_CircleAxis{0.0f, 0.0f, 0.0f};
    float m_CircleAngle = 0.0f;
    float m_CircleSpeed = 0.0f;
    float m_CircleRadius = 0.0f;
    D3DXVECTOR3 m_CircleOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_SpinAxis{0.0f, 0.0f, 0.0f};
    float m_SpinAngle = 0.0f;
    float m_SpinSpeed = 0.0f;
    bool m_StartAttack = false;
    D3DXVECTOR3 m_Target{0.0f, 0.0f, 0.0f};
    float m_AttackSpeed = 0.0f;
    bool m_Arrived = false;
    float m_DropSpeed = 0.0f;
    float m_Gravity = 0.0f;
    int32_t m_DamageAmount = 0;
    int32_t m_DamageSource = 0;
    ArticleCollision* m_Collision = nullptr;
    CrateElecEffect* m_ElecEffect = nullptr;
};
