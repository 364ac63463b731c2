// The impactor of an allied car robot: an invisible entity carrying a kinematic collision box that
// follows body part 0 of the robot. When the box touches an enemy of type 1 it knocks that enemy
// along the box's direction of travel, shows a hit effect and rests 20 frames before it can strike
// again. It removes itself in the frame its robot is beaten or finished.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "scene/entity/entity_obj.h"

class Enemy;
class RigidBody;
struct Contact;

inline constexpr int32_t kCobotStruckEnemyType = 1;
inline constexpr int32_t kCobotHitEffect = 138;
inline constexpr float kCobotRestFrames = 20.0f;

class CobotCollisionChecker : public EntityObj {
public:
    // Model 0 of the common bank (bank 0), owned, invisible.
    CobotCollisionChecker(Enemy* enemy, const D3DXVECTOR3& halfExtents, const D3DXVECTOR3& offset);
    ~CobotCollisionChecker() override;

    // Builds the box body and its collision object; once, after the checker is on its node.
    void Init();
    void Main() override;
    void Draw() override {}
    // The contact callback of the box body.
    void OnContact(const Contact* contact);

    bool IsArmed() const { return m_Armed != 0; }
    float GetRestTime() const { return m_RestTime; }
    RigidBody* GetBody() const { return m_Body; }
    Enemy* GetEnemy() const { return m_Enemy; }
    const D3DXVECTOR3& GetCurrentPosition() const { return m_CurrentPosition; }

private:
    void OnEnemyDestroyed() { m_Enemy = nullptr; }
    K::UTILITY::Delegate0<void> EnemyDestroyedListener();

    D3DXVECTOR3 m_HalfExtents;
    D3DXVECTOR3 m_Offset;
    D3DXVECTOR3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_CurrentPosition{0.0f, 0.0f, 0.0f};
    // Not counted; cleared if the record goes before the checker notices it finished.
    Enemy* m_Enemy;
    RigidBody* m_Body = nullptr;
    int32_t m_Armed = 1;
    float m_RestTime = 0.0f;
};

// The checker bound to the enemy on a new node under the scene root, initialised; the node holds
// it. Null without a scene root or an enemy.
CobotCollisionChecker* CobotCollisionChecker_Create(Enemy* enemy, const D3DXVECTOR3& halfExtents,
                                                    const D3DXVECTOR3& offset);
