#include "ui2d/sprite/spr_draw_common.h"

#include <cmath>

#include "game/screen_layout.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "ui2d/sprite/spr_params.h"

namespace spr {

namespace {

struct SprAnchorRule {
    uint32_t bit;
    float fx, fy;  // fractions of w and h
};
constexpr SprAnchorRule kSprAnchorRules[] = {
    {kSprAnchorTopLeft, 0.0f, 0.0f},      {kSprAnchorMiddleLeft, 0.0f, 0.5f},   {kSprAnchorBottomLeft, 0.0f, 1.0f},
    {kSprAnchorTopCentre, 0.5f, 0.0f},    {kSprAnchorCentre, 0.5f, 0.5f},       {kSprAnchorBottomCentre, 0.5f, 1.0f},
    {kSprAnchorTopRight, 1.0f, 0.0f},     {kSprAnchorMiddleRight, 1.0f, 0.5f},  {kSprAnchorBottomRight, 1.0f, 1.0f},
};
constexpr float kSprTinyAngle = 1e-6f;

}  // namespace

bool AnchorPivot(uint32_t flags, float w, float h, ui2d::Vec3* pivot) {
    for (const SprAnchorRule& rule : kSprAnchorRules) {
        if ((flags & rule.bit) != 0) {
            *pivot = {w * rule.fx, h * rule.fy, 0.0f};
            return true;
        }
    }
    return false;
}

void ApplyFlips(uint32_t flags, ui2d::Vec3* scale, ui2d::Vec3* rotation) {
    if ((flags & kSprFlipX) != 0) {
        scale->x = -scale->x;
        rotation->z = -rotation->z;
    }
    if ((flags & kSprFlipY) != 0) {
        scale->y = -scale->y;
        rotation->z = -rotation->z;
    }
}

void RotateXYZSkippingTiny(ui2d::Mat4* matrix, const ui2d::Vec3& rotation) {
    if (std::fabs(rotation.x) > kSprTinyAngle) ui2d::RotateX(matrix, rotation.x);
    if (std::fabs(rotation.y) > kSprTinyAngle) ui2d::RotateY(matrix, rotation.y);
    if (std::fabs(rotation.z) > kSprTinyAngle) ui2d::RotateZ(matrix, rotation.z);
}

int32_t BatchBlendMode(int32_t blend) {
    switch (blend) {
    case 2: return 4;
    case 3: return 6;
    case 4: return 7;
    default: return 3;
    }
}

void ApplyFilter(int32_t filter) {
    if (filter == 0) {
        KaPrimSetTexAttrib(2);
    } else if (filter == 1) {
        KaPrimSetTexAttrib(3);
    } else if (const KaPrimBatchHeader* batch = KaPrimGetOpenBatch()) {
        // Other words set no filter of their own: the batch's default, not the last sprite's.
        KaPrimSetTexAttrib(batch->defaultTexAttrib);
    }
}

uint32_t VertexColourWord(ui2d::Color4 colour) {
    return static_cast<uint32_t>(colour.b) << 24 | static_cast<uint32_t>(colour.a) << 16 |
           static_cast<uint32_t>(colour.r) << 8 | colour.g;
}

bool ConvertLayoutPoint(int32_t layout, float* x, float* y) {
    if (layout == kSprLayoutScreen) return false;
    LayoutPoint out{};
    ConvertLayoutPosition(&out, GetScreenLayout().index, LayoutPoint{*x, *y}, layout);
    *x = out.x;
    *y = out.y;
    return true;
}

void LayoutScale(int32_t layout, float* sx, float* sy) {
    LayoutPoint scale{1.0f, 1.0f};
    if (layout != kSprLayoutScreen) GetLayoutScale(&scale, GetScreenLayout().index, layout);
    *sx = scale.x;
    *sy = scale.y;
}

void BindClamped(KaTexture* list) {
    KaPrimSetTextureFromList(list, 0);
    KaPrimSetTexAddress(3);
}

const KaMatrix* IdentityKaMatrix() {
    static const KaMatrix identity = [] {
        KaMatrix m{};
        KaMatrixIdentity(&m);
        return m;
    }();
    return &identity;
}

}  // namespace spr
