#include "xw/shader/xw_shader_table.h"

#include <cstring>

#include "xw/debug/xw_debug_shaders.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace {

struct TableState {
    XwShaderKey* keys = nullptr;
    XwShaderProgram* records = nullptr;
    int32_t capacity = 0;
    int32_t listed = 0;
    int32_t compiled = 0;
    XwShaderProfile profile{};

    int32_t onDemand = 0;
    const char* vsSource = nullptr;
    uint32_t vsLength = 0;
    const char* psSource = nullptr;
    uint32_t psLength = 0;
    XwShaderCompileHook hook = nullptr;
    XwShaderErrorHook errorHook = nullptr;
    uint32_t compileFlags = 0;
    int32_t lightingType = 0;
    int32_t featureMode = 0;

    XwShaderKey fallbackKey{};
    XwShaderKey boundKey = NoKey();
    XwShaderProgram* current = nullptr;

    static XwShaderKey NoKey() {
        XwShaderKey key;
        std::memset(key.m_Bytes, 0xFF, sizeof key.m_Bytes);
        return key;
    }
};

TableState g_Table = [] {
    TableState t;
    xwInitStdShaderProfile(&t.profile);
    return t;
}();

int32_t BuiltInCompileHook(const uint32_t key[4], const char* vs, uint32_t vsLength, const char* ps,
                           uint32_t psLength) {
    const XwShaderKey k = XwShaderKey::FromWords(key);
    xwRequestShaderKey(&k);
    return xwCompileShaderVariants(vs, vsLength, ps, psLength);
}

// Where the last keys were found: a frame's mesh draws go back and forth between a few variants.
// A hint counts only while the compiled entry at its index holds the key (filing moves entries).
constexpr int32_t kFoundHints = 4;
int32_t g_FoundHints[kFoundHints] = {-1, -1, -1, -1};
int32_t g_NextHint = 0;

XwShaderProgram* Bisect(const XwShaderKey* key) {
    const int32_t n = g_Table.compiled;
    if (n == 0) return nullptr;
    for (const int32_t hint : g_FoundHints)
        if (hint >= 0 && hint < n && g_Table.keys[hint] == *key) return &g_Table.records[hint];
    int32_t low = 0;
    int32_t high = n;
    while (low + 1 < high) {
        const int32_t mid = (low + high) / 2;
        if (xwCompareShaderKeys(&g_Table.keys[mid], key) > 0)
            high = mid;
        else
            low = mid;
    }
    if (!(g_Table.keys[low] == *key)) return nullptr;
    g_FoundHints[g_NextHint] = low;
    g_NextHint = (g_NextHint + 1) % kFoundHints;
    return &g_Table.records[low];
}

void ReleaseInterfaces(XwShaderProgram* p) {
    if (p->m_VertexShader) p->m_VertexShader->Release();
    if (p->m_PixelShader) p->m_PixelShader->Release();
    if (p->m_VertexConstants) p->m_VertexConstants->Release();
    if (p->m_PixelConstants) p->m_PixelConstants->Release();
    p->m_VertexShader = nullptr;
    p->m_PixelShader = nullptr;
    p->m_VertexConstants = nullptr;
    p->m_PixelConstants = nullptr;
    p->m_Compiled = 0;
}

void ReleaseResult(const XwShaderCompileResult* r) {
    XwShaderProgram p{};
    p.m_VertexShader = r->m_VertexShader;
    p.m_PixelShader = r->m_PixelShader;
    p.m_VertexConstants = r->m_VertexConstants;
    p.m_PixelConstants = r->m_PixelConstants;
    ReleaseInterfaces(&p);
}

int32_t FindListed(const XwShaderKey& key, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        if (g_Table.records[i].m_Key == key) return i;
    }
    return -1;
}

// Moves the pending entry at index into sorted position among the compiled ones; returns its
// new index.
int32_t FilePending(int32_t index) {
    const XwShaderProgram filed = g_Table.records[index];
    const int32_t first = g_Table.compiled;
    if (index != first) g_Table.records[index] = g_Table.records[first];
    int32_t at = first;
    while (at > 0 && xwCompareShaderKeys(&g_Table.keys[at - 1], &filed.m_Key) > 0) {
        g_Table.records[at] = g_Table.records[at - 1];
        g_Table.keys[at] = g_Table.keys[at - 1];
        --at;
    }
    g_Table.records[at] = filed;
    g_Table.keys[at] = filed.m_Key;
    ++g_Table.compiled;
    if (g_Table.current) g_Table.current = Bisect(&g_Table.boundKey);
    return at;
}

}  // namespace

void xwInitStdShaderProfile(XwShaderProfile* profile) {
    *profile = XwShaderProfile{};
    profile->SHADOWMAP_SIZE = 512;
}
void xwSetStdShaderProfile(const XwShaderProfile* profile) { g_Table.profile = *profile; }
void xwGetStdShaderProfile(XwShaderProfile* out) { *out = g_Table.profile; }
const XwShaderProfile* xwStdShaderProfile() { return &g_Table.profile; }

void xwInitStdShader(const XwShaderProfile* profile, void* buffer, int32_t capacity) {
    g_Table.profile = *profile;
    g_Table.capacity = capacity > 0 ? capacity : 0;
    g_Table.keys = static_cast<XwShaderKey*>(buffer);
    g_Table.records = reinterpret_cast<XwShaderProgram*>(static_cast<uint8_t*>(buffer) +
                                                         sizeof(XwShaderKey) * size_t(g_Table.capacity));
    g_Table.listed = 0;
    g_Table.compiled = 0;
    xwResetBoundShaderKey();
    xwRequestDefaultShaders();
}

int32_t xwGetStdShaderBufferSize(int32_t count) { return count * kXwShaderEntryBytes; }
const void* xwGetStdShaderBuffer() { return g_Table.keys; }

void xwSetStdShaderSources(int32_t enable, const char* vs, uint32_t vsLength, const char* ps, uint32_t psLength) {
    g_Table.onDemand = enable != 0;
    g_Table.vsSource = vs;
    g_Table.vsLength = vsLength;
    g_Table.psSource = ps;
    g_Table.psLength = psLength;
}

void xwSetShaderCompileHook(XwShaderCompileHook hook) { g_Table.hook = hook; }
XwShaderCompileHook xwGetShaderCompileHook() { return g_Table.hook; }
void xwSetShaderErrorHook(XwShaderErrorHook hook) { g_Table.errorHook = hook; }
XwShaderErrorHook xwGetShaderErrorHook() { return g_Table.errorHook; }
void xwSetShaderCompileFlags(uint32_t flags) { g_Table.compileFlags = flags; }
uint32_t xwGetShaderCompileFlags() { return g_Table.compileFlags; }
void xwSetMaterialLightingType(int32_t type) { g_Table.lightingType = type; }
int32_t xwGetMaterialLightingType() { return g_Table.lightingType; }
void xwSetFeatureMode(int32_t mode) { g_Table.featureMode = mode; }
int32_t xwGetFeatureMode() { return g_Table.featureMode; }
int32_t xwGetShaderCount() { return g_Table.listed; }
int32_t xwGetCompiledShaderCount() { return g_Table.compiled; }

int32_t xwRequestShaderKey(const XwShaderKey* key) {
    const int32_t found = FindListed(*key, 0, g_Table.listed);
    if (found >= 0) return found;
    if (g_Table.listed >= g_Table.capacity) return -1;
    XwShaderProgram& record = g_Table.records[g_Table.listed];
    record = XwShaderProgram{};
    record.m_Key = *key;
    return g_Table.listed++;
}

int32_t xwRequestShaderFeatures(const XwShaderFeatures* features) {
    XwShaderKey key;
    return xwRequestShaderKey(xwPackShaderKey(&key, features));
}

int32_t xwRequestShaderSwitches(int32_t lighting, int32_t normal, int32_t colour, int32_t textured, int32_t coordMode) {
    XwShaderKey key;
    xwShaderKeyFromSwitches(&key, lighting, normal, colour, textured, coordMode);
    return xwRequestShaderKey(&key);
}

int32_t xwRequestTexturedShader(int32_t textured) {
    XwShaderKey key;
    xwShaderKeyTextured(&key, textured);
    return xwRequestShaderKey(&key);
}

void xwRequestDefaultShaders() {
    g_Table.listed = g_Table.compiled;
    g_Table.fallbackKey = XwShaderKey{};
    static constexpr int32_t kSwitches[6][3] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (int32_t lighting = 0; lighting <= 1; ++lighting) {
        for (int32_t normal = 0; normal <= 1; ++normal) {
            for (const auto& s : kSwitches) xwRequestShaderSwitches(lighting, normal, s[0], s[1], s[2]);
        }
    }
    // The six (vertex colour, skinning) variants, which the mesh debug draws bind.
    xwRequestDebugShaders();
    // A cleared record does not pack to zeros (the coordinate fields' base is -3), so the
    // fallback key gets an entry of its own.
    xwRequestShaderKey(&g_Table.fallbackKey);
}

XwShaderProgram* xwFindShader(const XwShaderKey* key) {
    if (XwShaderProgram* found = Bisect(key)) return found;
    if (!g_Table.onDemand) return nullptr;
    uint32_t words[4];
    for (int32_t i = 0; i < 4; ++i) words[i] = key->Word(i);
    const XwShaderCompileHook hook = g_Table.hook ? g_Table.hook : BuiltInCompileHook;
    if (hook(words, g_Table.vsSource, g_Table.vsLength, g_Table.psSource, g_Table.psLength) < 0) return nullptr;
    return Bisect(key);
}

XwShaderProgram* xwFindCompiledShader(const XwShaderKey* key) { return Bisect(key); }

int32_t xwPreparePendingShader(XwShaderFeatures* features) {
    const int32_t pending = g_Table.listed - g_Table.compiled;
    if (pending > 0) xwUnpackShaderKey(features, &g_Table.records[g_Table.compiled].m_Key);
    return pending;
}

void xwUnpackListedShader(XwShaderFeatures* features, int32_t index) {
    if (index < 0 || index >= g_Table.listed) return;
    xwUnpackShaderKey(features, &g_Table.records[index].m_Key);
}

const XwShaderKey* xwGetShaderKeyList() {
    for (int32_t i = g_Table.compiled; i < g_Table.listed; ++i) g_Table.keys[i] = g_Table.records[i].m_Key;
    return g_Table.keys;
}

void xwStoreCompiledShader(const XwShaderCompileResult* result, const XwShaderFeatures* features) {
    XwShaderKey key;
    xwPackShaderKey(&key, features);
    int32_t index = FindListed(key, g_Table.compiled, g_Table.listed);
    if (index < 0) index = FindListed(key, 0, g_Table.compiled);
    if (index < 0) {
        index = xwRequestShaderKey(&key);
        if (index < 0) {
            // Full table and an unlisted key: nowhere to file it, so the result is dropped.
            ReleaseResult(result);
            return;
        }
    }
    if (index >= g_Table.compiled)
        index = FilePending(index);
    else
        ReleaseInterfaces(&g_Table.records[index]);
    XwShaderProgram& p = g_Table.records[index];
    if (result->m_Success == 1) {
        p.m_Compiled = 1;
        p.m_VertexShader = result->m_VertexShader;
        p.m_PixelShader = result->m_PixelShader;
        p.m_VertexConstants = result->m_VertexConstants;
        p.m_PixelConstants = result->m_PixelConstants;
        xwLookupUniforms(&p, features);
    } else {
        p.m_Compiled = 0;
    }
}

void xwReleaseShaders() {
    for (int32_t i = 0; i < g_Table.compiled; ++i) ReleaseInterfaces(&g_Table.records[i]);
    g_Table.compiled = 0;
    xwResetBoundShaderKey();
    xwForgetUploadImages();
}

const XwShaderKey* xwGetBoundShaderKey() { return &g_Table.boundKey; }
void xwSetBoundShader(const XwShaderKey* key, XwShaderProgram* program) {
    g_Table.boundKey = *key;
    g_Table.current = program;
}
void xwResetBoundShaderKey() {
    g_Table.boundKey = TableState::NoKey();
    g_Table.current = nullptr;
}
XwShaderProgram* xwGetCurrentShaderProgram() { return g_Table.current; }
const XwShaderKey* xwGetFallbackShaderKey() { return &g_Table.fallbackKey; }

