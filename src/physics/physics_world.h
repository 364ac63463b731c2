// The game's single rigid-body simulation: the task that steps it once per frame, its holder and
// the free functions that reach the current world. Every free function does nothing (null,
// false) without a world.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>

#include "framework/task/ml_task.h"

class btCollisionObject;
class btDynamicsWorld;
class btRigidBody;
class btTransform;
class btActionInterface;
class btDefaultCollisionConfiguration;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btOverlapFilterCallback;
class CollisionDispatcher;
class DiscreteDynamicsWorld;
class RigidBody;

class PhysicsTickListener {
public:
    virtual ~PhysicsTickListener() = default;
    virtual void OnTick(btDynamicsWorld* world, float timeStep) = 0;
};

// Replaces the built-in CCD clamp: corrects the predicted transform of a fast body.
using CcdRoutine = void (*)(btTransform* predicted, float timeStep, btRigidBody* body, btDynamicsWorld* world);

inline constexpr float kPhysicsGravityY = -20.0f;
inline constexpr float kPhysicsFixedStep = 1.0f / 60.0f;
inline constexpr int kPhysicsMaxSubSteps = 5;

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One frame: nothing while paused, else the frame's delta in fixed internal steps.
    void Step();
    void AddBody(RigidBody* body);
    void RemoveBody(RigidBody* body);
    void RemoveAllBodies();
    // Out of the library world and back, with the group and mask of its broadphase entry.
    void RefreshBody(btCollisionObject* object);
    void AddAction(btActionInterface* action);

    btDynamicsWorld* GetDynamicsWorld() const;
    CollisionDispatcher* GetDispatcher() const { return m_Dispatcher.get(); }
    const std::list<RigidBody*>& GetBodies() const { return m_Bodies; }
    std::set<PhysicsTickListener*>& GetTickListeners() { return m_TickListeners; }

    // After each internal step.
    void OnTick(float timeStep);

private:
    std::list<RigidBody*> m_Bodies;
    std::set<PhysicsTickListener*> m_TickListeners;
    std::unique_ptr<btDefaultCollisionConfiguration> m_Configuration;
    std::unique_ptr<CollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<DiscreteDynamicsWorld> m_World;
    std::unique_ptr<btOverlapFilterCallback> m_OverlapFilter;
};

class DynamicsWorldProxy : public MlTask {
public:
    explicit DynamicsWorldProxy(MlTask* parent);
    ~DynamicsWorldProxy() override;

    void Main() override;
    void Draw() override {}
    // A fresh holder in place of the current one.
    void ResetWorld();
    PhysicsWorld* GetWorld() const { return m_World; }

private:
    PhysicsWorld* m_World = nullptr;
};

DynamicsWorldProxy* DynamicsWorldProxy_Create(MlTask* parent);
DynamicsWorldProxy* DynamicsWorldProxy_Get();
PhysicsWorld* PhysicsWorld_Get();

btDynamicsWorld* PhysicsWorld_GetDynamicsWorld();
void PhysicsWorld_AddBody(RigidBody* body);
// Deferred: the body leaves the library world at the next internal step.
void PhysicsWorld_RemoveBody(RigidBody* body);
void PhysicsWorld_SetGravityY(float y);
void PhysicsWorld_Reset();
inline void DynamicsWorld_ClearBodies() {
    PhysicsWorld_Reset();
}
void PhysicsWorld_AddTickListener(PhysicsTickListener* listener);
void PhysicsWorld_RemoveTickListener(PhysicsTickListener* listener);
// Null restores the built-in clamp.
void PhysicsWorld_SetCcdRoutine(CcdRoutine routine);
CcdRoutine PhysicsWorld_GetCcdRoutine();
