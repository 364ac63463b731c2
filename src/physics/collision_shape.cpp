/*
 * Builds the physics library's shape for each wrapper class and hands it to SetLibraryShape, which
 * stores the pointer and points the library shape back at its wrapper. The constructors do the
 * building; the scaling and radius methods work through the stored pointer later and fall back to
 * neutral values when it is null. A compound also holds a reference to each child, because the
 * library's compound keeps bare pointers to the children's shapes.
 */
#include "physics/collision_shape.h"

#include <btBulletCollisionCommon.h>

#include "framework/base/vo_debug.h"

CollisionShape::~CollisionShape() { delete m_LibraryShape; }

void CollisionShape::SetLibraryShape(btCollisionShape* shape) {
    // An earlier pointer would be overwritten, not deleted, so each wrapper must set its shape
    // once only.
    m_LibraryShape = shape;
    if (shape) shape->setUserPointer(this);
}

D3DXVECTOR3 CollisionShape::GetLocalScaling() const {
    if (!m_LibraryShape) return {1.0f, 1.0f, 1.0f};
    const btVector3& scaling = m_LibraryShape->getLocalScaling();
    return {scaling.x(), scaling.y(), scaling.z()};
}

void CollisionShape::SetLocalScaling(const D3DXVECTOR3& scaling) {
    if (m_LibraryShape) m_LibraryShape->setLocalScaling(btVector3(scaling.x, scaling.y, scaling.z));
}

float CollisionShape::GetBoundingRadius() const {
    if (!m_LibraryShape) return 0.0f;
    btVector3 centre;
    btScalar radius = 0.0f;
    m_LibraryShape->getBoundingSphere(centre, radius);
    return radius;
}

BoxShape::BoxShape(float halfX, float halfY, float halfZ) : m_HalfExtents{halfX, halfY, halfZ} {
    SetLibraryShape(new btBoxShape(btVector3(halfX, halfY, halfZ)));
}

SphereShape::SphereShape(float radius) : m_Radius(radius) { SetLibraryShape(new btSphereShape(radius)); }

// The tag makes the sphere constructor store the radius without building a sphere, which would
// leak when the capsule's shape replaced it. With radius 1 and height 4 the capsule is 6 long.
CapsuleShape::CapsuleShape(int32_t axis, float radius, float height)
    : SphereShape(NoLibraryShape{}, radius), m_Height(height) {
    switch (axis) {
        case 0: SetLibraryShape(new btCapsuleShapeX(radius, height)); break;
        case 1: SetLibraryShape(new btCapsuleShape(radius, height)); break;
        case 2: SetLibraryShape(new btCapsuleShapeZ(radius, height)); break;
        default: VoPrintWarning("[CollisionShape] capsule axis %d is not 0, 1 or 2: no shape\n", axis); break;
    }
}

ConeShape::ConeShape(int32_t upAxis, float radius, float height) {
    auto* cone = new btConeShape(radius, height);
    cone->setConeUpIndex(upAxis);
    SetLibraryShape(cone);
}

CylinderShape::CylinderShape(int32_t axis, float radius, float halfHeight)
    : CapsuleShape(NoLibraryShape{}, radius, halfHeight) {
    switch (axis) {
        // The library takes half extents per axis: axis 0, radius 2 and halfHeight 5 give (5, 2,
        // 2), a cylinder 10 long in x.
        case 0: SetLibraryShape(new btCylinderShapeX(btVector3(halfHeight, radius, radius))); break;
        case 2: SetLibraryShape(new btCylinderShapeZ(btVector3(radius, radius, halfHeight))); break;
        default: SetLibraryShape(new btCylinderShape(btVector3(radius, halfHeight, radius))); break;
    }
}

CompoundShape::CompoundShape() { SetLibraryShape(new btCompoundShape(/*enableDynamicAabbTree=*/true)); }

CompoundShape::~CompoundShape() {
    // Runs before the base destructor deletes the library compound. That deletion does not touch
    // the children's shapes, so they may already be gone by then.
    for (CollisionShape* child : m_Children) child->Release();
    m_Children.clear();
}

bool CompoundShape::AddChild(CollisionShape* child, const D3DXMATRIX& matrix) {
    if (!child || !child->GetLibraryShape()) {
        VoPrintError("[CollisionShape] compound child without a library shape refused\n");
        return false;
    }
    child->Grab();
    m_Children.push_back(child);
    // Row vectors on the game side, column vectors in the library: the rotation is transposed.
    const btMatrix3x3 basis(matrix._11, matrix._21, matrix._31,  //
                            matrix._12, matrix._22, matrix._32,  //
                            matrix._13, matrix._23, matrix._33);
    const btTransform local(basis, btVector3(matrix._41, matrix._42, matrix._43));
    static_cast<btCompoundShape*>(GetLibraryShape())->addChildShape(local, child->GetLibraryShape());
    return true;
}

CollisionShape* CompoundShape::GetChild(int32_t index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return m_Children[index];
}

ConeShape* NewConeShape(int32_t upAxis, float radius, float height) { return new ConeShape(upAxis, radius, height); }
