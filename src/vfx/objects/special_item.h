// SpecialItem: a spinning bonus model in the stage that a player collects by shooting it. It
// floats with a looping light, grows with the camera distance so it stays easy to hit, blinks in
// its last three seconds and vanishes when its life runs out. A player's shot sends a copy to the
// player's corner of the screen and, after a real-time wait, gives the kind's reward.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/contact.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_types.h"

class PlixEffect;
class RigidBody;
class CollisionObj;
class MethodUpdaterObj;

inline constexpr const char* kSpecialItemName = "SpecialItem";
inline constexpr int32_t kSpecialItemLightEffect = 65;
inline constexpr float kSpecialItemLightScale = 0.125f;
// Only the item's group bit: shots pick it by group, nothing collides with it.
inline constexpr uint32_t kSpecialItemBodyGroup = 0x10000000u;
inline constexpr float kSpecialItemBlinkFrames = 180.0f;
inline constexpr int32_t kSpecialItemAchievementEvent = 14;
inline constexpr float kSpecialItemFlightDepth = 50.0f;
inline constexpr int32_t kSpecialItemUICameraSlot = 62;

// The item's scale row: base scale, distance unit, distance factor, maximum scale.
struct SpecialItemScaleRow {
    float base = 0.0f;
    float unit = 0.0f;
    float factor = 0.0f;
    float maximum = 0.0f;
};

// Row stage + 1 of the Lua table SPECIAL_ITEM_SCALE_TBL; all 0 for a stage outside 0..3.
SpecialItemScaleRow SpecialItem_ReadScaleRow(int32_t stage);
// The scale at camera distance d, never above the row's maximum.
float SpecialItem_ScaleAtDistance(const SpecialItemScaleRow& row, float distance);

class SpecialItem : public EntityObj {
public:
    SpecialItem(int32_t kind, float life, float value, KaObject3D* model);
    ~SpecialItem() override;

    void Main() override;

    // The static box body over the item at the raised position, its collision object on a binder
    // of model node 0, and the hit listener.
    void AttachCollision(const KaVector& position);
    void OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data);
    // The collection steps: the flight to the player, the player, the flag and the screen point.
    void Collect(int32_t player, const KaVector& worldPoint);

    int32_t GetKind() const { return m_Kind; }
    float GetValue() const { return m_Value; }
    float GetLife() const { return m_Life; }
    float GetInvincibleTime() const { return m_InvincibleTime; }
    float GetWaitTime() const { return m_WaitTime; }
    int32_t GetPlayer() const { return m_Player; }
    bool IsCollected() const { return m_Collected != 0; }
    const KaVector& GetScreenPoint() const { return m_ScreenPoint; }
    const SpecialItemScaleRow& GetScaleRow() const { return m_ScaleRow; }
    float GetCurrentScale() const { return m_CurrentScale; }
    RigidBody* GetRigidBody() const { return m_Body; }
    PlixEffect* GetLightEffect() const { return m_LightEffect; }

private:
    void UpdateFloating();
    void UpdateBlink();
    void UpdateCollected();

    int32_t m_Kind;
    float m_Value;
    SpecialItemScaleRow m_ScaleRow;
    D3DXVECTOR3 m_Size;
    RigidBody* m_Body = nullptr;
    CollisionObj* m_Collision = nullptr;
    float m_RotateSpeed;
    float m_InvincibleTime;
    float m_Life;
    PlixEffect* m_LightEffect = nullptr;
    float m_WaitTime;
    int32_t m_Player = -1;
    int32_t m_Collected = 0;
    int32_t m_Rewarded = 0;
    KaVector m_ScreenPoint{0.0f, 0.0f, 0.0f, 0.0f};
    float m_CurrentScale = 0.0f;
};

// The reward of the kind for the player (kinds outside 0..6 give nothing).
void SpecialItem_GiveReward(int32_t kind, int32_t player, float value, const KaVector& screenPoint);
// The kind's voice in its stages; kind 2 also its subtitle and the gatling hint.
void SpecialItem_PlayPickupVoice(int32_t kind, int32_t player);
// The gatling hint's per-frame step; true ends it.
bool SpecialItem_GatlingHint(MethodUpdaterObj* updater);

// An item at the position (raised by SPECIAL_ITEM_Y_OFFSET) with its collision; nothing without
// a scene.
void SpecialItem_Create(const KaVector& position, int32_t kind, float life, float value);
// The script's form (kind, x, y, z, life, value).
void SpecialItem_CreateFromScript(int32_t kind, float x, float y, float z, float life, float value);
// A kind-1 item that starts collected by the player at the point; nothing without a scene.
void SpecialItem_GiveToPlayer(int32_t player, const KaVector& point);
// Appends the world position (x, y, z, 1) of the first item in the scene; nothing without one.
void SpecialItem_GetPosition(std::vector<D3DXVECTOR4>* list);
