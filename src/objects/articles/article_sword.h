// Article_Sword (type 22): a glowing sword an enemy throws along a path motion. It wobbles when
// shot, hits the player on whose side of the screen it is when the path ends and bursts.
#pragma once

#include "objects/articles/article_object.h"
#include "objects/articles/article_shake.h"

class ArticleCollision;
class PlixEffect;

class Article_Sword : public ArticleObject {
public:
    Article_Sword(int32_t scriptId, KaMotion* path);
    ~Article_Sword() override;

    void Update() override;
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_SWORD; }
    // The burst only while attack is on, the explode type is not -1 and the last wave source is
    // not 0; the sword leaves in every case.
    void Explode() override;
    void OnHitReaction(const Contact& contact) override;
    void AttackPlayer() override;
    void SetStartPos(const KaVector& point) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    // ARTICLE_PROC_INIT_PARAM: HP = EX_PARAM1, damage = EX_PARAM2 (as many as given).
    void CallProc(int32_t proc) override;

    float GetSwordDamage() const { return m_SwordDamage; }
    const ArticleShake& GetShake() const { return m_Shake; }
    ArticleCollision* GetCollision() const { return m_Collision; }
    PlixEffect* GetGlow() const { return m_Glow; }

    // The player a sword at screen x hits: 0 up to 540, 1 from 740, both between.
    static int32_t PlayerForScreenX(float x);

private:
    float m_SwordDamage;
    ArticleShake m_Shake{"ARTICLE_SWORD"};
    ArticleCollision* m_Collision = nullptr;
    PlixEffect* m_Glow = nullptr;  // not held: the glow's node keeps it
};
