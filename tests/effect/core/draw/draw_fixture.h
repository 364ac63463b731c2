// The effect runtime's drawing device over a capture device with the graphics library
// initialised on it, a runtime heap large enough for the frame arena, and the environment.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "platform/d3d9/d3d9_device.h"
#include "support/effect/effect_heap.h"
#include "support/xw/capture_device.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"
#include "../../../xw/device/xw_device_fixture.h"

namespace drawtest {

// Copies the bits where a cast would convert the number: 0x3F800000 comes back as 1.0f, while a
// cast would give 1065353216.0f.
inline float FloatOf(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The copy lets byteOffset fall on an unaligned address. Nothing is bounds-checked, so four bytes
// must exist from the offset on.
inline uint32_t WordOf(const void* base, size_t byteOffset) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(base) + byteOffset, sizeof w);
    return w;
}

// A captured vertex: position and colour lead every stride; u, v follow at 16 when the stride has them.
struct CapturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The first 16 bytes land in x, y, z and colour in one copy, so those fields must stay first and
// unpadded. At stride 24, vertex 2 starts at byte 48; a stride below 24 leaves u and v at zero.
// The caller keeps i below vertexCount.
inline CapturedVertex VertexOf(const xwtest::CapturedDraw& draw, size_t i) {
    CapturedVertex out{};
    const uint8_t* p = draw.vertices.data() + i * draw.stride;
    std::memcpy(&out, p, 16);
    if (draw.stride >= 24) std::memcpy(&out.u, p + 16, 8);
    return out;
}

inline std::vector<CapturedVertex> VerticesOf(const xwtest::CapturedDraw& draw) {
    std::vector<CapturedVertex> out;
    for (size_t i = 0; i < draw.vertexCount; ++i) out.push_back(VertexOf(draw, i));
    return out;
}

// Lines of the device's call log that begin with prefix.
inline std::vector<std::string> LogLines(IDirect3DDevice9* device, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : device->CallLog())
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

class DrawDeviceTest : public ::testing::Test {
protected:
    // The order matters: the library needs the device, and the effect device comes last, over the
    // library, the ring and the environment. A failed ASSERT here ends SetUp and skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        const D3DPRESENT_PARAMETERS pp = xwtest::PresentParameters();
        ASSERT_EQ(xwtest::CreateCaptureDevice(pp, &m_Draws, &m_Device), D3D_OK);
        xwResetSaveSet();
        ASSERT_EQ(XwDeviceInit(m_Device, &pp, 4, 4), 0);
        xwPrimResetState();
        ASSERT_EQ(m_Device->CreateVertexBuffer(1 << 20, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                               &m_Ring, nullptr),
                  D3D_OK);
        xwSetDynamicVertexBuffer(m_Ring, 1 << 20);
        g_QmxEnv = m_Env = new QmxEnv();
        QmxCreateExtTextureManager();
        // Logging starts late, so CallLog() leaves out the library's own start and begins with the
        // effect device's creation.
        m_Device->SetCallLogging(true);
        if (CreatesDevice()) {
            ASSERT_EQ(QmxCreateDirectXDevice(m_Device, 640, 480), 1);
            m_Qmx = QmxGetDirectXDevice();
        }
    }
    // Takes things down from the effect layer to the device; the library lets go of the ring
    // before its reference is released.
    void TearDown() override {
        QmxDestroyDirectXDevice();
        QmxDestroyExtTextureManager();
        delete m_Env;
        g_QmxEnv = nullptr;
        xwResetDynamicVertexBuffer();
        if (m_Ring) m_Ring->Release();
        xwResetSaveSet();
        xwDeviceRelease();
        m_Device->Release();
    }
    // A fixture that returns false creates the effect device itself, and m_Qmx stays null.
    virtual bool CreatesDevice() const { return true; }
    DWORD RenderState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        m_Device->GetRenderState(state, &value);
        return value;
    }

    // As a member, the 16 MiB heap exists before SetUp and outlives TearDown, which still destroys
    // effect objects.
    testsupport::EffectHeap m_Heap{16u << 20};
    std::vector<xwtest::CapturedDraw> m_Draws;
    IDirect3DDevice9* m_Device = nullptr;
    IDirect3DVertexBuffer9* m_Ring = nullptr;
    QmxEnv* m_Env = nullptr;
    QmxDirectXDevice* m_Qmx = nullptr;
};

}  // namespace drawtest
