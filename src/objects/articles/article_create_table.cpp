// The constructors of ArticleObjectMgr::Create, one row per article type.
#include "objects/article_enums.h"
#include "objects/articles/article_core.h"
#include "objects/articles/article_crate.h"
#include "objects/articles/article_drop_stone.h"
#include "objects/articles/article_drum_can.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_rubble.h"
#include "objects/articles/article_sword.h"
#include "objects/articles/article_truck.h"
#include "objects/articles/missile_classes.h"
#include "objects/articles/missile_huge.h"
#include "objects/articles/missile_torpedo.h"
#include "objects/object_helpers.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"

namespace {

template <typename T>
ArticleObject* NewMissile(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new T(scriptId, path);
}

ArticleObject* NewHugeMissile(int32_t scriptId, KaMotion* path, int32_t type) {
    return new MissileHuge(scriptId, path, type);
}

ArticleObject* NewHugeSubMissile(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new MissileHugeSub(scriptId, path, 0.0f, 0);
}

ArticleObject* NewBossOrnamentalBig(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new MissileBossOrnamentalBig(scriptId, path, true);
}

// Both sizes draw their model from the same four.
template <typename T>
ArticleObject* NewDropStone(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new T(scriptId, path, ArticleDropStone::ModelForRandom(KaMathRandFloat(4.0f)));
}

ArticleObject* NewDrumCan(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new Article_DrumCan(scriptId, path);
}

ArticleObject* NewTruck(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new Article_Truck(scriptId, path);
}

ArticleObject* NewRubble(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new Article_Rubble(scriptId, path);
}

ArticleObject* NewCore(int32_t scriptId, KaMotion* path, int32_t type) {
    return new Article_Core(scriptId, path, type);
}

// The script's meteor: one of the three large models, at half size.
constexpr int32_t kScriptMeteorModelChoice = 50;
constexpr float kScriptMeteorScale = 0.5f;

// Meteors and crates hang on a node of their own under the scene root; no path carries them.
template <typename T>
T* OnNewRootNode(T* article) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return article;
    SceneNode* node = NewSceneNode(root);
    node->Attach(article);
    node->Release();  // the root keeps it
    return article;
}

ArticleObject* NewMeteor(int32_t scriptId, KaMotion* /*path*/, int32_t type) {
    ArticleMeteorolite* meteor =
        OnNewRootNode(NewArticleMeteorolite(scriptId, type, kScriptMeteorModelChoice));
    meteor->CreateCollision();
    meteor->SetScale(kScriptMeteorScale, kScriptMeteorScale, kScriptMeteorScale);
    return meteor;
}

ArticleObject* NewCrate(int32_t scriptId, KaMotion* /*path*/, int32_t type) {
    ArticleCrate* crate = OnNewRootNode(new ArticleCrate(scriptId, type));
    crate->CreateCollision();
    crate->CreateElecSparks();
    return crate;
}

ArticleObject* NewSword(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new Article_Sword(scriptId, path);
}

constexpr ArticleConstructor kConstructors[objects::kArticleTypeCount] = {
    &NewMissile<MissileNormal>,            // 0 MISSILE_NORMAL
    &NewMissile<MissileBoss>,              // 1 MISSILE_BOSS
    &NewHugeMissile,                       // 2 MISSILE_HUGE_SPLIT
    &NewHugeMissile,                       // 3 MISSILE_HUGE_NOSPLIT
    &NewHugeSubMissile,                    // 4 MISSILE_HUGE_SUB
    &NewMissile<MissileZephyrkin>,         // 5 MISSILE_ZEPHYRKIN
    &NewMissile<MissileEvilZephyrkin>,     // 6 MISSILE_EVILZEPHYRKIN
    &NewMissile<MissileNormalOrnamental>,  // 7 MISSILE_NORMAL_ORNAMENTAL
    &NewMissile<MissileBossOrnamental>,    // 8 MISSILE_BOSS_ORNAMENTAL
    &NewBossOrnamentalBig,                 // 9 MISSILE_BOSS_ORNAMENTAL_BIG
    &NewMissile<MissileNormalEffectBig>,   // 10 MISSILE_NORMAL_EFFECT_BIG
    &NewMissile<MissileNormalSub>,         // 11 MISSILE_NORMAL_EFFECT_EXPLODE
    &NewDrumCan,                           // 12 DRUMCAN
    &NewTruck,                             // 13 TRUCK
    &NewDropStone<SmallDropStone>,         // 14 SMALL_DROPSTONE
    &NewDropStone<BigDropStone>,           // 15 BIG_DROPSTONE
    &NewRubble,                            // 16 RUBBLE
    &NewCore,                              // 17 SMALL_CORE
    &NewCore,                              // 18 BIG_CORE
    &NewMissile<MissileTorpedo>,           // 19 TORPEDO
    &NewMeteor,                            // 20 METEOROLITE
    nullptr,                               // 21 METEOROLITE_GIANT: made by its own creator
    &NewSword,                             // 22 SWORD
    &NewCrate,                             // 23 CRATE
    nullptr,                               // 24 DEBRIS: made by its own creator
};

}  // namespace

ArticleConstructor ArticleObjectMgr_GetConstructor(int32_t type) {
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(objects::kArticleTypeCount)) return nullptr;
    return kConstructors[type];
}
