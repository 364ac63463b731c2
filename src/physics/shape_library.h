// The process-wide catalogue of shared collision shapes: fixed primitives by number and the
// stages' polygon shapes by file name. Created once at start-up, destroyed at shutdown.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CollisionShape;
class PolygonsShape;

// The path of the index-th polygon shape file the library loads ("fs/collision/....col"); empty
// past the last.
std::string ShapeLibrary_GetPolygonFilePath(int32_t index);

class ShapeLibrary {
public:
    static constexpr int32_t kSlotCount = 38;  // slot 0 stays empty
    static constexpr uint32_t kPolygonAttributeMask = 0x00808000;

    ShapeLibrary() = default;
    ~ShapeLibrary() { Clear(); }
    ShapeLibrary(const ShapeLibrary&) = delete;
    ShapeLibrary& operator=(const ShapeLibrary&) = delete;

    void Build();
    void Clear();

    CollisionShape* GetShape(int32_t index) const;
    PolygonsShape* FindShape(const char* name) const;

private:
    CollisionShape* m_Slots[kSlotCount] = {};
    std::map<std::string, PolygonsShape*> m_PolygonShapes;
};

// Builds the library unless one exists.
void ShapeLibrary_Create();
// Releases the library's references; shapes still held elsewhere stay alive.
void ShapeLibrary_Destroy();
// The shape of a slot (1 to 37), not counted: a caller that keeps it grabs it. Null without a library.
CollisionShape* ShapeLibrary_GetShape(int32_t index);
// Exact lookup by bare file name; not counted. Null when unknown or without a library.
PolygonsShape* ShapeLibrary_FindShape(const char* name);
