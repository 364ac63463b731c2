// Direct3D formats as GL texture storage, upload formats and swizzles.
#pragma once

#include <GL/glcorearb.h>

#include <array>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9::gl {

struct GlFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;     // upload format (0 for compressed formats)
    GLenum type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
};

// False (logged once, naming the value) for formats with no GL equivalent.
bool ToGlFormat(D3DFORMAT format, GlFormat* out);

// Depth textures that a sampler reads through the hardware comparison (the result of testing the
// lookup's reference depth against the stored one) rather than as depth values: D24S8 compares,
// the readable INTZ returns its depth.
bool SamplesWithComparison(D3DFORMAT format);

// Whether a shader that fetches each texel of this format and writes it to a target of the same
// format stores the bits it read: the unsigned-normalised 8-bit and the float formats, with the
// channels they store unswizzled.
bool FetchKeepsBits(const GlFormat& format);

// A D3DCOLOR (A8R8G8B8) as GL's red, green, blue and alpha from 0 to 1.
inline std::array<GLfloat, 4> ColorFloats(D3DCOLOR color) {
    return {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
            ((color >> 24) & 0xFF) / 255.0f};
}

}  // namespace d3d9::gl
