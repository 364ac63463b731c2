#include <algorithm>

#include "scenegfx/prim/ka_prim_batch.h"
#include "ui2d/sprite/spr_draw_common.h"
#include "ui2d/sprite/spr_entity.h"
#include "ui2d/sprite/texture_cache.h"

namespace spr::Quad {

Entity::Entity(TextureEntry* entry, const QuadParam& param)
    : m_Entry(entry),
      m_Flags(param.flags),
      m_Vertices(param.vertices),
      m_Translation(param.translation),
      m_Rotation(param.rotation),
      m_Scale(param.scale),
      m_Blend(param.blend),
      m_MaskMode(param.maskMode),
      m_Layout(param.layout),
      m_Word(param.word) {}

void Entity::ComputeBounds() {
    float minX = 9999.0f, minY = 9999.0f, maxX = -9999.0f, maxY = -9999.0f;
    for (const QuadVertex& v : m_Vertices) {
        minX = std::min(minX, v.x), minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x), maxY = std::max(maxY, v.y);
    }
    m_Bounds = {minX, minY, maxX - minX, maxY - minY};
}

// The translation's x and y and the scale's x and y; the translation's z stays.
void Entity::ConvertLayout() {
    if (!ConvertLayoutPoint(m_Layout, &m_Translation.x, &m_Translation.y)) return;
    float sx = 1.0f, sy = 1.0f;
    LayoutScale(m_Layout, &sx, &sy);
    m_Scale.x *= sx;
    m_Scale.y *= sy;
}

// T(translation) * Rx * Ry * Rz * T(-pivot) * S(scale).
void Entity::BuildMatrix() {
    AnchorPivot(m_Flags, m_Bounds.w, m_Bounds.h, &m_Pivot);
    m_Matrix = ui2d::Mat4::Identity();
    ui2d::Translate(&m_Matrix, m_Translation);
    RotateXYZSkippingTiny(&m_Matrix, m_Rotation);
    ui2d::Translate(&m_Matrix, -m_Pivot);
    ui2d::Scale(&m_Matrix, m_Scale);
}

// Each vertex's (x, y, 0) through the matrix; its own z stays.
void Entity::TransformVertices() {
    for (QuadVertex& v : m_Vertices) {
        const ui2d::Vec3 p = ui2d::TransformPoint(m_Matrix, ui2d::Vec3{v.x, v.y, 0.0f});
        v.x = p.x;
        v.y = p.y;
    }
}

void Entity::Draw() {
    if (m_Entry == nullptr) return;
    ComputeBounds();
    ConvertLayout();
    BuildMatrix();
    TransformVertices();
    const float width = static_cast<float>(m_Entry->width);
    const float height = static_cast<float>(m_Entry->height);
    for (QuadVertex& v : m_Vertices) {
        v.u /= width;
        v.v /= height;
    }
    KaPrimSetBlendMode(BatchBlendMode(m_Blend));
    BindClamped(m_Entry->texture);  // the quad never draws an override image

    // Only complete groups of four: a trailing partial group would be read past the end.
    const size_t complete = m_Vertices.size() / 4 * 4;
    if (complete == 0) return;
    constexpr size_t kOrder[4] = {0, 3, 1, 2};
    std::vector<KaPrimVertexPCT> out(complete);
    for (size_t i = 0; i < complete; ++i) {
        const QuadVertex& v = m_Vertices[i / 4 * 4 + kOrder[i % 4]];
        out[i] = {v.x, v.y, v.z, v.u, v.v, VertexColourWord(v.colour)};
    }
    const auto count = static_cast<int32_t>(complete);
    KaPrimAddVerticesPCT(out.data(), count, count, IdentityKaMatrix());
}

}  // namespace spr::Quad
