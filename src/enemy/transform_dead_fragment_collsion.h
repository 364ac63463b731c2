// TransformDeadFragmentCollsion: the thrown-body collision of an E01 left behind by a dying
// vehicle. It reports the body's flight as the enemy's fixed velocity, parks the body once the
// new form's motion has ended, and finishes the enemy when it goes.
#pragma once

#include "app/delegate.h"
#include "enemy/vehicle/fragment_collsion.h"

class Enemy;
class EnemyForm;

class TransformDeadFragmentCollsion : public FragmentCollsion {
public:
    // The form's main entity is the piece's model. Neither the enemy nor the form is counted.
    TransformDeadFragmentCollsion(RigidBody* body, Enemy* enemy, EnemyForm* form);
    ~TransformDeadFragmentCollsion() override;

    void Main() override;

    bool IsStopped() const { return m_Stopped != 0; }
    Enemy* GetEnemy() const { return m_Enemy; }

private:
    void OnEnemyDestroyed() { m_Enemy = nullptr; }
    K::UTILITY::Delegate0<void> EnemyDestroyedListener();

    Enemy* m_Enemy;
    int32_t m_Stopped = 0;
};
