/*
 * Adds a capturing device, a dynamic vertex ring and a render environment to the started layer,
 * and runs single draw-list callbacks against them. SetUp builds device, ring and environment in
 * that order. TearDown ends a batch still open, deletes the environment, and detaches the ring
 * before releasing it and the device.
 */
#include "support/scenegfx/draw_fixture.h"

#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace testsupport {

void LayerDrawTest::SetUp() {
    LayerTest::SetUp();
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(xwtest::CreateCaptureDevice(pp, &m_Draws, &m_Device), D3D_OK);
    xwResetSaveSet();
    XwDeviceInit(m_Device, &pp, 4, 4);
    xwPrimResetState();
    constexpr UINT kRing = 256 * 1024;
    ASSERT_EQ(m_Device->CreateVertexBuffer(kRing, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &m_Ring,
                                           nullptr),
              D3D_OK);
    xwSetDynamicVertexBuffer(m_Ring, kRing);
    m_Env = new KaEnv(8);
    KaSetCurrentEnv(m_Env);
    KaMatrixIdentity(&m_Identity);
    // Draws captured during setup are dropped, so a test sees just its own.
    m_Draws.clear();
}

void LayerDrawTest::TearDown() {
    if (KaPrimGetOpenBatch() != nullptr) KaPrimEnd();
    delete m_Env;
    xwResetDynamicVertexBuffer();
    if (m_Ring) m_Ring->Release();
    xwResetSaveSet();
    xwDeviceRelease();
    if (m_Device) m_Device->Release();
    LayerTest::TearDown();
}

int32_t LayerDrawTest::DrawEntry(int32_t i, int32_t pass, const KaMatrix* view) {
    KaQmxEnvEntry* entry = m_Env->GetEntry(i);
    // A missing entry gives -1 as well, the same as an entry without a callback.
    if (entry == nullptr || entry->GetCallback() == nullptr) return -1;
    if (view != nullptr) {
        *entry->GetViewMatrix() = *view;
    } else {
        KaMatrixIdentity(entry->GetViewMatrix());
    }
    // The drawing environment is set around the callback alone; the view matrix must already be in
    // the entry by then.
    KaSetDrawingEnv(m_Env);
    int32_t result = entry->GetCallback()(entry, m_Env, pass);
    KaSetDrawingEnv(nullptr);
    return result;
}

}  // namespace testsupport
