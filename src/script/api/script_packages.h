// The open functions of the binding packages, generated from the .pkg files of this folder and
// of script/bindings/.
// Packages declare functions and constants only: a variable would make the generator put a
// metatable on the globals table.
#pragma once

struct lua_State;

int tolua_article_open(lua_State* state);
int tolua_background_open(lua_State* state);
int tolua_boss_sandtyrannus_cannon_open(lua_State* state);
int tolua_boss_thudd_tuskfang_open(lua_State* state);
int tolua_boss_tyrantor_tower_open(lua_State* state);
int tolua_breakable_open(lua_State* state);
int tolua_camera_open(lua_State* state);
int tolua_constants_open(lua_State* state);
int tolua_effect_open(lua_State* state);
int tolua_enemy_attack_open(lua_State* state);
int tolua_enemy_core_open(lua_State* state);
int tolua_enemy_motion_open(lua_State* state);
int tolua_entity_scene_open(lua_State* state);
int tolua_game_flow_open(lua_State* state);
int tolua_light_open(lua_State* state);
int tolua_event_subtitle_open(lua_State* state);
int tolua_flyer_evil_copy_open(lua_State* state);
int tolua_ocean_sea_open(lua_State* state);
int tolua_player_weapon_open(lua_State* state);
int tolua_sound_open(lua_State* state);
int tolua_system_open(lua_State* state);
int tolua_ui_open(lua_State* state);
int tolua_water_post_open(lua_State* state);
