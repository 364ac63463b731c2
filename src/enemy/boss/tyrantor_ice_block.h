// Object_Tyrantor: an ice block that the stage script drops on the final boss tank's path. The
// first enemy part that runs into it bursts it; the tank path's progress past its drop frame
// tells the script when the road is clear again (the object-broken flag).
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"

class KaMotion;
class KaObject3D;
class ObstacleCollision;
class RigidBody;
struct Contact;

inline constexpr int32_t kTyrantorIceBank = 134;
inline constexpr float kIceBlockPassFrames = 250.0f;
inline constexpr float kIceBlockLifeFrames = 800.0f;
inline constexpr uint32_t kIceBlockGroup = 0x10000000u;
inline constexpr uint32_t kIceBlockMask = 0x1808000u;
inline constexpr uint32_t kIceBlockBrokenMask = 0x808000u;

class Object_Tyrantor : public EntityObj {
public:
    // Takes the two model objects; hangs itself on a new node under the scene root, which owns it.
    Object_Tyrantor(const KaMatrix& placement, KaObject3D* intact, KaObject3D* burst, KaMotion* burstMotion);
    ~Object_Tyrantor() override;

    void Main() override;
    void OnContact(const Contact* contact);

    float GetCreationFrame() const { return m_CreationFrame; }
    bool IsPassed() const { return m_Passed != 0.0f; }
    bool IsBroken() const { return m_Broken; }
    EntityObj* GetBurstEntity() const { return m_BurstEntity; }
    RigidBody* GetBody() const { return m_Body; }

private:
    void RemoveBurstEntity();

    float m_CreationFrame = 0.0f;
    float m_Passed = 0.0f;
    EntityObj* m_BurstEntity = nullptr;
    bool m_Broken = false;
    RigidBody* m_Body = nullptr;
    ObstacleCollision* m_Collision = nullptr;
    KaObject3D* m_BurstObject = nullptr;
    KaMotion* m_BurstMotion = nullptr;
};

// The frame of the tank's path motion (0 without a tank or path) and its last frame.
float TyrantorPathFrame();
float TyrantorPathLastFrame();
