/*
 * Moves vectors and matrices between the D3DX types and the two graphics libraries' types. The
 * pointer conversions reinterpret the same memory, so writes through the result change the source;
 * the Ka conversions copy instead.
 */
#include "game/game_math.h"

#include <cstring>

#include <cstddef>

// The casts below depend on equal layouts, so these checks stop the build when a record changes
// size or the fourth matrix row no longer starts at float 12.
static_assert(sizeof(XwMatrix) == sizeof(D3DXMATRIX));
static_assert(offsetof(D3DMATRIX, _41) == 12 * sizeof(float));
static_assert(sizeof(XwVector4) == sizeof(D3DXVECTOR4));
static_assert(sizeof(XwVector3) == sizeof(D3DXVECTOR3));

D3DXVECTOR4* Vec3ToPoint4(D3DXVECTOR4* out, const D3DXVECTOR3* v) {
    *out = D3DXVECTOR4(v->x, v->y, v->z, 1.0f);
    return out;
}

D3DXVECTOR3* CopyVec3(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    out->x = v->x;
    out->y = v->y;
    out->z = v->z;
    return out;
}

XwMatrix* ToXwMatrix(D3DXMATRIX* m) {
    return reinterpret_cast<XwMatrix*>(m);
}

const XwMatrix* ToXwMatrix(const D3DXMATRIX* m) {
    return reinterpret_cast<const XwMatrix*>(m);
}

D3DXMATRIX* FromXwMatrix(XwMatrix* m) {
    return reinterpret_cast<D3DXMATRIX*>(m);
}

const D3DXMATRIX* FromXwMatrix(const XwMatrix* m) {
    return reinterpret_cast<const D3DXMATRIX*>(m);
}

// D3DXMATRIX derives from D3DMATRIX, so a static_cast is enough here.
D3DXMATRIX* FromD3DXMatrix(D3DMATRIX* m) {
    return static_cast<D3DXMATRIX*>(m);
}

const D3DXMATRIX* FromD3DXMatrix(const D3DMATRIX* m) {
    return static_cast<const D3DXMATRIX*>(m);
}

XwVector4* ToXwVector4(D3DXVECTOR4* v) {
    return reinterpret_cast<XwVector4*>(v);
}

const XwVector4* ToXwVector4(const D3DXVECTOR4* v) {
    return reinterpret_cast<const XwVector4*>(v);
}

D3DXVECTOR3* ToVector3(XwVector3* v) {
    return reinterpret_cast<D3DXVECTOR3*>(v);
}

const D3DXVECTOR3* ToVector3(const XwVector3* v) {
    return reinterpret_cast<const D3DXVECTOR3*>(v);
}

D3DXMATRIX* MatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zNear, float zFar) {
    return D3DXMatrixPerspectiveFovRH(out, fovy, aspect, zNear, zFar);
}

// The vectors come by value, so callers can pass temporaries although D3DX wants addresses.
D3DXMATRIX* MatrixLookAtRH(D3DXMATRIX* out, D3DXVECTOR3 eye, D3DXVECTOR3 at, D3DXVECTOR3 up) {
    return D3DXMatrixLookAtRH(out, &eye, &at, &up);
}

// Forward (0, 0, 2) with up (0, 1, 0) gives side (1, 0, 0) and true up (0, 1, 0), both unit
// length, while the third row keeps the length 2. Pass a unit forward when a pure rotation is
// needed.
D3DXMATRIX* MakeBasisFromDirections(D3DXMATRIX* out, const D3DXVECTOR3* forward, const D3DXVECTOR3* up) {
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, up, forward);
    D3DXVec3Normalize(&side, &side);
    D3DXVECTOR3 trueUp;
    D3DXVec3Cross(&trueUp, forward, &side);
    D3DXVec3Normalize(&trueUp, &trueUp);
    *out = D3DXMATRIX(side.x, side.y, side.z, 0.0f,        //
                      trueUp.x, trueUp.y, trueUp.z, 0.0f,  //
                      forward->x, forward->y, forward->z, 0.0f,  //
                      0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

KaMatrix KaMatrixOf(const D3DXMATRIX& m) {
    static_assert(sizeof(KaMatrix) == sizeof(D3DXMATRIX));
    KaMatrix out;
    // A byte copy makes the result independent of the source and avoids reading one type through
    // another.
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

D3DXMATRIX D3DXMatrixOf(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}
