/*
 * Fills a Lua state's globals by running the open function of each binding package, constants
 * first. A name bound both in the constants and in the article package ends with the article
 * package's value.
 */
#include "script/api/script_api.h"

#include "script/api/script_packages.h"

int RegisterScriptApi(lua_State* state) {
    // A fixed order: within a name, a later registration replaces an earlier one.
    tolua_constants_open(state);
    tolua_game_flow_open(state);
    tolua_system_open(state);
    tolua_enemy_core_open(state);
    tolua_enemy_motion_open(state);
    tolua_enemy_attack_open(state);
    tolua_sound_open(state);
    tolua_entity_scene_open(state);
    tolua_camera_open(state);
    tolua_effect_open(state);
    tolua_ui_open(state);
    tolua_event_subtitle_open(state);
    tolua_background_open(state);
    tolua_light_open(state);
    tolua_water_post_open(state);
    tolua_ocean_sea_open(state);
    tolua_player_weapon_open(state);
    tolua_article_open(state);
    tolua_breakable_open(state);
    tolua_boss_thudd_tuskfang_open(state);
    tolua_flyer_evil_copy_open(state);
    tolua_boss_sandtyrannus_cannon_open(state);
    tolua_boss_tyrantor_tower_open(state);
    // A fixed result: what the open functions return is not looked at.
    return 1;
}
