/*
 * Maps each supported Direct3D format to GL storage, an upload layout and a swizzle that makes
 * absent channels read as Direct3D defines them. ToGlFormat is the table; small helpers build its
 * entries, each taking and returning a GlFormat by value so that they can be nested. The two
 * predicates answer questions the table alone does not settle: whether a texel copy through a
 * shader is exact, and whether a depth texture is sampled by comparison. Nothing here calls GL or
 * keeps state.
 */
#include "platform/d3d9/gl_formats.h"

#include <string>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9::gl {
namespace {

// The swizzle stays the identity and the flags stay false, which suits formats whose channels all
// exist in GL.
GlFormat Make(GLenum internalFormat, GLenum format, GLenum type) {
    GlFormat f;
    f.internalFormat = internalFormat;
    f.format = format;
    f.type = type;
    return f;
}

GlFormat Swizzled(GlFormat f, GLint r, GLint g, GLint b, GLint a) {
    f.swizzle[0] = r;
    f.swizzle[1] = g;
    f.swizzle[2] = b;
    f.swizzle[3] = a;
    return f;
}

// The upload format and type stay 0: compressed data is passed to GL with its internal format
// alone.
GlFormat Compressed(GLenum internalFormat) {
    GlFormat f;
    f.internalFormat = internalFormat;
    f.compressed = true;
    return f;
}

// The stencil flag is separate from the GL enums, so it has to agree with the internal format
// passed in.
GlFormat Depth(GLenum internalFormat, GLenum format, GLenum type, bool stencil) {
    GlFormat f = Make(internalFormat, format, type);
    f.depth = true;
    f.stencil = stencil;
    // A sampled depth texture reads its depth in every channel.
    return Swizzled(f, GL_RED, GL_RED, GL_RED, GL_RED);
}

// Compressed S3TC formats (EXT_texture_compression_s3tc, part of Mesa).
constexpr GLenum kDxt1 = 0x83F1;
constexpr GLenum kDxt3 = 0x83F2;
constexpr GLenum kDxt5 = 0x83F3;

}  // namespace

// Counts the channels the storage really has and requires each to be read from its own place.
// A8R8G8B8 passes; X8R8G8B8 fails, since its alpha reads as one and would overwrite the stored
// byte. R32F passes although green, blue and alpha read as one, because only red is stored.
// Storage not listed is refused.
bool FetchKeepsBits(const GlFormat& format) {
    int channels = 0;
    switch (format.internalFormat) {
        case GL_R8:
        case GL_R16F:
        case GL_R32F: channels = 1; break;
        case GL_RG8:
        case GL_RG16F:
        case GL_RG32F: channels = 2; break;
        case GL_RGBA8:
        case GL_RGBA16F:
        case GL_RGBA32F: channels = 4; break;
        default: return false;
    }
    // Relies on GL_RED, GL_GREEN, GL_BLUE and GL_ALPHA being consecutive values.
    for (int i = 0; i < channels; ++i)
        if (format.swizzle[i] != static_cast<GLint>(GL_RED + i)) return false;
    return true;
}

// Writes *out only when it returns true; for an unknown format the caller's value stays as it was.
bool ToGlFormat(D3DFORMAT format, GlFormat* out) {
    switch (format) {
        // The name lists channels from the highest bits down, so in little-endian memory the bytes
        // run blue, green, red, alpha, which is GL_BGRA. A8B8G8R8 below runs the other way and
        // uploads as GL_RGBA.
        case D3DFMT_A8R8G8B8: *out = Make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); return true;
        // The X bits hold no defined value, so alpha is forced to one instead of being read from
        // them.
        case D3DFMT_X8R8G8B8:
            *out = Swizzled(Make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
            return true;
        case D3DFMT_A8B8G8R8: *out = Make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); return true;
        case D3DFMT_X8B8G8R8:
            *out = Swizzled(Make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
            return true;
        case D3DFMT_R8G8B8: *out = Make(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); return true;
        case D3DFMT_R5G6B5: *out = Make(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); return true;
        // The _REV types put the first component in the lowest bits: with GL_BGRA, blue is lowest
        // and alpha is the top bit, as in the Direct3D layout.
        case D3DFMT_A1R5G5B5: *out = Make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); return true;
        case D3DFMT_X1R5G5B5:
            *out = Swizzled(Make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV), GL_RED, GL_GREEN, GL_BLUE,
                            GL_ONE);
            return true;
        case D3DFMT_A4R4G4B4: *out = Make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); return true;
        case D3DFMT_X4R4G4B4:
            *out = Swizzled(Make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV), GL_RED, GL_GREEN, GL_BLUE,
                            GL_ONE);
            return true;
        case D3DFMT_A2R10G10B10: *out = Make(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); return true;
        case D3DFMT_A2B10G10R10: *out = Make(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); return true;
        // Alpha-only data is kept in the red channel; colour reads as zero and alpha comes from
        // red.
        case D3DFMT_A8: *out = Swizzled(Make(GL_R8, GL_RED, GL_UNSIGNED_BYTE), GL_ZERO, GL_ZERO, GL_ZERO, GL_RED); return true;
        case D3DFMT_L8: *out = Swizzled(Make(GL_R8, GL_RED, GL_UNSIGNED_BYTE), GL_RED, GL_RED, GL_RED, GL_ONE); return true;
        case D3DFMT_L16:
            *out = Swizzled(Make(GL_R16, GL_RED, GL_UNSIGNED_SHORT), GL_RED, GL_RED, GL_RED, GL_ONE);
            return true;
        // Luminance is the low byte and lands in red, alpha is the high byte and lands in green.
        case D3DFMT_A8L8: *out = Swizzled(Make(GL_RG8, GL_RG, GL_UNSIGNED_BYTE), GL_RED, GL_RED, GL_RED, GL_GREEN); return true;
        case D3DFMT_V8U8: *out = Swizzled(Make(GL_RG8_SNORM, GL_RG, GL_BYTE), GL_RED, GL_GREEN, GL_ONE, GL_ONE); return true;
        case D3DFMT_Q8W8V8U8: *out = Make(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE); return true;
        case D3DFMT_G16R16: *out = Swizzled(Make(GL_RG16, GL_RG, GL_UNSIGNED_SHORT), GL_RED, GL_GREEN, GL_ONE, GL_ONE); return true;
        case D3DFMT_A16B16G16R16: *out = Make(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); return true;
        // Channels that a one- or two-channel float format lacks read as one, where GL by default
        // would give zero for green and blue.
        case D3DFMT_R16F: *out = Swizzled(Make(GL_R16F, GL_RED, GL_HALF_FLOAT), GL_RED, GL_ONE, GL_ONE, GL_ONE); return true;
        case D3DFMT_G16R16F: *out = Swizzled(Make(GL_RG16F, GL_RG, GL_HALF_FLOAT), GL_RED, GL_GREEN, GL_ONE, GL_ONE); return true;
        case D3DFMT_A16B16G16R16F: *out = Make(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); return true;
        case D3DFMT_R32F: *out = Swizzled(Make(GL_R32F, GL_RED, GL_FLOAT), GL_RED, GL_ONE, GL_ONE, GL_ONE); return true;
        case D3DFMT_G32R32F: *out = Swizzled(Make(GL_RG32F, GL_RG, GL_FLOAT), GL_RED, GL_GREEN, GL_ONE, GL_ONE); return true;
        case D3DFMT_A32B32G32R32F: *out = Make(GL_RGBA32F, GL_RGBA, GL_FLOAT); return true;
        case D3DFMT_DXT1: *out = Compressed(kDxt1); return true;
        // DXT2 has the same block layout as DXT3, and DXT4 the same as DXT5; they differ only in
        // whether the colour is premultiplied by alpha, which does not affect storage.
        case D3DFMT_DXT2:
        case D3DFMT_DXT3: *out = Compressed(kDxt3); return true;
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: *out = Compressed(kDxt5); return true;
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE: *out = Depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false); return true;
        case D3DFMT_D24X8: *out = Depth(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false); return true;
        case D3DFMT_D32: *out = Depth(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false); return true;
        case D3DFMT_D32F_LOCKABLE: *out = Depth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false); return true;
        // These three share storage and swizzle, so the GlFormat cannot tell them apart;
        // SamplesWithComparison therefore needs the D3DFORMAT itself.
        case D3DFMT_D24S8:
        case D3DFMT_D24FS8:
        case D3DFMT_INTZ:
            *out = Depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);
            return true;
        default: {
            // The number is part of the key so that each unknown format is reported once, not just
            // the first one met.
            const std::string key = "format-" + std::to_string(format);
            LogOnce(key.c_str(), "format %u has no GL equivalent", static_cast<unsigned>(format));
            return false;
        }
    }
}

bool SamplesWithComparison(D3DFORMAT format) { return format == D3DFMT_D24S8; }

}  // namespace d3d9::gl
