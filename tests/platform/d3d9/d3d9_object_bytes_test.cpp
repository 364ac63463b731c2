/*
 * Checks that the live-object tallies grow by the exact bytes of what a device creates and shrink
 * again once those objects are released. One test takes three snapshots: before it creates a
 * render target, a managed texture, a vertex buffer and a pixel shader, while they live, and after
 * their release. The byte checks compare differences, so objects alive beforehand do not disturb
 * them.
 */
#include <gtest/gtest.h>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object_bytes.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_shader.h"

namespace {

// Each kind of object counts in its row with the bytes of its image or data; a texture's level
// surfaces count with their texture, and what is released leaves the rows.
TEST(ObjectBytes, CountsTargetsTexturesBuffersAndShadersByWhatTheyHold) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 32;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &device), D3D_OK);
    // Taken after the device exists, so anything the device itself adds is already in the
    // baseline.
    const d3d9::ObjectBytes before = d3d9::LiveObjectBytes();

    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(128, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Only level 0 is locked, which is why the shadow bytes below grow by 16 x 16 x 4 = 1024 and
    // not by the whole chain's 1280.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(1000, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    const char source[] = "float4 MainPS() : COLOR0 { return 1.0; }";
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXCompileShader(source, sizeof source - 1, nullptr, nullptr, "MainPS", "ps_3_0", 0, &code, nullptr,
                                nullptr),
              D3D_OK);
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
    code->Release();

    const d3d9::ObjectBytes with = d3d9::LiveObjectBytes();
    // The level surface still held here adds no second target: the count grows by 1 and the bytes
    // by 128 x 64 x 4 = 32768.
    EXPECT_EQ(with.renderTargets - before.renderTargets, 1u);
    EXPECT_EQ(with.renderTargetBytes - before.renderTargetBytes, 128u * 64u * 4u);
    // An absolute count rather than a difference, so no other 128x64 target may be alive here; the
    // back buffer is 64x32.
    EXPECT_EQ(with.renderTargetSizes.at("128x64"), 1u);
    EXPECT_EQ(with.textures - before.textures, 1u);
    EXPECT_EQ(with.textureBytes - before.textureBytes, (16u * 16u + 8u * 8u) * 4u) << "both levels";
    EXPECT_EQ(with.shadowBytes - before.shadowBytes, 16u * 16u * 4u) << "the locked level's CPU copy";
    EXPECT_EQ(with.buffers - before.buffers, 1u);
    EXPECT_EQ(with.bufferBytes - before.bufferBytes, 1000u);
    EXPECT_EQ(with.shaders - before.shaders, 1u);
    EXPECT_NE(d3d9::DescribeRenderTargets(with).find("128x64 x1"), std::string::npos)
        << d3d9::DescribeRenderTargets(with);

    level->Release();
    target->Release();
    texture->Release();
    buffer->Release();
    shader->Release();
    const d3d9::ObjectBytes after = d3d9::LiveObjectBytes();
    EXPECT_EQ(after.renderTargets, before.renderTargets);
    EXPECT_EQ(after.textureBytes, before.textureBytes);
    EXPECT_EQ(after.bufferBytes, before.bufferBytes);
    EXPECT_EQ(after.shaders, before.shaders);
    device->Release();
}

}  // namespace
