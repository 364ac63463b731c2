// The D3DX math types and the subset of its matrix, vector, plane and quaternion functions that the
// game calls, with the library's formulas. Matrices are D3DMATRIX (row-vector convention: a point
// is a row vector multiplied on the left, translation in _41.._43); D3DXMatrixMultiply(out, a, b)
// applies a first. Every function accepts out aliasing an input and returns out.
#pragma once

#include "platform/d3d9/d3d9_math_types.h"

struct D3DXMATRIX;
struct D3DXQUATERNION;

// Two packed floats with component-wise arithmetic. Operators ending in = change the object in
// place, while the others return a new vector.
struct D3DXVECTOR2 {
    float x, y;

    // Being defaulted, this leaves x and y indeterminate in a plain "D3DXVECTOR2 v;", while
    // "D3DXVECTOR2 v{}" sets them to zero. The other types here follow the same rule.
    D3DXVECTOR2() = default;
    D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    // Reads two consecutive floats, so f must point at both. It is explicit so that a float
    // pointer does not turn into a vector unnoticed.
    explicit D3DXVECTOR2(const float* f) : x(f[0]), y(f[1]) {}

    // Lets the vector be passed or indexed as a float array. This relies on x and y being
    // adjacent, and the pointer lasts no longer than the object.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Divides once and multiplies by the reciprocal, so the last bit can differ from a
    // per-component division. With s equal to 0 the factor is infinite, and a component that is 0
    // becomes NaN.
    D3DXVECTOR2& operator/=(float s) { return *this *= 1.0f / s; }
    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return {-x, -y}; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(float s) const { return {x * s, y * s}; }
    D3DXVECTOR2 operator/(float s) const { return *this * (1.0f / s); }
    // Exact comparison without a tolerance: results that differ by rounding are unequal, and a
    // vector holding NaN is not equal to itself.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
};
// Arrays of this type can be treated as tightly packed float pairs; a new field or a virtual
// method would break that and stop the build here.
static_assert(sizeof(D3DXVECTOR2) == 8);

// Inherits its three floats from D3DVECTOR and adds no data, so a pointer to it can go wherever
// the API takes a D3DVECTOR pointer.
struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
    // Left implicit so that a plain D3DVECTOR can be used in vector expressions. The functions
    // below take pointers, which this conversion does not cover, so they need a real D3DXVECTOR3.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    explicit D3DXVECTOR3(const float* f) : D3DVECTOR{f[0], f[1], f[2]} {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    D3DXVECTOR3& operator/=(float s) { return *this *= 1.0f / s; }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
    D3DXVECTOR3 operator/(float s) const { return *this * (1.0f / s); }
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
};
static_assert(sizeof(D3DXVECTOR3) == 12);

// Four packed floats, used for homogeneous coordinates as well as plain four-component data. The
// arithmetic treats w like the other components and never divides by it.
struct D3DXVECTOR4 {
    float x, y, z, w;

    D3DXVECTOR4() = default;
    D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    // Extends a three-component vector: fw of 1 makes a point that a matrix can translate, and 0
    // makes a direction that translation leaves alone.
    D3DXVECTOR4(const D3DVECTOR& v, float fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
    explicit D3DXVECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    D3DXVECTOR4& operator/=(float s) { return *this *= 1.0f / s; }
    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    D3DXVECTOR4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    D3DXVECTOR4 operator/(float s) const { return *this * (1.0f / s); }
    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};
static_assert(sizeof(D3DXVECTOR4) == 16);

// Adds constructors and operators to D3DMATRIX but no data, so the two share one layout. An
// element is reachable by its one-based name or by zero-based row and column.
struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    explicit D3DXMATRIX(const float* f);
    // Arguments run row by row, so under the row-vector convention a translation goes into f41,
    // f42 and f43, the thirteenth to fifteenth arguments.
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
               float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44);

    // Indices count from zero and are not range-checked: m(3, 0) is _41, the x translation.
    float& operator()(unsigned row, unsigned col) { return m[row][col]; }
    float operator()(unsigned row, unsigned col) const { return m[row][col]; }
    // Views the matrix as sixteen floats in row order, where element (row, col) sits at row * 4 +
    // col; _41 is therefore at index 12.
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    // The product is order-sensitive: with row vectors, a *= b gives a transform that applies the
    // old a first and b after it.
    D3DXMATRIX& operator*=(const D3DXMATRIX& b);
    D3DXMATRIX operator*(const D3DXMATRIX& b) const;
    bool operator==(const D3DXMATRIX& b) const;
};
static_assert(sizeof(D3DXMATRIX) == 64);

// Has the same four floats as D3DXVECTOR4 but is a separate type, because multiplying two of these
// combines rotations. A unit quaternion for an angle about an axis holds the axis times sin(angle
// / 2) in x, y, z and cos(angle / 2) in w.
struct D3DXQUATERNION {
    float x, y, z, w;

    D3DXQUATERNION() = default;
    D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit D3DXQUATERNION(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    // Flips all four signs, which still describes the same rotation. To reverse a rotation use the
    // conjugate or the inverse instead.
    D3DXQUATERNION operator-() const { return {-x, -y, -z, -w}; }
    D3DXQUATERNION operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    // Same as D3DXQuaternionMultiply(out, this, q): this rotation first, then q.
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
    bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};
static_assert(sizeof(D3DXQUATERNION) == 16);

// Plane a x + b y + c z + d = 0.
struct D3DXPLANE {
    // (a, b, c) is the normal and d the offset along it. With a unit normal, d is minus the signed
    // distance of the plane from the origin, so the plane y = 5 is (0, 1, 0, -5).
    float a, b, c, d;

    D3DXPLANE() = default;
    D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
    explicit D3DXPLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }
    // Compares coefficients and not geometry: (0, 1, 0, -5) and (0, 2, 0, -10) are the same plane
    // but unequal. Normalise both first if scale should not matter.
    bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
};
static_assert(sizeof(D3DXPLANE) == 16);

// Matrices.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m);
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
// Swapping a and b changes the result. Scaling by 2 and then translating by 3 along x takes x = 1
// to 5, while the opposite order takes it to 8.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// Gives the transpose of a times b, the arrangement needed by shaders that dot the vector with
// each constant register.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// Null, with out untouched, when the determinant is 0. determinant may be null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// Angles are in radians. Under the row-vector convention a positive quarter turn about Z carries
// +X to +Y.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
// q is expected to have unit length, since another length would bring scaling or distortion into
// the matrix.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about Z first, then pitch about X, then yaw about Y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// Builds a world-to-view matrix in which the camera looks along -Z. eye and at must differ and up
// must not be parallel to the viewing direction, or no camera axes can be derived.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Has the same preconditions as the right-handed form, but points in front of the camera get a
// positive view-space z. Pair it with a left-handed projection.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// fovy is the full vertical angle in radians and aspect is width over height. zn and zf are
// positive distances although visible points have negative z, and they map to depths 0 and 1. A
// fovy of 90 degrees with aspect 2 scales y by 1 and x by 0.5.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
// l, r, b and t are the window edges measured on the near plane, so an asymmetric window gives a
// skewed frustum.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf);
// w and h are the full size of the view volume, centred on the axis: a w of 800 maps x from
// -400..400 to -1..1.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf);
// The edges may be given in either direction. With l = 0, r = 800, b = 600 and t = 0 the origin
// lands in the upper left corner and y grows downwards.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf);

// Vectors.
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Length(const D3DXVECTOR3* v);
float D3DXVec3LengthSq(const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A zero vector normalises to zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float t);
// (x, y, z, 1) times m, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 0) times m.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 1) times m.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);
float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b);
float D3DXVec4Length(const D3DXVECTOR4* v);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);

// Planes.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                               const D3DXVECTOR3* c);
// Divides all four coefficients by the normal's length; a zero normal gives a zero plane.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v);
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v);

// Quaternions (x, y, z, w with w the scalar part).
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
float D3DXQuaternionLength(const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The rotation of a followed by that of b: the Hamilton product b · a.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
// The arguments are listed as yaw, pitch, roll, but the rotations apply in the reverse order, as
// in D3DXMatrixRotationYawPitchRoll.
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll);
// Shorter-arc spherical interpolation; a plain blend when the quaternions are within 0.001 of each other.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t);
