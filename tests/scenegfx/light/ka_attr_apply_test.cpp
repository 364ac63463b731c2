// Applying attribute blocks while an environment draws: the render-state record, the device's
// depth and sampler states, the draw flags and what the graphics library does with them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_layer_draw_state.h"
#include "scenegfx/env/ka_shadow_stage.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/device/xw_device_fixture.h"
#include "xw/device/xw_state_cache.h"
#include "xw/material/xw_material.h"
#include "xw/material/xw_material_stages.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"

namespace {

// Values for the low three bits of the draw group mask. DepthStatesFollowThePass shows what they
// select: with 5, Apply reads entry 0 of depthWriteOff and depthTestOn, with 2 it reads entry 2,
// and with 3 it reads none of them.
constexpr uint32_t kOpaquePass = 5;
constexpr uint32_t kTranslucentPass = 2;

// Applying a block changes state that outlives a test: draw flags, group mask, culling and the
// render-state record. The fixture saves the first three in SetUp and writes them back in
// TearDown, so tests may change them freely.
class KaAttrApplyTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_Session = std::make_unique<testsupport::LayerSession>();
        ASSERT_TRUE(m_Session->Started());
        KaResetRenderState();
        m_Flags = KaGetDrawFlags();
        m_GroupMask = KaGetDrawGroupMask();
        m_Culling = KaGetCullingEnable();
    }
    // The order matters. The drawing environment is unset before it is deleted, so nothing keeps
    // pointing at it, and the state is restored, reset and flushed while the session and the
    // device still exist. Both then go in the reverse order of their creation.
    void TearDown() override {
        KaSetDrawingEnv(nullptr);
        delete m_Env;
        // Zero keep masks drop all current bits, so the saved 64-bit value, split into its two
        // halves, replaces the flags whole.
        KaModifyDrawFlags(0u, 0u, uint32_t(m_Flags), uint32_t(m_Flags >> 32));
        KaModifyDrawGroupMask(0u, m_GroupMask);
        KaSetCullingEnable(m_Culling);
        KaResetRenderState();
        KaFlushRenderState();
        m_Session.reset();
        RecordingDeviceTest::TearDown();
    }
    // Keeps the bits above the low three and replaces those three with the pass. Call it before
    // Apply, which picks its depth flags by the pass in force at that moment.
    static void SetPass(uint32_t pass) { KaModifyDrawGroupMask(~7u, pass); }
    // Creates the environment on first use, so tests that do not need one run without it. The
    // fixture owns it and TearDown deletes it.
    KaEnv* Env() {
        if (m_Env == nullptr) m_Env = new KaEnv(4);
        return m_Env;
    }
    DWORD Sampler(DWORD stage, DWORD type) { return xwGetCachedSamplerState(stage, type); }

    std::unique_ptr<testsupport::LayerSession> m_Session;
    KaEnv* m_Env = nullptr;
    uint64_t m_Flags = 0;
    uint32_t m_GroupMask = 0;
    int32_t m_Culling = 0;
};

TEST_F(KaAttrApplyTest, FogTurnsOnWithItsColourAndRange) {
    struct Case {
        float start, end, atStart, atEnd;
        float wantStart, wantEnd, wantScale;
    };
    // Start and end are the distances at which the fog has the values atStart and atEnd, and the
    // record wants the distances for 0 and 1. Second row: 100 units cover 0.75 - 0.25 = 0.5 of the
    // fog, so the full range is 200; it starts at 20 - 0.25 * 200 = -30, ends at 170 and has the
    // scale 1/200 = 0.005. Where the end does not lie beyond the start, the distances pass through
    // and the scale is 1.
    const Case cases[] = {
        {-10.0f, -110.0f, 0.0f, 1.0f, 10.0f, 110.0f, 0.01f},   // magnitudes of start and end
        {20.0f, 120.0f, 0.25f, 0.75f, -30.0f, 170.0f, 0.005f}, // fog values shift the range
        {50.0f, 50.0f, 0.0f, 1.0f, 50.0f, 50.0f, 1.0f},        // no spread
        {80.0f, 40.0f, 0.0f, 1.0f, 80.0f, 40.0f, 1.0f},
    };
    // Fetched once and read after every Apply, because it points at the live record and not at a
    // snapshot.
    const KaRenderBlock* r = KaGetRenderBlock();
    for (const Case& c : cases) {
        KaAttr a;
        a.flags0 = KA_ATTR_FOG;
        a.fogColour = 0xAAFF3300u;  // the top byte is not part of the colour
        a.fogStart = c.start;
        a.fogEnd = c.end;
        a.fogValues[0] = c.atStart;
        a.fogValues[1] = c.atEnd;
        a.Apply();
        EXPECT_EQ(r->fogSwitch, 1);
        EXPECT_EQ(KaGetDisplayInfo()->fogMark, 1);
        EXPECT_EQ(r->fogColor, 0xFF3300u);
        EXPECT_NEAR(r->fogStart, c.wantStart, 1e-3f) << c.start << " " << c.end;
        EXPECT_NEAR(r->fogEnd, c.wantEnd, 1e-3f) << c.start << " " << c.end;
        EXPECT_NEAR(r->fogScale, c.wantScale, 1e-6f) << c.start << " " << c.end;
    }
    // A block without the fog flag has to switch fog off itself, otherwise the fog of the block
    // before it would carry on.
    KaAttr plain;
    plain.Apply();
    EXPECT_EQ(r->fogSwitch, 0);
    EXPECT_EQ(KaGetDisplayInfo()->fogMark, 0);
}

TEST_F(KaAttrApplyTest, DepthStatesFollowThePass) {
    struct Case {
        const char* name;
        uint32_t pass;
        uint8_t writeOff[3], testOn[3];
        DWORD wantWrite, wantFunc;
    };
    // Each row sets flags for all three entries but expects only those of its own pass to count.
    // "translucent flags only" turns entry 2 off in both arrays while the opaque pass draws, and
    // the device still writes and tests normally.
    const Case cases[] = {
        {"default, translucent", kTranslucentPass, {0, 0, 1}, {1, 1, 1}, FALSE, D3DCMP_LESSEQUAL},
        {"default, opaque", kOpaquePass, {0, 0, 1}, {1, 1, 1}, TRUE, D3DCMP_LESSEQUAL},
        {"opaque write off", kOpaquePass, {1, 0, 0}, {1, 1, 1}, FALSE, D3DCMP_LESSEQUAL},
        {"opaque test off", kOpaquePass, {0, 0, 0}, {0, 1, 1}, TRUE, D3DCMP_ALWAYS},
        {"translucent test off", kTranslucentPass, {0, 0, 0}, {1, 1, 0}, TRUE, D3DCMP_ALWAYS},
        {"translucent flags only", kOpaquePass, {0, 0, 1}, {1, 1, 0}, TRUE, D3DCMP_LESSEQUAL},
        {"third pass kind", 3, {1, 1, 1}, {0, 0, 0}, TRUE, D3DCMP_LESSEQUAL},
    };
    for (const Case& c : cases) {
        SetPass(c.pass);
        KaAttr a;
        std::memcpy(a.depthWriteOff, c.writeOff, 3);
        std::memcpy(a.depthTestOn, c.testOn, 3);
        a.Apply();
        // The depth buffer stays enabled even with the test off. Direct3D stops depth writes too
        // when ZENABLE is false, so a disabled test is expressed as the compare function ALWAYS,
        // which leaves writing independent.
        EXPECT_EQ(DeviceState(D3DRS_ZENABLE), DWORD(TRUE)) << c.name;
        EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), c.wantWrite) << c.name;
        EXPECT_EQ(DeviceState(D3DRS_ZFUNC), c.wantFunc) << c.name;
        // Bit 0x4 of the draw flags mirrors the device state: it is set exactly when depth writes
        // are off.
        EXPECT_EQ((KaGetDrawFlags() & 0x4u) != 0, c.wantWrite == FALSE) << c.name;
        // The record keeps the six bytes: write-off flags inverted, test-on flags as given.
        const KaRenderBlock* r = KaGetRenderBlock();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r->negatedSwitches[i], c.writeOff[i] ? 0 : 1) << c.name << i;
            EXPECT_EQ(r->plainSwitches[i], c.testOn[i]) << c.name << i;
        }
    }
}

TEST_F(KaAttrApplyTest, LayerResetBringsBackLessEqualDepthWithWrites) {
    SetPass(kOpaquePass);
    KaAttr a;
    a.depthWriteOff[0] = 1;
    a.depthTestOn[0] = 0;
    a.Apply();
    // Proves that the block really changed the depth state, so the checks after the reset cannot
    // pass on values that were there all along.
    ASSERT_EQ(DeviceState(D3DRS_ZFUNC), DWORD(D3DCMP_ALWAYS));
    KaResetLayerGraphicsState();
    EXPECT_EQ(DeviceState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), DWORD(TRUE));
}

TEST_F(KaAttrApplyTest, StencilWordsGoToTheRecord) {
    // Four different values, so a word stored in the wrong field would show.
    KaAttr a;
    a.stencilFunction = 5;
    a.stencilWriteMode = 3;
    a.stencilReference = 9;
    a.stencilMask = 0xF0u;
    a.Apply();
    const KaRenderBlock* r = KaGetRenderBlock();
    EXPECT_EQ(r->stencilCompare, 5);
    EXPECT_EQ(r->stencilOperation, 3);
    EXPECT_EQ(r->stencilReference, 9);
    EXPECT_EQ(r->stencilMask, 0xF0);
    // Apply fills the record; the device's stencil reference is checked after the flush has passed
    // the record on.
    KaFlushRenderState();
    EXPECT_EQ(DeviceState(D3DRS_STENCILREF), 9u);
}

TEST_F(KaAttrApplyTest, TextureStagesTakeFiltersAndAddressing) {
    // Seed values that none of the expected results use, so a stage that Apply skipped can be told
    // from one it wrote.
    constexpr DWORD kUntouched = D3DTEXF_ANISOTROPIC;
    constexpr DWORD kMirror = 2;  // address mode no block writes
    struct Case {
        uint8_t mode, stageCount;
        DWORD filter, mip;   // kUntouched: filters left
        int filteredStages;  // stages whose filters are set
        DWORD u, v;
        int addressedStages;
    };
    // The low three bits of the mode choose the filter and the next three the addressing, where 1
    // clamps V, 2 clamps U and 3 clamps both. For example 0x13 is filter 3 with addressing 2:
    // linear with linear mips, U clamped, V wrapped. A stage count of 0 still sets up one stage.
    const Case cases[] = {
        {0x00, 0, D3DTEXF_POINT, D3DTEXF_NONE, 1, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 1},
        {0x01, 2, D3DTEXF_LINEAR, D3DTEXF_NONE, 2, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 2},
        {0x13, 3, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 3, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, 3},
        {0x0F, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, 1, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, 1},
        {0x1A, 4, kUntouched, kUntouched, 0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, 4},  // filter 2 leaves filters
        {0x05, 1, kUntouched, kUntouched, 0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 1},
    };
    for (const Case& c : cases) {
        // Five stages are seeded although the largest count is 4, so the last one shows that Apply
        // stops at the count.
        for (DWORD stage = 0; stage < 5; ++stage) {
            for (DWORD type : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
                xwSetSamplerState(stage, type, kUntouched);
            xwSetTextureWrap(stage, kMirror, kMirror);
        }
        KaAttr a;
        a.textureMode = c.mode;
        a.stageCount = c.stageCount;
        a.Apply();
        for (DWORD stage = 0; stage < 5; ++stage) {
            const bool filtered = int(stage) < c.filteredStages;
            EXPECT_EQ(Sampler(stage, D3DSAMP_MAGFILTER), filtered ? c.filter : kUntouched) << int(c.mode) << stage;
            EXPECT_EQ(Sampler(stage, D3DSAMP_MINFILTER), filtered ? c.filter : kUntouched) << int(c.mode) << stage;
            EXPECT_EQ(Sampler(stage, D3DSAMP_MIPFILTER), filtered ? c.mip : kUntouched) << int(c.mode) << stage;
            const bool addressed = int(stage) < c.addressedStages;
            EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSU), addressed ? c.u : kMirror) << int(c.mode) << stage;
            EXPECT_EQ(Sampler(stage, D3DSAMP_ADDRESSV), addressed ? c.v : kMirror) << int(c.mode) << stage;
        }
    }
}

TEST_F(KaAttrApplyTest, FlagBitsReachTheDrawFlags) {
    SetPass(kOpaquePass);
    KaSetDefaultDrawModes(3, 3);
    struct Case {
        uint32_t flags0, flags1;
        uint32_t wantLow, wantHigh;  // the bits the block drives, selector bits and depth bit aside
    };
    // Several block flags lead to one draw flag: 0x1 and 0x2 both give 0x100000, while 0x20,
    // 0x10000000 and 0x20000000 each give 0x200000. The two low bits of flags1 are counted
    // instead: one set bit gives 1 << 26 in the high word, two give 2 << 26.
    const Case cases[] = {
        {0, 0, 0, 0},
        {0x4, 0, 0x2000000, 0},
        {0x1, 0, 0x100000, 0},
        {0x2, 0, 0x100000, 0},
        {0x20, 0, 0x200000, 0},
        {0x10000000, 0, 0x200000, 0},
        {0x20000000 | 0x2, 0, 0x300000, 0},
        {0x8, 0, 0x800000, 0},
        {0x10 | 0x8000 | 0x1000000 | 0x80000000u, 0, 0x80 | 0x400 | 0x20 | 0x40, 0},
        {0x200000, 0, 0x800004C0u, 0x03FDFC00u},
        {0x400000, 0, 0x80000000u, 0},
        {0, 0x1, 0, 0x4000000},
        {0, 0x3, 0, 0x8000000},
        {0x20000 | 0x40000, 0, 0, 0},  // shadow stages without surfaces are skipped
    };
    // The low-word bits a block sets or clears by its own flags. Left out are the bits it
    // preserves, the default draw modes in 0xF0000, and 0x4, which follows the depth write setting
    // and is masked out of both comparisons below.
    constexpr uint32_t kDriven = ~0x0C00F31Fu & ~0xF0000u;
    for (const Case& c : cases) {
        // Every bit set before: the block keeps what it does not drive.
        KaModifyDrawFlags(0u, 0u, ~0u, ~0u);
        KaAttr a;
        a.flags0 = c.flags0;
        a.flags1 = c.flags1;
        a.Apply();
        const uint64_t flags = KaGetDrawFlags();
        const uint32_t low = uint32_t(flags), high = uint32_t(flags >> 32);
        EXPECT_EQ(low & kDriven, c.wantLow) << std::hex << c.flags0;
        EXPECT_EQ(low & ~kDriven & ~0x4u, (0x0C00F31Fu & ~0x4u) | 0xF0000u) << std::hex << c.flags0;
        // All high bits were set beforehand, so 0xF3FFFFFF means that Apply clears just bits 26
        // and 27, the projector count, before putting in its own.
        EXPECT_EQ(high, 0xF3FFFFFFu | c.wantHigh) << std::hex << c.flags1;
    }

    // Without 0x800000 the default draw modes carry over; a block with its own setting drops them.
    KaSetDefaultDrawModes(1, 2);
    // The new defaults show in the draw flags at once, before any Apply. The first mode fills bits
    // 16-17 and the second bits 18-19, so 1 and 2 give 1 + (2 << 2) = 9.
    EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0xF0000u, 0x90000u);
    KaAttr keep;
    keep.Apply();
    EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0xF0000u, 0x90000u);
    KaAttr drop;
    drop.flags0 = 0x800000;
    drop.Apply();
    EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0xF0000u, 0u);
    // The blocks after it take the defaults again, not what the dropping block left.
    KaAttr after;
    after.Apply();
    EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0xF0000u, 0x90000u);
    // Wipes the mode bits behind the block's back. The next Apply brings 9 back, so the defaults
    // are kept apart from the draw flags.
    KaModifyDrawFlags(~0xF0000u, ~0u, 0u, 0u);
    after.Apply();
    EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0xF0000u, 0x90000u);
    // TearDown restores the draw flags but not these separately held defaults, so they return to
    // the values set at the start of the test.
    KaSetDefaultDrawModes(3, 3);
}

TEST_F(KaAttrApplyTest, OverrideColoursReachTheMaterial) {
    struct Case {
        uint32_t flags0;
        float diffuse[4], ambient[3];
    };
    // Material diffuse (0.5, 0.5, 0.5, 0.5), ambient (0.25, 0.25, 0.25); override colour (0.2, 0.4, 0.6).
    const Case cases[] = {
        {0, {0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.25f}},
        {0x1, {0.2f, 0.4f, 0.6f, 0.5f}, {0.25f, 0.25f, 0.25f}},
        {0x2, {0.7f, 0.9f, 1.1f, 0.5f}, {0.25f, 0.25f, 0.25f}},
        {0x10000000, {0.5f, 0.5f, 0.5f, 0.5f}, {0.2f, 0.4f, 0.6f}},
        {0x20000000, {0.5f, 0.5f, 0.5f, 0.5f}, {0.45f, 0.65f, 0.85f}},
        {0x20 | 0x10000000, {0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}},
        {0x8, {0.5f, 0.5f, 0.5f, 0.2f}, {0.25f, 0.25f, 0.25f}},
    };
    XwMaterialColors colours{};
    for (int i = 0; i < 4; ++i) colours.m_Diffuse[i] = 0.5f;
    for (int i = 0; i < 3; ++i) colours.m_Ambient[i] = 0.25f;
    for (const Case& c : cases) {
        KaAttr a;
        a.flags0 = c.flags0;
        a.overrideColour[0] = 0.2f;
        a.overrideColour[1] = 0.4f;
        a.overrideColour[2] = 0.6f;
        a.alphaOverride = 0.4f;  // multiplies the alpha
        a.Apply();
        XwDrawState draw{};
        // The draw state carries just the mode bits. The override colour itself has to come from
        // what Apply handed to the graphics library.
        draw.m_DrawMode = uint32_t(KaGetDrawFlags());
        xwApplyMaterialColors(0, &draw, &colours);
        const XwMaterialUniforms* u = xwGetMaterialUniforms(0);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(u->m_Diffuse[i], c.diffuse[i], 1e-6f) << std::hex << c.flags0 << i;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(u->m_Ambient[i], c.ambient[i], 1e-6f) << std::hex << c.flags0 << i;
    }
}

TEST_F(KaAttrApplyTest, ForcedBlendModeFromTheBlendByte) {
    struct Case {
        uint8_t blend;
        DWORD dest, op;
    };
    // The subtracting mode sits between two adding ones, so the last row also shows that the blend
    // operation goes back to ADD.
    const Case cases[] = {{4, D3DBLEND_ONE, D3DBLENDOP_ADD},
                          {5, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
                          {3, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD}};
    for (const Case& c : cases) {
        KaAttr a;
        a.flags0 = KA_ATTR_FORCED_BLEND;
        a.blendMode = c.blend;
        a.Apply();
        XwDrawState draw{};
        draw.m_DrawMode = uint32_t(KaGetDrawFlags());
        // Left zeroed, so the expected blend comes from the forced mode in the draw flags and not
        // from a material's own setting.
        XwBlendState blend{};
        xwApplyBlendState(&draw, &blend);
        EXPECT_EQ(DeviceState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA)) << int(c.blend);
        EXPECT_EQ(DeviceState(D3DRS_DESTBLEND), c.dest) << int(c.blend);
        EXPECT_EQ(DeviceState(D3DRS_BLENDOP), c.op) << int(c.blend);
    }
}

// Its address is all the test needs, to recognise the pointer in the record.
int32_t AttrMaterialHook(XwDrawState*) { return 1; }

TEST_F(KaAttrApplyTest, CallbacksBiasFeatureWordsCullingAndScissor) {
    KaAttr a;
    a.materialHook = AttrMaterialHook;
    a.lodBias = -0.5f;
    a.drawFlagsLow = 0xFFFFFFFFu;
    a.drawFlagsHigh = 0x00000400u;
    a.userByte = 0x5A;
    a.scissorTest = 1;
    a.flags0 = KA_ATTR_CULL_OFF;
    a.Apply();
    const KaRenderBlock* r = KaGetRenderBlock();
    EXPECT_EQ(r->materialHook, &AttrMaterialHook);
    EXPECT_EQ(r->passHook, nullptr);
    EXPECT_FLOAT_EQ(r->lodBias, -0.5f);
    // The block asks for all 32 low bits, but 0x800 is the one that gets through to the record.
    EXPECT_EQ(r->featureLow, 0x800u);
    EXPECT_EQ(r->featureHigh, 0x400u);
    EXPECT_EQ(r->featureValue, 0x5A);
    EXPECT_EQ(DeviceState(D3DRS_SCISSORTESTENABLE), 1u);
    EXPECT_EQ(KaGetCullingEnable(), 0);
    KaFlushRenderState();
    // The user byte travels in bits 2 to 9 of the high word and is looked for there after the
    // flush: 0x5A << 2 = 0x168.
    EXPECT_EQ((KaGetDrawFlags() >> 32) & 0x3FCu, 0x5Au << 2);

    KaAttr all;
    all.flags0 = KA_ATTR_ALL_FEATURES;
    all.Apply();
    // The all-features words pass through the same masks. 0x800004C0 does not contain 0x800, so
    // the low word becomes 0, while 0x03FDFC00 lies wholly inside the high mask and arrives
    // unchanged.
    EXPECT_EQ(r->featureLow, 0x800004C0u & 0x800u);
    EXPECT_EQ(r->featureHigh, 0x03FDFC00u & 0x3FFFC00u);
    // The second block names no hook, no scissor test and no culling flag, and each of these falls
    // back to its default instead of keeping the first block's setting.
    EXPECT_EQ(r->materialHook, nullptr);
    EXPECT_EQ(DeviceState(D3DRS_SCISSORTESTENABLE), 0u);
    EXPECT_EQ(KaGetCullingEnable(), 1);
}

TEST_F(KaAttrApplyTest, ShadowStagesOfTheDrawingEnvironmentTakeTheFreeSlots) {
    KaEnv* env = Env();
    KaSetDrawingEnv(env);
    auto* surface = new KaTextureSurface(4, 4, 0, nullptr, 0);
    for (int32_t k : {1, 3}) {
        env->GetShadowStage(k)->surface = surface;
        // Record 1 starts with 0.1 and record 3 with 0.3, so the first colour component tells
        // which record landed in a slot.
        for (int i = 0; i < 3; ++i) env->GetShadowStage(k)->colour[i] = 0.1f * float(k + i);
    }
    struct Case {
        uint32_t flags0;
        uint32_t wantBits;
        int firstRecord;
    };
    // Bit 17 + k of flags0 asks for record k. Records with a surface are packed into the library's
    // slots from 0 upwards and their number goes to bit 29 of the draw flags. The fourth row asks
    // for 0, 2 and 3; only 3 has a surface, so it takes slot 0 and the count is 1.
    const Case cases[] = {
        {0x20000 << 1, 0x20000000u, 1},
        {0x20000 << 3, 0x20000000u, 3},
        {(0x20000 << 1) | (0x20000 << 3), 0x40000000u, 1},
        {0x20000 | (0x20000 << 2) | (0x20000 << 3), 0x20000000u, 3},  // records 0 and 2 have no surface
        {0x20000, 0, -1},
    };
    for (const Case& c : cases) {
        // A colour no record has, so slot 0 still reads 9 when no stage was applied.
        xwSetShadowStageColor(0, 9.0f, 9.0f, 9.0f);
        KaAttr a;
        a.flags0 = c.flags0;
        a.Apply();
        EXPECT_EQ(uint32_t(KaGetDrawFlags()) & 0x60000000u, c.wantBits) << std::hex << c.flags0;
        const float want = c.firstRecord < 0 ? 9.0f : 0.1f * float(c.firstRecord);
        EXPECT_NEAR(xwGetShadowStageColor(0)[0], want, 1e-6f) << std::hex << c.flags0;
    }
    // Both records let go of the surface before the test releases it, because the environment
    // lives on until TearDown and must not be left with a stale pointer.
    for (int32_t k : {1, 3}) env->GetShadowStage(k)->surface = nullptr;
    surface->Release();
}

TEST_F(KaAttrApplyTest, ProjectorsFillTheExtraSamplerSlot) {
    KaAttr a;
    for (int slot = 0; slot < 2; ++slot) {
        xwInitExtraSamplerBlock(&a.projectors[slot].sampler);
        a.projectors[slot].sampler.m_States[4] = 10u + slot;  // magnification filter word
    }
    // Selects projector 1 alone. Like the shadow stages it is packed down into slot 0, which is
    // why slot 0 reads 11 and the count in the high word is 1.
    a.flags1 = 0x2;
    a.Apply();
    XwSamplerBlock got;
    xwGetExtraSamplerBlock(0, &got);
    EXPECT_EQ(got.m_States[4], 11u);
    EXPECT_EQ(uint32_t(KaGetDrawFlags() >> 32) & 0xC000000u, 0x4000000u);

    // The projector of the block last applied by the environment being drawn.
    KaEnv* env = Env();
    KaSetDrawingEnv(env);
    env->ApplyAttr(&a);
    // The call is static and finds its block through the drawing environment, so KaSetDrawingEnv
    // and ApplyAttr have to come first. It takes projector 0 although flags1 does not select that
    // one.
    KaAttr::ApplyProjector(0);
    xwGetExtraSamplerBlock(0, &got);
    EXPECT_EQ(got.m_States[4], 10u);
    KaAttr::ApplyProjector(2);  // no such slot
    xwGetExtraSamplerBlock(0, &got);
    EXPECT_EQ(got.m_States[4], 10u);
}

}  // namespace
