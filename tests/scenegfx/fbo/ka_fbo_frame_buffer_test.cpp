#include "scenegfx/fbo/ka_fbo_frame_buffer.h"

#include <gtest/gtest.h>

#include "../../xw/device/xw_device_fixture.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/draw/ka_clear_target.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"
#include "xw/texture/xw_texture.h"

namespace {

// The texture system and object manager the surfaces need, over heaps of their own.
class SurfaceWorld {
public:
    SurfaceWorld() {
        KaBuildErrorTable();
        m_Area = VoMemAlloc(kSize);
        m_ObjectArea = VoMemAlloc(kSize);
        m_Heap = new VoHeap(m_Area, kSize, 64);
        m_ObjectHeap = new VoHeap(m_ObjectArea, kSize, 64);
        KaObjectManagerCreate(m_ObjectHeap);
        KaTextureSystemResetGlobals();
        KaTextureSystemStart(m_Heap, 0);
    }
    ~SurfaceWorld() {
        KaObjectManagerFrame();
        KaTextureSystemEnd();
        KaObjectManagerDestroy();
        delete m_ObjectHeap;
        delete m_Heap;
        VoMemFree(m_ObjectArea);
        VoMemFree(m_Area);
    }
    KaTextureSurface* Target(int32_t size = 64) {
        return new KaTextureSurface(size, size, KaTextureKind(KA_KIND_RENDER_TARGET), nullptr, 0);
    }
    KaTextureSurface* Depth(int32_t size = 64) {
        return new KaTextureSurface(size, size, KaTextureKind(KA_KIND_DEPTH_D24S8), nullptr, 0);
    }
    static void Drop(KaContainer* c) { c->Release(); }

private:
    static constexpr uint32_t kSize = 1 << 20;
    void* m_Area;
    void* m_ObjectArea;
    VoHeap* m_Heap;
    VoHeap* m_ObjectHeap;
};

class FrameBuffer : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        RecordingDeviceTest::SetUp();
        m_World = new SurfaceWorld;
        ASSERT_EQ(m_Device->GetRenderTarget(0, &m_BackBuffer), D3D_OK);
        ASSERT_EQ(m_Device->GetDepthStencilSurface(&m_AutoDepth), D3D_OK);
    }
    void TearDown() override {
        m_BackBuffer->Release();
        m_AutoDepth->Release();
        delete m_World;
        RecordingDeviceTest::TearDown();
    }
    IDirect3DSurface9* Target() {
        IDirect3DSurface9* s = nullptr;
        m_Device->GetRenderTarget(0, &s);
        if (s) s->Release();
        return s;
    }
    IDirect3DSurface9* DepthSurface() {
        IDirect3DSurface9* s = nullptr;
        m_Device->GetDepthStencilSurface(&s);
        if (s) s->Release();
        return s;
    }
    static IDirect3DSurface9* Level0(KaTextureSurface* surface) {
        IDirect3DSurface9* s = nullptr;
        xwGetRecordTexture(surface->GetRecord())->GetSurfaceLevel(0, &s);
        s->Release();  // the texture keeps it alive
        return s;
    }

    SurfaceWorld* m_World = nullptr;
    IDirect3DSurface9* m_BackBuffer = nullptr;
    IDirect3DSurface9* m_AutoDepth = nullptr;
};

TEST_F(FrameBuffer, BindAndUnbindRestoreTheDeviceTargets) {
    KaTextureSurface* colour = m_World->Target();
    KaTextureSurface* depth = m_World->Depth();
    KaTextureSurface* other = m_World->Target();
    auto* withDepth = new KaFBOFrameBuffer(colour, depth, 0, nullptr);
    auto* colourOnly = new KaFBOFrameBuffer(other, nullptr, 0, nullptr);

    EXPECT_EQ(withDepth->Bind(), 1);
    EXPECT_EQ(KaFBOGetCurrent(), withDepth);
    EXPECT_EQ(Target(), Level0(colour));
    EXPECT_EQ(DepthSurface(), Level0(depth));
    EXPECT_EQ(xwGetCachedRenderState(190), 1u);
    // A second bind switches targets without saving again: the device's own come back.
    EXPECT_EQ(colourOnly->Bind(), 1);
    EXPECT_EQ(Target(), Level0(other));
    EXPECT_EQ(DepthSurface(), Level0(depth));
    EXPECT_EQ(colourOnly->Unbind(), 1);
    EXPECT_EQ(KaFBOGetCurrent(), nullptr);
    EXPECT_EQ(Target(), m_BackBuffer);
    EXPECT_EQ(DepthSurface(), m_AutoDepth);

    // Without a depth surface of its own the buffer still restores the saved one.
    colourOnly->Bind();
    m_Device->SetDepthStencilSurface(Level0(depth));
    colourOnly->Unbind();
    EXPECT_EQ(DepthSurface(), m_AutoDepth);

    // Destroying the bound buffer restores the targets.
    withDepth->Bind();
    delete withDepth;
    EXPECT_EQ(KaFBOGetCurrent(), nullptr);
    EXPECT_EQ(Target(), m_BackBuffer);
    EXPECT_EQ(DepthSurface(), m_AutoDepth);
    delete colourOnly;
    for (KaTextureSurface* s : {colour, depth, other}) SurfaceWorld::Drop(s);
}

TEST_F(FrameBuffer, ResolveNeedsBothSurfaces) {
    KaTextureSurface* colour = m_World->Target();
    KaTextureSurface* resolve = m_World->Target(32);
    KaFBOFrameBuffer plain(colour, nullptr, 0, nullptr);
    KaFBOFrameBuffer resolving(colour, nullptr, 7, resolve);
    m_Device->ResetCallCounts();
    EXPECT_EQ(plain.Resolve(), 0);
    EXPECT_EQ(Calls(d3d9::Call::StretchRect), 0u);
    EXPECT_EQ(resolving.Resolve(), 1);
    EXPECT_EQ(Calls(d3d9::Call::StretchRect), 1u);
    SurfaceWorld::Drop(colour);
    SurfaceWorld::Drop(resolve);
}

TEST_F(FrameBuffer, ClearTargetSetsItsStatesAndReportsAnUnbindableBuffer) {
    const float blue[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    KaSetClearColorRGBA(blue);
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    xwSetRenderState(D3DRS_ZWRITEENABLE, 0);
    m_Device->ResetCallCounts();
    KaClearTarget(nullptr);
    EXPECT_EQ(xwGetCachedRenderState(D3DRS_STENCILENABLE), 1u);
    EXPECT_EQ(xwGetCachedRenderState(D3DRS_STENCILMASK), 0xFFFFFFFFu);
    EXPECT_EQ(xwGetCachedRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(xwGetCachedRenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(Calls(d3d9::Call::Clear), 1u);

    // A buffer whose colour surface has no texture cannot be bound: nothing is cleared and the
    // device keeps its targets.
    testsupport::ReportRecorder reports;
    auto* empty = new KaTextureSurface(64, 64, KaTextureKind(KA_KIND_EXTERNAL), nullptr, 0);
    KaFBOFrameBuffer broken(empty, nullptr, 0, nullptr);
    m_Device->ResetCallCounts();
    KaClearTarget(&broken);
    EXPECT_TRUE(reports.Has(3, 94));
    EXPECT_EQ(Calls(d3d9::Call::Clear), 0u);
    EXPECT_EQ(Target(), m_BackBuffer);
    EXPECT_EQ(KaFBOGetCurrent(), nullptr);

    KaTextureSurface* colour = m_World->Target();
    KaFBOFrameBuffer good(colour, nullptr, 0, nullptr);
    KaClearTarget(&good);
    EXPECT_EQ(Calls(d3d9::Call::Clear), 1u);
    EXPECT_EQ(Target(), m_BackBuffer);
    SurfaceWorld::Drop(empty);
    SurfaceWorld::Drop(colour);
}

// The frame route on GL: a frame drawn into the installed buffer reaches the back buffer as a
// full-screen quad, the right way up.
class FrameRoute : public d3d9test::GlDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        GlDeviceTest::SetUp();
        if (m_Device == nullptr) return;
        D3DPRESENT_PARAMETERS pp = xwtest::PresentParameters(kSize, kSize);
        xwResetSaveSet();
        ASSERT_EQ(XwDeviceInit(m_Device, &pp, 4, 4), 0);
        xwPrimResetState();
        ASSERT_EQ(m_Device->CreateVertexBuffer(kRing, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                               D3DPOOL_DEFAULT, &m_Ring, nullptr),
                  D3D_OK);
        xwSetDynamicVertexBuffer(m_Ring, kRing);
        m_World = new SurfaceWorld;
    }
    void TearDown() override {
        KaSetFrameBuffer(nullptr);
        delete m_World;
        if (m_Ring != nullptr) {
            xwResetDynamicVertexBuffer();
            m_Ring->Release();
            xwResetSaveSet();
            xwDeviceRelease();
        }
        GlDeviceTest::TearDown();
    }
    static constexpr UINT kRing = 64 * 1024;
    IDirect3DVertexBuffer9* m_Ring = nullptr;
    SurfaceWorld* m_World = nullptr;
};

TEST_F(FrameRoute, InstalledBufferIsPresentedAsAFullScreenQuad) {
    const D3DCOLOR kBlue = 0xFF0000FF, kRed = 0xFFFF0000;
    KaTextureSurface* colour = m_World->Target(kSize);
    auto* buffer = new KaFBOFrameBuffer(colour, nullptr, 0, nullptr);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    KaSetClearColorRGBA(blue);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);  // green: must be covered
    KaSetFrameBuffer(buffer);

    ASSERT_EQ(KaBeginFrame(), 1);
    EXPECT_EQ(KaFBOGetCurrent(), buffer);
    // A marker in the top-left corner of the off-screen frame, 16 wide and 8 high.
    const RECT marker{0, 0, 16, 8};
    m_Device->Clear(1, &marker, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    ASSERT_EQ(KaEndFrame(), 1);
    EXPECT_EQ(KaFBOGetCurrent(), nullptr);

    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), size_t{kSize} * kSize);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kSize + x] | 0xFF000000; };
    EXPECT_EQ(at(1, 1), kRed);
    EXPECT_EQ(at(14, 6), kRed);
    EXPECT_EQ(at(20, 2), kBlue);
    EXPECT_EQ(at(2, 12), kBlue);
    EXPECT_EQ(at(2, kSize - 2), kBlue);
    EXPECT_EQ(at(kSize - 2, kSize - 2), kBlue);
    delete buffer;
    SurfaceWorld::Drop(colour);
}

}  // namespace
