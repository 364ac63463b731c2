// TGA images through the texture loaders the game calls: 24- and 32-bit true colour and 8-bit
// grey, bottom-up and top-down, with an id field; each accepted image is created as a texture
// (as stored, resized to powers of two, converted to R32F, at a size of its own) and every
// level read back.
#include "datakit/image_file_writer.h"
#include "graphics_rig.h"

namespace fuzz_tga {

std::vector<uint8_t> Pixels(size_t count) {
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return pixels;
}

std::vector<FuzzSeed> Seeds() {
    std::vector<uint8_t> withId = imagefile::WriteTga(2, 2, 24, Pixels(12));
    // An id field of three bytes between the header and the pixels.
    withId[0] = 3;
    withId.insert(withId.begin() + 18, {'i', 'd', '!'});
    return {
        {"bgra_4x4.tga", imagefile::WriteTga(4, 4, 32, Pixels(64))},
        {"bgr_3x5_topdown.tga", imagefile::WriteTga(3, 5, 24, Pixels(45), false)},
        {"bgr_1x7.tga", imagefile::WriteTga(1, 7, 24, Pixels(21))},
        {"bgr_2x2_id.tga", withId},
        {"grey_3x2.tga", imagefile::WriteTga(3, 2, 8, Pixels(6))},
    };
}

void Run(const uint8_t* data, size_t size) { fuzzgfx::DriveImageFile(data, size); }

}  // namespace fuzz_tga

VO_FUZZ_TARGET(tga)
