// Article_DrumCan (type 12): a drum can carried along its path motion. It wobbles when shot, hits
// the player on whose side of the screen it is when the path ends and explodes.
#pragma once

#include "objects/articles/article_object.h"
#include "objects/articles/article_shake.h"

class ArticleCollision;

class Article_DrumCan : public ArticleObject {
public:
    Article_DrumCan(int32_t scriptId, KaMotion* path);
    ~Article_DrumCan() override;

    void Update() override;
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_DRUMCAN; }
    // Effect and sound only while attack is on, the explode type is not -1 and the last wave
    // source is not 0.
    void Explode() override;
    void OnHitReaction(const Contact& contact) override;
    void AttackPlayer() override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    // ARTICLE_PROC_INIT_PARAM: HP = EX_PARAM1, damage = EX_PARAM2 (as many as given).
    void CallProc(int32_t proc) override;

    float GetDrumDamage() const { return m_DrumDamage; }
    const ArticleShake& GetShake() const { return m_Shake; }
    ArticleCollision* GetCollision() const { return m_Collision; }

    // The player a drum at screen x hits: 0 up to 540, 1 from 740, both between.
    static int32_t PlayerForScreenX(float x);

private:
    float m_DrumDamage;
    ArticleShake m_Shake{"ARTICLE_DRUMCAN"};
    ArticleCollision* m_Collision = nullptr;
};
