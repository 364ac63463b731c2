// The fixed groups of the stage scripts' named constants: names and values that do not depend on
// the game data (the game-data lists come from the manifest, script_constant_manifest.h).
#pragma once

#include <cstddef>
#include <cstdint>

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

// The ten subtitle set names.
inline constexpr size_t kScriptSubtitleSetCount = 10;
extern const char* const kScriptSubtitleSets[kScriptSubtitleSetCount];

// Index of the package with this name in kScriptSoundPackages, or -1.
int32_t ScriptSoundPackageIndex(const char* name);
// Index of the run with this word and first value, or -1.
int32_t ScriptBodyPartRunIndex(const char* word, int32_t first);
bool ScriptIsSubtitleSet(const char* name);
