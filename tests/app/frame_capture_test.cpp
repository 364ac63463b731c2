#include <gtest/gtest.h>

#include <vector>

#include "app/frame_capture.h"

namespace {

// B, G, R, X rows with `padding` spare bytes after each.
std::vector<uint8_t> Halves(uint32_t width, uint32_t height, uint32_t padding) {
    const uint32_t pitch = width * 4 + padding;
    std::vector<uint8_t> image(size_t{pitch} * height, 0xEE);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image[size_t{y} * pitch + x * 4];
            const bool left = x < width / 2;
            p[0] = left ? 0 : 200, p[1] = 10, p[2] = left ? 250 : 0, p[3] = 255;
        }
    }
    return image;
}

TEST(FrameCapture, ReducesRowsByAreaAverageAndSkipsThePitchPadding) {
    struct Case {
        uint32_t width, height, padding;
    };
    for (const Case& c : {Case{64, 36, 0}, Case{640, 360, 12}, Case{32, 18, 4}, Case{8, 2, 8}, Case{1024, 768, 0}}) {
        const std::vector<uint8_t> image = Halves(c.width, c.height, c.padding);
        const std::vector<uint8_t> small = FrameCapture_Reduce(image.data(), c.width, c.height, c.width * 4 + c.padding);
        const uint32_t rows = FrameCapture_Height(c.width, c.height);
        ASSERT_EQ(small.size(), size_t{kFrameCaptureWidth} * rows * 3);
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < kFrameCaptureWidth; ++x) {
                const uint8_t* p = &small[(size_t{y} * kFrameCaptureWidth + x) * 3];
                const bool left = x < kFrameCaptureWidth / 2;
                EXPECT_EQ(p[0], left ? 250 : 0) << c.width << " at " << x << "," << y;
                EXPECT_EQ(p[1], 10);
                EXPECT_EQ(p[2], left ? 0 : 200);
            }
        }
    }
}

TEST(FrameCapture, KeepsTheScreensAspectWithinItsBounds) {
    struct Case {
        uint32_t width, height, rows;
    };
    for (const Case& c : {Case{1920, 1080, 180}, Case{1280, 720, 180}, Case{1024, 768, 240}, Case{8, 2, 80},
                          Case{1360, 768, 181}, Case{1, 1000, kFrameCaptureMaxHeight}, Case{4000000000u, 1, 1},
                          Case{0, 768, 0}, Case{1024, 0, 0}}) {
        EXPECT_EQ(FrameCapture_Height(c.width, c.height), c.rows) << c.width << " x " << c.height;
    }
}

TEST(FrameCapture, RefusesAPitchShorterThanARowAndEncodesABinaryPpm) {
    const std::vector<uint8_t> image = Halves(64, 36, 0);
    const std::vector<uint8_t> black = FrameCapture_Reduce(image.data(), 64, 36, 64 * 4 - 4);
    EXPECT_EQ(black, std::vector<uint8_t>(black.size(), 0));
    EXPECT_EQ(FrameCapture_Reduce(nullptr, 64, 36, 256), black);
    const std::string ppm = FrameCapture_EncodePpm({1, 2, 3, 4, 5, 6}, 2, 1);
    EXPECT_EQ(ppm, std::string("P6\n2 1\n255\n\x01\x02\x03\x04\x05\x06", 17));
}

}  // namespace
