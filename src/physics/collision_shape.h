// Reference-counted wrappers around the physics library's collision shapes. Bodies, compounds and
// the shape library share them; the last release deletes the wrapper and its library shape.
#pragma once

#include <cstdint>
#include <vector>

#include "app/grabable.h"
#include "platform/d3d9/d3dx_math.h"

class btCollisionShape;

// GetType values; a polygon hit carries a per-part attribute.
enum CollisionShapeType : int32_t {
    COLLISION_SHAPE_BOX = 0,
    COLLISION_SHAPE_POLYGONS = 1,
    COLLISION_SHAPE_SPHERE = 2,
    COLLISION_SHAPE_CAPSULE = 3,
    COLLISION_SHAPE_CONE = 4,
    COLLISION_SHAPE_CYLINDER = 5,
    COLLISION_SHAPE_COMPOUND = 6,
};

class CollisionShape : public Grabable {
public:
    ~CollisionShape() override;

    virtual int32_t GetType() const = 0;

    // Null when construction made none (a capsule on an unknown axis, a polygon file with no
    // kept group); bodies must not be built on such a shape.
    btCollisionShape* GetLibraryShape() const { return m_LibraryShape; }

    // (1, 1, 1) and no effect without a library shape. A shared shape scales for all its users.
    D3DXVECTOR3 GetLocalScaling() const;
    void SetLocalScaling(const D3DXVECTOR3& scaling);
    // Radius of the library shape's bounding sphere (its own centre); 0 without a library shape.
    float GetBoundingRadius() const;

protected:
    CollisionShape() = default;
    // Takes ownership and points the library shape's user pointer back at this wrapper.
    void SetLibraryShape(btCollisionShape* shape);

private:
    btCollisionShape* m_LibraryShape = nullptr;
};

class BoxShape : public CollisionShape {
public:
    BoxShape(float halfX, float halfY, float halfZ);
    int32_t GetType() const override { return COLLISION_SHAPE_BOX; }

private:
    float m_HalfExtents[3];
};

// Capsules and cylinders extend the sphere, so GetRadius reads their first stored value too.
class SphereShape : public CollisionShape {
public:
    explicit SphereShape(float radius);
    int32_t GetType() const override { return COLLISION_SHAPE_SPHERE; }
    float GetRadius() const { return m_Radius; }

protected:
    struct NoLibraryShape {};
    SphereShape(NoLibraryShape, float radius) : m_Radius(radius) {}

private:
    float m_Radius;
};

// Axis 0 = x, 1 = y, 2 = z; `height` is the distance between the hemisphere centres. Another
// axis value gives no library shape.
class CapsuleShape : public SphereShape {
public:
    CapsuleShape(int32_t axis, float radius, float height);
    int32_t GetType() const override { return COLLISION_SHAPE_CAPSULE; }
    // The second stored value: the height of a capsule, the half height of a cylinder.
    float GetHeight() const { return m_Height; }

protected:
    CapsuleShape(NoLibraryShape tag, float radius, float height) : SphereShape(tag, radius), m_Height(height) {}

private:
    float m_Height;
};

class ConeShape : public CollisionShape {
public:
    ConeShape(int32_t upAxis, float radius, float height);
    int32_t GetType() const override { return COLLISION_SHAPE_CONE; }
};

// Axis 0 along x, 2 along z, any other value along y.
class CylinderShape : public CapsuleShape {
public:
    CylinderShape(int32_t axis, float radius, float halfHeight);
    int32_t GetType() const override { return COLLISION_SHAPE_CYLINDER; }
};

// Starts empty; holds one reference to each child.
class CompoundShape : public CollisionShape {
public:
    CompoundShape();
    ~CompoundShape() override;
    int32_t GetType() const override { return COLLISION_SHAPE_COMPOUND; }

    // Adds the child at the pose of a game matrix (row vectors, translation in the fourth row).
    // The caller keeps its own reference. A child without a library shape is refused.
    bool AddChild(CollisionShape* child, const D3DXMATRIX& matrix);
    CollisionShape* GetChild(int32_t index) const;
    int32_t GetChildCount() const { return static_cast<int32_t>(m_Children.size()); }

private:
    std::vector<CollisionShape*> m_Children;
};

ConeShape* NewConeShape(int32_t upAxis, float radius, float height);
