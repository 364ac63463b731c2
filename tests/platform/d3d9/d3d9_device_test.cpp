/*
 * Pins down how a recording Direct3D 9 device answers its callers: default state, refused calls,
 * reference counts, lock contents and the call log. The fixture tests each get a fresh device with
 * a 320 x 240 back buffer, and a count of live objects taken just after its creation. When a test
 * ends, the count must be back at that number before the device is released, so a forgotten
 * Release fails the test that made the object. The tests outside the fixture go through
 * Direct3DCreate9 and release their own objects.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_direct3d.h"

namespace {

// Holds one device per test together with the live object count that serves as its leak baseline.
// A test that creates an object, or obtains a reference through a getter, has to give it back
// before its body ends.
class RecordingDevice : public ::testing::Test {
protected:
    void SetUp() override {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 320;
        pp.BackBufferHeight = 240;
        // With an automatic depth surface the documented default of D3DRS_ZENABLE is D3DZB_TRUE,
        // which the defaults test relies on.
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &m_Device), D3D_OK);
        // Counted after the device exists, so whatever the device made for itself belongs to the
        // baseline and is not taken for a leak.
        m_Objects = d3d9::LiveObjectCount();
    }
    void TearDown() override {
        // Every test releases what it made.
        EXPECT_EQ(d3d9::LiveObjectCount(), m_Objects);
        // The device goes last because the baseline was taken while it was alive; releasing it
        // before the comparison could change the count.
        m_Device->Release();
    }
    // The HRESULT is dropped here, so a test that cares about a refused state has to call
    // GetRenderState itself, as the check of state 210 does.
    DWORD State(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        m_Device->GetRenderState(state, &value);
        return value;
    }

    IDirect3DDevice9* m_Device = nullptr;
    uint32_t m_Objects = 0;
};

TEST_F(RecordingDevice, StartsWithTheDocumentedDefaults) {
    // Fog end and maximum point size are floats carried in a DWORD by their bit pattern, so 1.0
    // reads back as 0x3F800000 and not as the integer 1.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_FILLMODE, D3DFILL_SOLID},     {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},   {D3DRS_CULLMODE, D3DCULL_CCW},       {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},   {D3DRS_ALPHABLENDENABLE, FALSE},     {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_FOGEND, d3d9::FloatBits(1)}, {D3DRS_POINTSIZE_MAX, d3d9::FloatBits(64)},
        {D3DRS_COLORWRITEENABLE, 0xF},      {D3DRS_LIGHTING, TRUE},              {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    for (const auto& [state, value] : states) {
        EXPECT_EQ(State(state), value) << "state " << state;
    }
    DWORD value = 0;
    // Vertex texture samplers are numbered from 257, far from pixel samplers 0 to 15, so this read
    // also covers the second range of sampler indices.
    m_Device->GetSamplerState(D3DVERTEXTEXTURESAMPLER2, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    // Only stage 0 starts out active; stage 3 stands for the later ones, which start disabled.
    m_Device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    m_Device->GetTextureStageState(3, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    // The default coordinate set of a stage is its own index, hence 5 for stage 5.
    m_Device->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 5u);
    D3DVIEWPORT9 vp{};
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 320u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    // 210 is one past D3DRS_BLENDOPALPHA (209), the highest render state, so it has to be refused.
    EXPECT_EQ(m_Device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(210), &value), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDevice, SetRenderTargetResetsViewportAndScissor) {
    // The values differ from the full-target ones in position, size and depth range, so a reset
    // that restored only the size would be noticed.
    const D3DVIEWPORT9 small{10, 10, 20, 20, 0.25f, 0.5f};
    m_Device->SetViewport(&small);
    const RECT scissor{1, 2, 3, 4};
    m_Device->SetScissorRect(&scissor);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(m_Device->CreateRenderTarget(64, 32, D3DFMT_A16B16G16R16F, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                           nullptr),
              D3D_OK);
    // The getter hands out a reference of its own, which keeps the old target available for
    // restoring and must be released at the end.
    IDirect3DSurface9* previous = nullptr;
    ASSERT_EQ(m_Device->GetRenderTarget(0, &previous), D3D_OK);
    ASSERT_EQ(m_Device->SetRenderTarget(0, target), D3D_OK);
    D3DVIEWPORT9 vp{};
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 32u);
    EXPECT_EQ(vp.MinZ, 0.0f);
    RECT rect{};
    m_Device->GetScissorRect(&rect);
    EXPECT_EQ(rect.right, 64);
    EXPECT_EQ(rect.bottom, 32);
    // A viewport larger than the target is refused; restoring the old target restores its size.
    const D3DVIEWPORT9 big{0, 0, 100, 100, 0, 1};
    EXPECT_EQ(m_Device->SetViewport(&big), D3DERR_INVALIDCALL);
    // Slot 0 must always have a target, so null is refused there and the 64 x 32 one stays bound.
    EXPECT_EQ(m_Device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    m_Device->SetRenderTarget(0, previous);
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 320u);
    IDirect3DSurface9* none = nullptr;
    // Nothing was bound to slot 1, and an empty slot is reported as not found, not as an invalid
    // call.
    EXPECT_EQ(m_Device->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
    previous->Release();
    target->Release();
}

TEST_F(RecordingDevice, BindingsHoldReferences) {
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the full chain, which for 8 x 8 is 8, 4, 2 and 1: four levels.
    ASSERT_EQ(m_Device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    m_Device->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture);
    // One reference belongs to the creator and one to the sampler binding.
    EXPECT_EQ(texture->RefCount(), 2u);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    EXPECT_EQ(level->Desc().Width, 4u);
    texture->Release();  // the binding and the surface keep it alive
    m_Device->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr);
    // Creator, binding and surface made three references; the Release and the unbinding took two,
    // so the one left is the surface's. Releasing the surface then ends the texture as well.
    EXPECT_EQ(level->Container()->RefCount(), 1u);
    level->Release();
}

// A handle finds its object only as the object's own type; a released object's handle finds none.
TEST_F(RecordingDevice, HandlesFindObjectsOfTheirExactType) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(m_Device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(m_Device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    EXPECT_EQ(d3d9::ObjectAs<IDirect3DVertexBuffer9>(vb->Handle()), vb);
    EXPECT_EQ(d3d9::ObjectAs<IDirect3DIndexBuffer9>(ib->Handle()), ib);
    EXPECT_EQ(d3d9::ObjectAs<IDirect3DIndexBuffer9>(vb->Handle()), nullptr);
    EXPECT_EQ(d3d9::ObjectAs<IDirect3DVertexBuffer9>(ib->Handle()), nullptr);
    EXPECT_EQ(d3d9::ObjectAs<IDirect3DVertexBuffer9>(0), nullptr);
    // The handle is copied out first, since the buffer may not be touched once its last reference
    // is gone.
    const uint32_t released = vb->Handle();
    vb->Release();
    EXPECT_EQ(d3d9::ObjectAs<IDirect3DVertexBuffer9>(released), nullptr);
    ib->Release();
}

TEST_F(RecordingDevice, BufferLocksKeepAShadowAndCheckTheirRange) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(m_Device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    void* data = nullptr;
    // Locks bytes 16 to 23, so the returned pointer already stands at offset 16 and the fill must
    // leave byte 24 at zero.
    ASSERT_EQ(vb->Lock(16, 8, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memset(data, 0xAB, 8);
    EXPECT_EQ(vb->Lock(0, 4, &data, 0), D3DERR_INVALIDCALL);  // already locked
    vb->Unlock();
    EXPECT_EQ(vb->Data()[16], 0xAB);
    EXPECT_EQ(vb->Data()[24], 0x00);
    // 60 + 8 is 68, past the 64-byte end; the refusal also clears the output pointer, so a caller
    // cannot go on with one from an earlier lock.
    EXPECT_EQ(vb->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);  // 0 bytes: the whole buffer
    EXPECT_EQ(vb->LastLockSize(), 64u);
    vb->Unlock();
    // The buffer was unlocked just above, and an unlock without an open lock is an error.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(RecordingDevice, TextureLocksFollowTheirPool) {
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(6, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8L8, D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    const RECT rect{2, 1, 4, 3};
    ASSERT_EQ(dynamic->LockRect(0, &locked, &rect, D3DLOCK_DISCARD), D3D_OK);
    // A8L8 takes 2 bytes a pixel, so a row of 6 is 12 bytes. The pitch is that of the whole level,
    // even though the locked rectangle is only 2 pixels wide.
    EXPECT_EQ(locked.Pitch, 12);
    static_cast<uint8_t*>(locked.pBits)[0] = 7;
    dynamic->UnlockRect(0);
    // The rectangle starts at column 2 of row 1, so its first byte lies at 12 + 4 = 16 in the
    // level.
    EXPECT_EQ(dynamic->LevelShadow(0)[1 * 12 + 2 * 2], 7);

    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                      nullptr),
              D3D_OK);
    // A render target in the default pool without dynamic usage cannot be locked.
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DTexture9* bad = nullptr;
    EXPECT_EQ(m_Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT, &bad, nullptr),
              D3DERR_INVALIDCALL);
    // INTZ is a depth format that can be created as a texture, so this call succeeds and the
    // variable now holds a real object that has to be released.
    EXPECT_EQ(m_Device->CreateTexture(16, 16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_INTZ, D3DPOOL_DEFAULT, &bad, nullptr),
              D3D_OK);
    bad->Release();
    target->Release();
    dynamic->Release();
}

TEST_F(RecordingDevice, DeclarationsRoundTripAndRejectBadElements) {
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_DEC3N, 0, D3DDECLUSAGE_NORMAL, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT16_2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(m_Device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Room for the three elements and the end marker, which GetDeclaration copies and counts too;
    // hence the count of 4.
    D3DVERTEXELEMENT9 out[4];
    UINT count = 0;
    ASSERT_EQ(declaration->GetDeclaration(out, &count), D3D_OK);
    EXPECT_EQ(count, 4u);
    // Comparing raw bytes works because an element is two 16-bit and four 8-bit fields with no
    // padding between them.
    EXPECT_EQ(std::memcmp(out, elements, sizeof elements), 0);
    declaration->Release();
    // 42 lies beyond the last declaration type. The refused call must also null the output, which
    // still holds the pointer released above.
    const D3DVERTEXELEMENT9 bad[] = {{0, 0, 42, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    EXPECT_EQ(m_Device->CreateVertexDeclaration(bad, &declaration), D3DERR_INVALIDCALL);
    EXPECT_EQ(declaration, nullptr);
}

TEST_F(RecordingDevice, CountsAndLogsCalls) {
    m_Device->SetCallLogging(true);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    // Setting the same value again is deliberate: a redundant call must still be counted and
    // logged, not filtered out.
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetRenderState), 2u);
    ASSERT_EQ(m_Device->CallLog().size(), 2u);
    // 23 is D3DRS_ZFUNC and 8 is D3DCMP_ALWAYS.
    EXPECT_EQ(m_Device->CallLog()[0], "SetRenderState 23 8 0");
    // A clear of depth needs a depth surface; a user-pointer draw leaves stream 0 unbound.
    m_Device->SetDepthStencilSurface(nullptr);
    EXPECT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* vb = nullptr;
    m_Device->CreateVertexBuffer(48, 0, 0, D3DPOOL_MANAGED, &vb, nullptr);
    m_Device->SetStreamSource(0, vb, 0, 16);
    m_Device->SetFVF(D3DFVF_XYZRHW);
    // One triangle of three vertices, each four floats or 16 bytes, which matches the stride
    // passed to the draw.
    const float vertices[12] = {};
    EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16), D3D_OK);
    // The outputs start out non-null and non-zero, so the null and 0 checked below must have been
    // written by GetStreamSource.
    IDirect3DVertexBuffer9* bound = vb;
    UINT offset = 1;
    UINT stride = 1;
    m_Device->GetStreamSource(0, &bound, &offset, &stride);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::DrawPrimitiveUP), 1u);
    // The draw has already dropped the stream's reference, so this one is the last and the buffer
    // goes.
    vb->Release();
}

TEST_F(RecordingDevice, FixedFunctionStateIsStoredAsData) {
    D3DMATRIX world{};
    world._11 = 2.0f;
    world._43 = 5.0f;
    ASSERT_EQ(m_Device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    D3DMATRIX back{};
    // D3DTS_WORLDMATRIX(0) and D3DTS_WORLD are the same transform slot, so the matrix set under
    // one name must come back under the other.
    m_Device->GetTransform(D3DTS_WORLDMATRIX(0), &back);
    EXPECT_EQ(std::memcmp(&back, &world, sizeof world), 0);
    D3DLIGHT9 light{};
    EXPECT_EQ(m_Device->GetLight(2, &light), D3DERR_INVALIDCALL);
    // Enabling a light that was never set creates it with the default values, a directional light
    // shining along +z, which is why the same GetLight call succeeds afterwards.
    m_Device->LightEnable(2, TRUE);
    ASSERT_EQ(m_Device->GetLight(2, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    BOOL enabled = FALSE;
    m_Device->GetLightEnable(2, &enabled);
    EXPECT_TRUE(enabled);
}

TEST(Direct3D9, ChecksFormatsAndCreatesDevices) {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    struct Check {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT result;
    };
    // The answer depends on the usage as well as the format: D24S8 is accepted as a depth surface
    // but not as a render target.
    const Check checks[] = {
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_INTZ, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE, D3DFMT_L8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
        {0, D3DRTYPE_TEXTURE, static_cast<D3DFORMAT>(VoMakeFourCC('A', 'T', 'I', '2')), D3DERR_NOTAVAILABLE},
    };
    for (const Check& c : checks) {
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.result)
            << "format " << c.format;
    }
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.RefreshRate, 60u);
    // Direct3DCreate9 checks the caller's SDK version, which is 32 for Direct3D 9; a mismatch
    // gives null, so there is nothing to release.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    d3d->Release();
}

}  // namespace

// The stand-in is handed the SDL window; the focus window it reports is the device window the
// presentation names, with the type and behaviour flags of the creating call.
TEST(Direct3D9, DevicesKeepTheirCreationParameters) {
    // The value points at no real window and is only compared, so nothing may dereference it.
    void* const window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5180));
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window;

    IDirect3DDevice9* recording = nullptr;
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &recording), D3D_OK);
    D3DDEVICE_CREATION_PARAMETERS creation{};
    ASSERT_EQ(recording->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.hFocusWindow, window);
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(creation.AdapterOrdinal, 0u);
    EXPECT_EQ(recording->GetCreationParameters(nullptr), D3DERR_INVALIDCALL);
    recording->Release();

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    IDirect3DDevice9* device = nullptr;
    const DWORD flags = 0x40;  // software vertex processing
    // The focus window argument is null, so the window reported below can only come from the
    // presentation parameters. The reference device type differs from the HAL type seen above,
    // which shows that the type follows the call.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, flags, &pp, &device), D3D_OK);
    // Cleared because the first device reported the same window; leftover values could otherwise
    // satisfy the check.
    creation = {};
    ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.hFocusWindow, window);
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(creation.BehaviorFlags, flags);
    device->Release();
    d3d->Release();
}
