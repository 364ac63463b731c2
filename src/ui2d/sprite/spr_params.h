// The parameter blocks callers fill for the sprite draw queue's factories. They live only in
// memory; the factories copy what they need.
#pragma once

#include <cstdint>
#include <vector>

#include "ui2d/math/matrix.h"
#include "ui2d/math/vector.h"

struct TextureEntry;
namespace spr::Sprite {
class Entity;
}

// Blend numbers: 2 additive, 3 and 4 two further modes, anything else normal alpha blending.
inline constexpr int32_t kSprBlendNormal = 0;
inline constexpr int32_t kSprBlendAdd = 2;
// Layout index meaning screen coordinates (no conversion); the blocks' default layout.
inline constexpr int32_t kSprLayoutScreen = 16;
inline constexpr int32_t kSprLayoutDefault = 13;

// Flip flags (sprite) and anchor flags (sprite and quad), tested in this order, the first set
// bit choosing the pivot.
inline constexpr uint32_t kSprFlipX = 0x10000u;
inline constexpr uint32_t kSprFlipY = 0x20000u;
inline constexpr uint32_t kSprAnchorTopLeft = 0x40000u;
inline constexpr uint32_t kSprAnchorMiddleLeft = 0x200000u;
inline constexpr uint32_t kSprAnchorBottomLeft = 0x1000000u;
inline constexpr uint32_t kSprAnchorTopCentre = 0x80000u;
inline constexpr uint32_t kSprAnchorCentre = 0x400000u;
inline constexpr uint32_t kSprAnchorBottomCentre = 0x2000000u;
inline constexpr uint32_t kSprAnchorTopRight = 0x100000u;
inline constexpr uint32_t kSprAnchorMiddleRight = 0x800000u;
inline constexpr uint32_t kSprAnchorBottomRight = 0x4000000u;

// What a sprite entity keeps of its block: everything from the blend number on.
struct SpriteDrawFields {
    int32_t blend = kSprBlendNormal;
    int32_t word = 1;      // 1 plain, 2 drawn with a mask; no effect on drawing
    int32_t filter = 1;    // 0: texture attribute 2, 1: attribute 3, other values none
    int32_t maskMode = 0;  // no effect on drawing
    uint32_t flags = 0;    // flip and anchor flags
    ui2d::Mat4 matrix = ui2d::Mat4::Identity();  // applied first
    ui2d::Vec3 translation{};
    ui2d::Vec3 rotation{};  // radians
    ui2d::Vec3 scale{1.0f, 1.0f, 1.0f};
    ui2d::Vec3 pivot{};
    ui2d::Color4 colour{255, 255, 255, 255};
    int32_t layout = kSprLayoutDefault;  // of the translation and scale
    int32_t secondLayout = kSprLayoutDefault;
    // A sprite made by SprMgr_CreateSprite; the entity made from this block takes ownership.
    spr::Sprite::Entity* mask = nullptr;
};

struct SpriteParam : SpriteDrawFields {
    uint32_t id = 0xFFFFFFFFu;      // sprite id or texture id
    TextureEntry* entry = nullptr;  // drawn by the "from entry" factories instead of the id
    // The sub-rectangle in texture pixels; width or height <= 0 draws the whole sprite.
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct QuadVertex {
    float x, y, z;
    float u, v;  // texture pixels
    ui2d::Color4 colour;
};

struct QuadParam {
    uint32_t id = 0xFFFFFFFFu;
    TextureEntry* entry = nullptr;
    uint32_t flags = 0;  // anchors only
    std::vector<QuadVertex> vertices;
    ui2d::Vec3 translation{};
    ui2d::Vec3 rotation{};
    ui2d::Vec3 scale{1.0f, 1.0f, 1.0f};
    int32_t blend = kSprBlendNormal;
    int32_t maskMode = 0;  // no effect on drawing
    int32_t layout = kSprLayoutDefault;
    int32_t word = 0;
};

struct Particle {
    ui2d::Vec3 position{};
    float unused[2] = {};
    float rotationZ = 0.0f;
    ui2d::Vec3 scale{1.0f, 1.0f, 1.0f};
    ui2d::Color4 colour{255, 255, 255, 255};
    // Width or height <= 0: the sprite's own rectangle; else offset by the sprite's x and y.
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct ParticleParam {
    uint32_t id = 0xFFFFFFFFu;
    TextureEntry* entry = nullptr;
    std::vector<Particle> particles;
    int32_t blend = kSprBlendNormal;
    int32_t unread0 = 0, unread1 = 0;
    int32_t word = 0;  // no effect on drawing
    int32_t unread2 = 0;
    int32_t layout = kSprLayoutDefault;
    int32_t secondLayout = kSprLayoutDefault;  // not read
};

struct LineParam {
    std::vector<ui2d::Vec3> points;
    int32_t blend = kSprBlendNormal;
    ui2d::Color4 colour{255, 255, 255, 255};
    int32_t layout = kSprLayoutDefault;
};

struct BoxParam {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    int32_t blend = kSprBlendNormal;
    ui2d::Color4 colour{255, 255, 255, 255};
    int32_t layout = kSprLayoutDefault;
};
