/*
 * Gives each distinct position an index through an ordered map and writes that index once per
 * corner, so triangle order and winding survive.
 */
#include "physics/weld_vertices.h"

#include <array>
#include <map>

namespace {

using Vertex = std::array<float, 3>;

// Ordinary float comparison, x then y then z; unlike std::array's operator< it treats 0 and -0
// as one key, since both compare equal.
struct VertexLess {
    bool operator()(const Vertex& a, const Vertex& b) const {
        if (a[0] != b[0]) return a[0] < b[0];
        if (a[1] != b[1]) return a[1] < b[1];
        return a[2] < b[2];
    }
};

}  // namespace

WeldedMesh WeldVertices(const float* vertices, size_t triangleCount) {
    WeldedMesh mesh;
    const size_t cornerCount = triangleCount * 3;
    mesh.triangleCount = static_cast<uint32_t>(triangleCount);
    mesh.indices.reserve(cornerCount);
    mesh.vertices.reserve(cornerCount * 3);

    std::map<Vertex, uint32_t, VertexLess> known;
    for (size_t corner = 0; corner < cornerCount; ++corner) {
        const float* v = vertices + corner * 3;
        const Vertex key{v[0], v[1], v[2]};
        // The size is taken before the insertion, so a new vertex gets the next free index and a
        // known one keeps its own: corners A, B, A, C give indices 0, 1, 0, 2.
        const auto [it, inserted] = known.try_emplace(key, static_cast<uint32_t>(known.size()));
        if (inserted) mesh.vertices.insert(mesh.vertices.end(), v, v + 3);
        mesh.indices.push_back(it->second);
    }
    mesh.vertexCount = static_cast<uint32_t>(known.size());
    // The reservation assumed no shared corners; this asks to return the surplus.
    mesh.vertices.shrink_to_fit();
    return mesh;
}
