// PNG decoding through libpng's memory reader: every colour type and bit depth comes out as
// 32-bit B, G, R, A pixels.
#include <png.h>

#include <cstring>

#include "platform/d3d9/d3d9_image_decode.h"

namespace d3d9 {

namespace {

// Compared as raw bytes by LooksLikePng, which checks the size first, so data shorter than eight
// bytes is never read past its end.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Limits the decoded buffer to 16384 x 16384 x 4 bytes, which is 2^30, so the byte count fits even
// a 32-bit size_t.
constexpr uint32_t kPngMaxSide = 16384;

}  // namespace

bool LooksLikePng(const uint8_t* data, UINT size) {
    return data != nullptr && size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

bool DecodePng(const uint8_t* data, UINT size, DecodedImage* out, const char** why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        *why = "PNG header malformed";
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kPngMaxSide || image.height > kPngMaxSide) {
        // After a successful begin call libpng holds read state for the image, so each refusal
        // before the finish call has to free it.
        png_image_free(&image);
        *why = "PNG size out of range";
        return false;
    }
    if (!WithinPixelBudget(image.width, image.height)) {
        png_image_free(&image);
        *why = "PNG has more pixels than a texture";
        return false;
    }
    if (!WithinTextureSides(image.width, image.height)) {
        png_image_free(&image);
        *why = "PNG is wider or taller than a texture";
        return false;
    }
    // Read before the next line overwrites the format: BGRA output carries an alpha byte whether
    // or not the file had one.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(size_t(image.width) * image.height * 4);
    // A row stride of 0 means tightly packed, top-down rows. The null background is enough because
    // BGRA output keeps alpha instead of compositing it away.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        *why = "PNG data damaged or short";
        return false;
    }
    out->width = image.width;
    out->height = image.height;
    out->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    out->pixels = std::move(pixels);
    return true;
}

}  // namespace d3d9
