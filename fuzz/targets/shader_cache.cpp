// Standard-shader cache files: the cache read the game makes (a file checked against the key,
// stage and source hash it names, here the ones it carries), then what the loader does with the
// code: the shader created on the recording device with its constant table, the variant filed
// in the library's table under the file's key (its uniforms looked up from the key's features),
// the key's macro list, and the variant bound by the switch-built, textured, stored and fallback
// binds that upload its uniforms. The other stage is a fixed code of the usual uniforms.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "graphics_rig.h"
#include "platform/d3d9/d3dx_shader.h"
#include "scenegfx/shader/ka_shader_cache_file.h"
#include "xw/shader/xw_shader_defines.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace fuzz_shader_cache {

using d3d9::ShaderConstant;

ShaderConstant Constant(const char* name, UINT index, UINT elements, UINT rows, bool matrix = false,
                        bool sampler = false) {
    ShaderConstant c;
    c.name = name;
    c.registerIndex = index;
    c.elements = elements;
    c.rows = rows;
    c.registerCount = sampler ? elements : elements * rows;
    c.isMatrix = matrix;
    c.isSampler = sampler;
    return c;
}

// The uniforms the binds upload, laid out as the compile call would place them.
std::vector<uint8_t> StageCode(bool pixel) {
    d3d9::ShaderCode code;
    code.pixel = pixel;
    code.glsl = pixel ? "#version 450 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n"
                      : "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    code.constants = {
        Constant("u_ModelViewProjectionMatrix", 0, 1, 4, true),
        Constant("u_ModelViewMatrix", 4, 1, 4, true),
        Constant("u_NormalMatrix", 8, 1, 3, true),
        Constant("u_TextureMatrix", 11, 3, 4, true),
        Constant("u_FrontMaterial.ambient", 23, 1, 1),
        Constant("u_FrontMaterial.diffuse", 24, 1, 1),
        Constant("u_FrontMaterial.specular", 25, 1, 1),
        Constant("u_FrontMaterial.emission", 26, 1, 1),
        Constant("u_FrontMaterial.shininess", 27, 1, 1),
        Constant("u_LightSource[0].diffuse", 28, 1, 1),
        Constant("u_LightSource[0].position", 29, 1, 1),
        Constant("u_LightSource[1].diffuse", 30, 1, 1),
        Constant("u_LightSource[1].position", 31, 1, 1),
        Constant("u_Fog.color", 32, 1, 1),
        Constant("u_Fog.density", 33, 1, 1),
        Constant("u_TexBaseAlpha", 34, 1, 1),
        Constant("u_UserUniform", 35, 4, 1),
        Constant("u_NumParallelLight", 39, 1, 1),
        Constant("s_BaseMap", 0, 1, 1, false, true),
    };
    code.constants.back().columns = 1;
    return d3d9::PackShaderCode(code);
}

uint64_t SourceHashOf(bool pixel) {
    const char* source = pixel ? "pixel stage source" : "vertex stage source";
    return kashader::SourceHash(source, std::strlen(source));
}

std::vector<FuzzSeed> Seeds() {
    std::vector<FuzzSeed> seeds;
    auto add = [&seeds](const std::string& name, const XwShaderKey& key, bool pixel) {
        const std::vector<uint8_t> code = StageCode(pixel);
        seeds.push_back({name + (pixel ? ".ps" : ".vs"),
                         kashader::BuildCacheFile(key, pixel, SourceHashOf(pixel), code.data(), code.size())});
    };
    XwShaderKey key{};
    xwShaderKeyFromSwitches(&key, 1, 1, 1, 1, 1);
    add("switches_lit_textured", key, false);
    add("switches_lit_textured", key, true);
    xwShaderKeyForPrim(&key, 0, 0, 1, 1, 0, 1);
    add("prim_user_texture", key, true);
    xwShaderKeyTextured(&key, 1);
    add("textured", key, false);
    add("stored", XwShaderKey{}, true);
    XwShaderFeatures features;
    xwClearShaderFeatures(&features);
    features[XW_SF_VTX_TFM_MODE] = 2;
    features[XW_SF_LIGHTING] = 1;
    features[XW_SF_NUM_FRAG_POINT_LIGHT] = 2;
    features[XW_SF_BASE_MAP] = 1;
    features[XW_SF_DECAL_COUNT] = 3;
    features[XW_SF_SHADOW_COUNT] = 2;
    features[XW_SF_USER_MAP1 + 7] = 1;
    features[XW_SF_USER_PROFILE] = 63;
    add("skinned_lit_maps", *xwPackShaderKey(&key, &features), false);
    return seeds;
}

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// An anonymous file the cache read opens by path, rewritten each run.
struct CacheFile {
    int fd = -1;
    std::string path;
};

CacheFile& File() {
    static CacheFile file = [] {
        CacheFile f;
        f.fd = memfd_create("shader_cache", MFD_CLOEXEC);
        if (f.fd >= 0) f.path = "/proc/self/fd/" + std::to_string(f.fd);
        return f;
    }();
    return file;
}

bool Rewrite(const uint8_t* data, size_t size) {
    const CacheFile& file = File();
    if (file.fd < 0 || ftruncate(file.fd, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

IDirect3DDevice9* Device() { return fuzzgfx::Rig().device; }

// Every constant's description, then the defaults written to the device.
uint32_t ReadTable(ID3DXConstantTable* table) {
    if (table == nullptr) return 0;
    D3DXCONSTANTTABLE_DESC desc{};
    table->GetDesc(&desc);
    uint32_t sum = desc.Constants;
    for (UINT i = 0; i < desc.Constants; ++i) {
        const D3DXHANDLE handle = table->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC constant{};
        UINT count = 1;
        if (handle != nullptr && table->GetConstantDesc(handle, &constant, &count) == D3D_OK)
            sum += constant.RegisterIndex + constant.Elements + table->GetSamplerIndex(handle);
    }
    table->SetDefaults(Device());
    return sum;
}

// Creates both stages as the standard-shader loader does and files the variant.
void FileVariant(const std::vector<uint8_t>& code, bool pixel, const XwShaderFeatures& features) {
    static const std::vector<uint8_t> vertexCode = StageCode(false), pixelCode = StageCode(true);
    const auto* vs = reinterpret_cast<const DWORD*>(pixel ? vertexCode.data() : code.data());
    const auto* ps = reinterpret_cast<const DWORD*>(pixel ? code.data() : pixelCode.data());
    XwShaderCompileResult result{};
    result.m_Success = 1;
    Device()->CreateVertexShader(vs, &result.m_VertexShader);
    D3DXGetShaderConstantTable(vs, &result.m_VertexConstants);
    Device()->CreatePixelShader(ps, &result.m_PixelShader);
    D3DXGetShaderConstantTable(ps, &result.m_PixelConstants);
    volatile uint32_t sink = ReadTable(result.m_VertexConstants) + ReadTable(result.m_PixelConstants);
    (void)sink;
    xwStoreCompiledShader(&result, &features);
}

void BindVariants() {
    for (int32_t lighting = 0; lighting <= 1; ++lighting)
        for (int32_t textured = 0; textured <= 1; ++textured) {
            xwBindPrimShader(lighting, 1, 1, textured, 1, 1 - textured, lighting);
            xwBindPrimShader(lighting, 0, 1, textured, 0, textured, 0);
            xwBindVertexTypeShader(lighting, 1, 1, textured, 1);
            xwBindTexturedShader(textured);
        }
    xwBindStoredShader();
    xwBindFallbackShader();
}

void Run(const uint8_t* data, size_t size) {
    if (!fuzzgfx::Rig().ready || size < kashader::kCacheHeaderBytes) return;
    if (size > kashader::kMaxCacheFileBytes || !Rewrite(data, size)) return;
    const bool pixel = Word(data + 8) == 1;
    XwShaderKey key{};
    std::memcpy(key.m_Bytes, data + 12, sizeof key.m_Bytes);
    const uint64_t hash = uint64_t(Word(data + 28)) | uint64_t(Word(data + 32)) << 32;
    std::vector<uint8_t> buffer, code;
    if (!kashader::LoadCacheFile(File().path, key, pixel, hash, buffer, &code)) return;
    XwShaderFeatures features;
    xwUnpackShaderKey(&features, &key);
    static D3DXMACRO macros[kXwShaderMacroCapacity];
    static char text[kXwShaderMacroTextBytes];
    XwStdShaderDefines(macros, text, &features);
    FileVariant(code, pixel, features);
    BindVariants();
    xwResetShaderUniformState();
    fuzzgfx::ResetShaderTable();
}

}  // namespace fuzz_shader_cache

VO_FUZZ_TARGET(shader_cache)
