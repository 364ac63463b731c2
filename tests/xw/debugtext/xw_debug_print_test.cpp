#include "xw/debugtext/xw_debug_print.h"

#include <vector>

#include "../prim/xw_gl_library_fixture.h"
#include "../prim/xw_prim_fixture.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "xw/debugtext/xw_debug_font.h"

namespace {

using xwtest::FloatAt;
using xwtest::WordAt;

TEST(DebugFont, IsA128SquareTrueColourTgaWithGlyphsInCodeOrder) {
    const std::vector<uint8_t>& tga = xwGetDebugFontTga();
    ASSERT_EQ(tga.size(), 65554u);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[12] | (tga[13] << 8), 128);
    EXPECT_EQ(tga[14] | (tga[15] << 8), 128);
    EXPECT_EQ(tga[16], 32);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(tga.data(), UINT(tga.size()), &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    auto opaque = [&](int code) {
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                n += tga[18 + (size_t((code >> 4) * 8 + y) * 128 + (code & 15) * 8 + x) * 4 + 3] == 0xff;
        return n;
    };
    EXPECT_EQ(opaque(' '), 0);
    EXPECT_EQ(opaque(0x01), 0);
    EXPECT_EQ(opaque('H'), 17);
    EXPECT_EQ(opaque('|'), 7);  // one column of seven dots
}

class DebugPrint : public xwtest::PrimDeviceTest {
protected:
    void SetUp() override {
        PrimDeviceTest::SetUp();
        m_Buffer.assign(xwGetDebugPrintBufferSize(kCapacity), 0);
        ASSERT_NE(xwInitDebugPrint(m_Buffer.data(), kCapacity, nullptr), nullptr);
    }
    void TearDown() override {
        xwReleaseDebugPrint();
        PrimDeviceTest::TearDown();
    }
    static constexpr int32_t kCapacity = 4;
    std::vector<uint8_t> m_Buffer;
};

TEST_F(DebugPrint, ColourRotatesAndCharactersAreClippedAtNegativeColumns) {
    EXPECT_EQ(xwGetDebugPrintBufferSize(10), 210u);
    EXPECT_EQ(xwGetDebugPrintColor(), 0xffc0c0c0u);
    EXPECT_EQ(xwSetDebugPrintColor(0xff000080), 0x80ff0000u);
    xwDebugPrint(-2, 1, "abc");
    xwDebugPrint(0, -1, "zz");
    ASSERT_EQ(xwGetDebugPrintCount(), 1);
    xwDebugPrintFlush();
    EXPECT_EQ(xwGetDebugPrintCount(), 0);
    ASSERT_EQ(m_Draws.size(), 1u);
    const xwtest::CapturedDraw& d = m_Draws[0];
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    ASSERT_EQ(d.vertexCount, 6u);
    EXPECT_EQ(d.stride, 28u);
    // 'c' = 0x63: column 3, row 6 of the font.
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 0), -0.5f);
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 4), 15.5f);
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 20), 3 * 0.0625f);
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 24), 6 * 0.0625f);
    EXPECT_FLOAT_EQ(FloatAt(d, 1, 0), 15.5f);
    EXPECT_FLOAT_EQ(FloatAt(d, 1, 4), 31.5f);
    EXPECT_FLOAT_EQ(FloatAt(d, 1, 20), 4 * 0.0625f);
    EXPECT_FLOAT_EQ(FloatAt(d, 4, 24), 6 * 0.0625f);
    EXPECT_EQ(WordAt(d, 5, 16), 0x80ff0000u);
}

TEST_F(DebugPrint, FullBufferDropsCharactersUntilTheFlush) {
    xwSetDebugPrintCellSize(8, 10);
    xwDebugPrintf(0, 0, "%d%s", 12, "345");
    EXPECT_EQ(xwGetDebugPrintCount(), kCapacity);
    EXPECT_EQ(xwDebugPutChar(9, 9, 'x'), nullptr);
    const auto* records = reinterpret_cast<const XwDebugChar*>(m_Buffer.data());
    EXPECT_FLOAT_EQ(records[3].m_X, 24.0f);
    EXPECT_FLOAT_EQ(records[3].m_Height, 10.0f);
    EXPECT_EQ(m_Buffer[kCapacity * 20 + 3], '4');
    xwDebugPrintFlush();
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].vertexCount, 24u);
    EXPECT_NE(xwDebugPutChar(0, 0, 'x'), nullptr);
    xwDebugPrintFlush();
    xwDebugPrintFlush();  // empty: nothing drawn
    EXPECT_EQ(m_Draws.size(), 2u);
}

TEST_F(DebugPrint, BeginSetsItsStatesAndEndPutsTheOldOnesBack) {
    const D3DRENDERSTATETYPE states[] = {
        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,     D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,
        D3DRS_ALPHAFUNC,        D3DRS_ZENABLE,  D3DRS_STENCILENABLE, D3DRS_FILLMODE,        D3DRS_CULLMODE};
    const DWORD printing[] = {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 8, D3DCMP_GREATEREQUAL, 0,
                              0, D3DFILL_SOLID,     D3DCULL_CCW};
    // Every state through the cache first, so that cache and device agree before the save.
    xwSetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    xwSetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    xwSetRenderState(D3DRS_ALPHATESTENABLE, 1);
    xwSetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    xwSetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    xwSetRenderState(D3DRS_ALPHAREF, 77);
    xwSetRenderState(D3DRS_ZENABLE, 1);
    xwSetRenderState(D3DRS_STENCILENABLE, 1);
    xwSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    xwSetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    xwSetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    xwSetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    std::vector<DWORD> before;
    for (auto s : states) before.push_back(DeviceState(s));
    xwDebugPrintBegin();
    for (size_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(DeviceState(states[i]), printing[i]) << states[i];
    DWORD v = 0;
    m_Device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_CLAMP));
    IDirect3DBaseTexture9* font = nullptr;
    m_Device->GetTexture(0, &font);
    EXPECT_NE(font, nullptr);
    if (font) font->Release();
    xwDebugPrintEnd();
    for (size_t i = 0; i < std::size(states); ++i) EXPECT_EQ(DeviceState(states[i]), before[i]) << states[i];
    m_Device->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
    m_Device->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(xwGetCachedTexture(0), nullptr);
}

class DebugPrintGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (m_Ring == nullptr) return;
        m_Buffer.assign(xwGetDebugPrintBufferSize(16), 0);
        ASSERT_NE(xwInitDebugPrint(m_Buffer.data(), 16, nullptr), nullptr);
    }
    void TearDown() override {
        if (m_Ring != nullptr) xwReleaseDebugPrint();
        GlLibraryTest::TearDown();
    }
    std::vector<uint8_t> m_Buffer;
};

TEST_F(DebugPrintGl, TextIsVisibleInItsCellsOnly) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    xwSetDebugPrintColor(0x00ff00ffu);  // opaque green
    xwDebugPrint(1, 1, "H|");
    xwDebugPrintFlush();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    auto lit = [&](UINT x0, UINT y0, UINT x1, UINT y1) {
        int n = 0;
        for (UINT y = y0; y < y1; ++y)
            for (UINT x = x0; x < x1; ++x) n += (pixels[y * kSize + x] & 0x00ff00) > 0x008000;
        return n;
    };
    // 16-pixel cells over 8-texel glyphs: every font dot covers 2 x 2 pixels.
    EXPECT_EQ(lit(16, 16, 32, 32), 17 * 4);                 // 'H'
    EXPECT_EQ(lit(32, 16, 48, 32), 7 * 4);                  // '|'
    EXPECT_EQ(lit(0, 0, kSize, kSize), 24 * 4);             // nothing outside the two cells
    for (D3DCOLOR p : pixels) ASSERT_EQ(p & 0xff00ff, 0u);  // only green
}

}  // namespace
