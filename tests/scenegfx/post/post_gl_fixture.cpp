/*
 * Builds and takes down the stack that post effect tests draw on: arena, GL device, layer session,
 * device library state, a dynamic vertex ring and a file server, in that order. A test then makes
 * a frame, fills rectangles of its colour or depth through device clears, and reads the colour
 * pixels back. m_Ready is set last, so teardown touches the frame, the post targets and the ring
 * only after a complete setup.
 */
#include "post_gl_fixture.h"

#include "framework/file/vo_file_server.h"
#include "framework/memory/arena.h"
#include "scenegfx/post/ka_post_effects.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/post/ka_post_targets.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_state_cache.h"
#include "xw/math/xw_matrix.h"
#include "xw/prim/xw_prim.h"
#include "xw/texture/xw_texture.h"
#include "support/data_fs_dir.h"

namespace posttest {

namespace {
// Bytes in the ring; the buffer's creation and its registration with the library must use the same
// size.
constexpr UINT kPostRing = 256 * 1024;
}

void PostGlTest::SetUp() {
    ASSERT_TRUE(arena::Init());
    GlDeviceTest::SetUp();
    // A skipped test or a missing device leaves m_Ready false, and TearDown then goes straight to
    // the layer and the base class.
    if (IsSkipped() || m_Device == nullptr) return;
    m_Layer = std::make_unique<testsupport::LayerSession>();
    ASSERT_TRUE(m_Layer->Started());
    D3DPRESENT_PARAMETERS pp = xwtest::PresentParameters(kSize, kSize);
    xwResetSaveSet();
    ASSERT_EQ(XwDeviceInit(m_Device, &pp, 4, 4), 0);
    xwPrimResetState();
    ASSERT_EQ(m_Device->CreateVertexBuffer(kPostRing, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                           D3DPOOL_DEFAULT, &m_Ring, nullptr),
              D3D_OK);
    xwSetDynamicVertexBuffer(m_Ring, kPostRing);
    if (VoFileServerGet() == nullptr) VoFileServerCreate();
    m_Ready = true;
}

void PostGlTest::TearDown() {
    if (m_Ready) {
        if (m_Frame != nullptr) {
            m_Frame->Unbind();
            // Both surfaces are fetched while the frame still exists, because they are released
            // only after it is deleted.
            KaTextureSurface* colour = m_Frame->GetColourSurface();
            KaTextureSurface* resolve = m_Frame->GetResolveSurface();
            delete m_Frame;
            colour->Release();
            resolve->Release();
            if (m_Depth != nullptr) m_Depth->Release();
        }
        KaReleaseDofTargets();
        KaReleaseAuraTargets();
        KaReleasePostShaders();
        VoFileServerDestroy();
        // The library lets go of the ring before the ring's reference is dropped, the reverse of
        // the order in SetUp.
        xwResetDynamicVertexBuffer();
        m_Ring->Release();
        xwResetSaveSet();
        xwDeviceRelease();
    }
    m_Layer.reset();
    GlDeviceTest::TearDown();
}

void PostGlTest::LoadOurShaders() {
    // The joined path is a temporary that lives until the call returns.
    KaLoadPostShaders((std::string(VO_DATA_FS_DIR) + "/shader/post/").c_str());
}

KaFBOFrameBuffer* PostGlTest::MakeFrame(int32_t size) {
    const uint32_t kind = KaTextureKind(KA_KIND_RENDER_TARGET);
    m_Frame = new KaFBOFrameBuffer(new KaTextureSurface(size, size, kind, nullptr, 0), nullptr, 0,
                                   new KaTextureSurface(size, size, kind, nullptr, 0));
    if (m_Frame != nullptr) m_Frame->Bind();
    return m_Frame;
}

KaFBOFrameBuffer* PostGlTest::MakeDepthFrame() {
    const uint32_t kind = KaTextureKind(KA_KIND_RENDER_TARGET);
    auto* colour = new KaTextureSurface(kSize, kSize, kind, nullptr, 0);
    auto* resolve = new KaTextureSurface(kSize, kSize, kind, nullptr, 0);
    // Readable depth (INTZ): a D24S8 texture samples through the depth comparison.
    m_Depth = new KaTextureSurface(kSize, kSize, KaTextureKind(KA_KIND_DEPTH), nullptr, 0);
    m_Frame = new KaFBOFrameBuffer(colour, m_Depth, 0, resolve);
    m_Frame->Bind();
    return m_Frame;
}

void PostGlTest::FillDepth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float z) {
    const RECT rect{x0, y0, x1, y1};
    // Only the depth flag is given, so the colour and stencil arguments have no effect.
    m_Device->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, z, 0);
}

void PostGlTest::SetProjectionNear(float zNear) {
    XwMatrix projection;
    xwMatrixPerspectiveFov(&projection, 0x2000, 1.0f, zNear, 100.0f);
    xwSetProjection(&projection, 0);
}

void PostGlTest::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, D3DCOLOR colour) {
    const RECT rect{x0, y0, x1, y1};
    m_Device->Clear(1, &rect, D3DCLEAR_TARGET, colour, 1.0f, 0);
}

std::vector<D3DCOLOR> PostGlTest::FramePixels() {
    IDirect3DSurface9* level = nullptr;
    // GetSurfaceLevel adds a reference to the level, which the Release below gives back once the
    // pixels are copied.
    xwGetRecordTexture(m_Frame->GetColourSurface()->GetRecord())->GetSurfaceLevel(0, &level);
    std::vector<D3DCOLOR> pixels = ReadPixels(level);
    level->Release();
    return pixels;
}

}  // namespace posttest
