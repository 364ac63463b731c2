#include "physics/polygons_shape.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include "physics/my_triangle_mesh.h"

PolygonsShape::PolygonsShape(const char* path, uint32_t attributeMask) { BuildMesh(path, attributeMask); }

// The mesh and the info map go first; the base then deletes the library shape that used them.
PolygonsShape::~PolygonsShape() {
    m_Mesh.reset();
    m_TriangleInfoMap.reset();
}

void PolygonsShape::BuildMesh(const char* path, uint32_t attributeMask) {
    m_Mesh = std::make_unique<MyTriangleMesh>();
    // A file that fails to load simply leaves the mesh without parts.
    m_Mesh->LoadColFile(path, attributeMask);
    if (m_Mesh->GetPartCount() > 0) {
        auto* shape = new btBvhTriangleMeshShape(m_Mesh.get(), /*useQuantizedAabbCompression=*/true,
                                                 /*buildBvh=*/true);
        m_TriangleInfoMap = std::make_unique<btTriangleInfoMap>();
        // The library's defaults, spelled out so that a change of library shows here.
        m_TriangleInfoMap->m_convexEpsilon = 0.0f;
        m_TriangleInfoMap->m_planarEpsilon = 0.0001f;
        m_TriangleInfoMap->m_equalVertexThreshold = 0.0001f * 0.0001f;
        m_TriangleInfoMap->m_edgeDistanceThreshold = 0.1f;
        m_TriangleInfoMap->m_zeroAreaThreshold = 0.0001f * 0.0001f;
        m_TriangleInfoMap->m_maxEdgeAngleThreshold = SIMD_2_PI;
        btGenerateInternalEdgeInfo(shape, m_TriangleInfoMap.get());
        shape->setTriangleInfoMap(m_TriangleInfoMap.get());
        SetLibraryShape(shape);
    }
    m_Name = path ? path : "";
}

uint32_t PolygonsShape::GetPartAttribute(int32_t partIndex) const {
    if (partIndex < 0 || partIndex >= m_Mesh->GetPartCount()) return 0;
    return m_Mesh->GetPart(partIndex).attribute;
}

PolygonsShape* NewPolygonsShape(const char* path, uint32_t attributeMask) {
    return new PolygonsShape(path, attributeMask);
}
