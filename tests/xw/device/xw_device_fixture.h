// A recording device with the graphics library initialised on it.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"

namespace xwtest {

inline D3DPRESENT_PARAMETERS PresentParameters(UINT width = 640, UINT height = 480) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Create(d3d9::DefaultCaps()); }
    void TearDown() override {
        xwResetSaveSet();
        xwDeviceRelease();
        if (m_Device) {
            m_Device->Release();
        }
        m_Device = nullptr;
    }

    void Create(const D3DCAPS9& caps) {
        if (m_Device) {
            m_Device->Release();
        }
        m_Parameters = PresentParameters();
        ASSERT_EQ(d3d9::CreateRecordingDevice(m_Parameters, &caps, &m_Device), D3D_OK);
        xwResetSaveSet();
        m_InitResult = XwDeviceInit(m_Device, &m_Parameters, 4, 4);
        m_Device->ResetCallCounts();
    }

    uint32_t Calls(d3d9::Call call) const { return m_Device->CallCount(call); }
    DWORD DeviceState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        m_Device->GetRenderState(state, &value);
        return value;
    }

    IDirect3DDevice9* m_Device = nullptr;
    D3DPRESENT_PARAMETERS m_Parameters{};
    int32_t m_InitResult = 0;
};

}  // namespace xwtest
