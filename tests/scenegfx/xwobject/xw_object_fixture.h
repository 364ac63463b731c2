// Models, motions and model-object node data for the multi-object tests: the cube with two named
// textures, a repeating and a once motion of end frame 10, node data sets with the node's
// essences bound by a checked data control, and a recording multi-copy draw.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../xw/device/xw_device_fixture.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_random.h"
#include "framework/memory/arena.h"
#include "scenegfx/xwobject/xw_multi_object.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"
#include "datakit/image_file_writer.h"
#include "datakit/xw_container_writer.h"
#include "xw/math/xw_math_types.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/texture/xw_texture.h"

namespace xwobjtest {

using testsupport::XwContainerWriter;

// The cube (three nodes, palette size 2) followed by a texture list naming "b.dds" then "a.dds".
inline std::vector<uint8_t> NamedTextureCube() {
    XwContainerWriter w;
    testsupport::WriteCubeChunks(w);
    w.BeginChunk("XZTL");
    w.I32(2);
    w.Ptr("entries");
    w.Label("entries");
    for (int i = 0; i < 2; ++i) {
        w.U32(0x100);
        w.Ptr(i == 0 ? "name0" : "name1");
        w.U16(0);
        w.U16(0);
        w.U32(0);
        w.U32(0);
    }
    for (const char* name : {"b.dds", "a.dds"}) {
        w.Label(std::string(name) == "b.dds" ? "name0" : "name1");
        for (const char* c = name; *c != 0; ++c) w.U8(uint8_t(*c));
        w.U8(0);
    }
    w.Align(4);
    w.EndChunk();
    return w.Build();
}

inline constexpr uint32_t kRepeatWord = 0x1 | 0x40000;
inline constexpr uint32_t kOnceWord = 0x1 | 0x10000;

// A node motion without channels over frames 0 to end.
inline std::vector<uint8_t> BareMotion(uint32_t word, float end) {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(word);
    w.F32(0.0f);
    w.F32(end);
    w.I32(0);
    w.Null();
    w.EndChunk();
    return w.Build();
}

inline std::vector<uint8_t> SmallDds() {
    imagefile::DdsOptions options;
    return imagefile::WriteDds(options);
}

// One multi-copy draw as the recording hook saw it.
struct RecordedDraw {
    const XwObject* object;
    uint32_t mask;
    uint32_t drawMode;
    uint32_t drawOptions;
    std::vector<XwMatrix> firstEntries;  // entry 0 of each copy's palette
    std::vector<const uint32_t*> nodeFlags;
};
inline std::vector<RecordedDraw> g_Draws;

inline void RecordDraw(const XwObject* object, const XwMatrix* const* palettes, const uint32_t* const* nodeFlags,
                       uint32_t mask, uint32_t drawMode, uint32_t drawOptions, int32_t n) {
    RecordedDraw d{object, mask, drawMode, drawOptions, {}, {}};
    for (int32_t k = 0; k < n; ++k) {
        d.firstEntries.push_back(palettes[k][0]);
        d.nodeFlags.push_back(nodeFlags[k]);
    }
    g_Draws.push_back(d);
}

// The runtime services a model-object needs: heaps, the essence dispatcher, the matrix stack the
// drawable looks up, the recording device and the recording multi-copy draw.
class XwObjectTest : public xwtest::RecordingDeviceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        RecordingDeviceTest::SetUp();
        xwReleaseShaders();
        m_Heap = std::make_unique<testsupport::EffectHeap>(16u << 20);
        QmxCreateDataTransfer();
        QmxRegisterTransferByName(&m_MatrixStackStandIn, "XWG20_MATRIX_STACK", 0, 0);
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
        g_QmxEnv = m_Env = new QmxEnv();
        ASSERT_EQ(QmxCreateDirectXDevice(m_Device, 640, 480), 1);
        QmxSetRandSeed(0x5eed64u);
        g_Draws.clear();
        m_PreviousDraw = xwMultiObject::SetDrawFunction(&RecordDraw);
    }
    void TearDown() override {
        // The drawable leaves its material work as the library's current texture list.
        xwSetMaterialWork(nullptr);
        xwMultiObject::SetDrawFunction(m_PreviousDraw);
        m_Scenes.clear();
        QmxDestroyDirectXDevice();
        delete m_Env;
        g_QmxEnv = nullptr;
        QmxDestroyEscDispatcher();
        QmxDestroyDataTransfer();
        m_Heap.reset();
        xwReleaseShaders();
        RecordingDeviceTest::TearDown();
    }

    // Strip draws on the device since the last call (the model's own draws; copies go to the hook).
    void LogDrawsOnDevice() {
        m_Device->SetCallLogging(true);
        m_Device->ClearCallLog();
    }
    int DeviceDraws() {
        int n = 0;
        for (const std::string& line : m_Device->CallLog())
            if (line.rfind("DrawIndexedPrimitive ", 0) == 0) ++n;
        m_Device->ClearCallLog();
        return n;
    }

    std::unique_ptr<testsupport::EffectHeap> m_Heap;
    std::vector<std::unique_ptr<testsupport::EssenceScene>> m_Scenes;
    uint32_t m_MatrixStackStandIn = 0;
    QmxEnv* m_Env = nullptr;
    xwMultiObject::DrawFunction m_PreviousDraw = nullptr;
};

// Row-vector product a x b (a applies first), for reference values.
inline XwMatrix RowProduct(const XwMatrix& a, const XwMatrix& b) {
    XwMatrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            out.m[r * 4 + c] = sum;
        }
    return out;
}

inline void ExpectNear(const XwMatrix& got, const XwMatrix& want, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "word " << i;
}

}  // namespace xwobjtest
