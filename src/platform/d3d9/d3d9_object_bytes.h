// What the live device objects hold, for the soak report: by kind, how many there are, the bytes
// of the images and data the back end keeps for them, and the bytes of the stand-in's CPU copies.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace d3d9 {

struct ObjectBytes {
    // Textures and standalone surfaces drawn into (render-target or depth usage).
    uint64_t renderTargets = 0;
    uint64_t renderTargetBytes = 0;
    std::map<std::string, uint64_t> renderTargetSizes;  // "1024x768" -> how many
    // Sampled textures (cube maps included) and standalone surfaces of other use.
    uint64_t textures = 0;
    uint64_t textureBytes = 0;
    // CPU copies of texture levels and surfaces.
    uint64_t shadowBytes = 0;
    // Vertex and index buffers; their data is their CPU copy.
    uint64_t buffers = 0;
    uint64_t bufferBytes = 0;
    // Vertex and pixel shaders.
    uint64_t shaders = 0;
};

ObjectBytes LiveObjectBytes();
// "render targets 1024x768 x3, 512x512 x1" (sizes by how many, the most first).
std::string DescribeRenderTargets(const ObjectBytes& bytes);

}  // namespace d3d9
