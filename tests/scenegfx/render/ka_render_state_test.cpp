/*
 * Checks how settings for stencil, fog, UV offsets, hooks, LOD bias and draw flags travel from the
 * render-state record to the places that use them. A change to the record clears its valid bit,
 * and KaFlushRenderState then carries the group to the Direct3D 9 device, the xw library and the
 * draw-flag word. The tests read the outcome back from there, or from the record itself for the
 * fog range. While the valid bit is set a flush pushes nothing, so a value changed directly in the
 * library survives it.
 */
#include "scenegfx/render/ka_render_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "scenegfx/system/ka_system.h"
#include "xw/device/xw_device_fixture.h"
#include "xw/device/xw_state_cache.h"
#include "xw/fog/xw_fog.h"
#include "xw/material/xw_material_stages.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/transform/xw_transform.h"

namespace {

using d3d9::Call;

class KaRenderStateTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        // The record outlives a single test, so each one starts from the defaults.
        // FogRangeAndColour depends on this when it reads the fog values before calling any
        // setter.
        KaResetRenderState();
    }
    // The draw-flag word is program-wide: hand it on as the reset record writes it.
    void TearDown() override {
        KaResetRenderState();
        // The reset needs this flush to reach the draw-flag word and the library. It comes before
        // the base TearDown because a flush can write device states.
        KaFlushRenderState();
        RecordingDeviceTest::TearDown();
    }
};

TEST_F(KaRenderStateTest, SecondFlushAppliesNothing) {
    KaFlushRenderState();
    EXPECT_EQ(KaTestRenderStateBits(KA_RS_RENDER_VALID), 1);
    EXPECT_EQ(DeviceState(D3DRS_STENCILFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));  // compare code 7
    EXPECT_EQ(DeviceState(D3DRS_STENCILMASK), 0xFFFFFFFFu);
    // Counting restarts after the first flush, so the zero below belongs to the second flush
    // alone.
    m_Device->ResetCallCounts();
    KaFlushRenderState();
    EXPECT_EQ(Calls(Call::SetRenderState), 0u);

    // A setter invalidates the group; the cache passes on only what changed.
    KaRenderStateSetStencilReference(5);
    EXPECT_EQ(KaTestRenderStateBits(KA_RS_RENDER_VALID), 0);
    KaFlushRenderState();
    // The whole group is applied again, but only the reference differs from the cached states,
    // hence one device call.
    EXPECT_EQ(Calls(Call::SetRenderState), 1u);
    EXPECT_EQ(DeviceState(D3DRS_STENCILREF), 5u);

    // Invalidating makes the next flush apply the group again, yet the cache already holds the
    // same values and no call reaches the device.
    KaInvalidateRenderState();
    m_Device->ResetCallCounts();
    KaFlushRenderState();
    EXPECT_EQ(Calls(Call::SetRenderState), 0u);
}

TEST_F(KaRenderStateTest, StencilCodes) {
    // The compare code picks the function only while the operation is 0. Any other operation in
    // the table forces ALWAYS: compare 5 gives EQUAL with operation 0 but ALWAYS with operation 1.
    // Codes outside the known ones fall back, compare 9 to ALWAYS and operation 4 to KEEP, though
    // 4 still overrides the compare code.
    const struct {
        int32_t compare, operation;
        DWORD function, pass;
    } cases[] = {{0, 0, D3DCMP_NEVER, D3DSTENCILOP_KEEP},       {1, 0, D3DCMP_LESS, D3DSTENCILOP_KEEP},
                 {2, 0, D3DCMP_LESSEQUAL, D3DSTENCILOP_KEEP},   {3, 0, D3DCMP_GREATER, D3DSTENCILOP_KEEP},
                 {4, 0, D3DCMP_GREATEREQUAL, D3DSTENCILOP_KEEP}, {5, 0, D3DCMP_EQUAL, D3DSTENCILOP_KEEP},
                 {6, 0, D3DCMP_NOTEQUAL, D3DSTENCILOP_KEEP},    {9, 0, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP},
                 {5, 1, D3DCMP_ALWAYS, D3DSTENCILOP_REPLACE},   {0, 2, D3DCMP_ALWAYS, D3DSTENCILOP_INCRSAT},
                 {1, 3, D3DCMP_ALWAYS, D3DSTENCILOP_ZERO},      {1, 4, D3DCMP_ALWAYS, D3DSTENCILOP_KEEP}};
    for (const auto& c : cases) {
        KaRenderStateSetStencilCompare(c.compare);
        KaRenderStateSetStencilOperation(c.operation);
        KaFlushRenderState();
        EXPECT_EQ(DeviceState(D3DRS_STENCILFUNC), c.function) << c.compare << "/" << c.operation;
        EXPECT_EQ(DeviceState(D3DRS_STENCILPASS), c.pass) << c.operation;
        EXPECT_EQ(DeviceState(D3DRS_STENCILFAIL), static_cast<DWORD>(D3DSTENCILOP_KEEP));
        EXPECT_EQ(DeviceState(D3DRS_STENCILZFAIL), static_cast<DWORD>(D3DSTENCILOP_KEEP));
    }
}

TEST_F(KaRenderStateTest, FogRangeAndColour) {
    // The pointer refers to the live record, so the checks below see each setter's effect without
    // a flush or a second fetch.
    const KaRenderBlock* r = KaGetRenderBlock();
    EXPECT_EQ(r->fogColor, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(r->fogStart, 0.0f);  // defaults from (0, 1000, 0, 0.5)
    EXPECT_FLOAT_EQ(r->fogEnd, 1000.0f);
    // The scale is the density spread over the distance: (0.5 - 0) / (1000 - 0) = 0.0005.
    EXPECT_FLOAT_EQ(r->fogScale, 0.0005f);

    // Equal near and far leave no distance to divide by, so the scale falls back to 1 and both
    // ends stay at 10.
    KaRenderStateSetFogRange(10.0f, 10.0f, 0.2f, 0.8f);
    EXPECT_FLOAT_EQ(r->fogStart, 10.0f);
    EXPECT_FLOAT_EQ(r->fogEnd, 10.0f);
    EXPECT_FLOAT_EQ(r->fogScale, 1.0f);
    // The signs go before the subtraction: 1 / (110 - 10) = 0.01, where the signed near value
    // would have given 1 / 120.
    KaRenderStateSetFogRange(-10.0f, 110.0f, 0.0f, 1.0f);  // |near|, |far|
    EXPECT_FLOAT_EQ(r->fogScale, 0.01f);
    EXPECT_FLOAT_EQ(r->fogStart, 10.0f);
    EXPECT_FLOAT_EQ(r->fogEnd, 110.0f);
    KaRenderStateSetFogRange(0.0f, 100.0f, 0.5f, 0.5f);  // no spread: no division by zero
    EXPECT_FLOAT_EQ(r->fogScale, 1.0f);
    EXPECT_FLOAT_EQ(r->fogEnd, 100.0f);

    // Components are scaled by 255 and truncated: 0.5 becomes 127.5 and then 0x7F, where rounding
    // would give 0x80.
    KaRenderStateSetFogColorF(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(r->fogColor, 0xFF7F00u);
    KaRenderStateSetFogColor(1, 2, 3);
    EXPECT_EQ(r->fogColor, 0x010203u);

    KaFlushRenderState();
    // The flush above set the valid bit, so a redundant switch that cleared it would show here.
    KaRenderStateFogOff();  // already off: the record stays valid
    EXPECT_EQ(KaTestRenderStateBits(KA_RS_RENDER_VALID), 1);
    KaRenderStateFogOn();
    EXPECT_EQ(KaTestRenderStateBits(KA_RS_RENDER_VALID), 0);
}

TEST_F(KaRenderStateTest, DrawFlagBits) {
    KaRenderStateSetUVOffset(3, 0.5f, 0.0f);
    KaRenderStateSetLodBias(-1.0f);
    KaRenderStateSetFeatureBits(0xFFFFFFFFu, 0xFFFFFFFFu);
    KaRenderStateSetFeatureValue(0x1FF);
    KaFlushRenderState();
    uint64_t flags = KaGetDrawFlags();
    EXPECT_NE(flags & KA_DRAW_UV_OFFSET_BIT, 0u);
    EXPECT_NE(flags & KA_DRAW_LOD_BIAS_BIT, 0u);
    EXPECT_NE(flags & KA_DRAW_FEATURE_LOW_MASK, 0u);
    // The high and value masks apply to the upper half of the 64-bit word, hence the shift.
    // Oversized inputs are cut to their fields, which together fill bits 2 to 25 of that half.
    EXPECT_EQ((flags >> 32) & (KA_DRAW_FEATURE_HIGH_MASK | KA_DRAW_FEATURE_VALUE_MASK), 0x3FFFFFCu);

    KaRenderStateSetAllUVOffsets(0.0f, 0.0f);
    KaRenderStateSetLodBias(0.0f);
    KaRenderStateSetFeatureBits(0, 0);
    KaRenderStateSetFeatureValue(0);
    KaFlushRenderState();
    flags = KaGetDrawFlags();
    // With every setting back at zero the flush must clear the bits it raised before; only bits 16
    // to 19 remain.
    EXPECT_EQ(flags, 0x000F0000u);
}

// Any one offset other than zero, in any slot, raises the UV-offset bit; a negative zero does not
// and a NaN does, as a comparison with zero says.
TEST_F(KaRenderStateTest, AnyOffsetInAnySlotRaisesTheUVOffsetBit) {
    struct Case {
        int32_t slot;
        float u, v;
        bool raised;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first and last slots check both ends of the scan, and 1e-30 shows that no tolerance is
    // applied.
    const Case cases[] = {{0, 0.25f, 0.0f, true},          {KA_RS_UV_SLOTS - 1, 0.0f, -2.0f, true},
                          {10, 0.0f, 1e-30f, true},         {KA_RS_UV_SLOTS - 1, -0.0f, -0.0f, false},
                          {5, nan, 0.0f, true},             {0, 0.0f, 0.0f, false}};
    for (const Case& c : cases) {
        // Without this, the 0.25 left in slot 0 by the first case would keep the bit raised in the
        // cases that expect it clear.
        KaRenderStateSetAllUVOffsets(0.0f, 0.0f);
        KaRenderStateSetUVOffset(c.slot, c.u, c.v);
        KaFlushRenderState();
        EXPECT_EQ((KaGetDrawFlags() & KA_DRAW_UV_OFFSET_BIT) != 0, c.raised)
            << "slot " << c.slot << ": " << c.u << ", " << c.v;
    }
}

int32_t PushedMaterialHook(XwDrawState*) { return 1; }

// The stage UV offset and the kind bias the library would apply to hardware stage 3, base map.
void AppliedOffsetAndBias(float* u, float* v, float* bias) {
    XwDrawState draw{};
    draw.m_DrawMode = 0x10000000u | 0x4000000u;
    XwTextureStage stage{};
    stage.m_Flags = 0x2;
    xwApplyTextureStage(3, &draw, &stage);
    *u = xwGetTextureMatrices()[3].m[8];
    *v = xwGetTextureMatrices()[3].m[9];
    // Direct3D 9 takes the LOD bias as a float's bit pattern in a DWORD, so the bits are copied
    // rather than converted.
    const DWORD bits = xwGetCachedSamplerState(3, D3DSAMP_MIPMAPLODBIAS);
    std::memcpy(bias, &bits, sizeof *bias);
}

TEST_F(KaRenderStateTest, RenderGroupPushesFogOffsetsHooksAndBiasOnce) {
    xwResetFog();
    KaRenderStateSetUVOffset(3, 0.5f, 0.25f);
    KaRenderStateSetMaterialHook(PushedMaterialHook);
    KaRenderStateSetLodBias(1.5f);
    KaRenderStateFogOn();
    // Green 51 is chosen because 51 / 255 is 0.2, the component expected from the library below.
    KaRenderStateSetFogColor(255, 51, 0);
    KaFlushRenderState();
    EXPECT_EQ(xwGetMaterialHook(), &PushedMaterialHook);
    EXPECT_EQ(xwGetAfterDrawHook(), nullptr);
    EXPECT_EQ(xwGetFogEnable(), 1);
    xwSetFogActive(1);
    EXPECT_FLOAT_EQ(xwGetFogColor()[0], 1.0f);
    EXPECT_FLOAT_EQ(xwGetFogColor()[1], 0.2f);
    EXPECT_FLOAT_EQ(xwGetFogDensity(), KaGetRenderBlock()->fogScale);
    EXPECT_FLOAT_EQ(xwGetFogStart(), KaGetRenderBlock()->fogStart);
    float u, v, bias;
    AppliedOffsetAndBias(&u, &v, &bias);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(bias, 1.5f);

    // The library's values changed behind the record's back stay as they are: nothing is pushed again.
    xwSetMaterialHook(nullptr);
    xwSetFogEnable(0);
    xwSetStageUVOffsetOverride(3, 0, 0, 0);
    xwSetKindLodBiasOverride(1, 0, 0);
    KaFlushRenderState();
    EXPECT_EQ(xwGetMaterialHook(), nullptr);
    EXPECT_EQ(xwGetFogEnable(), 0);
    // The record still holds 0.5 for u and 1.5 for the bias, so the zeros show that the flush left
    // the direct changes alone.
    AppliedOffsetAndBias(&u, &v, &bias);
    EXPECT_FLOAT_EQ(u, 0.0f);
    EXPECT_FLOAT_EQ(bias, 0.0f);

    // A zero bias clears the flag bit only; the overrides keep what they had.
    KaRenderStateSetLodBias(0.0f);
    KaRenderStateSetMaterialHook(nullptr);
    KaFlushRenderState();
    // The record still has fog on, and the flush above pushes it again, so the library's fog is
    // reset after that flush and not before.
    xwResetFog();
}

}  // namespace
