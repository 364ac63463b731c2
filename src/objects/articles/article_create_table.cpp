// The constructors of ArticleObjectMgr::Create, one row per article type.
#include "objects/article_enums.h"
#include "objects/articles/article_drum_can.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_truck.h"

namespace {

ArticleObject* NewDrumCan(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new Article_DrumCan(scriptId, path);
}

ArticleObject* NewTruck(int32_t scriptId, KaMotion* path, int32_t /*type*/) {
    return new Article_Truck(scriptId, path);
}

constexpr ArticleConstructor kConstructors[objects::kArticleTypeCount] = {
    nullptr,      // 0 MISSILE_NORMAL
    nullptr,      // 1 MISSILE_BOSS
    nullptr,      // 2 MISSILE_HUGE_SPLIT
    nullptr,      // 3 MISSILE_HUGE_NOSPLIT
    nullptr,      // 4 MISSILE_HUGE_SUB
    nullptr,      // 5 MISSILE_ZEPHYRKIN
    nullptr,      // 6 MISSILE_EVILZEPHYRKIN
    nullptr,      // 7 MISSILE_NORMAL_ORNAMENTAL
    nullptr,      // 8 MISSILE_BOSS_ORNAMENTAL
    nullptr,      // 9 MISSILE_BOSS_ORNAMENTAL_BIG
    nullptr,      // 10 MISSILE_NORMAL_EFFECT_BIG
    nullptr,      // 11 MISSILE_NORMAL_EFFECT_EXPLODE
    &NewDrumCan,  // 12 DRUMCAN
    &NewTruck,    // 13 TRUCK
    nullptr,      // 14 SMALL_DROPSTONE
    nullptr,      // 15 BIG_DROPSTONE
    nullptr,      // 16 RUBBLE
    nullptr,      // 17 SMALL_CORE
    nullptr,      // 18 BIG_CORE
    nullptr,      // 19 TORPEDO
    nullptr,      // 20 METEOROLITE
    nullptr,      // 21 METEOROLITE_GIANT: made by its own creator
    nullptr,      // 22 SWORD
    nullptr,      // 23 CRATE
    nullptr,      // 24 DEBRIS: made by its own creator
};

}  // namespace

ArticleConstructor ArticleObjectMgr_GetConstructor(int32_t type) {
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(objects::kArticleTypeCount)) return nullptr;
    return kConstructors[type];
}
