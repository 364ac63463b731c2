// Reads back what a collision shape built in the physics library, in the terms its constructor
// takes: box half extents; capsule axis, radius, height; cylinder axis, radius, half height; cone
// up axis, radius, height; sphere radius.
#pragma once

#include <cstdint>
#include <memory>

#include "physics/collision_shape.h"

namespace testsupport {

struct ShapeProbe {
    bool hasLibraryShape = false;
    int proxyType = -1;  // the library's shape type
    int32_t axis = -1;   // capsule, cylinder and cone
    float a = 0, b = 0, c = 0;
    int32_t libraryChildren = -1;  // compounds
    float aabbHalf[3] = {};         // half extents of the library shape's box at the identity pose
};

ShapeProbe ProbeShape(const CollisionShape& shape);

// Holds the creator's reference of a shape and releases it at the end of the scope.
struct ShapeReleaser {
    void operator()(CollisionShape* shape) const { shape->Release(); }
};
template <typename Shape = CollisionShape>
using ShapeRef = std::unique_ptr<Shape, ShapeReleaser>;

}  // namespace testsupport
