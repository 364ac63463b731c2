// A started layer with a current render environment over a capturing device with a dynamic
// vertex ring, for tests of the draw-list callbacks: entries are drawn one pass at a time and
// the device keeps the vertices of every draw.
#pragma once

#include <cstdint>
#include <vector>

#include "scenegfx/math/ka_math_types.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/xw/capture_device.h"

class KaEnv;

namespace testsupport {

class LayerDrawTest : public LayerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Draws entry i in one pass with an identity view-space matrix (or `view`); the callback's
    // result, -1 without a callback.
    int32_t DrawEntry(int32_t i, int32_t pass, const KaMatrix* view = nullptr);

    std::vector<xwtest::CapturedDraw> m_Draws;
    IDirect3DDevice9* m_Device = nullptr;
    IDirect3DVertexBuffer9* m_Ring = nullptr;
    KaEnv* m_Env = nullptr;
    KaMatrix m_Identity{};
};

}  // namespace testsupport
