// BMP, JPEG and PNG images through the texture loaders the game calls: 24- and 32-bit BMP both
// row orders, baseline, progressive and arithmetic-coded JPEG of a few sizes and qualities, PNG with and without alpha; each
// accepted image is created as a texture (as stored, resized to powers of two, converted to
// R32F, at a size of its own) and every level read back.
#include "datakit/image_file_writer.h"
#include "graphics_rig.h"

namespace fuzz_image {

std::vector<uint8_t> Pixels(size_t count) {
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(i * 29 + 7);
    return pixels;
}

std::vector<FuzzSeed> Seeds() {
    return {
        {"bgr_3x2.bmp", imagefile::WriteBmp(3, 2, 24, Pixels(18))},
        {"bgra_4x4_topdown.bmp", imagefile::WriteBmp(4, 4, 32, Pixels(64), true)},
        {"rgb_8x8.jpg", imagefile::WriteJpeg(8, 8, Pixels(8 * 8 * 3))},
        {"rgb_17x9_q40.jpg", imagefile::WriteJpeg(17, 9, Pixels(17 * 9 * 3), 40)},
        {"rgb_16x16_progressive.jpg", imagefile::WriteJpeg(16, 16, Pixels(16 * 16 * 3), 90, imagefile::JpegCoding::kProgressive)},
        {"rgb_33x7_q30_progressive.jpg",
         imagefile::WriteJpeg(33, 7, Pixels(33 * 7 * 3), 30, imagefile::JpegCoding::kProgressive)},
        {"rgb_16x16_arithmetic.jpg", imagefile::WriteJpeg(16, 16, Pixels(16 * 16 * 3), 90, imagefile::JpegCoding::kArithmetic)},
        {"rgb_9x24_q50_arithmetic.jpg",
         imagefile::WriteJpeg(9, 24, Pixels(9 * 24 * 3), 50, imagefile::JpegCoding::kArithmetic)},
        {"bgra_3x3.png", imagefile::WritePng(3, 3, Pixels(36))},
        {"bgr_5x2.png", imagefile::WritePng(5, 2, Pixels(40), false)},
    };
}

void Run(const uint8_t* data, size_t size) { fuzzgfx::DriveImageFile(data, size); }

}  // namespace fuzz_image

VO_FUZZ_TARGET(image)
