// The scene manager's named-constant table for stage scripts.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "enemy/enemy_type.h"
#include "framework/base/vo_debug.h"
#include "game/bank_names.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "script/constants/script_constant_manifest.h"
#include "script/constants/script_constant_tables.h"
#include "script/constants/script_constants_install.h"

namespace {

constexpr int32_t kSoundPackageStride = 65536;

const char* AssetKindPrefix(ScriptAssetKind kind) {
    switch (kind) {
    case ScriptAssetKind::Cam: return "CAM_";
    case ScriptAssetKind::Font: return "FONT_";
    case ScriptAssetKind::Lit: return "LIT_";
    case ScriptAssetKind::Mat: return "MAT_";
    case ScriptAssetKind::Mdl: return "MDL_";
    case ScriptAssetKind::Mot: return "MOT_";
    case ScriptAssetKind::Pfb: return "PFB_";
    }
    return "";
}

// Asset ids and the first three groups go through the integer setter, the rest as numbers; Lua
// holds both alike.
enum class Setter { Int, Number };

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
    lua_rawget(state, LUA_GLOBALSINDEX);
    bool other = false;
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

void SetAssetString(const std::string& asset) {
    if (GlobalHoldsOtherValue(asset)) {
        VoPrintWarning("[SceneMgr] asset \"%s\" is named like an existing global: its string global is not set\n",
                       asset.c_str());
        return;
    }
    SetScriptGlobalString(asset.c_str(), asset.c_str());
}

void InstallBankAssets(const ScriptManifestBank& bank) {
    std::vector<const ScriptManifestAsset*> assets;
    assets.reserve(bank.assets.size());
    for (const ScriptManifestAsset& asset : bank.assets) assets.push_back(&asset);
    std::sort(assets.begin(), assets.end(), [](const ScriptManifestAsset* a, const ScriptManifestAsset* b) {
        if (a->kind != b->kind) return a->kind < b->kind;
        return a->name < b->name;
    });
    const std::string bankPart = std::string(Bank_GetName(bank.bank)) + "_";
    int32_t entry = 0;  // every asset counts once, a model too
    int32_t model = 0;  // models among themselves
    std::string name;
    for (const ScriptManifestAsset* asset : assets) {
        name = AssetKindPrefix(asset->kind);
        name += bankPart;
        name += asset->name;
        if (asset->kind == ScriptAssetKind::Mdl) {
            SetScriptGlobalInt(name.c_str(), model);
            name = "OBJ_" + bankPart + asset->name;
            SetScriptGlobalInt(name.c_str(), model);
            ++model;
        } else {
            SetScriptGlobalInt(name.c_str(), entry);
        }
        ++entry;
        SetAssetString(asset->name);
    }
}

std::string UpperCase(const char* text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void InstallSoundEffects(const std::vector<ScriptManifestPackage>& packages) {
    std::vector<std::pair<std::string, const ScriptManifestPackage*>> sorted;
    for (const ScriptManifestPackage& package : packages)
        sorted.emplace_back(UpperCase(kScriptSoundPackages.values[package.package].name), &package);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string name;
    for (const auto& [upper, package] : sorted) {
        const double base = static_cast<double>(kScriptSoundPackages.values[package->package].value) * kSoundPackageStride;
        for (size_t i = 0; i < package->cues.size(); ++i) {
            name = "SND_SE_" + upper + "_" + package->cues[i];
            SetScriptGlobalNumber(name.c_str(), base + package->firstCue + static_cast<double>(i));
        }
    }
}

void InstallSubtitleLines(const std::vector<ScriptManifestSet>& sets) {
    std::string name;
    for (const ScriptManifestSet& set : sets) {
        for (size_t i = 0; i < set.lines.size(); ++i) {
            name = set.name + "_" + set.lines[i];
            SetScriptGlobalNumber(name.c_str(), static_cast<double>(i));
        }
    }
}

void InstallBodyPartRuns(const std::vector<ScriptManifestRun>& runs) {
    std::string name;
    for (size_t index = 0; index < kScriptBodyPartRunCount; ++index) {
        const ScriptBodyPartRun& fixed = kScriptBodyPartRuns[index];
        for (const ScriptManifestRun& run : runs) {
            if (run.run != static_cast<int32_t>(index)) continue;
            for (size_t i = 0; i < run.parts.size(); ++i) {
                if (run.parts[i].empty()) continue;
                name = std::string("BODY_PART_") + fixed.word + "_" + run.parts[i];
                SetScriptGlobalNumber(name.c_str(), fixed.first + static_cast<double>(i));
            }
        }
    }
}

}  // namespace

void InstallScriptConstants(const ScriptConstantManifest* manifest) {
    if (ScriptMgr_GetLuaState() == nullptr) return;
    SetScriptGlobalInt("ENEMY_FORM_TYPE_NONE", ENEMY_FORM_TYPE_NONE);
    std::string name;
    for (int32_t type = 0; type < ENEMY_FORM_TYPE_COUNT; ++type) {
        name = "ENEMY_FORM_";
        name += EnemyTypeName(type);
        SetScriptGlobalInt(name.c_str(), type);
    }
    SetPrefixed(Setter::Int, "PDS_", kScriptDamageSources);
    SetPrefixed(Setter::Int, "ARTICLE_TYPE_", kScriptArticleTypes);
    if (manifest != nullptr) {
        for (const ScriptManifestBank& bank : manifest->banks) InstallBankAssets(bank);
        InstallSoundEffects(manifest->packages);
    }
    SetPrefixed(Setter::Number, "", kScriptStreamIds);
    SetPrefixed(Setter::Number, "sndpkg_", kScriptSoundPackages);
    if (manifest != nullptr) InstallSubtitleLines(manifest->sets);
    SetPrefixed(Setter::Number, "", kScriptSharedBodyParts);
    if (manifest != nullptr) InstallBodyPartRuns(manifest->runs);
    SetPrefixed(Setter::Number, "", kScriptJointsCameraModesLightScenes);
}

void SceneMgr::RegisterScriptConstants() {
    if (ScriptMgr_GetLuaState() == nullptr) return;
    InstallScriptConstants(ScriptConstantManifest_Get());
}
