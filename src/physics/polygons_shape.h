// A triangle-mesh shape built from a polygon collision file; each kept group of the file is one
// part whose attribute a hit or contact reports through its part id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "physics/collision_shape.h"

class MyTriangleMesh;
struct btTriangleInfoMap;

class PolygonsShape : public CollisionShape {
public:
    // Loads the file at `path` (relative to the current folder), keeping the groups whose
    // attribute meets `attributeMask`. Without a kept group the shape has no library shape.
    PolygonsShape(const char* path, uint32_t attributeMask);
    ~PolygonsShape() override;
    int32_t GetType() const override { return COLLISION_SHAPE_POLYGONS; }

    // The attribute of part `partIndex`; 0 outside the parts.
    uint32_t GetPartAttribute(int32_t partIndex) const;

    const std::string& GetName() const { return m_Name; }
    const MyTriangleMesh& GetMesh() const { return *m_Mesh; }
    // Internal-edge information for the world's contact adjustment; null without a library shape.
    const btTriangleInfoMap* GetTriangleInfoMap() const { return m_TriangleInfoMap.get(); }

private:
    void BuildMesh(const char* path, uint32_t attributeMask);

    std::string m_Name;
    std::unique_ptr<MyTriangleMesh> m_Mesh;
    std::unique_ptr<btTriangleInfoMap> m_TriangleInfoMap;
};

PolygonsShape* NewPolygonsShape(const char* path, uint32_t attributeMask);
