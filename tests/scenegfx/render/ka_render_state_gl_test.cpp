// The applied stencil codes on the GL device: what a write leaves in the stencil buffer, seen
// through a later equal-to-reference test.
#include <gtest/gtest.h>

#include <vector>

#include "../post/post_gl_fixture.h"
#include "scenegfx/render/ka_render_state.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace {

using StencilGl = posttest::PostGlTest;

struct ColourVertex {
    float x, y;
    uint32_t colour;  // 0xRRGGBBAA
};

void DrawSquare(float x0, float y0, float x1, float y1, uint32_t colour) {
    const ColourVertex quad[4] = {{x0, y0, colour}, {x1, y0, colour}, {x0, y1, colour}, {x1, y1, colour}};
    xwPrimSetDepthEnable(0);
    xwPrimBegin(kXwPrimModeColor, 1);
    xwPrimDraw(1, quad, 4, 0.0f);
    xwPrimEnd();
}

void WriteStencil(int32_t compare, int32_t operation, int32_t reference) {
    KaRenderStateSetStencilCompare(compare);
    KaRenderStateSetStencilOperation(operation);
    KaRenderStateSetStencilReference(reference);
    KaFlushRenderState();
    xwSetRenderState(D3DRS_STENCILENABLE, 1);
}

// Each write mode over a stencil of 3, then green wherever the stencil equals the value the mode
// should leave.
TEST_F(StencilGl, EachWriteModeLeavesItsValue) {
    if (IsSkipped()) return;
    struct Case {
        const char* what;
        int32_t operation;
        int32_t expected;
    };
    const Case cases[] = {
        {"keep", 0, 3},
        {"replace with the reference", 1, 5},
        {"increment", 2, 4},
        {"zero", 3, 0},
    };
    for (const Case& c : cases) {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 3);
        WriteStencil(7, c.operation, 5);
        DrawSquare(8, 8, 24, 24, 0xFF0000FFu);
        WriteStencil(5, 0, c.expected);
        DrawSquare(0, 0, float(kSize), float(kSize), 0x00FF00FFu);
        xwSetRenderState(D3DRS_STENCILENABLE, 0);
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
        EXPECT_EQ(At(pixels, 16, 16) & 0xFFFFFFu, 0x00FF00u) << c.what << ": inside the written square";
        const D3DCOLOR outside = c.expected == 3 ? 0x00FF00u : 0u;
        EXPECT_EQ(At(pixels, 40, 40) & 0xFFFFFFu, outside) << c.what << ": outside it the stencil stayed 3";
    }
}

}  // namespace
