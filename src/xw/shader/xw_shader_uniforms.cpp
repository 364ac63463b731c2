/*
 * Binds a shader variant for a draw and gives it its uniforms. A bind opens a RegisterUpload
 * scope, builds a key, finds the program, sets its shaders and stores lights, fog, matrices and
 * material colours through the handles that xwLookupUniforms filled in earlier. The stores go to
 * shadow registers, and the scope's destructor sends them to the device together. Lights, fog and
 * material colours are left out while the device still holds the same inputs, and otherwise go
 * through a kept image of the registers they write. A missing variant falls back to the all-zero
 * key, and failing that to no shaders.
 */
#include "xw/shader/xw_shader_uniforms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xw/device/xw_device.h"
#include "xw/fog/xw_fog.h"
#include "xw/shader/xw_held_uploads.h"
#include "xw/shader/xw_lights.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms_internal.h"
#include "xw/shader/xw_upload_images.h"
#include "xw/transform/xw_transform.h"

namespace {

// Colours for the binds that take no material of their own. Ambient has three components and
// specular one grey value; the binds widen both to four floats with alpha 1.
struct PrimMaterial {
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specularGrey = 0.0f;
};

// xwResetShaderUniformState assigns a fresh instance, so these initialisers are also the reset
// values. deviceKey has meaning only while hasDeviceProgram is true.
struct UniformState {
    PrimMaterial material;
    int32_t fogOff = 0;
    XwVector4 user[kXwUserUniforms] = {};
    bool hasDeviceProgram = false;
    XwShaderKey deviceKey{};
    const void* deviceTables[2] = {nullptr, nullptr};
} g_Uniforms;

// Every upload stores into these; a binding sends them when it ends.
d3d9::ConstantShadows g_Registers;
// A draw's unbinding of both shaders, left to the shader bind that follows it.
bool g_UnbindPending = false;
// Where the uploads store: the shadows above, or an upload image being made.
d3d9::ConstantShadows* g_Target = &g_Registers;

// What the device's registers hold from the last binding, for the uploads left out while they do.
xwshader::HeldUploads g_Held;

// Uploads whose inputs seldom change between draws, kept as the registers they write.
xwshader::UploadImages g_LightImages;
// Matched by the eight floats that UploadFog gathers.
xwshader::UploadImages g_FogImages;
// Matched by the 21 floats that UploadMaterialColors gathers, scene ambient included.
xwshader::UploadImages g_MaterialImages;

// Stores the scope's uploads into an image being made.
class StoreInto {
public:
    // Puts back the target it found instead of assuming g_Registers, so scopes may nest. It works
    // only because the uploads ask Registers() for their destination at each store.
    explicit StoreInto(d3d9::ConstantShadows* image) : m_Saved(g_Target) { g_Target = image; }
    StoreInto(const StoreInto&) = delete;
    StoreInto& operator=(const StoreInto&) = delete;
    ~StoreInto() { g_Target = m_Saved; }

private:
    d3d9::ConstantShadows* m_Saved;
};

// The single texture matrix for binds that do not use the transform state's texture matrices.
constexpr XwMatrix kIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Whether the device holds this kind's upload for the program with these inputs; when not, the
// binding stores it (held once sent).
bool HeldOrNoted(const XwShaderProgram* p, xwshader::HeldKind kind, const void* inputs, size_t bytes) {
    // While an image is the target, the values are not on their way to the device, so they must
    // not be noted as stored there.
    const bool toDevice = g_Target == &g_Registers;
    if (g_Held.Holds(p, kind, inputs, bytes, toDevice)) return true;
    // Noted before the values are stored, so a caller that gets false must go on and store exactly
    // these inputs. Returning early after false would leave a record of registers that were never
    // written.
    if (toDevice) g_Held.NoteStored(kind, inputs, bytes);
    return false;
}

// A handle only when the constant has registers.
D3DXHANDLE Present(ID3DXConstantTable* table, D3DXHANDLE handle) {
    // Turns a failed description and a constant without registers into the same null handle, so
    // that later setters need only one test to skip a uniform the shader does not use.
    if (!handle) return nullptr;
    D3DXCONSTANT_DESC desc{};
    // In and out parameter: the room for descriptions on entry, the number found on return.
    UINT count = 1;
    if (FAILED(table->GetConstantDesc(handle, &desc, &count)) || desc.RegisterCount == 0) return nullptr;
    return handle;
}

// A null table gives a null handle, so a program with only one constant table can go through the
// same lookups.
D3DXHANDLE Get(ID3DXConstantTable* table, const char* name) {
    return table ? Present(table, table->GetConstantByName(nullptr, name)) : nullptr;
}

// The parent must be tested here, because D3DX takes a null parent to mean the top level. Without
// the test, a missing u_Fog would have "color" searched for among the global constants.
D3DXHANDLE Member(ID3DXConstantTable* table, D3DXHANDLE parent, const char* name) {
    return table && parent ? Present(table, table->GetConstantByName(parent, name)) : nullptr;
}

// When the struct is absent, m_Whole is null and so is each member. When it is present, members
// the shader does not use can still be null one by one.
void LookupMaterial(ID3DXConstantTable* t, XwMaterialHandles* h) {
    h->m_Whole = Get(t, "u_FrontMaterial");
    h->m_Ambient = Member(t, h->m_Whole, "ambient");
    h->m_Diffuse = Member(t, h->m_Whole, "diffuse");
    h->m_Specular = Member(t, h->m_Whole, "specular");
    h->m_Emission = Member(t, h->m_Whole, "emission");
    h->m_Shininess = Member(t, h->m_Whole, "shininess");
}

// m_Whole also serves as the quick test in StoreFog for whether this shader has fog at all.
void LookupFog(ID3DXConstantTable* t, XwFogHandles* h) {
    h->m_Whole = Get(t, "u_Fog");
    h->m_Color = Member(t, h->m_Whole, "color");
    h->m_Density = Member(t, h->m_Whole, "density");
    h->m_Start = Member(t, h->m_Whole, "start");
    h->m_End = Member(t, h->m_Whole, "end");
    h->m_Scale = Member(t, h->m_Whole, "scale");
}

void LookupLights(ID3DXConstantTable* t, XwUniformHandles* h) {
    // Blocks the loop does not reach must read as null, since a null m_Element is what ends the
    // upload in UploadLightBlocks.
    std::memset(h->m_Lights, 0, sizeof h->m_Lights);
    h->m_LightSource = Get(t, "u_LightSource");
    if (!h->m_LightSource) return;
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    t->GetConstantDesc(h->m_LightSource, &desc, &count);
    // Takes the smaller of the shader's array size and the handle array's size. A shader with 3
    // elements fills blocks 0 to 2 and leaves the rest null.
    const int32_t elements = std::min<int32_t>(static_cast<int32_t>(desc.Elements), kXwLightBlocks);
    for (int32_t e = 0; e < elements; ++e) {
        const D3DXHANDLE element = t->GetConstantElement(h->m_LightSource, static_cast<UINT>(e));
        if (!element) break;
        XwLightHandles& b = h->m_Lights[e];
        // Stored without the register test that the members get, so it marks the block as existing
        // even where some of its members are null.
        b.m_Element = element;
        b.m_Ambient = Member(t, element, "ambient");
        b.m_Diffuse = Member(t, element, "diffuse");
        b.m_Specular = Member(t, element, "specular");
        b.m_Position = Member(t, element, "position");
        b.m_HalfVector = Member(t, element, "halfVector");
        b.m_SpotDirection = Member(t, element, "spotDirection");
        b.m_SpotExponent = Member(t, element, "spotExponent");
        b.m_SpotCutoff = Member(t, element, "spotCutoff");
        b.m_SpotCosCutoff = Member(t, element, "spotCosCutoff");
        b.m_ConstantAttenuation = Member(t, element, "constantAttenuation");
        b.m_LinearAttenuation = Member(t, element, "linearAttenuation");
        b.m_QuadraticAttenuation = Member(t, element, "quadraticAttenuation");
    }
}

// Depends on the order of the feature indices: whatever lies from XW_SF_NORMAL_MAP up to, but not
// including, XW_SF_TEXCOORD0 counts as a texture. A feature added inside that range makes its
// variants look up texture matrices.
bool UsesTextures(const XwShaderFeatures& f) {
    for (int32_t i = XW_SF_NORMAL_MAP; i < XW_SF_TEXCOORD0; ++i) {
        if (f[i] != 0) return true;
    }
    return false;
}

// Reads four floats from v, so three-component colours have to be widened first. The table is not
// tested here; callers do that, or hold a handle that only a real table could give.
void SetVector(ID3DXConstantTable* table, D3DXHANDLE handle, const float* v) {
    if (handle) table->SetVector(xwshader::Registers(), handle, reinterpret_cast<const D3DXVECTOR4*>(v));
}

// Members with a null handle are skipped, so a shader that reads only a light's diffuse and
// position gets just those registers written.
void UploadLightBlock(ID3DXConstantTable* t, const XwLightHandles& b, const XwEyeLight& e) {
    SetVector(t, b.m_Ambient, e.m_Ambient);
    SetVector(t, b.m_Diffuse, e.m_Diffuse);
    SetVector(t, b.m_Specular, e.m_Specular);
    SetVector(t, b.m_Position, e.m_Position);
    SetVector(t, b.m_HalfVector, e.m_HalfVector);
    SetVector(t, b.m_SpotDirection, e.m_SpotDirection);
    xwshader::SetFloat(t, b.m_SpotExponent, e.m_SpotExponent);
    xwshader::SetFloat(t, b.m_SpotCutoff, e.m_SpotCutoff);
    xwshader::SetFloat(t, b.m_SpotCosCutoff, e.m_SpotCosCutoff);
    xwshader::SetFloat(t, b.m_ConstantAttenuation, e.m_ConstantAttenuation);
    xwshader::SetFloat(t, b.m_LinearAttenuation, e.m_LinearAttenuation);
    xwshader::SetFloat(t, b.m_QuadraticAttenuation, e.m_QuadraticAttenuation);
}

void UploadLightBlocks(ID3DXConstantTable* t, const XwUniformHandles& h, int32_t parallel, int32_t points,
                       int32_t spots) {
    if (!t || !h.m_LightSource) return;
    const XwEyeLightTable& lights = *xwGetEyeLights();
    // Each run is first shader block, first light in the table, count. Blocks are packed by the
    // counts in use, while the table is laid out by its full counts. With 3 parallel lights of
    // which 2 are used, and 1 point light, the second run is {2, 3, 1}: block 2 takes light 3.
    const int32_t runs[3][3] = {{0, 0, parallel},
                                {parallel, lights.m_ParallelCount, points},
                                {parallel + points, lights.m_ParallelCount + lights.m_PointCount, spots}};
    for (const auto& run : runs) {
        for (int32_t i = 0; i < run[2]; ++i) {
            const int32_t block = run[0] + i;
            // Leaving altogether is right because block numbers only rise across the runs, and
            // LookupLights stops at the first missing element, so no later block exists either.
            if (block >= kXwLightBlocks || !h.m_Lights[block].m_Element) return;
            UploadLightBlock(t, h.m_Lights[block], lights.m_Lights[run[1] + i]);
        }
    }
}

void SetInt(ID3DXConstantTable* table, D3DXHANDLE handle, int value) {
    if (table && handle) table->SetInt(xwshader::Registers(), handle, value);
}

// Binds a switch-built variant: everything but the matrices' texture part.
XwShaderProgram* BindSwitchBuilt(const XwShaderKey& key, bool fogOff) {
    XwShaderProgram* program = xwFindShader(&key);
    // The null result tells the caller to leave out its texture matrices, since the fallback
    // shaders are bound by then.
    if (!program || !program->m_Compiled) {
        xwBindFallbackShader();
        return nullptr;
    }
    xwshader::SetShaders(program);
    xwshader::UploadLights(program);
    // Set before UploadFog reads the fog values. fogOff forces fog inactive whatever the enable
    // says.
    xwSetFogActive(fogOff ? 0 : xwGetFogEnable());
    xwshader::UploadFog(program);
    xwshader::UploadMatrices(program);
    const PrimMaterial& m = g_Uniforms.material;
    const float ambient[4] = {m.ambient[0], m.ambient[1], m.ambient[2], 1.0f};
    const float specular[4] = {m.specularGrey, m.specularGrey, m.specularGrey, 1.0f};
    const float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    xwshader::UploadMaterialColors(program, ambient, m.diffuse, specular, emission, 255.0f);
    // The handle is looked up only for variants with a base map; for the others this call does
    // nothing.
    xwshader::SetFloat(program->m_PixelConstants, program->m_Pixel.m_TexBaseAlpha, 1.0f);
    xwshader::UploadUserUniforms(program);
    return program;
}

}  // namespace

namespace xwshader {

IDirect3DDevice9* Device() { return xwGetDevice(); }

// Uploads must take their destination from here and not name g_Registers, or a StoreInto scope
// would have no effect on them.
d3d9::ConstantShadows* Registers() { return g_Target; }

RegisterUpload::~RegisterUpload() {
    IDirect3DDevice9* device = Device();
    // Asked before Upload, because sending writes the very registers the question is about. Settle
    // then gets the answer together with the program bound at the end of the scope, or a null key
    // when there is none.
    const bool intact = g_Held.Intact(device);
    g_Registers.Upload(device);
    const UniformState& u = g_Uniforms;
    g_Held.Settle(device, intact, u.hasDeviceProgram ? &u.deviceKey : nullptr, u.deviceTables[0], u.deviceTables[1]);
}

// Only raises a flag. A bind that follows replaces the shaders directly, without a null set in
// between; if none follows, FinishPendingUnbind does the unbinding.
void UnbindShadersBeforeBind() { g_UnbindPending = true; }

void FinishPendingUnbind() {
    if (g_UnbindPending) SetDeviceShaders(nullptr, nullptr);
}

void SetDeviceShaders(IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel) {
    // Any explicit choice of shaders settles a postponed unbind, so the flag is cleared even when
    // there is no device.
    g_UnbindPending = false;
    IDirect3DDevice9* device = Device();
    if (!device) return;
    // A shader set again would also make the device resend every constant of the next draw.
    if (device->State().vertexShader != vertex) device->SetVertexShader(vertex);
    if (device->State().pixelShader != pixel) device->SetPixelShader(pixel);
}

void SetShaders(const XwShaderProgram* program) {
    SetDeviceShaders(program->m_VertexShader, program->m_PixelShader);
    // The cast only satisfies the parameter type; NoteDeviceProgram reads the program and does not
    // change it.
    NoteDeviceProgram(const_cast<XwShaderProgram*>(program));
}

// Copies the key and table pointers instead of keeping the program pointer, which goes stale when
// records move. Null clears only the flag and leaves the old key and tables in place.
void NoteDeviceProgram(XwShaderProgram* program) {
    g_Uniforms.hasDeviceProgram = program != nullptr;
    if (program) {
        g_Uniforms.deviceKey = program->m_Key;
        g_Uniforms.deviceTables[0] = program->m_VertexConstants;
        g_Uniforms.deviceTables[1] = program->m_PixelConstants;
    }
}

// Skipping a null handle is what lets the same upload code serve variants that lack the uniform.
void SetFloat(ID3DXConstantTable* table, D3DXHANDLE handle, float value) {
    if (table && handle) table->SetFloat(Registers(), handle, value);
}

void SetFloats(ID3DXConstantTable* table, D3DXHANDLE handle, const float* values, int32_t count) {
    // The count test also keeps a negative value from becoming a huge unsigned one in the cast.
    if (table && handle && count > 0) table->SetFloatArray(Registers(), handle, values, static_cast<UINT>(count));
}

void SetMatrix(ID3DXConstantTable* table, D3DXHANDLE handle, const XwMatrix* matrix) {
    if (table && handle) table->SetMatrix(Registers(), handle, reinterpret_cast<const D3DMATRIX*>(matrix));
}

static void StoreLights(const XwShaderProgram* p, int32_t parallel, int32_t points, int32_t spots) {
    const XwEyeLightTable& lights = *xwGetEyeLights();
    if (parallel + points + spots >= 1) {
        UploadLightBlocks(p->m_VertexConstants, p->m_Vertex, parallel, points, spots);
        UploadLightBlocks(p->m_PixelConstants, p->m_Pixel, parallel, points, spots);
    }
    ID3DXConstantTable* vs = p->m_VertexConstants;
    // Written even when zero; otherwise the count registers would keep the number of lights from
    // an earlier upload.
    SetInt(vs, p->m_Vertex.m_NumParallelLight, parallel);
    SetInt(vs, p->m_Vertex.m_NumPointLight, points);
    SetInt(vs, p->m_Vertex.m_NumSpotLight, spots);
    if (points > 0) {
        // Visits the vertex and pixel handle sets in turn; comparing the address picks the
        // constant table that belongs to each.
        for (const auto* h : {&p->m_Vertex, &p->m_Pixel}) {
            ID3DXConstantTable* t = h == &p->m_Vertex ? vs : p->m_PixelConstants;
            // These arrays are indexed by point light from 0, not by light block, so no offset for
            // the parallel lights is added.
            SetFloats(t, h->m_PointLightFallOffEnd, lights.m_PointFallOffEnd, points);
            SetFloats(t, h->m_PointLightFallOffScale, lights.m_PointFallOffScale, points);
        }
    }
    // Vertex side only, because xwLookupUniforms looks up the spot arrays in the vertex table
    // alone.
    if (spots > 0) {
        SetFloats(vs, p->m_Vertex.m_SpotLightFallOffEnd, lights.m_SpotFallOffEnd, spots);
        SetFloats(vs, p->m_Vertex.m_SpotLightFallOffScale, lights.m_SpotFallOffScale, spots);
        SetFloats(vs, p->m_Vertex.m_SpotLightAngleScale, lights.m_SpotAngleScale, spots);
    }
}

void UploadLights(const XwShaderProgram* p) {
    const XwShaderProfile& profile = *xwStdShaderProfile();
    const XwEyeLightTable& lights = *xwGetEyeLights();
    // Lights beyond the profile's limit are dropped from the end of their kind: with a limit of 4
    // and 6 point lights, the first 4 are uploaded.
    const int32_t parallel = std::min(profile.MAX_PARALLEL_LIGHT, lights.m_ParallelCount);
    const int32_t points = std::min(profile.MAX_POINT_LIGHT, lights.m_PointCount);
    const int32_t spots = std::min(profile.MAX_SPOT_LIGHT, lights.m_SpotCount);
    // The generation number stands in for the light values themselves, so whatever changes the eye
    // lights must also change it, or the old registers count as current.
    const int64_t inputs[4] = {static_cast<int64_t>(xwGetEyeLightsGeneration()), parallel, points, spots};
    if (HeldOrNoted(p, xwshader::HeldKind::Lights, inputs, sizeof inputs)) return;
    g_LightImages.Upload(p, inputs, sizeof inputs, g_Target, [&](d3d9::ConstantShadows* image) {
        const StoreInto into(image);
        StoreLights(p, parallel, points, spots);
    });
}

static void StoreFog(const XwShaderProgram* p) {
    for (const auto* h : {&p->m_Vertex, &p->m_Pixel}) {
        ID3DXConstantTable* t = h == &p->m_Vertex ? p->m_VertexConstants : p->m_PixelConstants;
        // Skips a shader without the fog struct. With FRAG_FOG set, the vertex handles are never
        // looked up, so only the pixel shader is written.
        if (!t || !h->m_Fog.m_Whole) continue;
        SetVector(t, h->m_Fog.m_Color, xwGetFogColor());
        SetFloat(t, h->m_Fog.m_Density, xwGetFogDensity());
        SetFloat(t, h->m_Fog.m_Start, xwGetFogStart());
        SetFloat(t, h->m_Fog.m_End, xwGetFogEnd());
        SetFloat(t, h->m_Fog.m_Scale, xwGetFogScale());
    }
}

void UploadFog(const XwShaderProgram* p) {
    const float* colour = xwGetFogColor();
    // Must list each value StoreFog reads. One added there but not here could change without
    // causing a new upload.
    const float inputs[8] = {colour[0],         colour[1],       colour[2],     colour[3],
                             xwGetFogDensity(), xwGetFogStart(), xwGetFogEnd(), xwGetFogScale()};
    if (HeldOrNoted(p, xwshader::HeldKind::Fog, inputs, sizeof inputs)) return;
    g_FogImages.Upload(p, inputs, sizeof inputs, g_Target, [&](d3d9::ConstantShadows* image) {
        const StoreInto into(image);
        StoreFog(p);
    });
}

void UploadMatrices(const XwShaderProgram* p) {
    ID3DXConstantTable* t = p->m_VertexConstants;
    if (!t) return;
    const XwUniformHandles& h = p->m_Vertex;
    // Which calls take effect depends on the variant. With vertex transform mode 0 the first three
    // handles can be set and the projection is null; in other modes it is the reverse, with the
    // bone arrays below. These matrices are stored on each call, with no held check.
    SetMatrix(t, h.m_ModelViewMatrix, xwGetWorldViewMatrix());
    SetMatrix(t, h.m_NormalMatrix, xwGetNormalMatrix());
    SetMatrix(t, h.m_ModelViewProjectionMatrix, xwGetWorldViewProjectionMatrix());
    SetMatrix(t, h.m_ProjectionMatrix, xwTransformGetProjection());
    const int32_t bones = xwGetBoneCount();
    if (bones > 0) {
        if (h.m_ModelViewBoneMatrix)
            t->SetMatrixArray(Registers(), h.m_ModelViewBoneMatrix,
                              reinterpret_cast<const D3DMATRIX*>(xwGetBoneMatrices()), static_cast<UINT>(bones));
        if (h.m_ModelViewBoneNormalMatrix)
            t->SetMatrixArray(Registers(), h.m_ModelViewBoneNormalMatrix,
                              reinterpret_cast<const D3DMATRIX*>(xwGetBoneNormalMatrices()), static_cast<UINT>(bones));
    }
}

static void StoreMaterialColors(const XwShaderProgram* p, const float* ambient, const float* diffuse, const float* specular,
                          const float* emission, float shininess) {
    const float* scene = xwGetSceneAmbient();
    float product[4];
    // Folds scene ambient and emission into one constant. Scene 0.5, ambient 0.2 and emission 0
    // give 0.1.
    for (int k = 0; k < 4; ++k) product[k] = scene[k] * ambient[k] + emission[k];
    for (const auto* h : {&p->m_Vertex, &p->m_Pixel}) {
        ID3DXConstantTable* t = h == &p->m_Vertex ? p->m_VertexConstants : p->m_PixelConstants;
        if (!t) continue;
        SetVector(t, h->m_FrontMaterial.m_Ambient, ambient);
        SetVector(t, h->m_FrontMaterial.m_Diffuse, diffuse);
        SetVector(t, h->m_FrontMaterial.m_Specular, specular);
        SetVector(t, h->m_FrontMaterial.m_Emission, emission);
        SetFloat(t, h->m_FrontMaterial.m_Shininess, shininess);
        // At most one of the two shaders has this handle: the pixel shader with fragment lighting,
        // the vertex shader with other lighting, neither when lighting is off.
        SetVector(t, h->m_FrontLightModelProduct, product);
    }
}

void UploadMaterialColors(const XwShaderProgram* p, const float* ambient, const float* diffuse, const float* specular,
                          const float* emission, float shininess) {
    // Five colours of four floats plus the shininess make 21.
    float inputs[21];
    std::memcpy(inputs, ambient, 4 * sizeof(float));
    std::memcpy(inputs + 4, diffuse, 4 * sizeof(float));
    std::memcpy(inputs + 8, specular, 4 * sizeof(float));
    std::memcpy(inputs + 12, emission, 4 * sizeof(float));
    // Scene ambient is not a parameter but goes into the product, so a change to it alone must
    // also cause a new upload.
    std::memcpy(inputs + 16, xwGetSceneAmbient(), 4 * sizeof(float));
    inputs[20] = shininess;
    if (HeldOrNoted(p, xwshader::HeldKind::MaterialColors, inputs, sizeof inputs)) return;
    g_MaterialImages.Upload(p, inputs, sizeof inputs, g_Target, [&](d3d9::ConstantShadows* image) {
        const StoreInto into(image);
        StoreMaterialColors(p, ambient, diffuse, specular, emission, shininess);
    });
}

void UploadUserUniforms(const XwShaderProgram* p) {
    // Clamped because the profile's number may differ from the size of the user array, which must
    // not be read past its end.
    const int32_t count = std::clamp(xwStdShaderProfile()->MAX_USER_UNIFORM, 0, kXwUserUniforms);
    if (count == 0) return;
    // Compares only the first count vectors; changes to later ones cause no upload. There is no
    // image step here, as the whole upload is one array call per shader.
    if (HeldOrNoted(p, xwshader::HeldKind::UserUniforms, g_Uniforms.user, size_t(count) * sizeof(XwVector4))) return;
    for (const auto* h : {&p->m_Vertex, &p->m_Pixel}) {
        ID3DXConstantTable* t = h == &p->m_Vertex ? p->m_VertexConstants : p->m_PixelConstants;
        if (t && h->m_UserUniform)
            t->SetVectorArray(Registers(), h->m_UserUniform, reinterpret_cast<const D3DXVECTOR4*>(g_Uniforms.user),
                              static_cast<UINT>(count));
    }
}

void UploadDualParaboloidMatrix(const XwShaderProgram* p, const XwMatrix* matrix) {
    // Tested before HeldOrNoted, so that a variant without this matrix does not note an upload
    // that never takes place.
    if (!p->m_PixelConstants || !p->m_Pixel.m_DualParaboloidMatrix) return;
    if (HeldOrNoted(p, xwshader::HeldKind::DualParaboloid, matrix, sizeof *matrix)) return;
    SetMatrix(p->m_PixelConstants, p->m_Pixel.m_DualParaboloidMatrix, matrix);
}

// The handles are null for variants without textures. The matrices are stored on each call, and
// the pixel shader gets them only when pixelToo is set.
void UploadTextureMatrices(const XwShaderProgram* p, const XwMatrix* matrices, int32_t count, bool pixelToo) {
    if (count <= 0) return;
    const auto* m = reinterpret_cast<const D3DMATRIX*>(matrices);
    if (p->m_VertexConstants && p->m_Vertex.m_TextureMatrix)
        p->m_VertexConstants->SetMatrixArray(Registers(), p->m_Vertex.m_TextureMatrix, m, static_cast<UINT>(count));
    if (pixelToo && p->m_PixelConstants && p->m_Pixel.m_TextureMatrix)
        p->m_PixelConstants->SetMatrixArray(Registers(), p->m_Pixel.m_TextureMatrix, m, static_cast<UINT>(count));
}

}  // namespace xwshader

void xwLookupUniforms(XwShaderProgram* program, const XwShaderFeatures* features) {
    const XwShaderFeatures& f = *features;
    const XwShaderProfile& profile = *xwStdShaderProfile();
    ID3DXConstantTable* vs = program->m_VertexConstants;
    ID3DXConstantTable* ps = program->m_PixelConstants;
    XwUniformHandles& v = program->m_Vertex;
    XwUniformHandles& p = program->m_Pixel;
    // Cleared first, so that whatever the conditions below leave out stays null and its uploads do
    // nothing.
    v = XwUniformHandles{};
    p = XwUniformHandles{};
    if (f[XW_SF_VTX_TFM_MODE] == 0) {
        v.m_ModelViewMatrix = Get(vs, "u_ModelViewMatrix");
        v.m_NormalMatrix = Get(vs, "u_NormalMatrix");
        v.m_ModelViewProjectionMatrix = Get(vs, "u_ModelViewProjectionMatrix");
    } else {
        v.m_ModelViewBoneMatrix = Get(vs, "u_ModelViewBoneMatrix");
        v.m_ModelViewBoneNormalMatrix = Get(vs, "u_ModelViewBoneNormalMatrix");
        v.m_ProjectionMatrix = Get(vs, "u_ProjectionMatrix");
    }
    if (UsesTextures(f)) {
        v.m_TextureMatrix = Get(vs, "u_TextureMatrix");
        p.m_TextureMatrix = Get(ps, "u_TextureMatrix");
    }
    LookupMaterial(vs, &v.m_FrontMaterial);
    LookupMaterial(ps, &p.m_FrontMaterial);
    // Only parallel and point lights count here; it decides which of the two shaders gets the
    // light model product.
    const bool fragmentLighting = f[XW_SF_NUM_FRAG_PARALLEL_LIGHT] > 0 || f[XW_SF_NUM_FRAG_POINT_LIGHT] > 0;
    if (f[XW_SF_LIGHTING]) {
        if (fragmentLighting)
            p.m_FrontLightModelProduct = Get(ps, "u_FrontLightModelProduct");
        else
            v.m_FrontLightModelProduct = Get(vs, "u_FrontLightModelProduct");
    }
    if (profile.RESCALE_NORMAL) v.m_NormalScale = Get(vs, "u_NormalScale");
    if (profile.FOG_MODEL) {
        // The pixel shader's fog is looked up in both cases; only the vertex side depends on
        // FRAG_FOG.
        if (!profile.FRAG_FOG) LookupFog(vs, &v.m_Fog);
        LookupFog(ps, &p.m_Fog);
    }
    if (profile.MAX_PARALLEL_LIGHT + profile.MAX_POINT_LIGHT + profile.MAX_SPOT_LIGHT >= 1) {
        LookupLights(vs, &v);
        LookupLights(ps, &p);
    }
    v.m_NumParallelLight = Get(vs, "u_NumParallelLight");
    v.m_NumPointLight = Get(vs, "u_NumPointLight");
    v.m_NumSpotLight = Get(vs, "u_NumSpotLight");
    if (profile.MAX_POINT_LIGHT >= 1) {
        v.m_PointLightFallOffEnd = Get(vs, "u_PointLightFallOffEnd");
        v.m_PointLightFallOffScale = Get(vs, "u_PointLightFallOffScale");
        p.m_PointLightFallOffEnd = Get(ps, "u_PointLightFallOffEnd");
        p.m_PointLightFallOffScale = Get(ps, "u_PointLightFallOffScale");
    }
    if (profile.MAX_SPOT_LIGHT >= 1) {
        v.m_SpotLightFallOffEnd = Get(vs, "u_SpotLightFallOffEnd");
        v.m_SpotLightFallOffScale = Get(vs, "u_SpotLightFallOffScale");
        v.m_SpotLightAngleScale = Get(vs, "u_SpotLightAngleScale");
    }
    if (f[XW_SF_BASE_MAP]) p.m_TexBaseAlpha = Get(ps, "u_TexBaseAlpha");
    static const char* const kDecals[3] = {"u_TexDecalAlpha", "u_TexDecal2Alpha", "u_TexDecal3Alpha"};
    // Bounded by the three names even if the feature holds a larger count. A count of 2 fills
    // slots 0 and 1.
    for (int32_t i = 0; i < 3 && i < f[XW_SF_DECAL_COUNT]; ++i) p.m_TexDecalAlpha[i] = Get(ps, kDecals[i]);
    if (f[XW_SF_SHININESS_MAP]) p.m_TexShininessLevel = Get(ps, "u_TexShininessLevel");
    if (f[XW_SF_DUALPARABOLOID_MAP]) p.m_TexDualParaboloidLevel = Get(ps, "u_TexDualParaboloidLevel");
    if (f[XW_SF_ADD_MAP]) p.m_TexAddLevel = Get(ps, "u_TexAddLevel");
    // A shadow count of 1 fetches the first colour, and 2 fetches both.
    if (f[XW_SF_SHADOW_COUNT] >= 1) p.m_TexShadowColor[0] = Get(ps, "u_TexShadowColor");
    if (f[XW_SF_SHADOW_COUNT] == 2) p.m_TexShadowColor[1] = Get(ps, "u_TexShadow2Color");
    char name[32];
    for (int32_t i = 0; i < 8; ++i) {
        // The user map features must stay consecutive from XW_SF_USER_MAP1. Slots count from 0 and
        // names from 1, so slot 2 reads u_TexUser3Param.
        if (!f[XW_SF_USER_MAP1 + i]) continue;
        std::snprintf(name, sizeof name, "u_TexUser%dParam", i + 1);
        v.m_TexUserParam[i] = Get(vs, name);
        p.m_TexUserParam[i] = Get(ps, name);
    }
    p.m_DualParaboloidMatrix = Get(ps, "u_DualParaboloidMatrix");
    if (profile.MAX_USER_UNIFORM != 0) {
        v.m_UserUniform = Get(vs, "u_UserUniform");
        p.m_UserUniform = Get(ps, "u_UserUniform");
    }
}

void xwBindPrimShader(int32_t lighting, int32_t normal, int32_t colour, int32_t textured, int32_t coordMode,
                      int32_t userTexture, int32_t fogOff) {
    // Declared first so that it is destroyed last: the stores below are sent when the function
    // returns, by whichever path.
    const xwshader::RegisterUpload upload;
    XwShaderKey key;
    xwShaderKeyForPrim(&key, lighting, normal, colour, textured, coordMode, userTexture);
    XwShaderProgram* program = BindSwitchBuilt(key, fogOff != 0);
    // Three matrices from the transform state, for the vertex shader only.
    if (program && textured) xwshader::UploadTextureMatrices(program, xwGetTextureMatrices(), 3, false);
}

void xwBindVertexTypeShader(int32_t lighting, int32_t normal, int32_t colour, int32_t textured, int32_t coordMode) {
    const xwshader::RegisterUpload upload;
    XwShaderKey key;
    xwShaderKeyFromSwitches(&key, lighting, normal, colour, textured, coordMode);
    // Fog cannot be switched off by the caller here; it follows the global enable.
    XwShaderProgram* program = BindSwitchBuilt(key, false);
    if (program && textured) xwshader::UploadTextureMatrices(program, &kIdentity, 1, false);
}

// A lighter bind than the switch-built ones: it stores no lights, fog or user uniforms, so those
// registers keep their earlier contents.
void xwBindTexturedShader(int32_t textured) {
    const xwshader::RegisterUpload upload;
    XwShaderKey key;
    xwShaderKeyTextured(&key, textured);
    XwShaderProgram* program = xwFindShader(&key);
    if (!program || !program->m_Compiled) {
        xwBindFallbackShader();
        return;
    }
    xwshader::SetShaders(program);
    xwshader::UploadMatrices(program);
    const PrimMaterial& m = g_Uniforms.material;
    const float ambient[4] = {m.ambient[0], m.ambient[1], m.ambient[2], 1.0f};
    const float specular[4] = {m.specularGrey, m.specularGrey, m.specularGrey, 1.0f};
    const float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    xwshader::UploadMaterialColors(program, ambient, m.diffuse, specular, emission, 255.0f);
    xwshader::SetFloat(program->m_PixelConstants, program->m_Pixel.m_TexBaseAlpha, 1.0f);
    if (textured) xwshader::UploadTextureMatrices(program, &kIdentity, 1, false);
}

void xwBindStoredShader() {
    const xwshader::RegisterUpload upload;
    // The second stored key is never set, so it stays the all-zero key.
    const XwShaderKey stored{};
    XwShaderProgram* program = xwFindShader(&stored);
    if (!program || !program->m_Compiled) {
        xwBindFallbackShader();
        return;
    }
    xwshader::SetShaders(program);
    // No matrices or material colours are stored here; the shader runs with what earlier uploads
    // left in the registers.
    xwshader::SetFloat(program->m_PixelConstants, program->m_Pixel.m_TexBaseAlpha, 1.0f);
}

// Opens no RegisterUpload scope and stores no uniforms. The binds in this file call it inside
// their own scope, which still sends what is stored.
void xwBindFallbackShader() {
    XwShaderProgram* program = xwFindShader(xwGetFallbackShaderKey());
    if (program && program->m_Compiled) {
        xwshader::SetShaders(program);
        return;
    }
    xwshader::SetDeviceShaders(nullptr, nullptr);
    // Without this, the previous program would still be reported as bound, and xwSetModelMatrix
    // would store matrices for it.
    xwshader::NoteDeviceProgram(nullptr);
}

// Only records the choice. xwBindPrimShader acts on its own fogOff argument and does not read this
// flag.
void xwSetPrimFogOff() { g_Uniforms.fogOff = 1; }
void xwSetPrimFogOn() { g_Uniforms.fogOff = 0; }
int32_t xwGetPrimFogOff() { return g_Uniforms.fogOff; }

void xwSetModelMatrix(const XwMatrix* matrix) {
    const xwshader::RegisterUpload upload;
    // Has to come before UploadMatrices, which reads the matrices from the transform state. With
    // no program bound, only that state changes and a later bind picks it up.
    xwSetWorldMatrix(matrix);
    if (XwShaderProgram* program = xwGetDeviceShaderProgram()) xwshader::UploadMatrices(program);
}

void xwSetUserUniform(int32_t index, float x, float y, float z, float w) {
    // An index out of range is ignored. The value reaches a shader the next time
    // UploadUserUniforms runs, not at once.
    if (index >= 0 && index < kXwUserUniforms) g_Uniforms.user[index] = {x, y, z, w};
}
const XwVector4* xwGetUserUniforms() { return g_Uniforms.user; }

// Reads four floats from diffuse but only three from ambient. The new colours take effect at the
// next bind.
void xwSetPrimMaterial(const float* diffuse, const float* ambient, float specularGrey) {
    std::memcpy(g_Uniforms.material.diffuse, diffuse, sizeof g_Uniforms.material.diffuse);
    std::memcpy(g_Uniforms.material.ambient, ambient, sizeof g_Uniforms.material.ambient);
    g_Uniforms.material.specularGrey = specularGrey;
}

// Needs room for four floats in diffuse and three in ambient, matching xwSetPrimMaterial.
void xwGetPrimMaterial(float* diffuse, float* ambient, float* specularGrey) {
    std::memcpy(diffuse, g_Uniforms.material.diffuse, sizeof g_Uniforms.material.diffuse);
    std::memcpy(ambient, g_Uniforms.material.ambient, sizeof g_Uniforms.material.ambient);
    *specularGrey = g_Uniforms.material.specularGrey;
}

XwShaderProgram* xwGetDeviceShaderProgram() {
    // Searches by key each time and never compiles, so the result is null once the variant is no
    // longer listed as compiled. The pointer should be used at once and not kept.
    return g_Uniforms.hasDeviceProgram ? xwFindCompiledShader(&g_Uniforms.deviceKey) : nullptr;
}

// Returns material, user uniforms and bound program to their defaults. It makes no device calls: a
// postponed unbind is dropped, not carried out.
void xwResetShaderUniformState() {
    g_Uniforms = UniformState{};
    g_Registers.Discard();
    g_UnbindPending = false;
    xwForgetUploadImages();
}

// Must run whenever variants are released. Afterwards the next uploads are stored in full again,
// since nothing counts as held and no image remains.
void xwForgetUploadImages() {
    // Released variants' tables may come back at the same addresses with other layouts.
    g_Held.Forget();
    g_LightImages.Forget();
    g_FogImages.Forget();
    g_MaterialImages.Forget();
}
