// The scene manager's named-constant table for stage scripts.
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "enemy/enemy_type.h"
#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "script/constants/script_constant_data.h"
#include "script/constants/script_constant_tables.h"
#include "script/constants/script_constants_install.h"

namespace {

// Asset ids and the first three groups go through the integer setter, the rest as numbers; Lua
// holds both alike.
enum class Setter { Int, Number };

// Joins prefix and name for each entry, reusing one string as the buffer. It does not test whether
// the global exists, so a later entry of the same name replaces the earlier one.
void SetPrefixed(Setter setter, const char* prefix, const ScriptNamedValues& list) {
    std::string name;
    for (size_t i = 0; i < list.count; ++i) {
        name = prefix;
        name += list.values[i].name;
        if (setter == Setter::Int) {
            SetScriptGlobalInt(name.c_str(), list.values[i].value);
        } else {
            SetScriptGlobalNumber(name.c_str(), list.values[i].value);
        }
    }
}

// True when the global already holds something other than this same string: a standard library
// global, an interface function or constant. Setting the asset's string would replace it.
bool GlobalHoldsOtherValue(const std::string& name) {
    lua_State* state = ScriptMgr_GetLuaState();
    if (state == nullptr) return false;
    lua_pushlstring(state, name.data(), name.size());
    // The raw read bypasses any metamethod on the globals table. It replaces the pushed key with
    // the value, so the single pop at the end balances the stack.
    lua_rawget(state, LUA_GLOBALSINDEX);
    bool other = false;
    // The exact type is tested because lua_isstring also accepts numbers. Comparing with the
    // length keeps a string with an embedded zero from matching early.
    if (lua_type(state, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        other = std::string(text, length) != name;
    } else {
        other = !lua_isnil(state, -1);
    }
    lua_pop(state, 1);
    return other;
}

// Makes the bare asset name usable as a string in scripts. An asset named "print" would be refused
// if the base library is loaded, as that global holds a function. Installing twice, or the same
// name in two banks, passes because the global already holds that string.
void SetAssetString(const std::string& asset) {
    if (GlobalHoldsOtherValue(asset)) {
        VoPrintWarning("[SceneMgr] asset \"%s\" is named like an existing global: its string global is not set\n",
                       asset.c_str());
        return;
    }
    SetScriptGlobalString(asset.c_str(), asset.c_str());
}

// An Mdl asset "A" in bank "B" gets its kind's name followed by "_B_A", then OBJ_B_A with the same
// value, and the global A holding "A". The two integers are set even when the bare name is
// refused.
void InstallAssets(const std::vector<ScriptConstantLists::Asset>& assets) {
    std::string name;
    for (const ScriptConstantLists::Asset& asset : assets) {
        name = std::string(ScriptAssetKindName(asset.kind)) + "_" + asset.bank + "_" + asset.name;
        SetScriptGlobalInt(name.c_str(), asset.value);
        if (asset.kind == ScriptAssetKind::Mdl) {
            name = "OBJ_" + asset.bank + "_" + asset.name;
            SetScriptGlobalInt(name.c_str(), asset.value);
        }
        SetAssetString(asset.name);
    }
}

void InstallSubtitleLines() {
    std::string name;
    for (const ScriptSubtitleLineName& line : kScriptSubtitleLineNames) {
        name = std::string(line.set) + "_" + line.name;
        SetScriptGlobalNumber(name.c_str(), line.position);
    }
}

void InstallBodyPartRuns() {
    std::string name;
    // One index reads both tables, so row n of the runs and row n of the members must describe the
    // same form.
    for (size_t run = 0; run < kScriptBodyPartRunCount; ++run) {
        const ScriptBodyPartRun& fixed = kScriptBodyPartRuns[run];
        const std::span<const char* const> members = kScriptBodyPartMembers[run];
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i][0] == '\0') continue;
            name = std::string("BODY_PART_") + fixed.word + "_" + members[i];
            // The number comes from the position and not from a count of names set, so a skipped
            // member still uses up its number.
            SetScriptGlobalNumber(name.c_str(), fixed.first + static_cast<double>(i));
        }
    }
}

}  // namespace

// The order matters to the asset strings: forms, damage sources and article types are already set
// when InstallAssets looks for a clash, while the groups after it are not seen by that test and
// can replace an asset's string.
void InstallScriptConstants(const ScriptConstantLists& lists) {
    if (ScriptMgr_GetLuaState() == nullptr) return;
    SetScriptGlobalInt("ENEMY_FORM_TYPE_NONE", ENEMY_FORM_TYPE_NONE);
    std::string name;
    // The form's number is the loop index itself, from 0 to ENEMY_FORM_TYPE_COUNT - 1, so the
    // names must follow the numbering that EnemyTypeName uses.
    for (int32_t type = 0; type < ENEMY_FORM_TYPE_COUNT; ++type) {
        name = "ENEMY_FORM_";
        name += EnemyTypeName(type);
        SetScriptGlobalInt(name.c_str(), type);
    }
    SetPrefixed(Setter::Int, "PDS_", kScriptDamageSources);
    SetPrefixed(Setter::Int, "ARTICLE_TYPE_", kScriptArticleTypes);
    InstallAssets(lists.assets);
    for (const ScriptNumberedName& cue : lists.soundEffects) SetScriptGlobalNumber(cue.name.c_str(), cue.value);
    SetPrefixed(Setter::Number, "", kScriptStreamIds);
    SetPrefixed(Setter::Number, "sndpkg_", kScriptSoundPackages);
    InstallSubtitleLines();
    SetPrefixed(Setter::Number, "", kScriptSharedBodyParts);
    InstallBodyPartRuns();
    SetPrefixed(Setter::Number, "", kScriptJointsCameraModesLightScenes);
}

void SceneMgr::RegisterScriptConstants() {
    // Tested here as well so that the lists are not fetched when there is no Lua state to fill.
    if (ScriptMgr_GetLuaState() == nullptr) return;
    InstallScriptConstants(ScriptConstantLists_Get());
}
