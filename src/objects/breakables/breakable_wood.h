// A fixed wooden structure whose collision is seven cylinders bound to nodes of its model, so
// that shots hit the visible parts. Waves never damage it and it never leaves by itself: broken,
// it shows the broken model, lets a part fall off and fade, raises dust and keeps one cylinder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "objects/breakables/breakable_obj.h"

class CollisionShape;

// One collision part: the model node it follows, its place on that node (degrees), its cylinder
// along x and whether hits on it leave bullet marks.
struct BreakableWoodPart {
    int32_t node;
    float x, y, z, rx, ry, rz;
    float radius, halfHeight;
    int32_t marks;
};

inline constexpr BreakableWoodPart kBreakableWoodParts[] = {
    {2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.35f, 0.6f, 1},
    {3, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, -10.0f, 0.23f, 0.48f, 1},
    {3, -0.65f, -0.55f, 0.0f, 0.0f, 0.0f, 40.0f, 0.3f, 0.55f, 1},
    {4, -0.4f, 0.5f, 0.2f, 0.0f, 20.0f, 125.0f, 0.15f, 0.55f, 0},
    {5, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, 0},
    {7, 1.2f, 0.5f, 0.5f, 0.0f, -30.0f, 30.0f, 0.3f, 1.0f, 0},
    {9, 1.2f, 0.5f, -0.3f, 0.0f, 0.0f, 30.0f, 0.3f, 1.0f, 0},
};

class BreakableWood : public BreakableObj {
public:
    static constexpr int32_t kPartCount = sizeof(kBreakableWoodParts) / sizeof(kBreakableWoodParts[0]);

    // A listed collision body: its marks flag and its collision (one reference each).
    struct PartBody {
        int32_t marks;
        ObstacleCollision* collision;
    };

    BreakableWood(int32_t id, const D3DXMATRIX& placement);
    ~BreakableWood() override;

    void Main() override;
    // Stage 1 is only stored; stage 2 breaks the structure.
    void Break(int32_t stage) override;

    EntityObj* GetEntity() const { return m_Entity; }
    EntityObj* GetFallingPart() const { return m_FallingPart; }
    int32_t GetStage() const { return m_Stage; }
    SceneNode* GetPlacementNode() const { return m_PlacementNode; }
    const std::map<RigidBody*, PartBody, std::less<>>& GetParts() const { return m_Parts; }
    // Whether a hit on the body leaves a bullet mark (false for a body that is not a part).
    bool LeavesMarks(const RigidBody* body) const;

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    // A kinematic mass-0 body on the shape with its collision on the node, listed with the flag.
    void AddPart(SceneNode* node, CollisionShape* shape, int32_t marks);
    // Takes every part collision out of the scene and empties the list.
    void RemoveParts();
    // Drops the current entity and shows the bank's model (owned) on the placement node.
    void ShowModel(int32_t model);
    void DropFallingPart();
    void StartDust();

    EntityObj* m_Entity = nullptr;
    EntityObj* m_FallingPart = nullptr;
    int32_t m_Stage = 0;
    SceneNode* m_PlacementNode = nullptr;
    std::map<RigidBody*, PartBody, std::less<>> m_Parts;
    HitListener m_Handler;
};
