// The game-side owner of the standard-shader system: configures it at start-up, requests the
// initial variants in steps during boot, builds newly requested variants every frame and
// releases everything at shutdown.
#pragma once

#include <cstdint>

struct XwShaderKey;

inline constexpr int32_t kShaderMgrVariantCapacity = 1024;
inline constexpr int32_t kShaderMgrInitialBatch = 29;

struct ShaderMgrBuildProgress {
    int32_t done;    // as ShaderMgr_IsInitialBuildDone
    float fraction;  // keys requested / list length
};

// ShaderMgr_Init with mode 1 (variants from compiled cache files, missing ones compiled and
// written).
void ShaderMgrInit();
void ShaderMgr_Init(int32_t cacheMode);
// Reads "xwstdshader.vs" and "xwstdshader.ps" from "shader+" and hands copies to the scene
// layer; a missing file gives an empty source.
void ShaderMgr_LoadStdShaderSources();
// Builds what is pending and starts the initial requests from the first key.
void ShaderMgr_ResetInitialBuild();
// Requests the next batch of initial keys and builds what is pending; true once every key was
// requested.
bool ShaderMgr_StepInitialBuild();
void ShaderMgr_GetInitialBuildProgress(ShaderMgrBuildProgress* progress);
bool ShaderMgr_IsInitialBuildDone();
// Builds the variants requested since the last call.
void ShaderMgr_Update();
void ShaderMgr_Shutdown();
// Frees the held sources and releases every built variant.
void ShaderMgr_Release();

struct KaShaderFeaturePair;
// The (variant kind, option) pairs every model requests, ended by a pair of all-ones words.
const KaShaderFeaturePair* ShaderMgr_GetStdShaderRequestTable();

// The initial key list (tests); null restores the built-in one.
void ShaderMgr_SetInitialKeys(const XwShaderKey* keys, int32_t count);
int32_t ShaderMgr_GetInitialKeyCount();

// The names the boot task and the game frame use.
inline void ShaderMgr_Step() { ShaderMgr_Update(); }
inline void ShaderMgr_PrepareVariants() { ShaderMgr_StepInitialBuild(); }
// True when the initial build is done; the fraction requested so far.
bool ShaderMgr_GetPrepareProgress(float* fraction);
