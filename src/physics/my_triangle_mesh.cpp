/*
 * Turns a polygon collision file into indexed triangle parts for the physics library. LoadColFile
 * reads the file into memory and LoadColImage walks it group by group: it drops groups outside the
 * attribute mask and triangles with unusable coordinates, welds the remaining corners into shared
 * vertices and passes each result to AddMeshPart. That method stores the arrays in m_Parts and
 * registers pointers to them with the library base. Both lists grow together there, so a library
 * part index also finds the group's attribute; a direct AddPart call extends the library's list
 * alone.
 */
#include "physics/my_triangle_mesh.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "framework/base/vo_debug.h"
#include "physics/col_file_format.h"
#include "physics/weld_vertices.h"
#include "platform/win32/host_path.h"

namespace {

// Coordinates beyond this are no place of a stage: near the float range they make the physics
// library's bounds infinite.
constexpr float kColCoordinateLimit = 1.0e8f;

// NaN has no place in the weld's ordering, and an infinity (or a coordinate near the float range)
// turns the mesh's bounds into NaN.
bool TriangleIsUnusable(const colfile::ColTriangle& triangle) {
    // The comparison is negated so that NaN, for which it is false, counts as unusable too; 1e8
    // itself still passes.
    for (const auto& vertex : triangle.vertices)
        for (float coordinate : vertex)
            if (!(std::fabs(coordinate) <= kColCoordinateLimit)) return true;
    return false;
}

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        // fread is skipped for an empty file, whose data pointer may be null. Such a file counts
        // as read and then fails the signature test.
        ok = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool MyTriangleMesh::LoadColFile(const char* path, uint32_t attributeMask) {
    const std::string hostPath = win32::ResolveHostPath(path ? path : "");
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(hostPath, &bytes)) {
        VoPrintError("[ColFile] cannot read collision file \"%s\"\n", hostPath.c_str());
        return false;
    }
    return LoadColImage(bytes.data(), bytes.size(), attributeMask, hostPath.c_str());
}

bool MyTriangleMesh::LoadColImage(const uint8_t* data, size_t size, uint32_t attributeMask, const char* name) {
    if (!colfile::HasColSignature(data, size)) {
        VoPrintError("[ColFile] \"%s\" is not a COL0 version 001 file\n", name);
        return false;
    }
    colfile::ReadCursor cursor(data, size);
    colfile::ColFileHeader header{};
    cursor.Read(&header, sizeof(header));
    const int32_t groupCount = cursor.ReadInt32();

    std::vector<colfile::ColTriangle> triangles;
    std::vector<float> corners;
    for (int32_t group = 0; group < groupCount; ++group) {
        // Reads past the end yield zeros without failing, so this check is what stops a huge group
        // count from looping on over nothing.
        if (cursor.AtEnd()) {
            VoPrintError("[ColFile] \"%s\" claims %d groups but ends after %d\n", name, groupCount, group);
            break;
        }
        colfile::ColGroupHeader groupHeader{};
        cursor.Read(&groupHeader, sizeof(groupHeader));
        const int32_t claimed = cursor.ReadInt32();

        triangles.clear();
        if (claimed > 0) {
            // Only records that start inside the file are read; the last one may be cut short.
            const size_t remaining = cursor.Remaining();
            // Rounds up so that a partial last record counts: 53 bytes left give (53 + 51) / 52 =
            // 2, the second holding one byte from the file and zeros after it. The cap also ties
            // the allocation below to the file size instead of the claimed count.
            const size_t startable = (remaining + sizeof(colfile::ColTriangle) - 1) / sizeof(colfile::ColTriangle);
            size_t count = static_cast<size_t>(claimed);
            if (count > startable) {
                VoPrintError("[ColFile] \"%s\" group %d claims %d triangles, the file holds at most %zu\n", name,
                             group, claimed, startable);
                count = startable;
            }
            triangles.assign(count, colfile::ColTriangle{});
            cursor.Read(triangles.data(), count * sizeof(colfile::ColTriangle));
        }
        // Tested after the triangles are read, since the cursor must pass them to reach the next
        // group's header. An attribute of 0 meets no mask.
        if ((attributeMask & groupHeader.attribute) == 0) continue;

        corners.clear();
        size_t nonFinite = 0;
        for (const colfile::ColTriangle& triangle : triangles) {
            if (TriangleIsUnusable(triangle)) {
                ++nonFinite;
                continue;
            }
            corners.insert(corners.end(), &triangle.vertices[0][0], &triangle.vertices[0][0] + 9);
        }
        if (nonFinite > 0)
            VoPrintError("[ColFile] \"%s\" group %d: %zu triangles with non-finite or out-of-range (beyond 1e8) coordinates left out\n", name,
                         group, nonFinite);
        if (corners.empty()) continue;  // a part without triangles gives the library nothing to build on

        // Nine floats make one triangle, so 18 floats are passed as 2 triangles.
        WeldedMesh welded = WeldVertices(corners.data(), corners.size() / 9);
        MeshPart part;
        part.triangleCount = welded.triangleCount;
        part.indices = std::move(welded.indices);
        part.vertexCount = welded.vertexCount;
        part.vertices = std::move(welded.vertices);
        part.attribute = groupHeader.attribute;
        AddMeshPart(std::move(part));
    }
    return true;
}

void MyTriangleMesh::AddMeshPart(MeshPart&& part) {
    // Stored first, registered second: the library keeps bare pointers, and after the move the
    // arrays belong to the element in m_Parts.
    m_Parts.push_back(std::move(part));
    const MeshPart& stored = m_Parts.back();
    // Strides are in bytes: 12 from one vertex to the next, and 12 from one triangle's three
    // indices to the next.
    AddPart(stored.vertices.data(), 3 * sizeof(float), static_cast<int32_t>(stored.vertexCount),
            stored.indices.data(), 3 * sizeof(uint32_t), static_cast<int32_t>(stored.triangleCount), PHY_INTEGER);
}

void MyTriangleMesh::AddPart(const float* vertices, int32_t vertexStride, int32_t vertexCount,
                             const uint32_t* indices, int32_t indexStride, int32_t triangleCount,
                             PHY_ScalarType indexType) {
    btIndexedMesh part;
    part.m_numTriangles = triangleCount;
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices);
    part.m_triangleIndexStride = indexStride;
    part.m_numVertices = vertexCount;
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices);
    part.m_vertexStride = vertexStride;
    part.m_indexType = indexType;
    part.m_vertexType = PHY_FLOAT;
    addIndexedMesh(part, indexType);
}
