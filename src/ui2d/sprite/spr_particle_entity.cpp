/*
 * Builds one triangle strip for a whole block of particles, afresh at each draw. For each particle
 * that is not fully transparent, the draw picks a source rectangle, converts the position and
 * scale from the layout, then builds the matrix, the corners and the texture coordinates. These
 * steps hand their results on through members shared by all particles, so their order is fixed and
 * each particle overwrites the last one's values. The finished vertices stay in m_Strip.
 */
#include "scenegfx/prim/ka_prim_batch.h"
#include "ui2d/sprite/spr_draw_common.h"
#include "ui2d/sprite/spr_entity.h"
#include "ui2d/sprite/sprite_set.h"
#include "ui2d/sprite/texture_cache.h"

namespace spr::Particle {

namespace {
// Positions in m_Words, which must match the order of the constructor's initialiser list.
constexpr int32_t kParticleWordLayout = 5;
constexpr int32_t kParticleWordSecondLayout = 6;
}  // namespace

// The particles are copied, but the entry and record are kept as pointers and must outlive the
// draws.
Entity::Entity(TextureEntry* entry, const SpriteRecord* record, const ParticleParam& param)
    : m_Entry(entry),
      m_Record(record),
      m_Particles(param.particles),
      m_Words{param.blend, param.unread0, param.unread1, param.word, param.unread2, param.layout, param.secondLayout} {}

// The particle's own rectangle offset by the sprite's, or the sprite's whole rectangle.
void Entity::ResolveRect(const ::Particle& particle) {
    SourceRect sprite{0.0f, 0.0f, static_cast<float>(m_Entry->width), static_cast<float>(m_Entry->height)};
    // Without a record the rectangle is the whole texture.
    if (m_Record != nullptr) sprite = {m_Record->x, m_Record->y, m_Record->width, m_Record->height};
    if (particle.width <= 0.0f || particle.height <= 0.0f) {
        m_Rect = sprite;
    } else {
        // A sprite at (64, 32) and a particle rectangle of (8, 0, 16, 16) give (72, 32, 16, 16);
        // nothing clips it to the sprite.
        m_Rect = {sprite.x + particle.x, sprite.y + particle.y, particle.width, particle.height};
    }
}

void Entity::ConvertLayout(::Particle* particle, bool useSecondLayout) const {
    const int32_t layout = m_Words[useSecondLayout ? kParticleWordSecondLayout : kParticleWordLayout];
    if (!ConvertLayoutPoint(layout, &particle->position.x, &particle->position.y)) return;
    float sx = 1.0f, sy = 1.0f;
    LayoutScale(layout, &sx, &sy);
    particle->position.z *= sy;
    particle->scale.x *= sx;
    particle->scale.y *= sy;
}

// T(position) * Rz(rotation z) * S(scale) * T(-pivot). The block has no flags word, so no
// anchor or flip applies and the pivot stays at the origin.
void Entity::BuildMatrix(const ::Particle& particle) {
    m_Matrix = ui2d::Mat4::Identity();
    ui2d::Translate(&m_Matrix, particle.position);
    RotateXYZSkippingTiny(&m_Matrix, ui2d::Vec3{0.0f, 0.0f, particle.rotationZ});
    ui2d::Scale(&m_Matrix, particle.scale);
    ui2d::Translate(&m_Matrix, -m_Pivot);
}

// Corners go round the rectangle's edge in the order BuildTexCoords also uses, so one index serves
// both arrays.
void Entity::BuildCorners(const ::Particle&) {
    const float w = m_Rect.w, h = m_Rect.h;
    const ui2d::Vec3 local[4] = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}};
    for (int32_t i = 0; i < 4; ++i) m_Corners[i] = ui2d::TransformPoint(m_Matrix, local[i]);
}

void Entity::BuildTexCoords(const ::Particle&) {
    const float w = m_Rect.w, h = m_Rect.h;
    const ui2d::Vec2 local[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    const float width = static_cast<float>(m_Entry->width);
    const float height = static_cast<float>(m_Entry->height);
    for (int32_t i = 0; i < 4; ++i) {
        m_TexCoords[i] = {(m_Rect.x + local[i].x) / width, (m_Rect.y + local[i].y) / height};
    }
}

void Entity::Draw() {
    // Cleared before the entry is tested, so that a missing texture leaves an empty strip and not
    // the previous draw's.
    m_Strip.clear();
    if (m_Entry == nullptr) return;
    KaPrimSetBlendMode(BatchBlendMode(m_Words[0]));
    BindClamped(m_Entry->texture);
    constexpr int32_t kOrder[4] = {0, 1, 3, 2};
    // Each particle is taken by value because ConvertLayout changes it; the stored ones stay
    // unconverted for the next draw.
    for (::Particle particle : m_Particles) {
        if (particle.colour.a == 0) continue;
        ResolveRect(particle);
        ConvertLayout(&particle, false);
        BuildMatrix(particle);
        BuildCorners(particle);
        BuildTexCoords(particle);
        const ui2d::Color4 c = particle.colour;
        const uint32_t argb = static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                              static_cast<uint32_t>(c.g) << 8 | c.b;
        StripVertex quad[4];
        for (int32_t i = 0; i < 4; ++i) {
            const ui2d::Vec3& p = m_Corners[kOrder[i]];
            const ui2d::Vec2& uv = m_TexCoords[kOrder[i]];
            quad[i] = {p.x, p.y, p.z, 1.0f, argb, uv.x, uv.y};
        }
        // Degenerate joins: the previous particle's last vertex and this one's first, repeated.
        if (!m_Strip.empty()) {
            // Two extra vertices keep every quad starting at an even index, so its winding holds:
            // three particles give 4 + 6 + 6 = 16 vertices.
            m_Strip.push_back(m_Strip.back());
            m_Strip.push_back(quad[0]);
        }
        m_Strip.insert(m_Strip.end(), quad, quad + 4);
    }
}

}  // namespace spr::Particle
