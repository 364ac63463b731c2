#include "game/bt_convert.h"

#include <cstring>

static_assert(sizeof(btScalar) == sizeof(float), "the physics library must be the single-precision build");

btVector3* Vec3ToBtVector3(btVector3* out, const D3DXVECTOR3* v) {
    out->setValue(v->x, v->y, v->z);
    return out;
}

D3DXVECTOR3* BtVector3ToVec3(D3DXVECTOR3* out, const btVector3* v) {
    *out = D3DXVECTOR3(v->x(), v->y(), v->z());
    return out;
}

// The physics library may store a whole 16-byte lane at once, so it works on an aligned copy.
D3DXMATRIX* MatrixFromBtTransform(D3DXMATRIX* out, const btTransform* transform) {
    alignas(16) btScalar m[16];
    transform->getOpenGLMatrix(m);
    std::memcpy(&out->_11, m, sizeof(m));
    return out;
}

btTransform* BtTransformFromMatrix(btTransform* out, const D3DXMATRIX* m) {
    alignas(16) btScalar copy[16];
    std::memcpy(copy, &m->_11, sizeof(copy));
    out->setFromOpenGLMatrix(copy);
    return out;
}
