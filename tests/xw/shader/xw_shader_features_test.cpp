#include <gtest/gtest.h>

#include <cstring>

#include "../device/xw_device_fixture.h"
#include "framework/memory/vo_memory.h"
#include "xw/material/xw_material.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_shader_uniforms_internal.h"
#include "xw/transform/xw_transform.h"
#include "xw_shader_test_support.h"

namespace {

// One object in arena memory: a material with up to 12 stages, one vertex array, mesh groups.
struct Model {
    uint8_t* block = static_cast<uint8_t*>(VoMemAlloc(4096));
    XwObject* object = reinterpret_cast<XwObject*>(block);
    XwListEntry* materials = reinterpret_cast<XwListEntry*>(block + 96);
    XwMaterial* material = reinterpret_cast<XwMaterial*>(block + 128);
    XwMaterialColors* colours = reinterpret_cast<XwMaterialColors*>(block + 160);
    XwTextureStage* stages = reinterpret_cast<XwTextureStage*>(block + 256);
    XwListEntry* arrays = reinterpret_cast<XwListEntry*>(block + 1024);
    XwVertexArray* array = reinterpret_cast<XwVertexArray*>(block + 1040);
    XwMeshGroup* groups = reinterpret_cast<XwMeshGroup*>(block + 1152);
    XwSubMesh* subs = reinterpret_cast<XwSubMesh*>(block + 1280);
    std::string vs, ps;

    Model() {
        std::memset(block, 0, 4096);
        object->m_MaterialCount = 1;
        object->m_Materials.set(materials);
        materials[0].m_Kind = XW_MATERIAL_STANDARD;
        materials[0].m_Item.set(reinterpret_cast<XwListItem*>(material));
        material->m_Colors.set(colours);
        material->m_Stages.set(stages);
        object->m_VertexArrayCount = 1;
        object->m_VertexArrays.set(arrays);
        arrays[0].m_Kind = XW_VERTEX_ARRAY_PLAIN;
        arrays[0].m_Item.set(reinterpret_cast<XwListItem*>(array));
        object->m_MeshGroups.set(groups);
        for (int g = 0; g < 3; ++g) {
            groups[g].m_SubMeshCount = 1;
            groups[g].m_SubMeshes.set(subs + g);
        }
    }
    ~Model() { VoMemFree(block); }
    void Stage(int i, uint32_t flags, int32_t matrixMode, float level = 0.5f) {
        stages[i].m_Flags = flags;
        stages[i].m_MatrixMode = matrixMode;
        stages[i].m_Param = level;
        material->m_StageCount = std::max(material->m_StageCount, i + 1);
        material->m_TextureKinds |= flags & XW_STAGE_KIND_MASK;
    }
    // One mesh group whose sub-mesh has a base-map stage, with the standard shader's sources: the
    // draw state of its first draw.
    XwDrawState MeshDraw() {
        object->m_MeshGroupCount = 1;
        groups[0].m_Flags = 0x101;
        Stage(0, 0x2, 0);
        // The library keeps the sources where they are: the model holds them.
        vs = xwtest::ReadDataFile("shader/xwstdshader.vs");
        ps = xwtest::ReadDataFile("shader/xwstdshader.ps");
        xwSetStdShaderSources(1, vs.data(), uint32_t(vs.size()), ps.data(), uint32_t(ps.size()));
        XwDrawState draw{};
        draw.m_MaterialEntry = materials;
        draw.m_VertexArrayEntry = arrays;
        draw.m_Object = object;
        draw.m_PrevMaterial = -1;
        return draw;
    }
    XwShaderFeatures Build(uint32_t drawMode = 0, uint32_t drawOptions = 0, uint32_t groupFlags = 0x101,
                           uint32_t format = 0x1) {
        XwShaderFeatures f;
        EXPECT_EQ(xwBuildShaderFeatures(&f, materials, drawMode, drawOptions, groupFlags, format), 0);
        return f;
    }
};

// A world-matrix draw's declaration step and shader bind; the variant bound.
const XwShaderProgram* DeclareAndBind(XwDrawState* draw) {
    xwSetDrawVertexDeclaration(draw->m_VertexArrayEntry);
    xwBindMeshShader(draw, 1);
    return xwGetCurrentShaderProgram();
}

class ShaderFeatures : public xwtest::RecordingDeviceTest {
protected:
    xwtest::ShaderTable m_Table{256};
};

TEST_F(ShaderFeatures, VertexFormatAndTransformMode) {
    Model m;
    struct Case {
        uint32_t format, groupFlags;
        int32_t colour, specularColour, normal, mode;
    } cases[] = {{0x7401, 0x201, 0, 0, 0, 2}, {0x7001, 0x201, 0, 0, 0, 1}, {0x7401, 0x101, 0, 0, 0, 0},
                 {0x3401, 0x201, 0, 0, 0, 0}, {0x0019, 0x201, 1, 1, 0, 0}, {0x000D, 0x201, 1, 0, 1, 0}};
    for (const Case& c : cases) {
        const XwShaderFeatures f = m.Build(0, 0, c.groupFlags, c.format);
        EXPECT_EQ(f[XW_SF_VTX_TFM_MODE], c.mode) << std::hex << c.format;
        EXPECT_EQ(f[XW_SF_VTX_COLOR], c.colour) << std::hex << c.format;
        EXPECT_EQ(f[XW_SF_VTX_COLOR_SPECULAR], c.specularColour) << std::hex << c.format;
        EXPECT_EQ(f[XW_SF_VTX_NORMAL], c.normal) << std::hex << c.format;
    }
    const XwShaderFeatures f = m.Build(0, 0, 0x201, 0x50000001);
    EXPECT_EQ(f[XW_SF_VTX_OBJECT_SPACE_NORMAL], 1);
    EXPECT_EQ(f[XW_SF_VTX_REVERSE_TANGENT], 1);
    m.materials[0].m_Kind = 0;
    XwShaderFeatures none;
    EXPECT_EQ(xwBuildShaderFeatures(&none, m.materials, 0, 0, 0, 0), -1) << "not a standard material";
}

TEST_F(ShaderFeatures, LightingAndTheThreeSpecularRules) {
    Model m;
    m.colours->m_SpecularLevel = 1.0f;
    m.colours->m_Specular[1] = 0.5f;
    EXPECT_EQ(m.Build()[XW_SF_SPECULAR], 1) << "a level and a coloured specular";
    EXPECT_EQ(m.Build(0x400)[XW_SF_SPECULAR], 0) << "draw mode forces it off";
    m.colours->m_SpecularLevel = 0.0f;
    EXPECT_EQ(m.Build()[XW_SF_SPECULAR], 0) << "no level";
    EXPECT_EQ(m.Build(0x400000)[XW_SF_SPECULAR], 1) << "draw mode forces it on";
    EXPECT_EQ(m.Build(0x400400)[XW_SF_SPECULAR], 0) << "off wins over on";
    EXPECT_EQ(m.Build()[XW_SF_LIGHTING], 1);
    EXPECT_EQ(m.Build(0x80)[XW_SF_LIGHTING], 0);
    m.material->m_RenderFlags = XW_RENDER_TWO_SIDED_LIGHTING;
    const XwShaderFeatures frag = m.Build(0x000B0000);
    EXPECT_EQ(frag[XW_SF_TWOSIDED_LIGHTING], 1);
    EXPECT_EQ(frag[XW_SF_NUM_FRAG_PARALLEL_LIGHT], 3);
    EXPECT_EQ(frag[XW_SF_NUM_FRAG_POINT_LIGHT], 2);
    // A lighting-type material takes the library's type, or stays unlit while the type is 0.
    m.material->m_RenderFlags = XW_RENDER_LIGHTING_TYPE | XW_RENDER_TWO_SIDED_LIGHTING;
    m.colours->m_SpecularLevel = 1.0f;
    EXPECT_EQ(m.Build()[XW_SF_LIGHTING], 0);
    xwSetMaterialLightingType(2);
    const XwShaderFeatures typed = m.Build(0x400000);
    EXPECT_EQ(typed[XW_SF_LIGHTING], 1);
    EXPECT_EQ(typed[XW_SF_ENABLE_LIGHTING_TYPE], 2);
    EXPECT_EQ(typed[XW_SF_SPECULAR], 0);
    EXPECT_EQ(typed[XW_SF_TWOSIDED_LIGHTING], 0);
    xwSetMaterialLightingType(0);
}

TEST_F(ShaderFeatures, FeatureModeIsHeldWithoutChangingTheRecordOrKey) {
    Model m;
    m.material->m_RenderFlags = XW_RENDER_LIGHTING_TYPE;
    const XwShaderFeatures before = m.Build(0x000F0000);
    XwShaderKey beforeKey;
    xwPackShaderKey(&beforeKey, &before);
    xwSetFeatureMode(2);
    EXPECT_EQ(xwGetFeatureMode(), 2);
    // Not the lighting type: a lighting-type material stays unlit while that type is 0.
    EXPECT_EQ(xwGetMaterialLightingType(), 0);
    const XwShaderFeatures after = m.Build(0x000F0000);
    EXPECT_EQ(std::memcmp(before.m_Fields, after.m_Fields, sizeof(before.m_Fields)), 0);
    XwShaderKey afterKey;
    xwPackShaderKey(&afterKey, &after);
    EXPECT_EQ(afterKey, beforeKey);
    xwSetFeatureMode(0);
}

TEST_F(ShaderFeatures, StageWalkStopsAtEightCoordinateMapsOrTheDeviceStages) {
    Model m;
    // 0x400 takes no set; 0x3 (two kinds) and 0 are skipped but still walked.
    m.Stage(0, 0x1 | XW_STAGE_NORMAL_AXLY, 1);
    m.Stage(1, 0x400, 0);
    m.Stage(2, 0x2, -1);
    m.Stage(3, 0x3, 0);
    m.Stage(4, 0x80, 2);
    m.Stage(5, 0x1000, -2);
    m.Stage(6, 0x8, 0);
    m.Stage(7, 0x20, 1);
    m.Stage(8, 0x40, 0);
    XwShaderFeatures f = m.Build();
    EXPECT_EQ(f[XW_SF_NORMAL_MAP], 2);
    EXPECT_EQ(f[XW_SF_DUALPARABOLOID_MAP], 1);
    EXPECT_EQ(f[XW_SF_DECAL_COUNT], 2);
    EXPECT_EQ(f[XW_SF_ADD_MAP], 1);
    EXPECT_EQ(f[XW_SF_OPACITY_MAP], 0) << "the ninth stage is beyond the device's eight";
    // Sets in stage order; the unused slots stay 0.
    const int32_t sets[] = {1, -1, 2, -2, 0, 1, 0, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(f[XW_SF_TEXCOORD0 + k], sets[k]) << k;
    // Eight coordinate maps end the walk even with stages left.
    Model full;
    for (int i = 0; i < 10; ++i) full.Stage(i, 0x1000u << (i % 8), i % 4);
    full.stages[8].m_Flags = 0x10;
    EXPECT_EQ(full.Build()[XW_SF_MODULATE_MAP], 0);
    // Option bits leave kinds out; bit 11 (no textures) in the draw mode takes none.
    EXPECT_EQ(m.Build(0, 1u << 18)[XW_SF_USER_MAP1], 0);
    EXPECT_EQ(m.Build(0x800)[XW_SF_BASE_MAP], 0);
}

TEST_F(ShaderFeatures, ShadowAndExtraSlotsNeedFreeStages) {
    Model m;
    for (int i = 0; i < 6; ++i) m.Stage(i, 0x2, 0);
    struct Case {
        int stages;
        uint32_t drawMode;
        int32_t shadows;
    } cases[] = {{6, 0x40000000, 2}, {7, 0x40000000, 1}, {8, 0x40000000, 0}, {7, 0x20000000, 1}};
    for (const Case& c : cases) {
        m.material->m_StageCount = c.stages;
        EXPECT_EQ(m.Build(c.drawMode)[XW_SF_SHADOW_COUNT], c.shadows) << c.stages;
    }
    m.material->m_StageCount = 5;
    const XwShaderFeatures f = m.Build(0x20000000, 0xFC000000u | (0x5Au << 2));
    EXPECT_EQ(f[XW_SF_SHADOW_COUNT], 1);
    EXPECT_EQ(f[XW_SF_SAMPLER2D1], 1);
    EXPECT_EQ(f[XW_SF_SAMPLER2D1 + 1], 1);
    EXPECT_EQ(f[XW_SF_SAMPLER2D1 + 2], 0) << "five stages, a shadow and two extras fill eight";
    EXPECT_EQ(f[XW_SF_USER_PROFILE_DRAW], 0x5A);
    m.materials[0].m_Kind = XW_MATERIAL_STANDARD | XW_MATERIAL_USER_PROFILE;
    m.material->m_UserProfile = 33;
    EXPECT_EQ(m.Build()[XW_SF_USER_PROFILE], 33);
}

TEST_F(ShaderFeatures, ObjectRequestsSkipUnselectedGroupsAndAddTheRigidTwin) {
    Model m;
    m.array->m_Format = 0x7401;
    m.object->m_MeshGroupCount = 3;
    m.groups[0].m_Flags = 0x201;  // skinned: the record and its rigid twin
    m.groups[1].m_Flags = 0x001;  // neither shared nor deformed: skipped
    m.groups[2].m_Flags = 0x300;  // no pass: skipped
    const int32_t before = xwGetShaderCount();
    EXPECT_EQ(xwRequestModelShaders(m.object, 0, 0), before + 2);
    XwShaderFeatures f;
    xwUnpackListedShader(&f, before);
    EXPECT_EQ(f[XW_SF_VTX_TFM_MODE], 2);
    xwUnpackListedShader(&f, before + 1);
    EXPECT_EQ(f[XW_SF_VTX_TFM_MODE], 0);
    EXPECT_EQ(xwRequestModelShaders(m.object, 0, 0), before + 2) << "listed keys are not added twice";
}

TEST_F(ShaderFeatures, RequestsFailWhenTheTableIsFull) {
    xwtest::ShaderTable small(32);
    Model m;
    m.array->m_Format = 0x7001;
    m.object->m_MeshGroupCount = 1;
    m.groups[0].m_Flags = 0x201;
    EXPECT_EQ(xwRequestModelShaders(m.object, 0, 0), -1) << "room for the record but not its twin";
}

// A bind's uploads reach the device as one register call per stage, and only what changed:
// the second bind with the same key sends the new matrices and no material, light or fog.
TEST_F(ShaderFeatures, SecondMeshBindWithTheSameKeyUploadsMatricesOnly) {
    Model m;
    XwDrawState draw = m.MeshDraw();
    xwResetBoundShaderKey();
    m_Device->ResetCallCounts();
    xwBindMeshShader(&draw, 1);
    const XwShaderProgram* program = xwGetCurrentShaderProgram();
    ASSERT_NE(program, nullptr) << "compiled on demand";
    EXPECT_EQ(Calls(d3d9::Call::SetVertexShaderConstantF), 1u);
    EXPECT_EQ(Calls(d3d9::Call::SetPixelShaderConstantF), 1u);

    m_Device->ResetCallCounts();
    draw.m_PrevMaterial = 0;
    XwMatrix world;
    xwMatrixIdentity(&world);
    world.m[12] = 5.0f;
    xwSetWorldMatrix(&world);
    xwBindMeshShader(&draw, 1);
    EXPECT_EQ(Calls(d3d9::Call::SetVertexShader), 0u);
    EXPECT_EQ(Calls(d3d9::Call::SetPixelShader), 0u);
    EXPECT_EQ(Calls(d3d9::Call::SetPixelShaderConstantF), 0u) << "no material, light or fog upload";
    EXPECT_EQ(Calls(d3d9::Call::SetVertexShaderConstantF), 1u) << "the matrices";
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    ASSERT_EQ(program->m_VertexConstants->GetConstantDesc(program->m_Vertex.m_ModelViewMatrix, &desc, &count), D3D_OK);
    float held[16] = {};
    m_Device->GetVertexShaderConstantF(desc.RegisterIndex, held, 4);
    const XwMatrix& modelView = *xwGetWorldViewMatrix();
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(held[r * 4 + k], modelView.m[k * 4 + r]) << "column " << r;

    m_Device->ResetCallCounts();
    draw.m_Pass = 1;
    xwGetMaterialUniforms(0)->m_Diffuse[0] = 0.25f;
    // The pixel stage of this variant reads the base map's level, not the material colours.
    m.stages[0].m_Param = 0.75f;
    xwBindMeshShader(&draw, 1);
    EXPECT_EQ(Calls(d3d9::Call::SetPixelShaderConstantF), 1u) << "a later pass uploads the material again";
}

// A draw's declaration step unbinds both shaders and its shader bind binds its variant: the device
// is given a shader only when the variant differs from the one it holds, and a draw that binds
// nothing after the declaration step draws with none.
TEST_F(ShaderFeatures, EachDrawSetsItsShadersOnlyWhenTheDeviceLacksThem) {
    Model m;
    XwDrawState draw = m.MeshDraw();
    for (int pass = 0; pass < 2; ++pass) {
        m_Device->ResetCallCounts();
        xwSetDrawVertexDeclaration(draw.m_VertexArrayEntry);
        xwBindMeshShader(&draw, 1);
        const XwShaderProgram* program = xwGetCurrentShaderProgram();
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(Calls(d3d9::Call::SetVertexShader), pass == 0 ? 1u : 0u) << "draw " << pass;
        EXPECT_EQ(Calls(d3d9::Call::SetPixelShader), pass == 0 ? 1u : 0u) << "draw " << pass;
        EXPECT_EQ(m_Device->State().vertexShader, program->m_VertexShader);
        EXPECT_EQ(m_Device->State().pixelShader, program->m_PixelShader);
    }
    xwSetDrawVertexDeclaration(draw.m_VertexArrayEntry);
    EXPECT_NE(m_Device->State().vertexShader, nullptr) << "left to the bind";
    xwshader::FinishPendingUnbind();
    EXPECT_EQ(m_Device->State().vertexShader, nullptr) << "the unbinding no bind followed";
    EXPECT_EQ(m_Device->State().pixelShader, nullptr);
}

// The light and fog uploads are left out of a bind only while the device's registers still hold
// what the last one sent for the same variant: a write to them from elsewhere, a change of the
// lights or a bind of another variant in between makes the next bind store them again.
class LitShaderUploads : public xwtest::RecordingDeviceTest {
protected:
    static const XwShaderProfile* Lit() {
        static const XwShaderProfile profile = [] {
            XwShaderProfile p;
            xwInitStdShaderProfile(&p);
            p.MAX_PARALLEL_LIGHT = 2;
            p.MAX_USER_UNIFORM = 2;
            return p;
        }();
        return &profile;
    }
    xwtest::ShaderTable m_Table{256, Lit()};
};

TEST_F(LitShaderUploads, LightRegistersAreRestoredAfterAnythingElseChangedThem) {
    Model m;
    XwDrawState draw = m.MeshDraw();
    xwInitLights();
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    xwSetLightViewMatrix(&identity);
    const auto parallel = [](int32_t slot, int32_t on) {
        uint8_t desc[68] = {};
        const float white[4] = {1, 1, 1, 1}, direction[3] = {0, 0, -1};  // colour RGBA
        xwInitParallelLight(desc, white, 1.0f, direction);
        xwSetLight(slot, desc, 1);
        xwEnableLight(slot, on);
        xwUpdateLights();
    };
    parallel(0, 1);
    const auto bind = [&] { return DeclareAndBind(&draw); };
    const XwShaderProgram* program = bind();
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->m_Vertex.m_NumParallelLight, nullptr);
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    ASSERT_EQ(program->m_VertexConstants->GetConstantDesc(program->m_Vertex.m_NumParallelLight, &desc, &count), D3D_OK);
    const auto lightCount = [&] {
        float held[4] = {};
        m_Device->GetVertexShaderConstantF(desc.RegisterIndex, held, 1);
        return held[0];
    };
    ASSERT_EQ(lightCount(), 1.0f);

    enum class Between { Nothing, ForeignWrite, LightsChange, OtherVariant };
    for (const Between between : {Between::Nothing, Between::ForeignWrite, Between::LightsChange, Between::OtherVariant}) {
        float expected = 1.0f;
        if (between == Between::ForeignWrite) {
            const float garbage[4] = {7, 7, 7, 7};
            m_Device->SetVertexShaderConstantF(desc.RegisterIndex, garbage, 1);
        } else if (between == Between::LightsChange) {
            parallel(1, 1);
            expected = 2.0f;
        } else if (between == Between::OtherVariant) {
            // Another variant's uploads, which may use the same registers for something else.
            xwBindVertexTypeShader(0, 0, 1, 0, 0);
            const float garbage[4] = {9, 9, 9, 9};
            const xwshader::RegisterUpload upload;
            xwshader::Registers()->vertex.Store(desc.RegisterIndex, garbage, 1);
        }
        ASSERT_EQ(bind(), program);
        EXPECT_EQ(lightCount(), expected) << "after " << static_cast<int>(between);
        parallel(1, 0);
        bind();
        EXPECT_EQ(lightCount(), 1.0f) << "after " << static_cast<int>(between) << ", one light again";
    }
}

// A pixel stage that reads the material's diffuse colour and the first user vector (constants
// the compiler lists only when the code reads them).
const char* const kReadingVs = "float4x4 u_ModelViewProjectionMatrix;\n"
                               "float4 main(float3 p : POSITION) : POSITION {\n"
                               "  return mul(float4(p, 1.0), u_ModelViewProjectionMatrix); }\n";
const char* const kReadingPs = "struct XwMaterialParameters { float4 ambient; float4 diffuse; float4 specular;\n"
                               "  float4 emission; float shininess; };\n"
                               "XwMaterialParameters u_FrontMaterial;\n"
                               "float4 u_UserUniform[XWD_PROF_MAX_USER_UNIFORM];\n"
                               "float4 main() : COLOR { return u_FrontMaterial.diffuse + u_UserUniform[0]; }\n";

// The material colours and the user vectors left out of a bind while the device holds them reach
// it as soon as they change, and after a write from elsewhere.
TEST_F(LitShaderUploads, MaterialAndUserValuesReachTheDeviceWhenTheyChange) {
    Model m;
    XwDrawState draw = m.MeshDraw();
    xwSetStdShaderSources(1, kReadingVs, uint32_t(std::strlen(kReadingVs)), kReadingPs, uint32_t(std::strlen(kReadingPs)));
    const auto bind = [&] { return DeclareAndBind(&draw); };
    const XwShaderProgram* program = bind();
    ASSERT_NE(program, nullptr);
    struct Held {
        const char* what;
        ID3DXConstantTable* table;
        D3DXHANDLE handle;
        bool pixel;
    };
    const Held held[] = {{"diffuse", program->m_PixelConstants, program->m_Pixel.m_FrontMaterial.m_Diffuse, true},
                         {"user vector", program->m_PixelConstants, program->m_Pixel.m_UserUniform, true}};
    const auto value = [&](const Held& h) {
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        EXPECT_EQ(h.table->GetConstantDesc(h.handle, &desc, &count), D3D_OK) << h.what;
        float registers[4] = {};
        if (h.pixel) m_Device->GetPixelShaderConstantF(desc.RegisterIndex, registers, 1);
        return registers[0];
    };
    for (const Held& h : held) ASSERT_NE(h.handle, nullptr) << h.what;
    const auto set = [&](const Held& h, float x) {
        if (&h == &held[0]) xwGetMaterialUniforms(0)->m_Diffuse[0] = x;
        else xwSetUserUniform(0, x, 0, 0, 0);
    };
    for (const Held& h : held) {
        for (const float x : {0.25f, 0.5f, 0.5f}) {
            set(h, x);
            ASSERT_EQ(bind(), program);
            EXPECT_EQ(value(h), x) << h.what;
        }
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        ASSERT_EQ(h.table->GetConstantDesc(h.handle, &desc, &count), D3D_OK);
        const float garbage[4] = {7, 7, 7, 7};
        m_Device->SetPixelShaderConstantF(desc.RegisterIndex, garbage, 1);
        bind();
        EXPECT_EQ(value(h), 0.5f) << h.what << " after a write from elsewhere";
    }
}

}  // namespace
