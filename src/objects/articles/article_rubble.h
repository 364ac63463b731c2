// Article_Rubble (type 16): rubble carried along a path motion. Shots do not wear it down: it is
// destroyed by defeating its attack marks, or it reaches the end of its path and hits both players.
#pragma once

#include "objects/articles/article_object.h"

class ArticleCollision;

class Article_Rubble : public ArticleObject {
public:
    Article_Rubble(int32_t scriptId, KaMotion* path);
    ~Article_Rubble() override;

    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_RUBBLE; }
    // Effects and sound only while attack is on, the explode type is not -1 and the last wave
    // source is not 0; the rubble leaves in every case.
    void Explode() override;
    void AttackPlayer() override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    // ARTICLE_PROC_INIT_PARAM: HP = EX_PARAM1, damage = EX_PARAM2, marks to defeat = EX_PARAM3
    // (as many as given).
    void CallProc(int32_t proc) override;

    float GetRubbleDamage() const { return m_RubbleDamage; }
    ArticleCollision* GetCollision() const { return m_Collision; }

private:
    float m_RubbleDamage;
    ArticleCollision* m_Collision = nullptr;
};
