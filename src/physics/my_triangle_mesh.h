// The indexed triangle array behind a polygon shape: one library part per kept group of a
// polygon collision file, with the group's attribute beside it.
#pragma once

#include <cstdint>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

// One kept group: owns the arrays that its library part points into.
struct MeshPart {
    uint32_t triangleCount = 0;
    std::vector<uint32_t> indices;
    uint32_t vertexCount = 0;
    std::vector<float> vertices;
    uint32_t attribute = 0;
};

class MyTriangleMesh : public btTriangleIndexVertexArray {
public:
    MyTriangleMesh() = default;
    MyTriangleMesh(const MyTriangleMesh&) = delete;
    MyTriangleMesh& operator=(const MyTriangleMesh&) = delete;

    // Adds the groups of the file whose attribute meets `attributeMask`, in file order. True when
    // the file opened and carries the magic and version, whatever follows them.
    bool LoadColFile(const char* path, uint32_t attributeMask);
    // Same, from a file image already in memory; `name` labels the messages.
    bool LoadColImage(const uint8_t* data, size_t size, uint32_t attributeMask, const char* name);

    int32_t GetPartCount() const { return static_cast<int32_t>(m_Parts.size()); }
    const MeshPart& GetPart(int32_t index) const { return m_Parts[index]; }

    // Adds one indexed part to the library base; the arrays must outlive the mesh.
    void AddPart(const float* vertices, int32_t vertexStride, int32_t vertexCount, const uint32_t* indices,
                 int32_t indexStride, int32_t triangleCount, PHY_ScalarType indexType);

private:
    void AddMeshPart(MeshPart&& part);

    // Parts move with their arrays, so the library part pointers stay valid as the list grows.
    std::vector<MeshPart> m_Parts;
};
