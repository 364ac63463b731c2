/*
 * Keeps private copies of the two standard shader texts and turns the variants that models request
 * into device shaders, either straight in memory or through a folder of compiled files. Sources
 * and the work buffer are set first; KaRequestObjectShaders then asks for each pair of the feature
 * table and, unless deferred, runs KaStdShaderBuild. In cache mode that leads to CachePass, which
 * loads each stage from its file and, in compile mode, writes missing files first. The state sits
 * in one global record, g_Std, used without locks. The published record points into the source
 * copies, so it is withdrawn when they change.
 */
#include "scenegfx/shader/ka_std_shader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/vo_debug.h"
#include "effect/core/qmx_data_transfer.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/shader/ka_shader_cache_file.h"
#include "util/fs/files.h"
#include "xw/device/xw_device.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_table.h"

namespace {

constexpr KaShaderFeaturePair kEnd{0xFFFFFFFFu, 0xFFFFFFFFu};
constexpr const char* kStdShaderDataName = "STD_SHADER_DATA_BUFF";

// Three groups times six values times two masks give 36 pairs, then come two fixed pairs and the
// end pair, 39 in all. Group 0x20000000 with v 5, for instance, gives 0x20050000 once with mask 0
// and once with mask 2.
std::vector<KaShaderFeaturePair> DefaultFeatureTable() {
    std::vector<KaShaderFeaturePair> table;
    for (uint32_t group : {0u, 0x20000000u, 0x40000000u}) {
        for (uint32_t v : {0u, 1u, 2u, 4u, 5u, 6u}) {
            table.push_back({group + v * 0x10000u, 0});
            table.push_back({group + v * 0x10000u, 2});
        }
    }
    table.push_back({0x800004C0u, 0x03FDFC00u});
    table.push_back({0x800004C0u, 0x03FDFC02u});
    table.push_back(kEnd);
    return table;
}

struct Source {
    char* text = nullptr;
    uint32_t size = 0;
};

// What the layer publishes to the effect runtime: the two sizes and texts, then words it leaves 0.
struct StdShaderData {
    uint32_t m_VertexSize;
    uint32_t m_PixelSize;
    const char* m_VertexText;
    const char* m_PixelText;
    uint32_t m_Unused[17];
};

// Source holds a raw pointer and has no destructor, so assigning a fresh StdShaderState frees
// neither text; KaResetStdShaderState releases them beforehand.
struct StdShaderState {
    Source vs, ps;
    void* buffer = nullptr;
    int32_t bufferSize = 0;
    StdShaderData* published = nullptr;
    int32_t compileMode = 0, cacheMode = 0, defer = 0;
    std::string paths[5] = {"../shader", "../compiledshader", "xwstdshader", ".vert", ".frag"};
    const KaShaderFeaturePair* table = nullptr;
    std::vector<KaShaderFeaturePair> defaultTable = DefaultFeatureTable();
    int32_t loads = 0, writes = 0;
};

StdShaderState g_Std;

const KaShaderFeaturePair* FeatureTable() { return g_Std.table ? g_Std.table : g_Std.defaultTable.data(); }

void FreeSource(Source& s) {
    VoMemFree(s.text);
    s = Source{};
}

// Allocates one byte more than size and puts a zero there, so the text can be read both by length
// and as a C string. An empty source still gets a non-null one-byte text, so it passes the null
// tests in KaRegisterStdShaderData.
bool CopySource(Source& s, const char* text, uint32_t size) {
    s.text = static_cast<char*>(VoMemAlloc(size_t(size) + 1));
    if (!s.text) return false;
    if (size) std::memcpy(s.text, text, size);
    s.text[size] = 0;
    s.size = size;
    return true;
}

// Withdraws the published name (when it is ours) before the record goes.
void FreePublished() {
    if (g_Std.published && QmxFindTransferByName(kStdShaderDataName, nullptr, nullptr) == g_Std.published)
        QmxUnregisterTransferByName(kStdShaderDataName);
    VoMemFree(g_Std.published);
    g_Std.published = nullptr;
}

const Source& SourceOf(bool pixel) { return pixel ? g_Std.ps : g_Std.vs; }

// The checked code of a cache file, or false when it is missing or does not belong.
bool LoadCacheCode(const std::string& path, const XwShaderKey& key, bool pixel, std::vector<uint8_t>& buffer,
                   std::vector<uint8_t>* code) {
    const Source& source = SourceOf(pixel);
    // The hash of the current source goes into the check, the same value KaCompileShaderToFile
    // puts in the file, which ties cached code to the text it was compiled from.
    return kashader::LoadCacheFile(path, key, pixel, kashader::SourceHash(source.text, source.size), buffer, code);
}

enum class StageLoad { kLoaded, kMissing, kFailed };

// Loads a stage's code, compiling it into the cache first when compile mode is on.
StageLoad LoadStage(const XwShaderKey& key, bool pixel, std::vector<uint8_t>& buffer, std::vector<uint8_t>* code) {
    const std::string path = kashader::CacheFileName(g_Std.paths[1], key, pixel);
    if (LoadCacheCode(path, key, pixel, buffer, code)) return StageLoad::kLoaded;
    if (!g_Std.compileMode) return StageLoad::kMissing;
    const Source& source = SourceOf(pixel);
    if (KaCompileShaderToFile(source.text, source.size, pixel ? 1 : 0, &key, path.c_str()) != 0) return StageLoad::kFailed;
    ++g_Std.writes;
    return LoadCacheCode(path, key, pixel, buffer, code) ? StageLoad::kLoaded : StageLoad::kFailed;
}

void Release(ID3DXConstantTable* t) {
    if (t) t->Release();
}

// One pass over the pending variants through the cache; 0, or -1 when writing the cache failed.
int32_t CachePass(bool onlyOne) {
    XwShaderFeatures features;
    if (xwPreparePendingShader(&features) == 0) return 0;
    std::vector<uint8_t> buffer(32 * 1024);
    if (g_Std.compileMode) {
        std::error_code error;
        std::filesystem::create_directories(g_Std.paths[1], error);
    }
    IDirect3DDevice9* device = xwGetDevice();
    bool done = false;
    while (xwPreparePendingShader(&features) > 0) {
        XwShaderKey key;
        xwPackShaderKey(&key, &features);
        std::vector<uint8_t> vsCode, psCode;
        const StageLoad vs = LoadStage(key, false, buffer, &vsCode);
        if (vs == StageLoad::kFailed) return -1;
        if (vs == StageLoad::kMissing) break;
        XwShaderCompileResult result{};
        result.m_Success = 1;
        // Code that the device refuses leaves the variant with null shaders.
        if (device) device->CreateVertexShader(reinterpret_cast<const DWORD*>(vsCode.data()), &result.m_VertexShader);
        D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(vsCode.data()), &result.m_VertexConstants);
        const StageLoad ps = LoadStage(key, true, buffer, &psCode);
        if (ps != StageLoad::kLoaded) {
            // The vertex half is still owned here, since result has not reached
            // xwStoreCompiledShader; leaving without these releases would leak the shader and its
            // constant table.
            if (result.m_VertexShader) result.m_VertexShader->Release();
            Release(result.m_VertexConstants);
            if (ps == StageLoad::kFailed) return -1;
            break;
        }
        if (device) device->CreatePixelShader(reinterpret_cast<const DWORD*>(psCode.data()), &result.m_PixelShader);
        D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(psCode.data()), &result.m_PixelConstants);
        xwStoreCompiledShader(&result, &features);
        ++g_Std.loads;
        done = true;
        if (onlyOne) break;
    }
    if (!done) {
        const int32_t r = xwCompileShaderVariants(g_Std.vs.text, g_Std.vs.size, g_Std.ps.text, g_Std.ps.size);
        if (r != 0) xwRequestDefaultShaders();
    }
    return 0;
}

int32_t CompileInMemory() {
    const int32_t r = xwCompileShaderVariants(g_Std.vs.text, g_Std.vs.size, g_Std.ps.text, g_Std.ps.size);
    if (r != 0) xwRequestDefaultShaders();
    return r;
}

}  // namespace

// The old copies go before the new ones are made, so the arguments must not point into the texts
// held here.
int32_t KaSetStdShaderSources(const char* vsText, uint32_t vsSize, const char* psText, uint32_t psSize) {
    FreeSource(g_Std.vs);
    FreeSource(g_Std.ps);
    FreePublished();
    if (!CopySource(g_Std.vs, vsText, vsSize) || !CopySource(g_Std.ps, psText, psSize)) {
        VoPrintf("KaSetStdShaderSources: no memory for the sources\n");
        FreeSource(g_Std.vs);
        FreeSource(g_Std.ps);
    }
    xwSetStdShaderSources(1, g_Std.vs.text, g_Std.vs.size, g_Std.ps.text, g_Std.ps.size);
    return 0;
}

int32_t KaFreeStdShaderSources() {
    FreeSource(g_Std.vs);
    FreeSource(g_Std.ps);
    FreePublished();
    xwSetStdShaderSources(0, nullptr, 0, nullptr, 0);
    return 0;
}

int32_t KaInitStdShaderBuffer(void* data, int32_t size) {
    g_Std.buffer = data;
    g_Std.bufferSize = size;
    XwShaderProfile profile;
    xwGetStdShaderProfile(&profile);
    // Whole variants only: if one took 100 bytes, 1050 bytes would give a capacity of 10. A zero
    // or negative size gives 0.
    const int32_t capacity = size > 0 ? size / xwGetStdShaderBufferSize(1) : 0;
    xwInitStdShader(&profile, data, capacity);
    return 0;
}

int32_t KaReleaseStdShaders() {
    xwReleaseShaders();
    xwRequestDefaultShaders();
    // Forgetting the buffer makes KaRegisterStdShaderData return 0 until KaInitStdShaderBuffer
    // supplies one again; the source copies stay.
    g_Std.buffer = nullptr;
    g_Std.bufferSize = 0;
    return 0;
}

// A null argument keeps the current entry. Pointers obtained earlier from KaGetShaderCachePath may
// go stale once their string is replaced here.
void KaSetShaderCachePaths(const char* sourceFolder, const char* cacheFolder, const char* baseName,
                           const char* vertexExtension, const char* pixelExtension) {
    const char* values[5] = {sourceFolder, cacheFolder, baseName, vertexExtension, pixelExtension};
    for (int i = 0; i < 5; ++i) {
        if (values[i]) g_Std.paths[i] = values[i];
    }
}

const char* KaGetShaderCachePath(int32_t index) { return index >= 0 && index < 5 ? g_Std.paths[index].c_str() : nullptr; }

// Keeps the pointer, not a copy: the table must outlive its use here and close with the end pair,
// or KaRequestObjectShaders reads past it.
int32_t KaSetShaderFeatureTable(const KaShaderFeaturePair* table) {
    if (!table) return 0;
    g_Std.table = table;
    return 1;
}

// The pointer holds until KaResetStdShaderState, which replaces the vector.
const KaShaderFeaturePair* KaGetDefaultShaderFeatureTable() { return g_Std.defaultTable.data(); }

int32_t KaSetShaderCompileMode(int32_t on) {
    g_Std.compileMode = on;
    return 1;
}

int32_t KaSetShaderCacheMode(int32_t on) {
    g_Std.cacheMode = on;
    return 1;
}

void KaSetShaderDeferBuild(int32_t on) { g_Std.defer = on; }

int32_t KaRequestObjectShaders(const XwObject* object) {
    if (!object) return 1;
    const int32_t before = xwGetShaderCount();
    for (const KaShaderFeaturePair* p = FeatureTable(); !(p->m_Feature == kEnd.m_Feature && p->m_Mask == kEnd.m_Mask);
         ++p) {
        // The mask bit of value 2 passes through only for objects with flag 0x10. Others ask for
        // the pair {0x10000, 2} as {0x10000, 0}, the same request as its neighbour in the default
        // table.
        const uint32_t mask = (object->m_Flags & 0x10) ? p->m_Mask : (p->m_Mask & ~2u);
        xwRequestModelShaders(object, p->m_Feature, mask);
    }
    // A model that adds no variants leaves the count unchanged and costs no build.
    if (!g_Std.defer && xwGetShaderCount() != before) KaStdShaderBuild();
    return 1;
}

int32_t KaStdShaderBuild() { return g_Std.cacheMode ? CachePass(false) : CompileInMemory(); }

int32_t KaStdShaderBuildOne() {
    XwShaderFeatures features;
    if (xwPreparePendingShader(&features) == 0) return 0;
    return g_Std.cacheMode ? CachePass(true) : CompileInMemory();
}

int32_t KaRegisterStdShaderData() {
    if (!g_Std.vs.text || !g_Std.ps.text || !g_Std.buffer) return 0;
    // The record is made once and reused by later calls. Its source pointers stay right because
    // KaSetStdShaderSources and KaFreeStdShaderSources discard it.
    if (!g_Std.published) {
        g_Std.published = static_cast<StdShaderData*>(VoMemAlloc(sizeof(StdShaderData)));
        if (!g_Std.published) return 0;
        *g_Std.published = StdShaderData{g_Std.vs.size, g_Std.ps.size, g_Std.vs.text, g_Std.ps.text, {}};
    }
    // The registry keeps the first record of a name: an earlier one (ours or another's) stays.
    if (QmxFindTransferByName(kStdShaderDataName, nullptr, nullptr) == nullptr)
        QmxRegisterNamedData(g_Std.published, kStdShaderDataName, 0, 0);
    return 1;
}

void KaReleaseStdShaderData() { FreePublished(); }

int32_t KaCompileShaderToFile(const char* source, uint32_t size, int32_t pixel, const XwShaderKey* key,
                              const char* path) {
    XwShaderFeatures features;
    xwUnpackShaderKey(&features, key);
    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
    if (xwCompileStdShader(source, size, pixel ? 1 : 0, &features, &code, &table) != 0) return -1;
    // The constant table does not go into the cache file; CachePass derives it again from the
    // loaded code.
    Release(table);
    const std::vector<uint8_t> file = kashader::BuildCacheFile(*key, pixel != 0, kashader::SourceHash(source, size),
                                                               code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
    // Through a temporary and a rename: another process loading the cache never reads half a file.
    if (prj::fs_write_file(path, file.data(), file.size()) != 0) {
        VoPrintf("KaCompileShaderToFile: cannot write %s\n", path);
        return -2;
    }
    return 0;
}

int32_t KaGetShaderCacheLoads() { return g_Std.loads; }
int32_t KaGetShaderCacheWrites() { return g_Std.writes; }

void KaResetStdShaderState() {
    KaFreeStdShaderSources();
    g_Std = StdShaderState{};
}
