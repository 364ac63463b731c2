// Sprite entities: small drawables made from a parameter block for one frame, queued by layer
// and priority, drawn into the layer's immediate batch and deleted by the layer step.
#pragma once

#include <cstdint>
#include <vector>

#include "ui2d/sprite/spr_params.h"

struct SpriteRecord;
struct TextureEntry;

namespace spr {

class Interface {
public:
    virtual ~Interface() = default;
    virtual void Draw() = 0;
};

// A source rectangle in texture pixels.
struct SourceRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

namespace Sprite {

// A mask chain holds at most this many members, the carrier included.
inline constexpr int32_t kMaxChain = 8;

class Entity : public Interface {
public:
    // Takes ownership of fields.mask.
    Entity(TextureEntry* entry, const SourceRect& rect, const SpriteDrawFields& fields);
    ~Entity() override;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    void Draw() override;
    void ConvertLayout(ui2d::Vec3* translation, ui2d::Vec3* scale, int32_t layout) const;
    void BuildMatrix();
    void BuildCorners();
    void BuildTexCoords(const Entity* reference);

    TextureEntry* GetEntry() const { return m_Entry; }
    const SourceRect& GetRect() const { return m_Rect; }
    const SpriteDrawFields& GetFields() const { return m_Fields; }
    const ui2d::Mat4& GetMatrix() const { return m_Matrix; }
    const ui2d::Vec3& GetCorner(int32_t i) const { return m_Corners[i]; }
    const ui2d::Vec2& GetTexCoord(int32_t i) const { return m_TexCoords[i]; }
    Entity* GetMask() const { return m_Fields.mask; }

private:
    // The drawn size: the entry's display size when both are set, else the rectangle's.
    void DrawnSize(float* width, float* height) const;

    TextureEntry* m_Entry;
    SourceRect m_Rect;
    ui2d::Vec3 m_Corners[4] = {};
    ui2d::Vec2 m_TexCoords[4] = {};
    SpriteDrawFields m_Fields;
    ui2d::Mat4 m_Matrix = ui2d::Mat4::Identity();
};

}  // namespace Sprite

namespace Quad {

class Entity : public Interface {
public:
    Entity(TextureEntry* entry, const QuadParam& param);
    void Draw() override;
    void ComputeBounds();
    void ConvertLayout();
    void BuildMatrix();
    void TransformVertices();

    const SourceRect& GetBounds() const { return m_Bounds; }
    const std::vector<QuadVertex>& GetVertices() const { return m_Vertices; }

private:
    TextureEntry* m_Entry;
    uint32_t m_Flags;
    std::vector<QuadVertex> m_Vertices;
    SourceRect m_Bounds;
    ui2d::Mat4 m_Matrix = ui2d::Mat4::Identity();
    ui2d::Vec3 m_Translation, m_Rotation, m_Scale;
    ui2d::Vec3 m_Pivot{};
    int32_t m_Blend, m_MaskMode, m_Layout, m_Word;
};

}  // namespace Quad

namespace Particle {

// A vertex of the strip the particles make: x, y, z, 1, colour 0xAARRGGBB, u, v.
struct StripVertex {
    float x, y, z, w;
    uint32_t colour;
    float u, v;
};

class Entity : public Interface {
public:
    Entity(TextureEntry* entry, const SpriteRecord* record, const ParticleParam& param);
    // Computes the strip and sets the batch state; appends nothing (what it should draw is open).
    void Draw() override;
    void ResolveRect(const ::Particle& particle);
    void ConvertLayout(::Particle* particle, bool useSecondLayout) const;
    void BuildMatrix(const ::Particle& particle);
    void BuildCorners(const ::Particle& particle);
    void BuildTexCoords(const ::Particle& particle);

    const std::vector<StripVertex>& GetStrip() const { return m_Strip; }

private:
    TextureEntry* m_Entry;
    const SpriteRecord* m_Record;
    std::vector<::Particle> m_Particles;
    SourceRect m_Rect;  // of the particle being built
    ui2d::Mat4 m_Matrix = ui2d::Mat4::Identity();
    ui2d::Vec3 m_Pivot{};
    ui2d::Vec3 m_Corners[4] = {};
    ui2d::Vec2 m_TexCoords[4] = {};
    int32_t m_Words[7];  // blend, two unread, no effect, unread, layout, second layout
    std::vector<StripVertex> m_Strip;
};

}  // namespace Particle

// Lines and boxes convert their points to the screen and set the batch blend; they append no
// vertices (what they should draw is open).
class PointsEntity : public Interface {
public:
    PointsEntity(std::vector<ui2d::Vec3> points, int32_t blend, ui2d::Color4 colour, int32_t layout);
    void Draw() override;
    const std::vector<ui2d::Vec3>& GetPoints() const { return m_Points; }

private:
    std::vector<ui2d::Vec3> m_Points;
    int32_t m_Blend;
    ui2d::Color4 m_Colour;
    int32_t m_Layout;
};

namespace Line {
class Entity : public PointsEntity {
public:
    explicit Entity(const LineParam& param);
};
}  // namespace Line
namespace Lines {
class Entity : public PointsEntity {
public:
    explicit Entity(const LineParam& param);
};
}  // namespace Lines
namespace LineBox {
class Entity : public PointsEntity {
public:
    explicit Entity(const BoxParam& param);
};
}  // namespace LineBox
namespace Rect {
class Entity : public PointsEntity {
public:
    explicit Entity(const BoxParam& param);
};
}  // namespace Rect

}  // namespace spr
