// The program's own parts of the stage scripts' named constants: the groups that do not depend on
// the game data, and the names of game-data entries whose formats carry none (the numbers of those
// entries still come from the data, script_constant_data.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct ScriptNamedValue {
    const char* name;
    int32_t value;
};

struct ScriptNamedValues {
    const ScriptNamedValue* values;
    size_t count;
};

// A run of form-specific body parts: "BODY_PART_" + word + "_" + member, numbered from first.
struct ScriptBodyPartRun {
    const char* word;
    int32_t first;
    int32_t count;
};

// Suffixes after "PDS_" and "ARTICLE_TYPE_".
extern const ScriptNamedValues kScriptDamageSources;
extern const ScriptNamedValues kScriptArticleTypes;
// Full names of the music, voice and jingle ids, in installation order.
extern const ScriptNamedValues kScriptStreamIds;
// Package names (after "sndpkg_") with their indices; lower case as the globals spell them.
extern const ScriptNamedValues kScriptSoundPackages;
// BODY_PART_DEFAULT and the shared humanoid parts (full names).
extern const ScriptNamedValues kScriptSharedBodyParts;
// Full names of the joints, camera control modes and light scenes, in installation order.
extern const ScriptNamedValues kScriptJointsCameraModesLightScenes;

inline constexpr size_t kScriptBodyPartRunCount = 20;
extern const ScriptBodyPartRun kScriptBodyPartRuns[kScriptBodyPartRunCount];

// The members of each run, by position; an empty name is a member no form names. Each run's
// count matches its ScriptBodyPartRun.
extern const std::span<const char* const> kScriptBodyPartMembers[kScriptBodyPartRunCount];

// Asset kinds in the order a bank numbers them (a FONT or PFB bank holds that kind only).
enum class ScriptAssetKind : uint8_t { Cam, Font, Lit, Mat, Mdl, Mot, Pfb };
inline constexpr size_t kScriptAssetKindCount = 7;
// "CAM", "FONT" ...: the kind's part of the global's name.
const char* ScriptAssetKindName(ScriptAssetKind kind);

// An asset whose bank entry carries no name: its name and its rank among the bank's entries of
// its kind (by ascending name, the order the bank lists them).
struct ScriptAssetName {
    const char* bank;
    ScriptAssetKind kind;
    int32_t rank;
    const char* name;
};
extern const std::span<const ScriptAssetName> kScriptAssetNames;

// How many entries of a kind a bank holds, where the program knows it.
struct ScriptAssetCount {
    const char* bank;
    ScriptAssetKind kind;
    int32_t count;
};
extern const std::span<const ScriptAssetCount> kScriptAssetCounts;

// The names of cues longer than a cue sheet's name field holds: the sheet names the cue by the
// first characters of its name (`stored`), the program completes it.
struct ScriptLongCueName {
    const char* package;
    const char* stored;
    const char* name;
};
extern const std::span<const ScriptLongCueName> kScriptLongCueNames;

// A subtitle line: its set, its position in the set and its name after the set's ("end_a_01").
// The sets' text tables hold the lines' texts only.
struct ScriptSubtitleLineName {
    const char* set;
    int32_t position;
    const char* name;
};
extern const std::span<const ScriptSubtitleLineName> kScriptSubtitleLineNames;

// Index of the package with this name in kScriptSoundPackages, or -1.
int32_t ScriptSoundPackageIndex(const char* name);
