// The enemy-related rigid bodies: body parts (kinematic through their collision objects), falling
// fragments with extra gravity, and debris pushed by a constant extra acceleration.
#pragma once

#include <cstdint>

#include "physics/rigid_body.h"

uint32_t GetEnemyCollisionGroup();
uint32_t GetEnemyCollisionMask();

class EnemyRigidBody : public RigidBody {
public:
    // Mass 0; rotation in radians as for RigidBody.
    EnemyRigidBody(CollisionShape* shape, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation);
    EnemyRigidBody(CollisionShape* shape, const D3DXMATRIX& matrix);
};

class FragmentRigidBody : public RigidBody {
public:
    FragmentRigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& matrix, float gravityScale);
    // Extra gravity x scale only while falling (velocity y below 0) and for a scale above 0.
    void OnSubStep(float timeStep) override;
    void SetGravityScale(float scale) { m_GravityScale = scale; }
    float GetGravityScale() const { return m_GravityScale; }

    // Written by the dust callback.
    double m_LastDustTime = 0.0;
    D3DXVECTOR3 m_LastDustPosition{0.0f, 0.0f, 0.0f};

protected:
    // Adds world gravity x scale x mass to the body's force.
    void PushGravity();

private:
    float m_GravityScale;
};

// Extra gravity at all times (the E09 special form's pieces).
class FragmentRigidBodyForE09Spe : public FragmentRigidBody {
public:
    FragmentRigidBodyForE09Spe(float mass, CollisionShape* shape, const D3DXMATRIX& matrix, float gravityScale)
        : FragmentRigidBody(mass, shape, matrix, gravityScale) {}
    void OnSubStep(float timeStep) override;
};

class DebrisRigidBody : public RigidBody {
public:
    // The parameter is kept but not read here.
    DebrisRigidBody(float mass, CollisionShape* shape, const D3DXMATRIX& matrix, float parameter);
    // Always pushes with the extra force x mass: the force is an acceleration.
    void OnSubStep(float timeStep) override;
    void SetForce(float x, float y, float z) { m_Force = D3DXVECTOR3(x, y, z); }
    float GetParameter() const { return m_Parameter; }

    double m_LastDustTime = 0.0;
    D3DXVECTOR3 m_LastDustPosition{0.0f, 0.0f, 0.0f};

private:
    float m_Parameter;
    D3DXVECTOR3 m_Force{0.0f, 0.0f, 0.0f};
};

// The contact callback of fragments: a small dust effect at the contact, at most once per 10 game
// frames and only after a move of more than one unit in the body's frame since the last contact.
void FragmentDustCallback(const Contact* contact);
