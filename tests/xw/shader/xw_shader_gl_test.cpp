// The standard shader sources compiled on the GL device, and pixels drawn through them.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>
#include <string>

#include "../prim/xw_gl_library_fixture.h"
#include "xw/fog/xw_fog.h"
#include "xw/math/xw_matrix.h"
#include "xw/prim/xw_lines.h"
#include "xw/shader/xw_lights.h"
#include "xw/shader/xw_shader_key.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms_internal.h"
#include "xw/transform/xw_transform.h"
#include "xw_shader_test_support.h"

namespace {

// Kept at namespace scope because the error hook is a plain function with no user pointer. SetUp
// clears it, so what a test finds here comes from its own compiles.
std::string g_Errors;
// Messages are appended with no separator, each led by its kind number.
// CompileLoopStopsAtTheFirstFailure searches for the "0: " prefix, so the format is part of what
// is tested.
void CollectErrors(int32_t kind, const char* text, uint32_t) { g_Errors += std::to_string(kind) + ": " + text; }

class ShaderGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        // The base SetUp can skip the test or leave no device, and a skip there returns only from
        // that function, so this override has to stop by itself.
        if (IsSkipped() || !m_Device) return;
        m_Vs = xwtest::ReadDataFile("shader/xwstdshader.vs");
        m_Ps = xwtest::ReadDataFile("shader/xwstdshader.ps");
        // A fatal failure in SetUp keeps the test body from running, so no test compiles an empty
        // source.
        ASSERT_FALSE(m_Vs.empty()) << "the build copies data/fs beside the tests";
        ASSERT_FALSE(m_Ps.empty());
        g_Errors.clear();
        // Lights, fog and transforms are library-wide state with no object to pass. Without these
        // resets a light enabled by one test would still be on in the next.
        xwInitLights();
        xwResetFog();
        xwResetTransformState();
    }
    void TearDown() override {
        // The table goes first because its programs refer to shaders created on m_Device, which
        // belongs to the base fixture.
        m_Table.reset();
        GlLibraryTest::TearDown();
    }
    // The xw functions used below take no table argument; they work on the table made here, so
    // this must come before any compile, request or lookup. A second call in one test would build
    // the new table before the old one is destroyed.
    void MakeTable(const XwShaderProfile& profile, int32_t capacity = 64) {
        m_Table = std::make_unique<xwtest::ShaderTable>(capacity, &profile);
        xwSetShaderErrorHook(CollectErrors);
    }
    // Runs the library's own loop over the pending variants: 0 when all of them compiled, -1 at a
    // failure. The sources are read from the members at call time, so a test may edit m_Vs first.
    int32_t Compile() {
        return xwCompileShaderVariants(m_Vs.data(), uint32_t(m_Vs.size()), m_Ps.data(), uint32_t(m_Ps.size()));
    }
    // Compiles the pending variants that keep() accepts and files the others as failed: GL
    // compiles are slow under the sanitizers, so each test builds only what it draws with.
    template <class Keep>
    void CompileOnly(Keep keep) {
        XwShaderFeatures f;
        // The call returns how many variants are still pending and fills f with the next one, so i
        // is that variant's place in the queue. With the 31 defaults pending, i runs from 0 to 30.
        for (int32_t i = 0; xwPreparePendingShader(&f) > 0; ++i) {
            // Zeroed for each variant, so one that keep() turns down reaches the store with
            // m_Success 0 and is filed as failed.
            XwShaderCompileResult r{};
            if (keep(i, f)) {
                ID3DXBuffer* vs = nullptr;
                ID3DXBuffer* ps = nullptr;
                // ASSERT_EQ returns from CompileOnly alone: the loop ends, this variant and the
                // later ones stay pending, and the calling test carries on. It also needs the
                // function to return void.
                ASSERT_EQ(xwCompileStdShader(m_Vs.data(), uint32_t(m_Vs.size()), 0, &f, &vs, &r.m_VertexConstants), 0)
                    << g_Errors;
                ASSERT_EQ(xwCompileStdShader(m_Ps.data(), uint32_t(m_Ps.size()), 1, &f, &ps, &r.m_PixelConstants), 0)
                    << g_Errors;
                // EXPECT_EQ, unlike an assertion that returns, still reaches the two Release calls
                // when the device refuses a shader.
                EXPECT_EQ(m_Device->CreateVertexShader(static_cast<const DWORD*>(vs->GetBufferPointer()), &r.m_VertexShader), D3D_OK);
                EXPECT_EQ(m_Device->CreatePixelShader(static_cast<const DWORD*>(ps->GetBufferPointer()), &r.m_PixelShader), D3D_OK);
                vs->Release();
                ps->Release();
                r.m_Success = 1;
            }
            // Storing takes the variant off the pending list whether it was built or turned down.
            // Without it the next pass would be handed the same variant again and the loop would
            // not end.
            xwStoreCompiledShader(&r, &f);
        }
    }
    // Builds the pending variants whose key matches one of the given switch sets. A set that
    // matches nothing pending is passed over without an error, so the test notices it only at its
    // lookup or draw.
    void CompileSwitches(std::initializer_list<std::array<int32_t, 5>> switches) {
        std::vector<XwShaderKey> keys;
        for (const auto& s : switches) {
            XwShaderKey k;
            xwShaderKeyFromSwitches(&k, s[0], s[1], s[2], s[3], s[4]);
            keys.push_back(k);
        }
        // Features are compared by key, since the switches yield a key and the pending list yields
        // features. The order of the switch sets does not matter.
        CompileOnly([&](int32_t, const XwShaderFeatures& f) {
            return std::find(keys.begin(), keys.end(), xwtest::KeyOf(f)) != keys.end();
        });
    }
    // The standard profile with a single parallel light. It leaves user uniforms and the fog model
    // off, which UniformsTheCompilerDroppedHaveNoHandle relies on.
    static XwShaderProfile LitProfile() {
        XwShaderProfile p;
        xwInitStdShaderProfile(&p);
        p.MAX_PARALLEL_LIGHT = 1;
        return p;
    }
    // Clip space equals the 3D primitive coordinates.
    static void FlatTransforms() {
        // With identity matrices the test triangle (-1,-1), (0,3), (3,-1) covers the middle of the
        // target: at y = 0 it spans x from -0.75 to 2.25. Its depth of 0.5 lies inside the 0 to 1
        // clip range.
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwTransformSetProjection(&identity);
        xwSetViewMatrix(nullptr);
        xwPrimSetMatrix(&identity);
    }
    // Row 32, column 32 of a row-by-row pixel array. The whole back buffer is read again on each
    // call, so take the value after the draw has ended.
    D3DCOLOR Centre() { return ReadBackBuffer()[32 * kSize + 32]; }

    std::string m_Vs, m_Ps;
    std::unique_ptr<xwtest::ShaderTable> m_Table;
};

// Turns on lights of all three kinds, fog, user uniforms and normal rescaling, so the compile
// tests reach shader code that LitProfile leaves out.
XwShaderProfile FullProfile() {
    XwShaderProfile p;
    xwInitStdShaderProfile(&p);
    p.MAX_PARALLEL_LIGHT = 2;
    p.MAX_POINT_LIGHT = 2;
    p.MAX_SPOT_LIGHT = 1;
    p.FOG_MODEL = 1;
    p.MAX_USER_UNIFORM = 2;
    p.RESCALE_NORMAL = 1;
    p.POINTLIGHT_DISTATTEN = 1;
    return p;
}

// The defaults in two halves, to keep each test short.
TEST_F(ShaderGlTest, FirstHalfOfTheDefaultsCompiles) {
    if (IsSkipped()) return;
    MakeTable(FullProfile());
    // Queue places 0 to 15 are built; 16 to 30 are filed as failed and get no shaders.
    CompileOnly([](int32_t i, const XwShaderFeatures&) { return i < 16; });
    int32_t withShaders = 0;
    for (int32_t i = 0; i < 31; ++i) {
        const XwShaderProgram* p = xwFindShader(&xwGetShaderKeyList()[i]);
        // The condition adds 1 or 0. Asking for both shader pointers as well as the compiled flag
        // leaves out the variants that were turned down.
        withShaders += p->m_Compiled == 1 && p->m_VertexShader && p->m_PixelShader;
    }
    EXPECT_EQ(withShaders, 16);
}

TEST_F(ShaderGlTest, SecondHalfOfTheDefaultsCompiles) {
    if (IsSkipped()) return;
    MakeTable(FullProfile());
    int32_t compiled = 0;
    // The increment runs only for places from 16 on, and its result is nonzero, so it also serves
    // as the answer to keep it. Places 16 to 30 make 15.
    CompileOnly([&](int32_t i, const XwShaderFeatures&) { return i >= 16 && ++compiled; });
    EXPECT_EQ(compiled, 15);
}

TEST_F(ShaderGlTest, RichVariantsCompile) {
    if (IsSkipped()) return;
    MakeTable(FullProfile());
    // Files all 31 defaults as failed, so that Compile() further down has only the variants
    // requested here left to build.
    CompileOnly([](int32_t, const XwShaderFeatures&) { return false; });
    // Each request starts from cleared features plus normals and lighting, so one variant's
    // settings do not leak into the next. The request puts the result on the pending list.
    auto rich = [](auto edit) {
        XwShaderFeatures f;
        xwClearShaderFeatures(&f);
        f[XW_SF_VTX_NORMAL] = 1;
        f[XW_SF_LIGHTING] = 1;
        edit(f);
        xwRequestShaderFeatures(&f);
    };
    rich([](XwShaderFeatures& f) {  // normal map and decals with per-pixel lights
        f[XW_SF_NORMAL_MAP] = 2;
        f[XW_SF_BASE_MAP] = 1;
        f[XW_SF_DECAL_COUNT] = 3;
        f[XW_SF_NUM_FRAG_PARALLEL_LIGHT] = 1;
        f[XW_SF_NUM_FRAG_POINT_LIGHT] = 2;
        f[XW_SF_SPECULAR] = 1;
    });
    rich([](XwShaderFeatures& f) {  // skinned with indices, environment, shadows, samplers
        f[XW_SF_VTX_TFM_MODE] = 2;
        f[XW_SF_DUALPARABOLOID_MAP] = 1;
        f[XW_SF_ENVMASK_MAP] = 1;
        f[XW_SF_SHADOW_COUNT] = 2;
        // Samplers are addressed by offset from the first, which needs their feature indices to be
        // consecutive. Picking offsets 2 and 5 leaves gaps between the ones in use.
        f[XW_SF_SAMPLER2D1 + 2] = 1;
        f[XW_SF_SAMPLER2D1 + 5] = 1;
        f[XW_SF_TWOSIDED_LIGHTING] = 1;
    });
    // Every other map, projected and sphere-mapped sets; rigid: with skinning its constants
    // would not fit the vertex registers (checked below).
    const auto everyOtherMap = [](int32_t transformMode) {
        return [transformMode](XwShaderFeatures& f) {
            // Walks the feature indices as one run, so a feature inserted between these two ends
            // is switched on here too.
            for (int32_t i = XW_SF_SPECULAR_MAP; i <= XW_SF_USER_MAP1 + 7; ++i) f[i] = 1;
            // Must follow the loop, which would otherwise set it again; the variant before this
            // one already covers that map.
            f[XW_SF_DUALPARABOLOID_MAP] = 0;
            // The eight sets get -2, -1, 0 and on up to 5, so negative, zero and positive values
            // are all compiled.
            for (int32_t k = 0; k < 8; ++k) f[XW_SF_TEXCOORD0 + k] = k - 2;
            f[XW_SF_USER_PROFILE_DRAW] = 1;
            f[XW_SF_VTX_TFM_MODE] = transformMode;
            f[XW_SF_VTX_COLOR_SPECULAR] = 1;
        };
    };
    rich(everyOtherMap(0));
    EXPECT_EQ(Compile(), 0) << g_Errors;
    // 31 defaults and 3 rich variants make 34: entries filed as failed count as dealt with here,
    // although they have no shaders.
    EXPECT_EQ(xwGetCompiledShaderCount(), 34);
    XwShaderFeatures none;
    EXPECT_EQ(xwPreparePendingShader(&none), 0);

    // Sixteen bone matrices, fourteen texture matrices and eight lights need more than the 256
    // vertex registers: refused as the compiler refuses it, with a message.
    rich(everyOtherMap(1));
    // Emptied so that the search below can match only text from the refused variant, which differs
    // from the one just built in its transform mode alone.
    g_Errors.clear();
    EXPECT_EQ(Compile(), -1);
    EXPECT_NE(g_Errors.find("float registers"), std::string::npos) << g_Errors;
}

TEST_F(ShaderGlTest, CompileLoopStopsAtTheFirstFailure) {
    if (IsSkipped()) return;
    MakeTable(LitProfile());
    // Fails for the fourth default, the first with vertex colours.
    m_Vs = "#if XWD_OPT_VTX_COLOR == 1\n#error vertex colours refused\n#endif\n" + m_Vs;
    // The #error sits behind a preprocessor test, so variants without vertex colours still compile
    // from the same edited source.
    EXPECT_EQ(Compile(), -1);
    EXPECT_EQ(xwGetCompiledShaderCount(), 3);
    XwShaderFeatures next;
    // Of 31 defaults 3 are done, which leaves 28, and the variant handed out next is the failing
    // one itself, as its vertex colour feature shows.
    EXPECT_EQ(xwPreparePendingShader(&next), 28) << "the failing entry and every later one stay pending";
    EXPECT_EQ(next[XW_SF_VTX_COLOR], 1);
    EXPECT_NE(g_Errors.find("0: "), std::string::npos) << g_Errors;
    EXPECT_NE(g_Errors.find("vertex colours refused"), std::string::npos) << g_Errors;
}

TEST_F(ShaderGlTest, UniformsTheCompilerDroppedHaveNoHandle) {
    if (IsSkipped()) return;
    MakeTable(LitProfile());
    // One lit and one unlit variant from the same source: the light uniforms are used in the first
    // and unused in the second, where their handles must be null.
    CompileSwitches({{1, 1, 0, 0, 0}, {0, 0, 1, 0, 0}});
    XwShaderKey key;
    xwShaderKeyFromSwitches(&key, 1, 1, 0, 0, 0);
    const XwShaderProgram* lit = xwFindShader(&key);
    ASSERT_NE(lit, nullptr);
    EXPECT_NE(lit->m_Vertex.m_LightSource, nullptr);
    EXPECT_NE(lit->m_Vertex.m_Lights[0].m_Diffuse, nullptr);
    EXPECT_NE(lit->m_Vertex.m_NumParallelLight, nullptr);
    EXPECT_NE(lit->m_Vertex.m_ModelViewProjectionMatrix, nullptr);
    EXPECT_EQ(lit->m_Vertex.m_ModelViewBoneMatrix, nullptr) << "rigid variant";
    EXPECT_EQ(lit->m_Vertex.m_UserUniform, nullptr) << "no user uniforms in the profile";
    EXPECT_EQ(lit->m_Vertex.m_Fog.m_Whole, nullptr) << "no fog model";
    xwShaderKeyFromSwitches(&key, 0, 0, 1, 0, 0);
    const XwShaderProgram* unlit = xwFindShader(&key);
    ASSERT_NE(unlit, nullptr);
    EXPECT_EQ(unlit->m_Vertex.m_LightSource, nullptr);
    EXPECT_EQ(unlit->m_Vertex.m_NumParallelLight, nullptr);
}

TEST_F(ShaderGlTest, LitTriangleUnderOneParallelLight) {
    if (IsSkipped()) return;
    MakeTable(LitProfile());
    CompileSwitches({{1, 1, 0, 0, 0}});
    FlatTransforms();
    uint8_t desc[68] = {};
    const float white[4] = {1, 1, 1, 1}, direction[3] = {0, 0, 1};
    // The steps build on each other: fill the description, store it in a slot as kind 1, enable
    // the slot, then update. Draws see the lights as of the last update, so a change made after it
    // would not show.
    xwInitParallelLight(desc, white, 1.0f, direction);
    xwSetLight(0, desc, 1);
    xwEnableLight(0, 1);
    xwUpdateLights();
    // Position and normal, 24 bytes in all, laid out as vertex type 1 is drawn here. The normals
    // point along -z, straight against the light's +z direction, so the diffuse term is at its
    // full value.
    struct V {
        float p[3], n[3];
    } tri[3] = {{{-1, -1, 0.5f}, {0, 0, -1}}, {{0, 3, 0.5f}, {0, 0, -1}}, {{3, -1, 0.5f}, {0, 0, -1}}};
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    xwPrimBeginVertexType(1, 0, 1, 0);
    xwPrimDrawVertexType(0, tri, 3);
    xwPrimEnd();
    // 0.8 of 255 is 204, or 0xCC, in each channel; the tolerance of 2 absorbs rounding.
    const D3DCOLOR c = Centre();
    // Diffuse 0.8 of the default material under a white light facing the normal.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((c >> shift) & 0xFF), 204, 2) << std::hex << c;
    // Turned away from the light the triangle keeps only the (zero) ambient terms.
    for (V& v : tri) v.n[2] = 1;
    // Cleared to blue this time: the expected result is black, so on a black background a triangle
    // that was not drawn at all would pass. The depth clear lets a second triangle at the same
    // depth through.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    xwPrimBeginVertexType(1, 0, 1, 0);
    xwPrimDrawVertexType(0, tri, 3);
    xwPrimEnd();
    EXPECT_EQ(Centre() & 0xFFFFFF, 0u);
}

// Each bind takes the lights as the last update left them, also when the same variant drew the
// same lights before (its light upload is kept and copied until the lights change).
TEST_F(ShaderGlTest, ALightChangedBetweenDrawsLightsTheNextDraw) {
    if (IsSkipped()) return;
    MakeTable(LitProfile());
    // The second variant is there for the steps that draw something else in between.
    CompileSwitches({{1, 1, 0, 0, 0}, {0, 0, 1, 0, 0}});
    FlatTransforms();
    struct V {
        float p[3], n[3];
    } tri[3] = {{{-1, -1, 0.5f}, {0, 0, -1}}, {{0, 3, 0.5f}, {0, 0, -1}}, {{3, -1, 0.5f}, {0, 0, -1}}};
    struct C {
        float p[3];
        uint32_t colour;
    } unlit[3] = {{{-1, -1, 0.5f}, 0xFF00FF00}, {{0, 3, 0.5f}, 0xFF00FF00}, {{3, -1, 0.5f}, 0xFF00FF00}};
    const float white[4] = {1, 1, 1, 1}, red[4] = {1, 0, 0, 1}, direction[3] = {0, 0, 1};
    struct Step {
        const float* colour;
        bool unlitBetween;  // another variant draws before this one
        D3DCOLOR expected;  // diffuse 0.8 of the default material
    };
    // In order: a first draw, a changed light with the same variant, an unchanged light after
    // another variant, a changed light after another variant, and an unchanged light with the same
    // variant. Both a stale upload and a lost one give a wrong colour.
    const Step steps[] = {{white, false, 0xCCCCCC}, {red, false, 0xCC0000}, {red, true, 0xCC0000},
                          {white, true, 0xCCCCCC}, {white, false, 0xCCCCCC}};
    for (const Step& step : steps) {
        uint8_t desc[68] = {};
        xwInitParallelLight(desc, step.colour, 1.0f, direction);
        xwSetLight(0, desc, 1);
        xwEnableLight(0, 1);
        xwUpdateLights();
        // Drawn before the clear, so its green pixels are wiped and the centre shows only the lit
        // triangle. What stays behind is the change of shader.
        if (step.unlitBetween) {
            xwPrimBeginVertexType(2, 0, 0, 0);
            xwPrimDrawVertexType(0, unlit, 3);
            xwPrimEnd();
        }
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        xwPrimBeginVertexType(1, 0, 1, 0);
        xwPrimDrawVertexType(0, tri, 3);
        xwPrimEnd();
        const D3DCOLOR c = Centre();
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((c >> shift) & 0xFF), int((step.expected >> shift) & 0xFF), 2)
                << std::hex << c << " after " << &step - steps << " steps";
    }
}

// Lights computed per pixel: a variant lights with each of its class's lights that is on, up to
// its counts, and finds the point lights after the parallel ones in the light table (a wrong
// count or index lights with a light that is off, or misses one that is on).
TEST_F(ShaderGlTest, PixelLightsAddEveryLightThatIsOnUpToTheVariantsCounts) {
    if (IsSkipped()) return;
    XwShaderProfile profile = LitProfile();
    profile.MAX_PARALLEL_LIGHT = 3;
    profile.MAX_POINT_LIGHT = 2;
    MakeTable(profile);
    XwShaderFeatures lit;
    xwShaderFeaturesFromSwitches(&lit, 1, 1, 0, 0, 0);
    // The switches cannot express per-pixel light counts, so they are set on the features and the
    // key is taken from the finished set.
    lit[XW_SF_NUM_FRAG_PARALLEL_LIGHT] = 3;
    lit[XW_SF_NUM_FRAG_POINT_LIGHT] = 2;
    ASSERT_GE(xwRequestShaderFeatures(&lit), 0);
    const XwShaderKey key = xwtest::KeyOf(lit);
    CompileOnly([&](int32_t, const XwShaderFeatures& f) { return xwtest::KeyOf(f) == key; });
    XwShaderProgram* program = xwFindShader(&key);
    ASSERT_TRUE(program != nullptr && program->m_Compiled) << g_Errors;
    FlatTransforms();
    // Slots 0-2 parallel lights (red, green, blue) facing the triangle; slots 3-4 point lights
    // (red, blue) just in front of it, well inside their fall-off.
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    // The point lights sit at z = -0.5 and the triangle at z = 0.5, so at the centre the distance
    // is 1 and the light arrives along the normal.
    const float direction[3] = {0, 0, 1}, near[3] = {0, 0, -0.5f};
    const float* parallelColours[3] = {red, green, blue};
    const float* pointColours[2] = {red, blue};
    // The slots are filled once and the cases below only switch them on and off. Slot 3 takes
    // pointColours[0], red, and slot 4 takes pointColours[1], blue.
    for (int32_t slot = 0; slot < 5; ++slot) {
        uint8_t desc[68] = {};
        if (slot < 3)
            xwInitParallelLight(desc, parallelColours[slot], 1.0f, direction);
        else
            xwInitPointLight(desc, pointColours[slot - 3], 1.0f, near, 50.0f, 100.0f);
        xwSetLight(slot, desc, slot < 3 ? 1 : 2);  // kinds: 1 parallel, 2 point
    }
    // No case lights a channel from two lights, so a lit channel is 0xCC. With slots 1 and 3 on,
    // green and red add up to 0xCCCC00; a light counted twice would push its channel to full.
    struct Case {
        bool on[5];
        D3DCOLOR expected;  // diffuse 0.8 of the default material per lit channel
    };
    const Case cases[] = {
        {{true, false, false, false, false}, 0xCC0000},  // one of three parallel lights
        {{false, true, true, false, false}, 0x00CCCC},   // the first one off
        {{true, true, true, false, false}, 0xCCCCCC},    // the class's whole count
        {{false, false, false, false, true}, 0x0000CC},  // a point light alone
        {{true, false, false, false, true}, 0xCC00CC},   // a point light after one parallel light
        {{false, true, false, true, false}, 0xCCCC00},   // the other point light after the other one
        {{false, false, false, false, false}, 0x000000},
    };
    struct V {
        float p[3], n[3];
    } tri[3] = {{{-1, -1, 0.5f}, {0, 0, -1}}, {{0, 3, 0.5f}, {0, 0, -1}}, {{3, -1, 0.5f}, {0, 0, -1}}};
    for (const Case& c : cases) {
        // Sets all five slots both ways, so that nothing enabled by the previous case remains on.
        for (int32_t slot = 0; slot < 5; ++slot) xwEnableLight(slot, c.on[slot] ? 1 : 0);
        xwUpdateLights();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        xwPrimBeginVertexType(1, 0, 1, 0);
        {
            // The per-pixel variant is bound by hand after the primitive has begun and before it
            // draws. The inner block ends the upload object's lifetime ahead of the draw call.
            const xwshader::RegisterUpload upload;
            xwshader::SetShaders(program);
            xwshader::UploadLights(program);
            xwshader::UploadMatrices(program);
            // Only the diffuse colour is nonzero, so the pixel shows the lights' diffuse sum and
            // nothing else.
            const float none[4] = {0, 0, 0, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
            xwshader::UploadMaterialColors(program, none, diffuse, none, none, 1.0f);
        }
        xwPrimDrawVertexType(0, tri, 3);
        xwPrimEnd();
        const D3DCOLOR got = Centre();
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 4)
                << std::hex << got << " with lights " << c.on[0] << c.on[1] << c.on[2] << c.on[3] << c.on[4];
    }
}

TEST_F(ShaderGlTest, UnlitColourTriangleEffectTriangleAndLine) {
    if (IsSkipped()) return;
    MakeTable(LitProfile());
    CompileSwitches({{0, 0, 1, 0, 0}, {0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}});
    FlatTransforms();
    struct V2 {
        float p[3];
        uint32_t colour;
    } tri[3] = {{{-1, -1, 0.5f}, 0xFF336699}, {{0, 3, 0.5f}, 0xFF336699}, {{3, -1, 0.5f}, 0xFF336699}};
    // The three colour channels differ, so swapped channels would show, and an unlit colour must
    // come back exactly, without a tolerance.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    xwPrimBeginVertexType(2, 0, 0, 0);
    xwPrimDrawVertexType(0, tri, 3);
    xwPrimEnd();
    EXPECT_EQ(Centre() & 0xFFFFFF, 0x336699u) << std::hex << Centre();

    struct V5 {
        float p[3], n[3];
        uint32_t colour;
        float uv[2];
    } effect[3] = {{{-1, -1, 0.5f}, {0, 0, -1}, 0xFF10E040, {0, 0}},
                   {{0, 3, 0.5f}, {0, 0, -1}, 0xFF10E040, {0, 0}},
                   {{3, -1, 0.5f}, {0, 0, -1}, 0xFF10E040, {0, 0}}};
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Begins as vertex type 2, then switches to type 5 and its effect shader before drawing. The
    // vertices are 36 bytes each, so the type must be changed before the draw reads them.
    xwPrimBeginVertexType(2, 0, 0, 0);
    xwPrimSetVertexType(5);
    xwPrimSetupEffectShader(5, 0, 0, 0, 0);
    xwPrimDrawVertexType(0, effect, 3);
    xwPrimEnd();
    EXPECT_EQ(Centre() & 0xFFFFFF, 0x10E040u) << std::hex << Centre();

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float line[6] = {-1.0f, 0.01f, 0.5f, 1.0f, 0.01f, 0.5f};
    xwBeginLines3D(green, 0);
    xwDrawLines3D(0, line, 2);
    xwEndLines3D();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    int lit = 0;
    // Counts over rows 30 to 33, so the test does not depend on which of them the line is
    // rasterised to.
    for (UINT y = 30; y < 34; ++y)
        for (UINT x = 0; x < kSize; ++x) lit += (pixels[y * kSize + x] & 0xFFFFFF) == 0x00FF00u;
    // Two missing pixels are allowed, which leaves room for the line's ends; a line touching two
    // rows only raises the count.
    EXPECT_GE(lit, int(kSize) - 2) << "the line is drawn across in its colour";
    // The lines were drawn with green at 1.0, so reading 0.8 in that channel shows that their
    // colour did not stay behind in the primitive material.
    float diffuse[4], ambient[3], grey;
    xwGetPrimMaterial(diffuse, ambient, &grey);
    EXPECT_FLOAT_EQ(diffuse[1], 0.8f) << "the primitive material is back after the lines";
}

}  // namespace
