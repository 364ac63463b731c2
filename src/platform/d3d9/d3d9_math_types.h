// Direct3D 9 vector and matrix records in their public memory layout: a matrix is sixteen floats,
// row by row (_11.._14 first), translation in _41.._43 (elements 12 to 14).
#pragma once

#include <cstddef>

struct D3DVECTOR {
    float x;
    float y;
    float z;
};
static_assert(sizeof(D3DVECTOR) == 12);

struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};
static_assert(sizeof(D3DMATRIX) == 64);
static_assert(offsetof(D3DMATRIX, _41) == 48);
