// The flight of a collected special item into its player's corner of the screen. The object
// lives in the UI camera's space (camera slot 62) and counts real time, so neither the game
// camera nor slow motion changes the show: the item spins along its path with a trail, vanishes
// shortly after arriving, and an arrival effect holds nearer the camera until the end of life.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

class EntityObj;

inline constexpr int32_t kSpecialItemModelBank = 140;
inline constexpr int32_t kSpecialItemFlightLayer = 67;
inline constexpr int32_t kSpecialItemTrailEffect = 292;
inline constexpr int32_t kSpecialItemArrivalEffect = 261;
inline constexpr int32_t kSpecialItemSpawnSound = 655410;
inline constexpr float kSpecialItemFlightLife = 80.0f;
inline constexpr float kSpecialItemFlightTime = 30.0f;
inline constexpr float kSpecialItemHoldTime = 50.0f;

enum SpecialItemPathMode : int32_t {
    kSpecialItemPathStraight = 0,
    kSpecialItemPathHop = 1,
    kSpecialItemPathArc = 2,
};

// The bank-140 model showing an item of the type (2 to 5 their weapons, any other type 4).
int32_t SpecialItem_ModelForType(int32_t itemType);
// The point of the path at parameter t (modes outside 0..2 give the start point).
KaVector SpecialItemToPlayer_PathPoint(int32_t mode, const KaVector& start, const KaVector& target, float t);
// The screen corner the item flies to, and the nearer hold point: player 0 left, others right.
KaVector SpecialItemToPlayer_TargetFor(int32_t player);
KaVector SpecialItemToPlayer_HoldFor(int32_t player);

class SpecialItemToPlayer : public SceneObj {
public:
    SpecialItemToPlayer(int32_t player, const KaVector& start, const KaVector& target, const KaVector& hold,
                        int32_t mode, int32_t itemType);
    ~SpecialItemToPlayer() override;

    void Main() override;
    void Draw() override {}

    void SetHoldPosition() { m_Position = m_Hold; }

    int32_t GetState() const { return m_State; }
    const KaVector& GetPosition() const { return m_Position; }
    float GetRemaining() const { return m_Remaining; }
    float GetSpinAngle() const { return m_SpinAngle; }
    int32_t GetPlayer() const { return m_Player; }
    PlixEffect* GetTrailEffect() const { return m_Trail; }
    PlixEffect* GetArrivalEffect() const { return m_Arrival; }
    EntityObj* GetItemEntity() const { return m_Item; }

private:
    float FlightParameter() const { return (m_HoldTime + m_FlightTime - m_Remaining) / m_FlightTime; }
    void Fly(float dt);
    void Arrive();
    void Hold();
    void DropTrailAndItem();
    void DropArrival();

    int32_t m_Mode;
    int32_t m_State = 0;
    KaVector m_Position;
    float m_Remaining = kSpecialItemFlightLife;
    float m_FlightTime = kSpecialItemFlightTime;
    float m_HoldTime = kSpecialItemHoldTime;
    KaVector m_Start;
    KaVector m_Target;
    KaVector m_Hold;
    PlixEffect* m_Trail = nullptr;
    PlixEffect* m_Arrival = nullptr;
    EntityObj* m_Item = nullptr;
    float m_Scale;
    float m_SpinAngle = 0.0f;
    float m_SpinSpeed;
    float m_SpinAccel;
    int32_t m_Player;
};

// Starts the flight of an item of the type from a point in UI camera space to the player's
// corner, with the spawn sound. Nothing without a scene.
void SpecialItemToPlayer_Spawn(const KaVector& start, int32_t player, int32_t itemType, int32_t mode);
inline void SpecialItemToPlayer_Create(const KaVector& start, int32_t player, int32_t itemType, int32_t mode) {
    SpecialItemToPlayer_Spawn(start, player, itemType, mode);
}

// A thunder effect flying from a world point to just in front of the game camera (side 0 left,
// others right), then holding there until its time runs out.
class TowerThunderToPlayer : public PlixEffect {
public:
    TowerThunderToPlayer(const PlixEffectData* data, const KaVector& start, const KaVector& target, float flightTime);

    void Main() override;

    // Turns (0, -1, 0) toward the target; within 2 units the previous rotation stays.
    void AimAtTarget();

    int32_t GetState() const { return m_State; }
    const KaVector& GetPosition() const { return m_Position; }
    const int32_t* GetRotation() const { return m_Rotation; }
    float GetRemaining() const { return m_Remaining; }

private:
    int32_t m_State = 0;
    KaVector m_Position;
    int32_t m_Rotation[3] = {0, 0, 0};
    float m_Remaining;
    float m_FlightTime;
    float m_HoldTime = 30.0f;
    KaVector m_Start;
    KaVector m_Target;
};

inline constexpr int32_t kTowerThunderEffect = 281;
// Nothing without the game camera's node.
void TowerThunderToPlayer_Spawn(const KaVector& worldPoint, int32_t side, float flightTime);
