// DDS images through the texture loaders the game calls: uncompressed mask formats, DXT1 to
// DXT5 with and without mip chains, the float FourCCs and cube maps; each accepted image is
// created as a texture (as stored, resized to powers of two, converted to R32F, at a size of its
// own, as a cube map) and every level read back.
#include "datakit/image_file_writer.h"
#include "graphics_rig.h"

namespace fuzz_dds {

std::vector<FuzzSeed> Seeds() {
    using imagefile::DdsMasks;
    using imagefile::DdsOptions;
    auto dds = [](D3DFORMAT format, uint32_t width, uint32_t height, uint32_t levels, const DdsMasks& masks = {}) {
        DdsOptions options;
        options.format = format;
        options.width = width;
        options.height = height;
        options.levels = levels;
        return imagefile::WriteDds(options, masks);
    };
    const uint32_t faces[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    return {
        {"argb_4x4.dds", dds(D3DFMT_A8R8G8B8, 4, 4, 1)},
        {"xrgb_8x2_mips.dds", dds(D3DFMT_X8R8G8B8, 8, 2, 4)},
        {"dxt1_8x8_mips.dds", dds(D3DFMT_DXT1, 8, 8, 4)},
        {"dxt3_4x12.dds", dds(D3DFMT_DXT3, 4, 12, 1)},
        {"dxt5_6x6_mips.dds", dds(D3DFMT_DXT5, 6, 6, 3)},
        {"rgb565_4x2.dds", dds(D3DFMT_UNKNOWN, 4, 2, 1, DdsMasks{16, 0xF800, 0x07E0, 0x001F, 0})},
        {"argb4444_2x2.dds", dds(D3DFMT_UNKNOWN, 2, 2, 2, DdsMasks{16, 0x0F00, 0x00F0, 0x000F, 0xF000})},
        {"r32f_3x2.dds", imagefile::WriteR32fDds(3, 2, {0.0f, 0.5f, 1.0f, -1.0f, 2.0f, 0.25f})},
        {"cube_2.dds", imagefile::WriteCubeDds(2, faces)},
    };
}

void Run(const uint8_t* data, size_t size) { fuzzgfx::DriveImageFile(data, size); }

}  // namespace fuzz_dds

VO_FUZZ_TARGET(dds)
