// Exact welding of a triangle soup into an indexed mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct WeldedMesh {
    uint32_t triangleCount = 0;
    std::vector<uint32_t> indices;  // 3 per triangle, in the input's vertex order
    uint32_t vertexCount = 0;
    std::vector<float> vertices;    // x, y, z per distinct vertex, in order of first occurrence
};

// `vertices` holds 3 * triangleCount vertices of 3 floats. Vertices weld only when all three
// coordinates compare equal (so 0 and -0 weld). No coordinate may be NaN: it has no order.
WeldedMesh WeldVertices(const float* vertices, size_t triangleCount);
