// The effect device on the GL library device (kSize x kSize), drawing in pixels: the vertex-colour
// shaders, an effect heap and environment, external textures, the device with its screen matrix as
// the projection and the state the effect pass leaves between nodes (no culling, default depth and
// alpha), and the essence dispatcher with its types. Derived fixtures go on when Ready().
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../../../xw/prim/xw_gl_library_fixture.h"
#include "std_shader_setup.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_ext_texture.h"
#include "framework/memory/arena.h"
#include "support/effect/effect_heap.h"
#include "datakit/image_file_writer.h"
#include "xw/device/xw_projection.h"

namespace drawtest {

class EffectDeviceGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || m_Device == nullptr) return;
        ASSERT_TRUE(arena::Init());
        CompileVertexColourShaders(m_Device, &m_Table);
        if (HasFatalFailure()) return;
        m_Heap = std::make_unique<testsupport::EffectHeap>(16u << 20);
        g_QmxEnv = m_Env = new QmxEnv();
        QmxCreateExtTextureManager();
        ASSERT_EQ(QmxCreateDirectXDevice(m_Device, kSize, kSize), 1);
        QmxDirectXDevice* qmx = QmxGetDirectXDevice();
        XwMatrix screen;
        std::memcpy(screen.m, qmx->GetScreenMatrix(), sizeof screen.m);
        xwSetProjection(&screen, 1);
        // The library's own start state culls counter-clockwise triangles, the winding of 2D
        // particles on screen; the effect pass draws without culling.
        qmx->ResetFixedFunction();
        qmx->ResetDepthAndAlpha();
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
    }
    void TearDown() override {
        if (m_Env != nullptr) {
            QmxDestroyEscDispatcher();
            QmxDestroyDirectXDevice();
            QmxDestroyExtTextureManager();
            delete m_Env;
            g_QmxEnv = nullptr;
        }
        m_Heap.reset();
        m_Table.reset();
        GlLibraryTest::TearDown();
    }
    bool Ready() const { return m_Env != nullptr && QmxGetDirectXDevice() != nullptr && !HasFatalFailure(); }

    // A 2 x 2 texture of green texels on the effect device.
    static void MakeGreenTexture(IDirect3DTexture9** texture) {
        std::vector<uint8_t> bgra;
        for (int i = 0; i < 4; ++i) bgra.insert(bgra.end(), {0x00, 0xFF, 0x00, 0xFF});
        const std::vector<uint8_t> tga = imagefile::WriteTga(2, 2, 32, bgra);
        ASSERT_EQ(QmxGetDirectXDevice()->CreateTextureFromMemory(texture, tga.data(), uint32_t(tga.size())), 1);
    }

    std::unique_ptr<xwtest::ShaderTable> m_Table;
    std::unique_ptr<testsupport::EffectHeap> m_Heap;
    QmxEnv* m_Env = nullptr;
};

}  // namespace drawtest
