// What the sprite entities share when they draw: the anchor pivot, the batch blend and filter
// mapping, the vertex colour word, layout conversion and the texture binding.
#pragma once

#include <cstdint>

#include "ui2d/math/matrix.h"
#include "ui2d/math/vector.h"

class KaTexture;
struct KaMatrix;
struct TextureEntry;

namespace spr {

// The pivot the first set anchor bit gives for an item of w x h (z becomes 0); false (pivot
// untouched) without an anchor bit.
bool AnchorPivot(uint32_t flags, float w, float h, ui2d::Vec3* pivot);
// Flip flags negate the scale's x or y, each also negating the z rotation.
void ApplyFlips(uint32_t flags, ui2d::Vec3* scale, ui2d::Vec3* rotation);
// Rotations about x, y, z in turn on `matrix`; an angle of magnitude <= 1e-6 is skipped.
void RotateXYZSkippingTiny(ui2d::Mat4* matrix, const ui2d::Vec3& rotation);
// The batch blend mode of a blend number: 2 -> 4, 3 -> 6, 4 -> 7, others -> 3.
int32_t BatchBlendMode(int32_t blend);
// Filter word 0 sets texture attribute 2, 1 sets 3; other values set no filter of their own, so
// the batch's default applies.
void ApplyFilter(int32_t filter);
// The colour word of the textured-vertex call: (B << 24) | (A << 16) | (R << 8) | G.
uint32_t VertexColourWord(ui2d::Color4 colour);
// Converts (x, y) from `layout` to the current screen layout; false (unchanged) for layout 16.
bool ConvertLayoutPoint(int32_t layout, float* x, float* y);
// The scale (sx, sy) from `layout` to the current screen layout; (1, 1) for layout 16.
void LayoutScale(int32_t layout, float* sx, float* sy);
// Binds the first texture of a list as the batch texture with clamped U and V.
void BindClamped(KaTexture* list);
const KaMatrix* IdentityKaMatrix();

}  // namespace spr
