/*
 * Turns a collision shape into plain numbers that a test can compare. The type tag and bounding
 * box are read from whichever library shape is present, then the tag picks the downcast whose
 * getters fill the remaining fields. Fields that a kind of shape does not use keep their defaults.
 */
#include "support/physics/shape_probe.h"

#include <btBulletCollisionCommon.h>

namespace testsupport {

ShapeProbe ProbeShape(const CollisionShape& shape) {
    ShapeProbe probe;
    btCollisionShape* library = shape.GetLibraryShape();
    if (!library) return probe;
    probe.hasLibraryShape = true;
    probe.proxyType = library->getShapeType();
    // Half the span of the box drops its position: lo -1 and hi 3 give 2, the same as lo -2 and hi
    // 2.
    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    library->getAabb(identity, lo, hi);
    for (int i = 0; i < 3; ++i) probe.aabbHalf[i] = (hi[i] - lo[i]) * 0.5f;

    switch (probe.proxyType) {
        case BOX_SHAPE_PROXYTYPE: {
            // Bullet stores box extents shrunk by the collision margin, so the margin has to be
            // added back.
            const btVector3 half = static_cast<btBoxShape*>(library)->getHalfExtentsWithMargin();
            probe.a = half.x(), probe.b = half.y(), probe.c = half.z();
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            probe.a = static_cast<btSphereShape*>(library)->getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* capsule = static_cast<btCapsuleShape*>(library);
            probe.axis = capsule->getUpAxis();
            probe.a = capsule->getRadius();
            // The library's half height spans the cap centres without the caps, so 1.5 is reported
            // as 3.
            probe.b = capsule->getHalfHeight() * 2.0f;
            break;
        }
        case CYLINDER_SHAPE_PROXYTYPE: {
            auto* cylinder = static_cast<btCylinderShape*>(library);
            probe.axis = cylinder->getUpAxis();
            probe.a = cylinder->getRadius();
            // The axis must be set first, as it selects the extent along the cylinder; this stays
            // a half height, unlike the capsule's value.
            probe.b = cylinder->getHalfExtentsWithMargin()[probe.axis];
            break;
        }
        case CONE_SHAPE_PROXYTYPE: {
            auto* cone = static_cast<btConeShape*>(library);
            probe.axis = cone->getConeUpIndex();
            probe.a = cone->getRadius();
            probe.b = cone->getHeight();
            break;
        }
        case COMPOUND_SHAPE_PROXYTYPE:
            probe.libraryChildren = static_cast<btCompoundShape*>(library)->getNumChildShapes();
            break;
        default: break;
    }
    return probe;
}

}  // namespace testsupport
