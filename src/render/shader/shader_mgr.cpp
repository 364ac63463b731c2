/*
 * Sets up the standard-shader system and builds its variants over time. ShaderMgr_Init loads the
 * two sources, sets the profile and gives the variant table its work buffer;
 * ShaderMgr_StepInitialBuild then requests the initial keys a batch per call, and ShaderMgr_Update
 * builds what was requested since. They share g_ShaderMgr, which holds the position in the key
 * list and the buffer. The variant table points into that buffer, so ShaderMgr_Release detaches
 * the table before freeing it.
 */
#include "render/shader/shader_mgr.h"

#include <cstring>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "framework/memory/vo_memory.h"
#include "render/light/shadow_map_size.h"
#include "render/shader/shader_initial_keys.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "xw/shader/xw_shader_profile.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace {

struct ShaderMgrState {
    int32_t initialIndex = 0;
    int32_t initialBatch = kShaderMgrInitialBatch;
    const XwShaderKey* keys = nullptr;  // null: the built-in list
    // Counts only a list set through ShaderMgr_SetInitialKeys; it is 0 while keys is null, and the
    // built-in list gives its own size.
    int32_t keyCount = 0;
    std::vector<uint64_t> variantBuffer;  // the variant table's work buffer, 8-byte aligned
};
ShaderMgrState g_ShaderMgr;

// For each group and k = 0..15: (group + k * 65536, 0) and (group + k * 65536, 2); then the two
// pairs of the last group; then the end pair.
std::vector<KaShaderFeaturePair> BuildStdShaderRequestTable() {
    std::vector<KaShaderFeaturePair> table;
    for (uint32_t group : {0u, 1u << 29, 1u << 30})
        for (uint32_t k = 0; k < 16; ++k) {
            // k sits in bits 16 to 19, clear of the group bits 29 and 30, so no two pairs collide:
            // group 1 << 29 with k = 3 gives 0x20030000. The loops add 3 * 16 * 2 = 96 pairs, and
            // the three below bring the table to 99.
            table.push_back({group + k * 65536u, 0});
            table.push_back({group + k * 65536u, 2});
        }
    table.push_back({0x800004C0u, 0x03FDFC00u});
    table.push_back({0x800004C0u, 0x03FDFC02u});
    table.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
    return table;
}

}  // namespace

const KaShaderFeaturePair* ShaderMgr_GetStdShaderRequestTable() {
    // Static, so the pointer handed to KaSetShaderFeatureTable stays valid after the call; the
    // vector is not changed once built.
    static const std::vector<KaShaderFeaturePair> table = BuildStdShaderRequestTable();
    return table.data();
}

namespace {

const XwShaderKey* InitialKeys() {
    return g_ShaderMgr.keys != nullptr ? g_ShaderMgr.keys : ShaderMgr_BuiltInInitialKeys().data();
}

void BuildPendingVariants() {
    XwShaderFeatures features;
    if (xwPreparePendingShader(&features) > 0) KaStdShaderBuild();
}

// Has no destructor: text comes from VoMemAlloc and whoever receives the struct must pass it to
// VoMemFree. text is null exactly when size is 0.
struct StdShaderSource {
    char* text = nullptr;
    int32_t size = 0;
};

// The whole file, zeroed first; an unreadable file leaves what was read (nothing for a missing
// one).
StdShaderSource ReadStdShaderSource(const char* fileName) {
    StdShaderSource source;
    VoFile file("shader+", fileName);
    const bool opened = file.OpenReadSynch() != 0 && file.IsError() == 0;
    const int32_t size = opened ? file.GetSize() : 0;
    VoPrintWarning("STDSHADER SIZE %d", size);
    if (size <= 0) return source;
    // No room for a terminator is added, so the text is only usable together with size.
    source.text = static_cast<char*>(VoMemAlloc(static_cast<size_t>(size)));
    if (source.text == nullptr) return source;
    std::memset(source.text, 0, static_cast<size_t>(size));
    source.size = size;
    if (file.ReadSynch(source.text, 0, size) == 0 || file.IsError())
        VoPrintWarning("STDSHADER %s: read failed", fileName);
    return source;
}

}  // namespace

void ShaderMgrInit() { ShaderMgr_Init(1); }

void ShaderMgr_Init(int32_t cacheMode) {
    KaSetShaderCacheMode(cacheMode);
    KaSetShaderCompileMode(1);
    KaSetShaderCachePaths("fs/shader", "../GameData/compiled", "std", ".vs", ".ps");
    ShaderMgr_LoadStdShaderSources();

    XwShaderProfile config;
    xwInitStdShaderProfile(&config);  // every word 0 but the shadow-map size, set below
    config.NORMALIZE_VTX_NORMAL = 1;
    config.MAX_PARALLEL_LIGHT = 3;
    config.MAX_POINT_LIGHT = 3;
    config.FOG_MODEL = 1;
    config.DISTANCE_FOG = 1;
    config.FRAG_FOG = 1;
    config.MAX_USER_UNIFORM = 46;
    config.SHADOWMAP_SIZE = ShadowMgr_GetMapSize(0);

    KaSetShaderFeatureTable(ShaderMgr_GetStdShaderRequestTable());
    xwSetStdShaderProfile(&config);
    const int32_t bytes = xwGetStdShaderBufferSize(kShaderMgrVariantCapacity);
    // The division rounds down, so one extra word covers the remainder: 20 bytes give 2 + 1 = 3
    // words, or 24 bytes. A vector of uint64_t supplies the 8-byte alignment.
    g_ShaderMgr.variantBuffer.assign(static_cast<size_t>(bytes) / sizeof(uint64_t) + 1, 0);
    KaInitStdShaderBuffer(g_ShaderMgr.variantBuffer.data(), bytes);
    xwSetFeatureMode(2);
    // Builds what is pending at once, so it comes after the profile, the feature table and the
    // variant buffer are set.
    ShaderMgr_ResetInitialBuild();
    KaSetDefaultDrawModes(3, 3);  // three parallel and three point lights per fragment

    xwSetUserUniform(0, 1.0f, 1.0f, 1.0f, 1.0f);
    xwSetUserUniform(1, 1.0f, 1.0f, 1.0f, 4.0f);
    xwSetUserUniform(35, 0.0f, 0.0f, 1.0f, 0.0f);
    xwSetUserUniform(36, 0.0f, 0.0f, 1.0f, 0.0f);
    xwSetUserUniform(37, -0.8f, 5.0f, 0.0f, 0.0f);
    xwSetUserUniform(38, 0.0f, 0.0f, 0.0f, 0.0f);
    KaProbeDepthFormats();
}

void ShaderMgr_LoadStdShaderSources() {
    StdShaderSource vertex = ReadStdShaderSource("xwstdshader.vs");
    StdShaderSource pixel = ReadStdShaderSource("xwstdshader.ps");
    if (vertex.text == nullptr || pixel.text == nullptr)
        VoPrintError("ShaderMgr: the standard shader sources cannot be read from shader+");
    KaSetStdShaderSources(vertex.text, static_cast<uint32_t>(vertex.size), pixel.text,
                          static_cast<uint32_t>(pixel.size));
    VoMemFree(vertex.text);
    VoMemFree(pixel.text);
}

void ShaderMgr_ResetInitialBuild() {
    BuildPendingVariants();
    g_ShaderMgr.initialIndex = 0;
    g_ShaderMgr.initialBatch = kShaderMgrInitialBatch;
}

bool ShaderMgr_StepInitialBuild() {
    const int32_t count = ShaderMgr_GetInitialKeyCount();
    if (g_ShaderMgr.initialIndex < count) {
        // The last batch is cut to the list's end: 40 keys are requested as 29 and then 11, and
        // the second call already returns true.
        const int32_t end = g_ShaderMgr.initialIndex + g_ShaderMgr.initialBatch < count
                                ? g_ShaderMgr.initialIndex + g_ShaderMgr.initialBatch
                                : count;
        const XwShaderKey* keys = InitialKeys();
        for (; g_ShaderMgr.initialIndex < end; ++g_ShaderMgr.initialIndex)
            xwRequestShaderKey(&keys[g_ShaderMgr.initialIndex]);
        KaStdShaderBuild();
    }
    return ShaderMgr_IsInitialBuildDone();
}

bool ShaderMgr_IsInitialBuildDone() { return g_ShaderMgr.initialIndex >= ShaderMgr_GetInitialKeyCount(); }

void ShaderMgr_GetInitialBuildProgress(ShaderMgrBuildProgress* progress) {
    if (progress == nullptr) return;
    const int32_t count = ShaderMgr_GetInitialKeyCount();
    progress->done = ShaderMgr_IsInitialBuildDone() ? 1 : 0;
    // An empty list counts as finished, which also avoids dividing by zero.
    progress->fraction = count > 0 ? static_cast<float>(g_ShaderMgr.initialIndex / static_cast<double>(count)) : 1.0f;
}

bool ShaderMgr_GetPrepareProgress(float* fraction) {
    ShaderMgrBuildProgress progress{};
    ShaderMgr_GetInitialBuildProgress(&progress);
    if (fraction != nullptr) *fraction = progress.fraction;
    return progress.done != 0;
}

void ShaderMgr_Update() { BuildPendingVariants(); }

void ShaderMgr_Shutdown() { ShaderMgr_Release(); }

void ShaderMgr_Release() {
    KaFreeStdShaderSources();
    KaReleaseStdShaders();
    // The table must not keep pointing into the buffer freed below.
    xwInitStdShader(xwStdShaderProfile(), nullptr, 0);
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint64_t>().swap(g_ShaderMgr.variantBuffer);
}

// The array is not copied, so it must stay alive while it is the current list. initialIndex is
// left alone; call ShaderMgr_ResetInitialBuild to start the new list from its first key.
void ShaderMgr_SetInitialKeys(const XwShaderKey* keys, int32_t count) {
    g_ShaderMgr.keys = keys != nullptr && count > 0 ? keys : nullptr;
    g_ShaderMgr.keyCount = g_ShaderMgr.keys != nullptr ? count : 0;
}

int32_t ShaderMgr_GetInitialKeyCount() {
    return g_ShaderMgr.keys != nullptr ? g_ShaderMgr.keyCount
                                       : static_cast<int32_t>(ShaderMgr_BuiltInInitialKeys().size());
}
