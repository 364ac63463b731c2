// A GL device with the graphics library initialised on it and a dynamic vertex ring; without a
// GL context the tests skip or fail as the GL device fixture decides.
#pragma once

#include "support/platform/d3d9/gl_device_fixture.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace xwtest {

class GlLibraryTest : public d3d9test::GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || m_Device == nullptr) return;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        xwResetSaveSet();
        ASSERT_EQ(XwDeviceInit(m_Device, &pp, 4, 4), 0);
        xwPrimResetState();
        ASSERT_EQ(m_Device->CreateVertexBuffer(kRing, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                               D3DPOOL_DEFAULT, &m_Ring, nullptr),
                  D3D_OK);
        xwSetDynamicVertexBuffer(m_Ring, kRing);
    }
    void TearDown() override {
        if (m_Ring) {
            xwResetDynamicVertexBuffer();
            m_Ring->Release();
            xwResetSaveSet();
            xwDeviceRelease();
        }
        GlDeviceTest::TearDown();
    }
    static constexpr UINT kRing = 64 * 1024;
    IDirect3DVertexBuffer9* m_Ring = nullptr;
};
}  // namespace xwtest
