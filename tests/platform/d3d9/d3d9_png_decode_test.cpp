/*
 * Sends small PNG files through the writer and back through the decoder, then feeds the decoder
 * damaged copies. A good file must return its pixels, with the decoder and the D3DX info query
 * agreeing on the format. A damaged one must either fail with a reason or yield a buffer that
 * matches its stated size.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/d3d9/d3d9_image_decode.h"
#include "platform/d3d9/d3d9_texture_load.h"
#include "datakit/image_file_writer.h"

namespace {

// 2 x 2 B, G, R, A pixels, each distinct.
const std::vector<uint8_t> kPngPixels = {1, 2, 3, 4, 10, 20, 30, 40, 50, 60, 70, 80, 200, 150, 100, 255};

TEST(PngDecode, PixelsComeOutAsBgraWithTheAlphaChannelDecidingTheFormat) {
    struct Case {
        bool alpha;
        D3DFORMAT format;
    };
    for (const Case& c : {Case{true, D3DFMT_A8R8G8B8}, Case{false, D3DFMT_X8R8G8B8}}) {
        const std::vector<uint8_t> file = imagefile::WritePng(2, 2, kPngPixels, c.alpha);
        ASSERT_FALSE(file.empty());
        EXPECT_TRUE(d3d9::LooksLikePng(file.data(), UINT(file.size())));
        d3d9::DecodedImage image;
        const char* why = nullptr;
        ASSERT_TRUE(d3d9::DecodePng(file.data(), UINT(file.size()), &image, &why)) << why;
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.format, c.format);
        ASSERT_EQ(image.pixels.size(), 16u);
        // Without alpha every fourth byte must read 255, so byte 3 is expected as 255 and not as
        // the 4 in the source pixels.
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(image.pixels[i], (i % 4 == 3 && !c.alpha) ? 255 : kPngPixels[i]) << c.alpha << " byte " << i;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
        EXPECT_EQ(info.Format, c.format);
    }
}

TEST(PngDecode, DamagedAndTruncatedFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = imagefile::WritePng(2, 2, kPngPixels);
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced by
    // its number.
    std::mt19937 random(125);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = good;
        if (round % 3 == 0) {
            // Keeps from 8 bytes up to one less than the whole file: the 8-byte PNG signature
            // survives and something is always lost.
            damaged.resize(8 + random() % (good.size() - 8));
        } else {
            for (int flips = 0; flips < 3; ++flips) damaged[8 + random() % (damaged.size() - 8)] ^= uint8_t(1 + random() % 255);
        }
        d3d9::DecodedImage image;
        const char* why = nullptr;
        if (!d3d9::DecodePng(damaged.data(), UINT(damaged.size()), &image, &why)) {
            EXPECT_NE(why, nullptr) << round;
        } else {
            // Success is allowed because flips can hit the same byte and cancel out; the buffer
            // must then hold 4 bytes for each pixel.
            EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 4) << round;
        }
    }
    // Twenty bytes end inside the PNG header chunk, after the width and before the height.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(good.data(), 20, nullptr), D3DXERR_INVALIDDATA);
}

}  // namespace
