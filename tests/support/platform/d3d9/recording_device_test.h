// A test on a 64 x 64 recording device (no GL context), released after the test.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9test {

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        ASSERT_EQ(d3d9::CreateRecordingDevice(pp, nullptr, &m_Device), D3D_OK);
    }
    void TearDown() override {
        if (m_Device != nullptr) m_Device->Release();
        m_Device = nullptr;
    }

    IDirect3DDevice9* m_Device = nullptr;
};

}  // namespace d3d9test
