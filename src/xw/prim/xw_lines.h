// Line drawing over the dynamic vertex ring: 2D line lists and strips in screen pixels and 3D
// ones in the current transform. mode: 0 line list, 1 line strip.
#pragma once

#include <cstdint>

// Saves the render states, begins colour-only 2D primitives with the blend mode and sets the 2D
// line colour from RGBA floats (each times 255, truncated, low 8 bits).
void xwBeginLines2D(const float* color, int32_t blend);
// points: (x, y) pairs in pixels; depth: a view-space depth projected into every vertex's z.
void xwDrawLines2D(int32_t mode, const float* points, int32_t count, float depth);
void xwEndLines2D();

// Saves the render states and the 3D line colour, sets the colour (null: all zero) and begins
// position-only 3D primitives.
void xwBeginLines3D(const float* color, int32_t blend);
// points: (x, y, z) triples.
void xwDrawLines3D(int32_t mode, const float* points, int32_t count);
void xwEndLines3D();

uint32_t xwGetLineColor2D();
// The colour the colour-only shader of 3D lines is given (initially 0.8, 0.8, 0.8, 1).
const float* xwGetLineColor3D();
