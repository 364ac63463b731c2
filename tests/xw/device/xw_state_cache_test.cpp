#include "xw_device_fixture.h"

namespace {

using d3d9::Call;
using xwtest::RecordingDeviceTest;

TEST_F(RecordingDeviceTest, SameValueTwiceMakesOneDeviceCall) {
    EXPECT_EQ(xwSetRenderState(D3DRS_FOGCOLOR, 0x123456), D3D_OK);
    EXPECT_EQ(xwSetRenderState(D3DRS_FOGCOLOR, 0x123456), 0);
    EXPECT_EQ(Calls(Call::SetRenderState), 1u);
    xwSetRenderState(D3DRS_FOGCOLOR, 0);
    xwSetRenderState(D3DRS_FOGCOLOR, 0x123456);
    EXPECT_EQ(Calls(Call::SetRenderState), 3u);
    EXPECT_EQ(DeviceState(D3DRS_FOGCOLOR), 0x123456u);

    xwSetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    xwSetSamplerState(3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(Calls(Call::SetSamplerState), 1u);
    DWORD value = 0;
    m_Device->GetSamplerState(3, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    xwSetTexture(2, texture);
    xwSetTexture(2, texture);
    EXPECT_EQ(Calls(Call::SetTexture), 1u);
    xwSetTexture(2, nullptr);
    texture->Release();
}

TEST_F(RecordingDeviceTest, TextureStageStatesAlwaysReachTheDevice) {
    xwSetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    xwSetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    EXPECT_EQ(Calls(Call::SetTextureStageState), 2u);
}

// Init restores the save set on the device and then seeds the cache with the Direct3D defaults,
// so the two disagree on purpose; the first set back to a default is skipped.
TEST_F(RecordingDeviceTest, CacheAfterInitIsOutOfStepWithTheDevice) {
    EXPECT_EQ(DeviceState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(DeviceState(D3DRS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(DeviceState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(DeviceState(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATER));
    m_Device->ResetCallCounts();
    EXPECT_EQ(xwSetRenderState(D3DRS_ALPHABLENDENABLE, 0), 0);
    EXPECT_EQ(xwSetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE), 0);
    EXPECT_EQ(xwSetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS), 0);
    EXPECT_EQ(Calls(Call::SetRenderState), 0u);
    EXPECT_EQ(DeviceState(D3DRS_ALPHABLENDENABLE), 1u);
}

TEST_F(RecordingDeviceTest, CacheSeedHoldsTheIntegersForFloatStates) {
    struct Seed {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    const Seed seeds[] = {
        {D3DRS_FOGEND, 1}, {D3DRS_FOGDENSITY, 1}, {D3DRS_POINTSIZE_MIN, 1}, {D3DRS_POINTSCALE_A, 1},
        {D3DRS_MINTESSELLATIONLEVEL, 1}, {D3DRS_MAXTESSELLATIONLEVEL, 1}, {D3DRS_ADAPTIVETESS_Z, 1},
        {D3DRS_POINTSIZE, 64}, {D3DRS_POINTSIZE_MAX, 64}, {D3DRS_FOGSTART, 0},
        {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {static_cast<D3DRENDERSTATETYPE>(1), 0},
    };
    for (const Seed& s : seeds) {
        EXPECT_EQ(xwGetCachedRenderState(s.state), s.value) << "state " << s.state;
    }
    // The device itself holds the float bit patterns.
    EXPECT_EQ(DeviceState(D3DRS_FOGEND), d3d9::FloatBits(1.0f));
    EXPECT_EQ(DeviceState(D3DRS_POINTSIZE_MAX), d3d9::FloatBits(64.0f));
    for (DWORD sampler = 0; sampler < 16; ++sampler) {
        EXPECT_EQ(xwGetCachedSamplerState(sampler, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
        EXPECT_EQ(xwGetCachedSamplerState(sampler, D3DSAMP_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
        EXPECT_EQ(xwGetCachedSamplerState(sampler, D3DSAMP_MAXANISOTROPY), 1u);
        EXPECT_EQ(xwGetCachedSamplerState(sampler, D3DSAMP_MIPFILTER), 0u);
    }
}

struct BlendCase {
    DWORD source;
    DWORD destination;
    DWORD equation;
    DWORD srcBlend;
    DWORD destBlend;
    DWORD blendOp;
};

class BlendMap : public RecordingDeviceTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendMap, MapsGlEnumerants) {
    const BlendCase& c = GetParam();
    // Start from a known device state the map may leave untouched.
    xwSetRenderState(D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
    xwSetRenderState(D3DRS_DESTBLEND, D3DBLEND_BOTHSRCALPHA);
    xwSetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    xwSetBlend(1, c.source, c.destination, c.equation);
    EXPECT_EQ(DeviceState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(DeviceState(D3DRS_SRCBLEND), c.srcBlend);
    EXPECT_EQ(DeviceState(D3DRS_DESTBLEND), c.destBlend);
    EXPECT_EQ(DeviceState(D3DRS_BLENDOP), c.blendOp);
}

constexpr DWORD kUnchanged = D3DBLEND_BOTHSRCALPHA;

INSTANTIATE_TEST_SUITE_P(
    Table, BlendMap,
    ::testing::Values(BlendCase{0x302, 0x303, 0x8006, 5, 6, 1}, BlendCase{0, 1, 0x8007, 1, 2, 4},
                      BlendCase{0x300, 0x301, 0x8008, 3, 4, 5}, BlendCase{0x304, 0x305, 0x800A, 7, 8, 2},
                      BlendCase{0x306, 0x307, 0x800B, 9, 10, 3}, BlendCase{0x308, 0x8001, 0xF005, 11, 2, 6},
                      BlendCase{0x8002, 0x8003, 0xF006, 2, 2, 6}, BlendCase{0x8004, 0x8004, 0x8006, 2, 2, 1},
                      // Unlisted values set nothing: the previous states stay.
                      BlendCase{0x309, 0x2, 0x8009, kUnchanged, kUnchanged, D3DBLENDOP_MAX}));

TEST_F(RecordingDeviceTest, CompareMapCoversTheEightFunctions) {
    for (DWORD f = 0; f < 8; ++f) {
        xwSetAlphaTest(1, 0x200 + f, 0x40);
        EXPECT_EQ(DeviceState(D3DRS_ALPHAFUNC), f + 1);
        xwSetDepthTest(1, 0x200 + f, 0);
        EXPECT_EQ(DeviceState(D3DRS_ZFUNC), f + 1);
    }
    xwSetCompareFuncState(D3DRS_ZFUNC, 0x208);
    EXPECT_EQ(DeviceState(D3DRS_ZFUNC), 8u);
    EXPECT_EQ(DeviceState(D3DRS_ALPHAREF), 0x40u);
    EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), 0u);
    xwSetCullMode(D3DCULL_NONE);
    EXPECT_EQ(DeviceState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
}

TEST_F(RecordingDeviceTest, RestoreWithoutSaveAppliesTheInitialSaveSet) {
    xwSetBlend(0, 0, 1, 0x8006);
    xwSetAlphaTest(0, 0x207, 9);
    xwSetDepthTest(0, 0x207, 0);
    xwSetCullMode(D3DCULL_NONE);
    xwRestoreRenderStates();
    const std::pair<D3DRENDERSTATETYPE, DWORD> expected[] = {
        {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, 5}, {D3DRS_DESTBLEND, 6}, {D3DRS_BLENDOP, 1},
        {D3DRS_ALPHATESTENABLE, 1},  {D3DRS_ALPHAFUNC, 5}, {D3DRS_ALPHAREF, 0}, {D3DRS_ZENABLE, 1},
        {D3DRS_ZFUNC, 4},            {D3DRS_ZWRITEENABLE, 1}, {D3DRS_CULLMODE, 3}};
    for (const auto& [state, value] : expected) {
        EXPECT_EQ(DeviceState(state), value) << "state " << state;
    }
}

TEST_F(RecordingDeviceTest, SaveAndRestorePutBackStatesAndTexturesWithTheirReferences) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    xwSetTexture(1, texture);
    xwSetBlend(1, 0x302, 1, 0x8006);
    xwSetCullMode(D3DCULL_CW);
    const ULONG before = texture->RefCount();
    xwSaveRenderStates();
    EXPECT_EQ(texture->RefCount(), before + 1);

    xwSetBlend(0, 1, 0, 0x800A);
    xwSetCullMode(D3DCULL_NONE);
    xwSetTexture(1, nullptr);
    xwRestoreRenderStates();

    EXPECT_EQ(DeviceState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(DeviceState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(DeviceState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(DeviceState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    IDirect3DBaseTexture9* bound = nullptr;
    m_Device->GetTexture(1, &bound);
    EXPECT_EQ(bound, texture);
    bound->Release();
    EXPECT_EQ(texture->RefCount(), before);
    xwSetTexture(1, nullptr);
    texture->Release();
}

// Stages above the cache's eight (the texture binder accepts up to 15) reach the device
// uncached instead of writing past the cache.
TEST_F(RecordingDeviceTest, OutOfRangeSettersPassThroughUncached) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(xwSetTexture(12, texture), D3D_OK);
    EXPECT_EQ(xwSetTexture(12, texture), D3D_OK);
    EXPECT_EQ(Calls(Call::SetTexture), 2u);
    EXPECT_EQ(xwGetCachedTexture(12), nullptr);
    IDirect3DBaseTexture9* bound = nullptr;
    m_Device->GetTexture(12, &bound);
    EXPECT_EQ(bound, texture);
    bound->Release();
    EXPECT_EQ(xwSetTexture(12, nullptr), D3D_OK);

    xwSetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    xwSetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(Calls(Call::SetSamplerState), 2u);
    EXPECT_EQ(xwSetRenderState(300, 1), D3DERR_INVALIDCALL);
    texture->Release();
}

}  // namespace
