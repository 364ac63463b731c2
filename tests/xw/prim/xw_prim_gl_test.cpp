#include "xw_gl_library_fixture.h"

namespace {

using PrimGlTest = xwtest::GlLibraryTest;

TEST_F(PrimGlTest, ColouredQuadFillsItsPixels) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    struct V {
        float x, y;
        uint32_t rgba;
    };
    // Pixel edges: columns 8..23, rows 4..11; red with full alpha (0xRRGGBBAA).
    const uint32_t red = 0xFF0000FFu;
    const V quad[4] = {{8, 4, red}, {24, 4, red}, {8, 12, red}, {24, 12, red}};
    xwPrimSetDepthEnable(0);
    xwPrimBegin(kXwPrimModeColor, 1);
    xwPrimDraw(1, quad, 4, 0.0f);
    xwPrimEnd();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    int wrong = 0;
    for (UINT y = 0; y < kSize; ++y) {
        for (UINT x = 0; x < kSize; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
            const D3DCOLOR expected = inside ? 0xFFFF0000u : 0xFF000000u;
            if ((pixels[y * kSize + x] & 0xFFFFFF) != (expected & 0xFFFFFF)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixel (8,4) " << std::hex << pixels[4 * kSize + 8] << " pixel (24,4) "
                        << pixels[4 * kSize + 24];
}

}  // namespace
