// The boulders: fixed (kinematic) ice and soil rocks in three sizes, each with an intact, a
// damaged and a broken model that its entities share, a break motion and, for soil, a dust cloud.
// A boulder builds its nodes, entity and collision in Setup; the collision comes from its size.
#pragma once

#include <cstdint>

#include "objects/breakables/breakable_obj.h"

class PlixEffect;
class SceneNode;
class SharedObject3D;

// The constants of one boulder type.
struct BreakableStoneDesc {
    const char* typeName;  // shared by the sizes' ice and soil boulders
    int32_t bank;
    int32_t models[3];  // intact, damaged, broken
    int32_t breakMotion;
    int32_t breakEffect;  // -1: none
    int32_t shape;        // shape library index
    float offset[3];      // collision node under the placement
    int32_t obstacleKind;
    int32_t hitEffect;
};

enum BreakableStoneKind : int32_t {
    kIceStoneBig,
    kIceStoneNormal,
    kIceStoneSmall,
    kSoilStoneBig,
    kSoilStoneNormal,
    kSoilStoneSmall,
    kStoneKindCount
};

inline constexpr BreakableStoneDesc kBreakableStones[kStoneKindCount] = {
    {"BreakableStoneBig", 134, {6, 7, 8}, 13, -1, 25, {0.0f, 0.14f, -0.2f}, 7, 191},
    {"BreakableStoneNormal", 134, {3, 4, 5}, 11, -1, 24, {0.0f, 0.0f, 0.0f}, 7, 191},
    {"BreakableStoneSmall", 134, {0, 1, 2}, 9, -1, 23, {0.0f, 0.1f, 0.0f}, 7, 191},
    {"BreakableStoneBig", 133, {6, 7, 8}, 11, 210, 25, {0.0f, 0.14f, -0.2f}, 6, 193},
    {"BreakableStoneNormal", 133, {3, 4, 5}, 10, 209, 24, {0.0f, 0.0f, 0.0f}, 6, 193},
    {"BreakableStoneSmall", 133, {0, 1, 2}, 9, 208, 23, {0.0f, 0.1f, 0.0f}, 6, 193},
};

class BreakableStone : public BreakableObjSimpleBase {
public:
    enum Look : int32_t { kIntact = 0, kDamaged = 1, kBroken = 2 };

    BreakableStone(int32_t id, const D3DXMATRIX& placement, const BreakableStoneDesc& desc);
    ~BreakableStone() override;

    void Setup() override;
    void Main() override;
    void Break(int32_t stage) override;
    // The size's collision node, kinematic body and collision under `node`.
    virtual void CreateCollision(SceneNode* node) = 0;
    virtual void PlayHitEffect(const D3DXMATRIX& /*matrix*/) {}

    // The shared model of a look; null when the bank lacks it.
    SharedObject3D* GetModel(int32_t look) const { return m_Models[look]; }
    const BreakableStoneDesc& GetDesc() const { return m_Desc; }

protected:
    // A collision node at the offset (no turn), a mass-0 body on the library shape following it,
    // and its collision of the obstacle kind with the hit handler.
    void CreateCollisionAt(SceneNode* node, int32_t shape, const D3DXVECTOR3& offset, int32_t obstacleKind);

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    // Drops the current entity and shows the look's shared model on the placement node.
    EntityObj* ShowLook(int32_t look);
    void StartDust();

    const BreakableStoneDesc& m_Desc;
    D3DXMATRIX m_Placement;
    SharedObject3D* m_Models[3] = {nullptr, nullptr, nullptr};
    SceneNode* m_PlacementNode = nullptr;
};

// A boulder type of the table.
template <BreakableStoneKind kKind>
class BreakableStoneOf : public BreakableStone {
public:
    BreakableStoneOf(int32_t id, const D3DXMATRIX& placement) : BreakableStone(id, placement, kBreakableStones[kKind]) {}
    void CreateCollision(SceneNode* node) override {
        const BreakableStoneDesc& d = kBreakableStones[kKind];
        CreateCollisionAt(node, d.shape, D3DXVECTOR3(d.offset[0], d.offset[1], d.offset[2]), d.obstacleKind);
    }
    void PlayHitEffect(const D3DXMATRIX& matrix) override { SpawnHitEffect(kBreakableStones[kKind].hitEffect, matrix); }
};

class BreakableIceStoneBig final : public BreakableStoneOf<kIceStoneBig> {
public:
    using BreakableStoneOf::BreakableStoneOf;
};
class BreakableIceStoneNormal final : public BreakableStoneOf<kIceStoneNormal> {
public:
    using BreakableStoneOf::BreakableStoneOf;
};
class BreakableIceStoneSmall final : public BreakableStoneOf<kIceStoneSmall> {
public:
    using BreakableStoneOf::BreakableStoneOf;
};
class BreakableSoilStoneBig final : public BreakableStoneOf<kSoilStoneBig> {
public:
    using BreakableStoneOf::BreakableStoneOf;
};
class BreakableSoilStoneNormal final : public BreakableStoneOf<kSoilStoneNormal> {
public:
    using BreakableStoneOf::BreakableStoneOf;
};
class BreakableSoilStoneSmall final : public BreakableStoneOf<kSoilStoneSmall> {
public:
    using BreakableStoneOf::BreakableStoneOf;
};

// Plays its effect at 3 times speed until the real-time frames since it began reach 5, then at
// 1.4. Holds a reference to the effect.
class PlixEffectSpeedControler : public SceneObj {
public:
    explicit PlixEffectSpeedControler(PlixEffect* effect);
    ~PlixEffectSpeedControler() override;
    void Post() override;
    float GetTimer() const { return m_Timer; }

private:
    PlixEffect* m_Effect;
    float m_Timer = 0.0f;
};
