// What an enemy form's weapons aim at: the player camera (one shared instance) or a model node of
// another enemy's entity.
#pragma once

#include <cstdint>

class EntityObj;

class AimTarget {
public:
    virtual ~AimTarget() = default;
    // The holder gives the target up.
    virtual void Release() = 0;
    virtual bool IsValid() const = 0;
    // The world position to aim at; returns out.
    virtual float* GetPosition(float out[3]) = 0;
    virtual void SetJitter(float radius) = 0;
};

// The game camera's eye. Created on first use and never deleted; Release does nothing.
class AimTargetCamera : public AimTarget {
public:
    static AimTargetCamera* GetInstance();
    void Release() override {}
    bool IsValid() const override { return true; }
    float* GetPosition(float out[3]) override;
    void SetJitter(float /*radius*/) override {}
};

// A node of an entity. The entity is not a counted reference: its destruction makes the target
// invalid, aiming at the origin.
class AimTargetEntity : public AimTarget {
public:
    AimTargetEntity(EntityObj* entity, int32_t nodeIndex);
    ~AimTargetEntity() override;
    // Deletes the target.
    void Release() override { delete this; }
    bool IsValid() const override { return m_Entity != nullptr; }
    // The node's posed matrix, then the entity's world matrix; plus three offsets (x, y, z)
    // uniform in [-jitter, jitter).
    float* GetPosition(float out[3]) override;
    void SetJitter(float radius) override { m_Jitter = radius; }

private:
    void OnEntityDestroyed() { m_Entity = nullptr; }

    EntityObj* m_Entity;
    int32_t m_NodeIndex;
    float m_Jitter = 0.0f;
};
