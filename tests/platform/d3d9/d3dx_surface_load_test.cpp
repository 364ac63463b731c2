/*
 * Copies pixels from caller memory into a texture level through D3DXLoadSurfaceFromMemory and
 * compares the level's shadow bytes with hand-worked values. The fixture makes a one-level texture
 * and its surface, the call under test writes through the surface, and the checks read the result
 * back through Level(), decoded by Word or Half. Tests that make several textures release the old
 * pair first, and TearDown releases the last one. Covered are placement, format conversion, point
 * scaling with a colour key, block-compressed copies and refused arguments.
 */
#include "platform/d3d9/d3dx_surface_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_texture_load.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

class SurfaceLoad : public d3d9test::RecordingDeviceTest {
protected:
    // The surface and texture go before the base class tears down, as they were made from its
    // device. Either may still be null if a test stopped early.
    void TearDown() override {
        if (m_Surface) m_Surface->Release();
        if (m_Texture) m_Texture->Release();
        RecordingDeviceTest::TearDown();
    }

    // Overwrites both pointers without releasing them, so a caller that loops must release the old
    // pair first. A failed ASSERT here leaves only this helper; the test body runs on.
    void MakeTexture(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool) {
        ASSERT_EQ(m_Device->CreateTexture(w, h, 1, 0, format, pool, &m_Texture, nullptr), D3D_OK);
        ASSERT_EQ(m_Texture->GetSurfaceLevel(0, &m_Surface), D3D_OK);
    }

    // The reference belongs to the current texture and must not be used after that texture is
    // released.
    std::vector<uint8_t>& Level() { return m_Texture->LevelShadow(0); }

    IDirect3DTexture9* m_Texture = nullptr;
    IDirect3DSurface9* m_Surface = nullptr;
};

// The index counts 4-byte pixels, not bytes, and is not range-checked. memcpy avoids an aliased or
// misaligned read.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t index) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

uint16_t Half(const std::vector<uint8_t>& bytes, size_t index) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + 2 * index, 2);
    return v;
}

TEST_F(SurfaceLoad, PixelsLandInTheDestinationRectangleInBothPools) {
    for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
        // Drops the pair of the previous pass, which MakeTexture would otherwise overwrite and
        // leak.
        if (m_Surface) m_Surface->Release();
        if (m_Texture) m_Texture->Release();
        MakeTexture(8, 4, D3DFMT_A8R8G8B8, pool);
        const uint32_t pixels[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
        const RECT source{0, 0, 2, 2};
        // Right and bottom are exclusive, so this is 2 x 2 like the source and no scaling takes
        // part.
        const RECT dest{3, 1, 5, 3};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, &dest, pixels, D3DFMT_A8R8G8B8, 8, nullptr,
                                            &source, D3DX_DEFAULT, 0),
                  D3D_OK)
            << pool;
        // Rows are 8 words apart, so a pixel's index is row * 8 + column: the rectangle's first
        // pixel, column 3 of row 1, is word 11.
        const std::vector<uint8_t>& level = Level();
        EXPECT_EQ(Word(level, 1 * 8 + 3), 0x11223344u);
        EXPECT_EQ(Word(level, 1 * 8 + 4), 0x55667788u);
        EXPECT_EQ(Word(level, 2 * 8 + 3), 0x99AABBCCu);
        EXPECT_EQ(Word(level, 2 * 8 + 4), 0xDDEEFF00u);
        EXPECT_EQ(Word(level, 1 * 8 + 2), 0u);  // outside the rectangle nothing is written
        EXPECT_EQ(Word(level, 0), 0u);
    }
}

TEST_F(SurfaceLoad, FormatsConvertThroughEightBitChannels) {
    struct Case {
        D3DFORMAT from;
        D3DFORMAT to;
        uint32_t source;  // one pixel, little-endian in the low bytes
        uint32_t expected;
    };
    // Narrowing keeps the high part of a channel: 80 FF 40 10 becomes 8 F 4 1. Widening fills the
    // full range: 8 becomes 88, and five set bits become FF. A source without alpha gives FF, and
    // alpha 7F falls to 0 in one bit. Truncating and rounding agree on the narrowed values.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 0x80FF4010, 0x8F41},
        {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, 0x8F41, 0x88FF4411},
        {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, 0xFC00, 0xFFFF0000},
        {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, 0x001F, 0x000000FF},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 0x00123456, 0xFF123456},
        {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, 0x7FFFFFFF, 0x7FFF},
        {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, 0x07E0, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        if (m_Surface) m_Surface->Release();
        if (m_Texture) m_Texture->Release();
        MakeTexture(1, 1, c.to, D3DPOOL_MANAGED);
        const RECT source{0, 0, 1, 1};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, &c.source, c.from, 4, nullptr,
                                            &source, D3DX_DEFAULT, 0),
                  D3D_OK);
        // A8R8G8B8 is the one 32-bit target in the table; another would have to be added here, or
        // only its low half would be compared.
        const uint32_t got = c.to == D3DFMT_A8R8G8B8 ? Word(Level(), 0) : Half(Level(), 0);
        EXPECT_EQ(got, c.expected) << c.from << " -> " << c.to;
    }
}

TEST_F(SurfaceLoad, ScalingPicksNearestPixelsAndTheColourKeyClears) {
    MakeTexture(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    // Two pixels stretch over 4 x 2: each covers two columns in both rows. The second equals the
    // colour key, so columns 2 and 3 become zero; word 7 is column 3 of row 1.
    const uint32_t pixels[2] = {0xFF0000FF, 0xFF00FF00};
    const RECT source{0, 0, 2, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, pixels, D3DFMT_A8R8G8B8, 8, nullptr,
                                        &source, D3DX_FILTER_POINT, 0xFF00FF00),
              D3D_OK);
    const std::vector<uint8_t>& level = Level();
    EXPECT_EQ(Word(level, 0), 0xFF0000FFu);
    EXPECT_EQ(Word(level, 1), 0xFF0000FFu);
    EXPECT_EQ(Word(level, 2), 0u);  // keyed out
    EXPECT_EQ(Word(level, 7), 0u);
    EXPECT_EQ(Word(level, 4), 0xFF0000FFu);
}

TEST_F(SurfaceLoad, CompressedBlocksCopyWithTheirPitch) {
    MakeTexture(8, 8, D3DFMT_DXT5, D3DPOOL_MANAGED);
    // 8 x 8 pixels are 2 x 2 blocks of 16 bytes, 64 in all. Each byte holds its own index, so a
    // misplaced row or block shows.
    std::vector<uint8_t> blocks(64);
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i);
    const RECT source{0, 0, 8, 8};
    // Rows of DXT5 blocks are width x 4 bytes apart.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, blocks.data(), D3DFMT_DXT5, 32, nullptr,
                                        &source, D3DX_DEFAULT, 0),
              D3D_OK);
    EXPECT_EQ(Level(), blocks);
    const RECT half{0, 0, 4, 4};
    // The same 4 x 4 size as the source rectangle, but its left edge is not a multiple of 4 and so
    // cuts through blocks.
    const RECT odd{1, 0, 5, 4};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, &odd, blocks.data(), D3DFMT_DXT5, 32, nullptr,
                                        &half, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, blocks.data(), D3DFMT_DXT5, 32, nullptr,
                                        &half, D3DX_DEFAULT, 0),
              D3DERR_INVALIDCALL);  // blocks are not resampled
    // DXT3 has the same block size and pitch, so only the format differs; a mismatch gives a
    // different error from a bad rectangle.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, blocks.data(), D3DFMT_DXT3, 32, nullptr,
                                        &source, D3DX_DEFAULT, 0),
              D3DXERR_INVALIDDATA);
}

TEST_F(SurfaceLoad, BadArgumentsAreRefused) {
    MakeTexture(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    const uint32_t pixels[16] = {};
    const RECT source{0, 0, 4, 4};
    const RECT outside{2, 2, 6, 6};
    // Zero width makes it empty although it is two rows high.
    const RECT empty{1, 1, 1, 3};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(nullptr, nullptr, nullptr, pixels, D3DFMT_A8R8G8B8, 16, nullptr,
                                        &source, 0, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, nullptr, D3DFMT_A8R8G8B8, 16, nullptr,
                                        &source, 0, 0),
              D3DERR_INVALIDCALL);
    // The source rectangle is required, while a null destination rectangle stands for the whole
    // surface.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, pixels, D3DFMT_A8R8G8B8, 16, nullptr,
                                        nullptr, 0, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, &outside, pixels, D3DFMT_A8R8G8B8, 16, nullptr,
                                        &source, 0, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, pixels, D3DFMT_A8R8G8B8, 16, nullptr,
                                        &empty, 0, 0),
              D3DERR_INVALIDCALL);
    // The pitch drops to 4 along with the format, since four one-byte pixels make a row.
    EXPECT_EQ(
        D3DXLoadSurfaceFromMemory(m_Surface, nullptr, nullptr, pixels, D3DFMT_L8, 4, nullptr, &source, 0, 0),
        D3DXERR_INVALIDDATA);
}

}  // namespace
