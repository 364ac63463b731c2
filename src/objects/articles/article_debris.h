// Article_Debris: a chunk of wreckage in the physics world. A script flings it; it tumbles and
// bounces, players knock it about with their shots and burst it into fragments when its HP is
// used up. Once it rests on the ground it darkens, fades and leaves.
#pragma once

#include <cstdint>

#include "objects/articles/article_object.h"
#include "platform/d3d9/d3dx_math.h"

class DebrisRigidBody;

class Article_Debris : public ArticleObject {
public:
    // The group of the ground the debris lands on, exactly.
    static constexpr uint32_t kLandingGroup = 0x808000u;

    // The model may be null.
    Article_Debris(int32_t scriptId, KaObject3D* model);
    ~Article_Debris() override;

    void Update() override;
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_DEBRIS; }
    void Explode() override;
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) override;
    void AttackPlayer() override {}
    void CallProc(int32_t proc) override;
    // The sphere body under a new node below the scene root; the debris's node moves under it.
    virtual void CreateBody();

    ArticleCollision* GetCollision() const { return m_Collision; }
    DebrisRigidBody* GetDebrisBody() const;
    int32_t GetRequestedState() const { return m_RequestedState; }
    const D3DXVECTOR3& GetExtraForce() const { return m_Force; }
    float GetLaunchSpeed() const { return m_LaunchSpeed; }
    float GetSpinSpeed() const { return m_SpinSpeed; }
    bool HasLanded() const { return m_Landed; }
    float GetFadeTime() const { return m_FadeTime; }
    bool IsBig() const { return m_Big; }
    bool GetPlaySE() const { return m_PlaySE; }

private:
    void OnContact(const Contact* contact);
    void ApplyRequestedState(int32_t state);
    void SetForce(const D3DXVECTOR3& force);
    void RandomLaunch();
    void StepFade();
    void ReleaseCollision();

    int32_t m_RequestedState = 0;
    ArticleCollision* m_Collision = nullptr;
    // Released from the scene, still heard until the debris goes.
    ArticleCollision* m_RetiredCollision = nullptr;
    float m_LaunchSpeed = 0.0f;
    float m_SpinSpeed = 0.0f;
    bool m_Landed = false;
    float m_FadeTime = 0.0f;
    bool m_Big = false;
    bool m_PlaySE = false;
    // The body's constant extra force, as last given to it.
    D3DXVECTOR3 m_Force{0.0f, 0.0f, 0.0f};
};
