// The files the boot's world layers read whatever the stage: the textures of the sea, smoke and
// track marks, and the stages' polygon collision files (stage 1's ground, a small floor for the
// others).
#include <cstdio>

#include "datakit/col_writer.h"
#include "datakit/image_file_writer.h"
#include "physics/shape_library.h"
#include "render/water/ocean.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using namespace imagefile;

constexpr uint32_t kCollisionAttribute = 0x8000;
// A ground-type surface of the plain material (shots that miss raise road dust on it).
constexpr uint32_t kGroundAttribute = 0x800000;

// A repeatable pseudo-random byte sequence (a linear congruential generator).
class Noise {
public:
    explicit Noise(uint32_t seed) : m_State(seed) {}
    uint8_t Next() {
        m_State = m_State * 1664525u + 1013904223u;
        return static_cast<uint8_t>(m_State >> 24);
    }

private:
    uint32_t m_State;
};

std::vector<uint8_t> Pixels(uint32_t width, uint32_t height, uint32_t channels, uint32_t seed, uint8_t base) {
    Noise noise(seed);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = channels == 4 && i % 4 == 3 ? 255 : static_cast<uint8_t>(base + noise.Next() / 4);
    }
    return pixels;
}

std::vector<uint8_t> ColourDds(uint32_t edge, uint8_t fill) {
    DdsOptions options;
    options.width = options.height = edge;
    options.fill = fill;
    return WriteDds(options);
}

void WriteTextures(SampleWriter& out) {
    const std::string folder = "fs/texture/";
    const uint32_t faces[6] = {0xFF6080C0u, 0xFF5070B0u, 0xFFA0C0E0u, 0xFF304060u, 0xFF7090D0u, 0xFF6080B0u};
    out.Write(folder + "cubemap-evul.dds", WriteCubeDds(8, faces));
    out.Write(folder + "whitenoise.bmp", WriteBmp(64, 64, 24, Pixels(64, 64, 3, 1, 0)));
    for (int32_t i = 0; i < 2; ++i) {
        std::vector<float> heights(16 * 16);
        for (size_t k = 0; k < heights.size(); ++k) heights[k] = float((k * (i + 3)) % 17) / 16.0f;
        out.Write(folder + "waterdmap" + std::to_string(i) + ".dds", WriteR32fDds(16, 16, heights));
        out.Write(folder + "wave" + std::to_string(i) + ".dds", ColourDds(16, static_cast<uint8_t>(0x70 + 0x20 * i)));
    }
    out.Write(folder + "fresnel_water_linear.bmp", WriteBmp(64, 4, 24, Pixels(64, 4, 3, 2, 96)));
    for (uint32_t i = 0; i < Ocean::kCausticsCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "caustics%02u.jpg", i);
        out.Write(folder + name, WriteJpeg(32, 32, Pixels(32, 32, 3, 10 + i, 128), 80));
    }
    out.Write(folder + "smoke.dds", ColourDds(16, 0xC0));
    out.Write(folder + "ZEZ2_M_E_LS_M8C_Tracked.dds", ColourDds(16, 0x50));
    out.Write(folder + "track_of_car_on_road.dds", ColourDds(16, 0x40));
    out.Write(folder + "track_of_car_on_grass.png", WritePng(16, 16, Pixels(16, 16, 4, 3, 40)));
}

// Stage 1's ground: two triangles over the whole ground, wound so that their face turns up.
testsupport::ColFileDesc StageOneGround() {
    const StageGround& g = kStageOneGround;
    const testsupport::ColTri near = {g.minX, g.top, g.maxZ, g.maxX, g.top, g.maxZ, g.maxX, g.top, g.minZ};
    const testsupport::ColTri far = {g.minX, g.top, g.maxZ, g.maxX, g.top, g.minZ, g.minX, g.top, g.minZ};
    return testsupport::ColFileDesc({testsupport::ColGroupDesc(kGroundAttribute, {near, far})});
}

void WriteCollision(SampleWriter& out) {
    using testsupport::ColGroupDesc;
    for (int32_t i = 0;; ++i) {
        const std::string path = ShapeLibrary_GetPolygonFilePath(i);
        if (path.empty()) break;
        const bool stageOne = path == std::string("fs/collision/") + kStageOneCollisionFile;
        testsupport::ColFileDesc floor({ColGroupDesc(kCollisionAttribute, {testsupport::kColFloorA, testsupport::kColFloorB})});
        out.Write(path, testsupport::BuildColFile(stageOne ? StageOneGround() : floor));
    }
}

}  // namespace

void WriteWorldFiles(SampleWriter& out) {
    WriteTextures(out);
    WriteCollision(out);
}

}  // namespace sampledata
