/*
 * Draws a sprite as a strip of four vertices, alone or through a chain of masks. Draw gathers the
 * chain, then prepares its members from the last back to the first, because every member's texture
 * coordinates are worked out from the last one's corners. The last member supplies the shape,
 * blend and colour, while the entity being drawn supplies the texture coordinates sent with the
 * vertices. Preparation rewrites the stored translation, scale and rotation, so a further Draw
 * would start from values already converted and flipped.
 */
#include <cmath>

#include "scenegfx/prim/ka_prim_batch.h"
#include "ui2d/sprite/spr_draw_common.h"
#include "ui2d/sprite/spr_entity.h"
#include "ui2d/sprite/texture_cache.h"

namespace spr::Sprite {

Entity::Entity(TextureEntry* entry, const SourceRect& rect, const SpriteDrawFields& fields)
    : m_Entry(entry), m_Rect(rect), m_Fields(fields) {}

// Deleting the mask runs its own destructor in turn, which frees the rest of the chain; a mask
// must therefore belong to one entity only.
Entity::~Entity() {
    delete m_Fields.mask;
}

// The entry's display size counts only when both its sides are non-zero; otherwise the source
// rectangle sets the size.
void Entity::DrawnSize(float* width, float* height) const {
    if (m_Entry != nullptr && m_Entry->displayWidth != 0 && m_Entry->displayHeight != 0) {
        *width = static_cast<float>(m_Entry->displayWidth);
        *height = static_cast<float>(m_Entry->displayHeight);
    } else {
        *width = m_Rect.w;
        *height = m_Rect.h;
    }
}

void Entity::ConvertLayout(ui2d::Vec3* translation, ui2d::Vec3* scale, int32_t layout) const {
    if (!ConvertLayoutPoint(layout, &translation->x, &translation->y)) return;
    float sx = 1.0f, sy = 1.0f;
    LayoutScale(layout, &sx, &sy);
    translation->z *= sy;
    scale->x *= sx;
    scale->y *= sy;
}

// T(translation) * Rx * Ry * Rz * S(scale) * T(-pivot) * the block's matrix. Flips negate the
// stored values, so this runs once per draw.
void Entity::BuildMatrix() {
    AnchorPivot(m_Fields.flags, m_Rect.w, m_Rect.h, &m_Fields.pivot);
    ApplyFlips(m_Fields.flags, &m_Fields.scale, &m_Fields.rotation);
    ui2d::Mat4 m = ui2d::Mat4::Identity();
    ui2d::Translate(&m, m_Fields.translation);
    RotateXYZSkippingTiny(&m, m_Fields.rotation);
    // Scaling comes after the pivot shift for a point, so the pivot is in unscaled pixels: with
    // pivot x 50 and scale 2, a width of 100 spans -100 to 100.
    ui2d::Scale(&m, m_Fields.scale);
    ui2d::Translate(&m, -m_Fields.pivot);
    m_Matrix = m * m_Fields.matrix;
}

void Entity::BuildCorners() {
    float w = 0.0f, h = 0.0f;
    DrawnSize(&w, &h);
    const ui2d::Vec3 local[4] = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}};
    for (int32_t i = 0; i < 4; ++i) m_Corners[i] = ui2d::TransformPoint(m_Matrix, local[i]);
}

// The reference's corners seen from this entity (its own drawn rectangle when it is the
// reference), as fractions of the texture.
void Entity::BuildTexCoords(const Entity* reference) {
    if (reference == this) {
        float w = 0.0f, h = 0.0f;
        DrawnSize(&w, &h);
        m_TexCoords[0] = {0, 0}, m_TexCoords[1] = {0, h}, m_TexCoords[2] = {w, h}, m_TexCoords[3] = {w, 0};
    } else {
        // The inverse takes the reference's corners into this entity's local pixels. With no turn
        // or scale, an entity at x 10 sees a corner at x 30 as 20; a rectangle at x 64 in a
        // texture 256 wide then gives 84 / 256.
        const ui2d::Mat4 inverse = ui2d::Inverse(m_Matrix);
        for (int32_t i = 0; i < 4; ++i) {
            const ui2d::Vec3 p = ui2d::TransformPoint(inverse, reference->m_Corners[i]);
            m_TexCoords[i] = {p.x, p.y};
        }
    }
    const float width = static_cast<float>(m_Entry->width);
    const float height = static_cast<float>(m_Entry->height);
    for (ui2d::Vec2& uv : m_TexCoords) uv = {(m_Rect.x + uv.x) / width, (m_Rect.y + uv.y) / height};
}

void Entity::Draw() {
    // Only this entity's alpha is tested; that of a mask does not stop the draw.
    if (m_Entry == nullptr || m_Fields.colour.a == 0) return;
    // The chain ends at the eighth member or at a mask that has nothing to draw with.
    Entity* chain[kMaxChain] = {this};
    int32_t count = 1;
    while (count < kMaxChain && chain[count - 1]->GetMask() != nullptr &&
           chain[count - 1]->GetMask()->m_Entry != nullptr) {
        chain[count] = chain[count - 1]->GetMask();
        ++count;
    }
    Entity* last = chain[count - 1];
    // Backwards, since the last member's corners must exist before the others can refer to them.
    for (int32_t i = count - 1; i >= 0; --i) {
        Entity* member = chain[i];
        member->ConvertLayout(&member->m_Fields.translation, &member->m_Fields.scale, member->m_Fields.layout);
        member->BuildMatrix();
        member->BuildCorners();
        member->BuildTexCoords(last);
    }

    KaPrimSetBlendMode(BatchBlendMode(last->m_Fields.blend));
    for (int32_t i = 0; i < count; ++i) {
        const TextureEntry* entry = chain[i]->m_Entry;
        BindClamped(entry->overridden != 0 ? entry->overrideTexture : entry->texture);
        ApplyFilter(chain[i]->m_Fields.filter);
    }

    // Strip order 0, 1, 3, 2; z negated for the world-space batch.
    constexpr int32_t kOrder[4] = {0, 1, 3, 2};
    const uint32_t colour = VertexColourWord(last->m_Fields.colour);
    KaPrimVertexPCT vertices[4];
    for (int32_t i = 0; i < 4; ++i) {
        const ui2d::Vec3& p = last->m_Corners[kOrder[i]];
        // The corners are the last member's and the coordinates this entity's; without a mask both
        // come from the same entity.
        const ui2d::Vec2& uv = m_TexCoords[kOrder[i]];
        vertices[i] = {p.x, p.y, -p.z, uv.x, uv.y, colour};
    }
    KaPrimAddVerticesPCT(vertices, 4, 4, IdentityKaMatrix());
}

}  // namespace spr::Sprite
