// Article_Core (types 17 and 18): the mothership's weak point. The script shows it, arms its gun
// and breaks it; defeating its attack mark breaks it at the next update. Breaking shakes the
// camera, takes a share of the mothership's HP and leaves the broken core in place: the core
// neither sets its destroyed flag nor leaves the scene.
#pragma once

#include "objects/articles/article_object.h"

class ArticleCollision;
class PlixEffect;
class WeaponEnemyLightGunCore;

class Article_Core : public ArticleObject {
public:
    enum CoreState : int32_t {
        kCoreCreated = 0,
        kCoreAppeared = 1,
        kCoreBroken = 2,
    };

    // `type` is ARTICLE_TYPE_SMALL_CORE or ARTICLE_TYPE_BIG_CORE.
    Article_Core(int32_t scriptId, KaMotion* path, int32_t type);
    ~Article_Core() override;

    void Update() override;
    int32_t GetArticleType() const override { return m_CoreType; }
    // The break's effect and sound (only while attack is on, the explode type is not -1 and the
    // last wave source is not 0), then the broken look. A broken core shows nothing more.
    void Explode() override;
    void AttackPlayer() override {}
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    // ARTICLE_PROC_START_ATTACK, _CORE_APPEAR and _CORE_BROKEN; the rest (ARTICLE_PROC_EXPLODE too)
    // are ignored.
    void CallProc(int32_t proc) override;
    bool IsCoreAppear() const override { return m_CoreState == kCoreAppeared; }
    bool IsCoreBroken() const override { return m_CoreState == kCoreBroken; }

    // The mothership's share, the marks gone, the explosion.
    void BreakCore();
    // A looping common effect on the path carrier's node 0 in place of the current one.
    void SetCoreEffect(int32_t item);

    int32_t GetCoreState() const { return m_CoreState; }
    bool IsBreakPending() const { return m_BreakPending != 0; }
    float GetDamagePercent() const { return m_DamagePercent; }
    float GetDamageFloorPercent() const { return m_DamageFloorPercent; }
    PlixEffect* GetCoreEffect() const { return m_CoreEffect; }
    WeaponEnemyLightGunCore* GetLightGunCore() const { return m_LightGunCore; }
    ArticleCollision* GetCollision() const { return m_Collision; }

private:
    int32_t m_CoreState = kCoreCreated;
    PlixEffect* m_CoreEffect = nullptr;  // held
    int32_t m_BreakPending = 0;
    int32_t m_CoreType;
    WeaponEnemyLightGunCore* m_LightGunCore = nullptr;  // held; on a node of its own
    float m_DamagePercent = 0.0f;
    float m_DamageFloorPercent = 0.0f;
    ArticleCollision* m_Collision = nullptr;
};
