// Article_Truck (type 13): a truck carried along its path motion on two box bodies. It wobbles
// when shot, answers its attack marks with sounds, hits both players when the path ends and
// explodes in front of the camera (after an attack) or between its bodies (shot down).
#pragma once

#include "objects/articles/article_object.h"
#include "objects/articles/article_shake.h"

class ArticleCollision;

class Article_Truck : public ArticleObject {
public:
    static constexpr int32_t kBodyCount = 2;

    Article_Truck(int32_t scriptId, KaMotion* path);
    ~Article_Truck() override;

    void Update() override;
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_TRUCK; }
    void Explode() override;
    void OnHitReaction(const Contact& contact) override;
    void AttackPlayer() override;
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                         const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    // ARTICLE_PROC_SET_ATTACKMARK_NUM: the marks to defeat = EX_PARAM1.
    void CallProc(int32_t proc) override;
    // Plays on the truck's model and restarts the life timer on it from its start.
    void SetMotion(KaMotion* motion) override;

    float GetTruckDamage() const { return m_TruckDamage; }
    bool HasAttacked() const { return m_Attacked != 0; }
    const ArticleShake& GetShake() const { return m_Shake; }
    ArticleCollision* GetCollision(int32_t index) const { return m_Collisions[index]; }
    // Where the explosion goes now: 5 in front of the camera after an attack, else the mean of
    // the bodies' world matrices.
    void GetExplosionMatrix(KaMatrix* out) const;

private:
    float m_TruckDamage;
    int32_t m_Attacked = 0;
    ArticleShake m_Shake{"ARTICLE_TRUCK"};
    ArticleCollision* m_Collisions[kBodyCount] = {};
};
