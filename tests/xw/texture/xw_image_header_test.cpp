#include "xw/texture/xw_image_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "xw/texture/xw_texture_record.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& b, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

XwTexture Record(uint32_t code, uint32_t layout, uint16_t w, uint16_t h, uint16_t levels) {
    XwTexture r{};
    r.m_FormatWord = code | (layout << 8);
    r.m_Width = w;
    r.m_Height = h;
    r.m_Levels = levels;
    return r;
}

TEST(ImageHeader, Untwiddles4x4EightBit) {
    std::vector<uint8_t> src(16), dst(16);
    for (int i = 0; i < 16; ++i) src[i] = uint8_t(i);
    xwUntwiddle(dst.data(), src.data(), 4, 4, 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15}));
}

TEST(ImageHeader, WideTwiddledImageIsSquaresSideBySide) {
    // 64 x 16, 16-bit: four 16 x 16 squares; tag each source pixel with (square, index).
    std::vector<uint16_t> src(64 * 16), dst(64 * 16);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = uint16_t(i);
    xwUntwiddle(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), 64, 16,
                2);
    std::vector<uint16_t> square(256);
    for (int j = 0; j < 4; ++j) {
        std::vector<uint16_t> srcSquare(src.begin() + j * 256, src.begin() + (j + 1) * 256);
        xwUntwiddle(reinterpret_cast<uint8_t*>(square.data()),
                    reinterpret_cast<const uint8_t*>(srcSquare.data()), 16, 16, 2);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(dst[y * 64 + j * 16 + x], square[y * 16 + x]) << j << " " << x;
    }
    // Pixel 2 of square 1 (bit 1 set: row 1) lands at column 16, row 1.
    EXPECT_EQ(dst[1 * 64 + 16], 256 + 2);
}

TEST(ImageHeader, TallTwiddledImageIsSquaresStacked) {
    std::vector<uint32_t> src(4 * 8), dst(4 * 8);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = i;
    xwUntwiddle(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), 4, 8,
                4);
    EXPECT_EQ(dst[4 * 4 + 0], 16u);  // second square starts at row 4
    EXPECT_EQ(dst[4 * 4 + 1], 17u);
    EXPECT_EQ(dst[5 * 4 + 0], 18u);
    EXPECT_EQ(dst[7 * 4 + 3], 31u);
}

struct SizeCase {
    uint32_t code, layout, w, h, expected;
};

TEST(ImageHeader, SizesForTheWorkedCases) {
    const SizeCase cases[] = {
        {6, 0x7c, 256, 256, 87376 + 128},     // DXT5 mips: 7 levels at 1 byte per pixel
        {6, 0x7b, 256, 256, 65536 + 128},     // no mips
        {6, 0x71, 4, 4, 64 + 16 + 16 + 128},  // twiddled mips 4, 2, 1 (levels rounded to 16)
        {5, 0x72, 3, 3, 32 + 128},            // 18 bytes rounded up
        {0, 0x70, 8, 8, 64 + 128},
        {6, 0x7c, 12, 12, 144 + 128},  // side no power of two: one level
        {22, 0x72, 8, 8, 0},           // unsupported codes
        {27, 0x72, 8, 8, 0},
        {255, 0x70, 8, 8, 0},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(xwGetDDSImageSize(c.w, c.h, c.code | (c.layout << 8)), c.expected)
            << c.code << " " << c.layout;
    EXPECT_EQ(xwImageDataSize(8, 8, 16, 0, false), 128u);
    EXPECT_EQ(xwImageDataSize(8, 2, 32, 4, false), 64u + 16 + 16 + 16);
}

struct HeaderCase {
    uint32_t code, layout, flags, pfFlags, fourCC, caps, bits, aMask;
};

TEST(ImageHeader, FlagsCapsAndMasksByLayout) {
    const HeaderCase cases[] = {
        {6, 0x70, 0x100f, 0x41, 0, 0x1000, 32, 0xff000000},
        {3, 0x72, 0x100f, 0x40, 0, 0x1000, 16, 0},
        {4, 0x71, 0x2100f, 0x41, 0, 0x401008, 16, 0xf000},
        {7, 0x73, 0x81007, 0x4, 0x31545844, 0x1000, 32, 0},
        {6, 0x78, 0xa1007, 0x5, 0x33545844, 0x401008, 32, 0xff000000},
        {21, 0x7c, 0xa1007, 0x5, 0x35545844, 0x401008, 32, 0xff000000},
    };
    for (const HeaderCase& c : cases) {
        const XwTexture r = Record(c.code, c.layout, 16, 16, 1);
        std::vector<uint8_t> out(xwGetDDSImageSize(16, 16, r.m_FormatWord));
        std::vector<uint8_t> data(out.size(), 0xab);
        ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), data.data(), data.size(), r));
        EXPECT_EQ(Word(out, 0), 0x20534444u);
        EXPECT_EQ(Word(out, 4), 124u);
        EXPECT_EQ(Word(out, 8), c.flags) << c.layout;
        EXPECT_EQ(Word(out, 12), 16u);
        EXPECT_EQ(Word(out, 16), 16u);
        EXPECT_EQ(Word(out, 28), 1u);
        EXPECT_EQ(Word(out, 76), 32u);
        EXPECT_EQ(Word(out, 80), c.pfFlags) << c.layout;
        EXPECT_EQ(Word(out, 84), c.fourCC) << c.layout;
        EXPECT_EQ(Word(out, 88), c.bits);
        EXPECT_EQ(Word(out, 104), c.aMask);
        EXPECT_EQ(Word(out, 108), c.caps) << c.layout;
        const uint32_t linear =
            (c.flags & 8) ? 16 * c.bits / 8 : xwImageDataSize(16, 16, c.bits, 1, c.layout >= 0x73);
        EXPECT_EQ(Word(out, 20), linear) << c.layout;
    }
}

TEST(ImageHeader, RowOrderPixelsCopiedAndTwiddledUntwiddled) {
    XwTexture r = Record(0, 0x70, 4, 4, 1);
    std::vector<uint8_t> src(16);
    for (int i = 0; i < 16; ++i) src[i] = uint8_t(i);
    std::vector<uint8_t> out(xwGetDDSImageSize(4, 4, r.m_FormatWord));
    ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), r));
    EXPECT_EQ(out[128 + 4], 2);
    r.m_FormatWord = 0 | (0x72 << 8);
    ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), r));
    EXPECT_EQ(0, std::memcmp(out.data() + 128, src.data(), 16));
}

// The record may claim more levels than the buffer was sized for, and DXT1 holds half of what the
// size rule counts: neither may read or write past the real sizes (ASan watches the exact-size
// heap blocks).
TEST(ImageHeader, CopyIsBoundedByBufferAndSource) {
    {
        // 8 x 8 twiddled 32-bit, record claims 4 levels; buffer sized for 4 (8, 4, 2, 1), source
        // holds only level 0.
        const XwTexture r = Record(6, 0x71, 8, 8, 4);
        std::vector<uint8_t> out(xwGetDDSImageSize(8, 8, r.m_FormatWord));
        std::vector<uint8_t> src(8 * 8 * 4, 7);
        ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), r));
        EXPECT_EQ(out[128], 7);
        EXPECT_EQ(out[128 + 256], 0);  // level 1 not invented
    }
    {
        // Row order with mips claimed in the record: 15 levels of an 8 x 8 image against a
        // one-level buffer.
        const XwTexture r = Record(6, 0x72, 8, 8, 15);
        std::vector<uint8_t> out(xwGetDDSImageSize(8, 8, r.m_FormatWord));
        ASSERT_EQ(out.size(), 256u + 128);
        std::vector<uint8_t> src(1024, 3);
        ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), r));
        EXPECT_EQ(out.back(), 3);
    }
    {
        // DXT1 16 x 16: 128 real bytes, the rule counts 256.
        const XwTexture r = Record(7, 0x73, 16, 16, 1);
        std::vector<uint8_t> out(xwGetDDSImageSize(16, 16, r.m_FormatWord));
        std::vector<uint8_t> src(128, 9);
        ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), r));
        EXPECT_EQ(out[128 + 127], 9);
        EXPECT_EQ(out[128 + 128], 0);
    }
}

TEST(ImageHeader, WriterRejectsUnsupportedCodeAndTinyBuffer) {
    std::vector<uint8_t> out(256);
    std::vector<uint8_t> src(64);
    EXPECT_FALSE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), Record(22, 0x72, 4, 4, 1)));
    EXPECT_FALSE(xwWriteDDSImage(out.data(), 100, src.data(), src.size(), Record(6, 0x72, 4, 4, 1)));
}

TEST(ImageHeader, HugeOrShortRecordsNeverReachPastTheSourceOrTheRoom) {
    // Records as model data may carry them, each with a 16-byte source and room for 64 pixel
    // bytes; the sentinel bytes after the room must stay as they are.
    struct Case {
        const char* name;
        XwTexture record;
        bool written;
    } cases[] = {
        {"32-bit twiddled 16384 x 8192 (its size wraps in 32 bits)", Record(6, 0x70, 16384, 8192, 1), false},
        {"32-bit twiddled with mips 16384 x 16384", Record(6, 0x71, 16384, 16384, 3), false},
        {"16-bit twiddled 2048 x 2048", Record(2, 0x70, 2048, 2048, 1), false},
        {"32-bit twiddled 65535 x 1024", Record(6, 0x70, 65535, 1024, 1), true},
        {"32-bit twiddled 1024 x 1024 with mips", Record(6, 0x71, 1024, 1024, 11), true},
        {"32-bit row order 65535 x 65535", Record(6, 0x72, 65535, 65535, 1), true},
        {"DXT5 with mips 65535 x 65535", Record(6, 0x7c, 65535, 65535, 15), true},
        {"8-bit twiddled 4 x 4 (fits the source)", Record(0, 0x70, 4, 4, 1), true},
    };
    constexpr size_t kRoom = kXwDdsHeaderBytes + 64;
    for (const Case& c : cases) {
        std::vector<uint8_t> src(16, 0x5a);
        std::vector<uint8_t> out(kRoom + 4096, 0xcd);
        EXPECT_EQ(xwWriteDDSImage(out.data(), kRoom, src.data(), src.size(), c.record), c.written) << c.name;
        for (size_t i = kRoom; i < out.size(); ++i) ASSERT_EQ(out[i], 0xcd) << c.name << " byte " << i;
        if (c.written) {
            EXPECT_EQ(Word(out, 0), 0x20534444u) << c.name;
        }
    }
    // A level is untwiddled only when the whole of it is in the source.
    std::vector<uint8_t> src(16);
    for (int i = 0; i < 16; ++i) src[i] = uint8_t(i);
    std::vector<uint8_t> out(kRoom, 0xcd);
    ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), 15, Record(0, 0x70, 4, 4, 1)));
    EXPECT_EQ(out[kXwDdsHeaderBytes], 0xcd);
    ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), nullptr, 0, Record(0, 0x70, 4, 4, 1)));
    EXPECT_EQ(out[kXwDdsHeaderBytes], 0xcd);
    ASSERT_TRUE(xwWriteDDSImage(out.data(), out.size(), src.data(), src.size(), Record(0, 0x70, 4, 4, 1)));
    EXPECT_EQ(out[kXwDdsHeaderBytes + 2], 4);
}

}  // namespace
