// Materials applied on the recording device: render flags, colours, blending, texture stages and
// the global slots.
#include <gtest/gtest.h>

#include <cstring>

#include "../device/xw_device_fixture.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "xw/device/xw_state_cache.h"
#include "xw/material/xw_material.h"
#include "xw/material/xw_material_stages.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/transform/xw_transform.h"

namespace {

using testsupport::XwImage;

// Applies the cube model's first material through m_Draw and then reads back cached states,
// uniforms and texture matrices. The image belongs to the fixture, so a test may change the
// material in place without touching the next test.
class Material : public xwtest::RecordingDeviceTest {
protected:
    // The base class comes first because it provides the device. The overrides, forced blend mode
    // and texture projection live outside the fixture, so they are put back here to keep one
    // test's settings from reaching the next.
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        XwTextureListChunk* list = nullptr;
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, &list, m_Image.data(), m_Image.size()), 1);
        m_Material = xwObjectMaterial(m_Object, 0);
        m_Draw = XwDrawState{};
        m_Draw.m_Object = m_Object;
        m_Draw.m_MaterialEntry = &m_Object->m_Materials.get()[0];
        // No material has index -1, so the first xwApplyMaterial of a test cannot take the
        // shortcut for a repeated material.
        m_Draw.m_PrevMaterial = -1;
        xwResetMaterialCache();
        xwSetForcedBlendMode(0);
        xwSetSpecularOverride(0, 0, 0, 0);
        xwSetTextureProjection(0, &kIdentity);
        xwSetKindUVOffsetOverride(1, 0, 0, 0);
        xwResetTransformState();
    }
    // Reads the state cache, not the device, so it gives the value last set through the xw calls.
    DWORD State(D3DRENDERSTATETYPE s) { return xwGetCachedRenderState(s); }
    static constexpr XwMatrix kIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

    XwImage m_Image{testsupport::MakeCubeModel()};
    XwObject* m_Object = nullptr;
    XwMaterial* m_Material = nullptr;
    XwDrawState m_Draw{};
};

TEST_F(Material, RepeatedMaterialAppliesNothing) {
    EXPECT_EQ(xwApplyMaterial(&m_Draw), 1);
    EXPECT_GT(Calls(d3d9::Call::SetRenderState), 0u);
    m_Device->ResetCallCounts();
    // The previous index now equals that of the current entry, so the call reports success without
    // a single device call. Resetting the counts just before makes the zero meaningful.
    m_Draw.m_PrevMaterial = 0;
    EXPECT_EQ(xwApplyMaterial(&m_Draw), 1);
    EXPECT_EQ(m_Device->TotalCallCount(), 0u);
    // A later pass applies in full again.
    m_Draw.m_Pass = 1;
    // Plants a cull mode that the material does not use. It can only turn into D3DCULL_NONE if
    // pass 1 really applies the flags again, even though the previous material is the same.
    xwSetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    xwApplyMaterial(&m_Draw);
    EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
}

// Draw mode bits win over the material's flags: 0x40 and 0x60 give CCW and CW although the
// two-sided flag asks for no culling. Colour flags shifted right by 9 give the write bits to
// clear: 0x1400 becomes 0xA, and 0xF without 0xA leaves 0x5.
TEST_F(Material, RenderFlagsCullingDepthAndColourWrites) {
    struct Case {
        uint32_t drawMode, renderFlags;
        DWORD cull, zwrite, colorWrites;
    } cases[] = {
        {0, 0, D3DCULL_CW, TRUE, 0xF},
        {0, XW_RENDER_TWO_SIDED, D3DCULL_NONE, TRUE, 0xF},
        {0x20, 0, D3DCULL_NONE, TRUE, 0xF},
        {0x40, XW_RENDER_TWO_SIDED, D3DCULL_CCW, TRUE, 0xF},
        {0x60, XW_RENDER_TWO_SIDED, D3DCULL_CW, TRUE, 0xF},
        {0x4, 0, D3DCULL_CW, FALSE, 0xF},
        {0, XW_RENDER_NO_DEPTH_WRITE, D3DCULL_CW, FALSE, 0xF},
        {0, 0x200, D3DCULL_CW, TRUE, 0xE},   // red off
        {0, 0x1400, D3DCULL_CW, TRUE, 0x5},  // green and alpha off
        {0x80000000u, 0, D3DCULL_CW, TRUE, 0},
    };
    for (const Case& c : cases) {
        // States carry over from row to row, so the rows also prove that values are set back:
        // depth writes are off in the two rows before 0x200 and must be on again there.
        m_Draw.m_DrawMode = c.drawMode;
        xwApplyMaterialFlags(&m_Draw, c.renderFlags);
        EXPECT_EQ(State(D3DRS_CULLMODE), c.cull) << std::hex << c.drawMode << " " << c.renderFlags;
        EXPECT_EQ(State(D3DRS_ZWRITEENABLE), c.zwrite) << std::hex << c.drawMode << " " << c.renderFlags;
        EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), c.colorWrites) << std::hex << c.drawMode << " " << c.renderFlags;
    }
}

TEST_F(Material, BlendAlphaTestAndDepthTest) {
    // Works on a copy, so the flags can be changed freely while the object's own block stays as
    // loaded.
    XwBlendState blend = *m_Material->m_Blend;
    blend.m_Flags = XW_BLEND_ENABLE | XW_BLEND_ALPHA_TEST | XW_BLEND_DEPTH_TEST;
    xwApplyBlendState(&m_Draw, &blend);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(State(D3DRS_SRCBLEND), DWORD(blend.m_SrcBlend));
    EXPECT_EQ(State(D3DRS_SEPARATEALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
    EXPECT_EQ(State(D3DRS_ALPHAREF), 0x80u);
    EXPECT_EQ(State(D3DRS_ALPHAFUNC), DWORD(blend.m_AlphaFunc));
    EXPECT_EQ(State(D3DRS_ZENABLE), DWORD(TRUE));
    EXPECT_EQ(State(D3DRS_ZFUNC), DWORD(blend.m_DepthFunc));

    // The block still asks for both tests, so the FALSE results show that the draw's own bits
    // overrule it.
    m_Draw.m_DrawOptions = 0x1;
    m_Draw.m_DrawMode = 0x8;
    xwApplyBlendState(&m_Draw, &blend);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(FALSE)) << "draw option 0x1";
    EXPECT_EQ(State(D3DRS_ZENABLE), DWORD(FALSE)) << "draw mode 0x8";

    // Forced blending wins over the block, whatever it says.
    struct Forced {
        int32_t mode;
        DWORD src, dest, op;
    } forced[] = {{0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
                  {1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
                  {2, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT}};
    // With the block's enable flag gone, blending can only come from draw mode bit 0x2000000. The
    // mode number then picks plain alpha blending, additive, or the destination minus the source.
    blend.m_Flags = 0;
    m_Draw.m_DrawMode = 0x2000000;
    for (const Forced& f : forced) {
        xwSetForcedBlendMode(f.mode);
        xwApplyBlendState(&m_Draw, &blend);
        EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE)) << f.mode;
        EXPECT_EQ(State(D3DRS_SRCBLEND), f.src) << f.mode;
        EXPECT_EQ(State(D3DRS_DESTBLEND), f.dest) << f.mode;
        EXPECT_EQ(State(D3DRS_BLENDOP), f.op) << f.mode;
    }
    // Without forcing and without the enable flag: neutral factors.
    m_Draw.m_DrawMode = 0;
    xwApplyBlendState(&m_Draw, &blend);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ZERO));
}

TEST_F(Material, ColoursWithOverrides) {
    XwMaterialColors colors = *m_Material->m_Colors;  // specular (1,1,1,1), level 0.5 with flag 0x2
    colors.m_Specular[3] = 0.5f;
    struct Case {
        uint32_t drawMode;
        int32_t overrideMode;
        float specular[4];
    } cases[] = {
        {0, 1, {0.5f, 0.5f, 0.5f, 0.5f}},
        {0x400000, 1, {0.1f, 0.2f, 0.3f, 1.0f}},
        {0x400000, 2, {0.6f, 0.7f, 0.8f, 0.5f}},
        {0x400000, 3, {0.05f, 0.1f, 0.15f, 0.5f}},
        {0x400000, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
        {0x400400, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        xwSetSpecularOverride(c.overrideMode, 0.1f, 0.2f, 0.3f);
        m_Draw.m_DrawMode = c.drawMode;
        // Side 0 fills the front record only, which is why the back record is expected to hold its
        // default.
        xwApplyMaterialColors(0, &m_Draw, &colors);
        const XwMaterialUniforms* front = xwGetMaterialUniforms(0);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(front->m_Specular[i], c.specular[i], 1e-6) << c.drawMode << " " << i;
        EXPECT_FLOAT_EQ(xwGetMaterialUniforms(1)->m_Diffuse[0], 0.0f) << "back record is the default";
    }
    xwSetDiffuseOverride(3, 0.5f, 0.5f, 0.5f);
    xwSetAlphaOverride(1, 0.25f);
    // Two bits are set together so that one call takes both the diffuse and the alpha override.
    // Side 2 writes both records, so the colour can be checked on the back and the alpha on the
    // front.
    m_Draw.m_DrawMode = 0x900000;
    xwApplyMaterialColors(2, &m_Draw, &colors);
    EXPECT_FLOAT_EQ(xwGetMaterialUniforms(1)->m_Diffuse[0], 0.4f);
    EXPECT_FLOAT_EQ(xwGetMaterialUniforms(0)->m_Diffuse[3], 0.25f);
    EXPECT_EQ(xwGetMaterialSide(), 2);
    XwMaterialColors back{};
    xwGetMaterialColors(1, &back);
    EXPECT_FLOAT_EQ(back.m_Diffuse[1], 0.3f);
    EXPECT_FLOAT_EQ(back.m_Shininess, 20.0f);
    // SetUp does not clear these two overrides, so the test has to do it before it ends.
    xwSetDiffuseOverride(0, 0, 0, 0);
    xwSetAlphaOverride(0, 0);
}

// Scale sits in elements 0 and 5, offset in 8 and 9. The flip turns v into 1 - v before the scale,
// so v * 4 + 0.5 becomes (1 - v) * 4 + 0.5, which is -4v + 4.5. The projection's factor 3
// multiplies the scale but not the offset: (1 - v) * 12 + 0.5 gives -12 and 12.5. It takes part
// only with draw mode bit 0x1000000, as the last two rows show.
TEST_F(Material, TextureMatrixModes) {
    XwTextureStage stage = *m_Material->m_Stages;
    stage.m_UVOffset[0] = 0.25f;
    stage.m_UVOffset[1] = 0.5f;
    stage.m_UVScale[0] = 2;
    stage.m_UVScale[1] = 4;
    stage.m_Flags = 0x2 | XW_STAGE_UV_SCALE;
    XwMatrix projection;
    xwMatrixScaling(&projection, 3, 3, 1);
    xwSetTextureProjection(1, &projection);
    struct Case {
        int32_t matrixMode;
        uint32_t drawMode;
        float m0, m5, m8, m9;
    } cases[] = {
        {0, 0, 2, 4, 0.25f, 0.5f},
        {-1, 0, 2, -4, 0.25f, 4.5f},          // v flip only
        {-1, 0x1000000, 6, -12, 0.25f, 12.5f},  // projection, then the flip
        {-2, 0x1000000, 6, 12, 0.25f, 0.5f},
        {-2, 0, 2, 4, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        stage.m_MatrixMode = c.matrixMode;
        m_Draw.m_DrawMode = c.drawMode;
        xwApplyTextureStage(0, &m_Draw, &stage);
        const XwMatrix& m = xwGetTextureMatrices()[0];
        EXPECT_FLOAT_EQ(m.m[0], c.m0) << c.matrixMode << " " << c.drawMode;
        EXPECT_FLOAT_EQ(m.m[5], c.m5) << c.matrixMode << " " << c.drawMode;
        EXPECT_FLOAT_EQ(m.m[8], c.m8) << c.matrixMode << " " << c.drawMode;
        EXPECT_FLOAT_EQ(m.m[9], c.m9) << c.matrixMode << " " << c.drawMode;
        // The third row is used as the translation for two-component coordinates, and the element
        // below must agree with it in z.
        EXPECT_FLOAT_EQ(m.m[10], m.m[14]);
    }
    // Kind override under 0x10000000: mode 2 adds to the stage's offset; the no-offset flag stays out of it.
    stage.m_MatrixMode = 0;
    stage.m_Flags = 0x2 | XW_STAGE_NO_UV_OFFSET;
    m_Draw.m_DrawMode = 0x10000000;
    // The stage's offset (0.25, 0.5) plus (1, 2) gives (1.25, 2.5), although the stage also
    // carries the flag that would drop its offset.
    xwSetKindUVOffsetOverride(1, 2, 1.0f, 2.0f);
    xwApplyTextureStage(0, &m_Draw, &stage);
    EXPECT_FLOAT_EQ(xwGetTextureMatrices()[0].m[8], 1.25f);
    EXPECT_FLOAT_EQ(xwGetTextureMatrices()[0].m[9], 2.5f);
    // The override itself stays set; clearing the draw mode bit is enough to switch it off, and
    // then the no-offset flag counts again.
    m_Draw.m_DrawMode = 0;
    xwApplyTextureStage(0, &m_Draw, &stage);
    EXPECT_FLOAT_EQ(xwGetTextureMatrices()[0].m[8], 0.0f) << "no offset with 0x40000000 and no override";
}

TEST_F(Material, StagesSkipLeftOutKindsAndUnbindTheRest) {
    const int32_t n = xwGetTextureStageCount();
    ASSERT_GE(n, 3);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Fills every stage first, because an unbound stage can only be recognised if something was
    // bound there before.
    for (int32_t i = 0; i < n; ++i) xwSetTexture(DWORD(i), texture);

    XwTextureStage stages[2] = {*m_Material->m_Stages, *m_Material->m_Stages};
    stages[0].m_Flags = 0x10;  // modulate
    // The two stages get different offsets so that the matrix on stage 0 tells which of them was
    // applied: 0.75 for modulate, 0.125 for base.
    stages[0].m_UVOffset[0] = 0.75f;
    stages[1].m_Flags = 0x2;  // base
    stages[1].m_UVOffset[0] = 0.125f;
    m_Draw.m_DrawOptions = 0x8000;  // leave modulate maps out
    // The result counts applied stages, not those passed in. A skipped stage leaves no gap, so the
    // second entry moves down to device stage 0.
    EXPECT_EQ(xwApplyTextureStages(&m_Draw, stages, 2), 1);
    EXPECT_FLOAT_EQ(xwGetTextureMatrices()[0].m[8], 0.125f) << "the base map takes stage 0";
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(xwGetCachedTexture(DWORD(i)), nullptr) << i;

    // Binds everything again, since the check above left all stages empty and the case of a
    // material with no stages would otherwise pass without doing anything.
    for (int32_t i = 0; i < n; ++i) xwSetTexture(DWORD(i), texture);
    m_Material->m_StageCount = 0;
    m_Draw.m_DrawOptions = 0;
    xwApplyMaterial(&m_Draw);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(xwGetCachedTexture(DWORD(i)), nullptr) << i;
    EXPECT_EQ(xwGetMaterialStageCount(), 0);
    // Gives up the reference from CreateTexture after the stages have let go of the texture.
    texture->Release();
}

TEST_F(Material, ShadowAndExtraSlotsTakeTheNextStages) {
    XwSamplerBlock custom;
    xwInitSamplerBlock(&custom);
    custom.m_States[4] = D3DTEXF_LINEAR;
    XwMatrix shadow;
    xwMatrixTranslation(&shadow, 7, 0, 0);
    // The translation by 7 is a marker: finding it in element 12 of a stage's matrix shows which
    // slot ended up there. Slot 0 is left alone so that its own border block can be checked beside
    // the custom one.
    xwSetShadowStage(1, nullptr, &shadow, 0.1f, 0.2f, 0.3f, &custom);
    xwSetExtraStage(2, nullptr, &shadow, &custom);
    m_Draw.m_DrawMode = 0x40000000;           // two shadow maps
    m_Draw.m_DrawOptions = 1u << (26 + 2);  // extra slot 2
    // One material stage, two shadow maps and one extra slot make 4. They are numbered without
    // gaps: the material on 0, shadow slots on 1 and 2, and extra slot 2 on 3, so a slot number is
    // not a stage number.
    EXPECT_EQ(xwApplyTextureStages(&m_Draw, m_Material->m_Stages.get(), 1), 4);
    EXPECT_FLOAT_EQ(xwGetTextureMatrices()[2].m[12], 7.0f) << "shadow slot 1 on stage 2";
    EXPECT_EQ(xwGetCachedSamplerState(2, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_BORDER)) << "slot 0's border block";
    EXPECT_EQ(xwGetCachedSamplerState(1, D3DSAMP_BORDERCOLOR), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(xwGetTextureMatrices()[3].m[12], 7.0f) << "extra slot 2 on stage 3";
    EXPECT_FLOAT_EQ(xwGetShadowStageColor(1)[2], 0.3f);
}

// Puts values that differ from the defaults into each kind of slot and initialises the same device
// a second time. Without those values the comparison would hold even if the init reset nothing.
TEST_F(Material, DeviceInitResetsTheDefaultShadowAndExtraSlots) {
    XwSamplerBlock custom;
    xwInitSamplerBlock(&custom);
    custom.m_States[0] = D3DTADDRESS_CLAMP;
    xwSetDefaultSamplerBlock(&custom);
    xwSetShadowStage(0, nullptr, nullptr, 1, 1, 1, &custom);
    xwSetShadowStage(1, nullptr, nullptr, 1, 1, 1, &custom);
    xwSetExtraStage(5, nullptr, nullptr, &custom);
    XwDeviceInit(m_Device, &m_Parameters, 4, 4);

    XwSamplerBlock expectDefault, expectShadow, got;
    xwInitSamplerBlock(&expectDefault);
    xwInitShadowSamplerBlock(&expectShadow);
    xwGetDefaultSamplerBlock(&got);
    // Compares whole blocks byte for byte, so a single sampler state left over from the custom
    // block is enough to fail.
    EXPECT_EQ(std::memcmp(&got, &expectDefault, sizeof got), 0);
    for (int32_t slot = 0; slot < 2; ++slot) {
        xwGetShadowSamplerBlock(slot, &got);
        EXPECT_EQ(std::memcmp(&got, &expectShadow, sizeof got), 0) << slot;
        EXPECT_FLOAT_EQ(xwGetShadowStageColor(slot)[0], 0.0f);
    }
    xwGetExtraSamplerBlock(5, &got);
    EXPECT_EQ(std::memcmp(&got, &expectDefault, sizeof got), 0);
    // The expected blocks come from the library's own init functions, so two of their entries are
    // also held against fixed values.
    EXPECT_EQ(expectShadow.m_States[0], DWORD(D3DTADDRESS_BORDER));
    EXPECT_EQ(expectDefault.m_States[9], 1u) << "maximum anisotropy 1";
}

TEST_F(Material, DebugModesSetFixedStates) {
    // Sets a depth function that the material must replace, so that LESSEQUAL cannot be a
    // leftover.
    xwSetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    m_Draw.m_DrawMode = 0x1000;
    xwApplyMaterial(&m_Draw);
    EXPECT_EQ(State(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
    EXPECT_EQ(State(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(State(D3DRS_CULLMODE), DWORD(D3DCULL_NONE)) << "the cube's material is two-sided";
    // The previous material is still -1, so this call applies in full as well, and the fill mode
    // has to change back from the wireframe set above.
    m_Draw.m_DrawMode = 0x2000;
    xwApplyMaterial(&m_Draw);
    EXPECT_EQ(State(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
}

}  // namespace
