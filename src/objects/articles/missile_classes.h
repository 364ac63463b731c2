// The missile classes that differ from Article_Missile only by their table row, and those whose
// explosion a script chooses (ARTICLE_PROC_EXPLODE_TYPE).
#pragma once

#include "objects/articles/article_missile.h"

class MissileNormal : public Article_Missile {
public:
    MissileNormal(int32_t scriptId, KaMotion* path)
        : Article_Missile(scriptId, objects::ARTICLE_TYPE_MISSILE_NORMAL, path) {}
};

class MissileBoss : public Article_Missile {
public:
    MissileBoss(int32_t scriptId, KaMotion* path)
        : Article_Missile(scriptId, objects::ARTICLE_TYPE_MISSILE_BOSS, path) {}
};

// The partner robot's missile: no body, never damaged, removed without effect or sound.
class MissileZephyrkin : public Article_Missile {
public:
    MissileZephyrkin(int32_t scriptId, KaMotion* path)
        : Article_Missile(scriptId, objects::ARTICLE_TYPE_MISSILE_ZEPHYRKIN, path) {}
};

class MissileEvilZephyrkin : public Article_Missile {
public:
    MissileEvilZephyrkin(int32_t scriptId, KaMotion* path)
        : Article_Missile(scriptId, objects::ARTICLE_TYPE_MISSILE_EVILZEPHYRKIN, path) {}
};

class MissileNormalSub : public Article_Missile {
public:
    MissileNormalSub(int32_t scriptId, KaMotion* path)
        : Article_Missile(scriptId, objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_EXPLODE, path) {}
};

// The missiles whose explode type the script sets: with one EX_PARAM the type, with two a custom
// effect (bank, item) and type 0. They answer no other request.
class MissileExplodeTyped : public Article_Missile {
public:
    using Article_Missile::Article_Missile;
    void CallProc(int32_t proc) override;
    const PlixEffectData* GetCustomEffect() const { return m_CustomEffect; }

private:
    const PlixEffectData* m_CustomEffect = nullptr;
};

class MissileNormalEffectBig : public MissileExplodeTyped {
public:
    MissileNormalEffectBig(int32_t scriptId, KaMotion* path)
        : MissileExplodeTyped(scriptId, objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_BIG, path) {}
};

// The effect by explode type: -1 none, 2 with hit points left common effect 255, 0 the custom
// effect, any other 233; effect and sound only with an effect and a non-zero wave source.
class MissileOrnamental : public MissileExplodeTyped {
public:
    using MissileExplodeTyped::MissileExplodeTyped;
    void Explode() override;
    // The effect the explode type selects now, null for none.
    const PlixEffectData* SelectedBlastEffect() const;
};

class MissileNormalOrnamental : public MissileOrnamental {
public:
    MissileNormalOrnamental(int32_t scriptId, KaMotion* path)
        : MissileOrnamental(scriptId, objects::ARTICLE_TYPE_MISSILE_NORMAL_ORNAMENTAL, path) {}
};

class MissileBossOrnamental : public MissileOrnamental {
public:
    MissileBossOrnamental(int32_t scriptId, KaMotion* path)
        : MissileOrnamental(scriptId, objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL, path) {}
};

// `trail` switches its trail emitter on.
class MissileBossOrnamentalBig : public MissileOrnamental {
public:
    MissileBossOrnamentalBig(int32_t scriptId, KaMotion* path, bool trail)
        : MissileOrnamental(scriptId, objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL_BIG, path, trail) {}
};
