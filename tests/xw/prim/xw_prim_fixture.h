// A capture device with the graphics library initialised on it and a dynamic vertex ring of a
// chosen size.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../device/xw_device_fixture.h"
#include "support/xw/capture_device.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace xwtest {

// The float at byte offset of vertex i of a captured draw.
inline float FloatAt(const CapturedDraw& d, UINT i, UINT offset) {
    float f;
    std::memcpy(&f, d.vertices.data() + size_t(i) * d.stride + offset, 4);
    return f;
}
inline uint32_t WordAt(const CapturedDraw& d, UINT i, UINT offset) {
    uint32_t w;
    std::memcpy(&w, d.vertices.data() + size_t(i) * d.stride + offset, 4);
    return w;
}

class PrimDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const D3DPRESENT_PARAMETERS pp = PresentParameters();
        ASSERT_EQ(CreateCaptureDevice(pp, &m_Draws, &m_Device), D3D_OK);
        xwResetSaveSet();
        ASSERT_EQ(XwDeviceInit(m_Device, &pp, 4, 4), 0);
        xwPrimResetState();
        SetRing(1024 * 1024);
    }
    void TearDown() override {
        xwResetDynamicVertexBuffer();
        if (m_Ring) m_Ring->Release();
        xwResetSaveSet();
        xwDeviceRelease();
        m_Device->Release();
    }
    void SetRing(UINT bytes) {
        xwResetDynamicVertexBuffer();
        if (m_Ring) m_Ring->Release();
        ASSERT_EQ(m_Device->CreateVertexBuffer(bytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                               D3DPOOL_DEFAULT, &m_Ring, nullptr),
                  D3D_OK);
        xwSetDynamicVertexBuffer(m_Ring, bytes);
    }
    DWORD DeviceState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        m_Device->GetRenderState(state, &value);
        return value;
    }

    std::vector<CapturedDraw> m_Draws;
    IDirect3DDevice9* m_Device = nullptr;
    IDirect3DVertexBuffer9* m_Ring = nullptr;
};

}  // namespace xwtest
