/*
 * Ties a flying body to an enemy: Main passes the body's velocity to the enemy, and the destructor
 * finishes the enemy. m_Enemy is a borrowed pointer, so the destroy signal clears it and the code
 * here checks it before use.
 */
#include "enemy/transform_dead_fragment_collsion.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "physics/rigid_body.h"
#include "scene/entity/entity_obj.h"

TransformDeadFragmentCollsion::TransformDeadFragmentCollsion(RigidBody* body, Enemy* enemy, EnemyForm* form)
    : FragmentCollsion(body, form != nullptr ? form->GetEntity(0) : nullptr), m_Enemy(enemy) {
    if (m_Enemy != nullptr) m_Enemy->GetOnDestroySignal().Connect(EnemyDestroyedListener());
}

TransformDeadFragmentCollsion::~TransformDeadFragmentCollsion() {
    if (m_Enemy == nullptr) return;
    // Disconnected first, so that nothing the next two calls set off can come back through this
    // signal into an object being destroyed.
    m_Enemy->GetOnDestroySignal().Disconnect(EnemyDestroyedListener());
    m_Enemy->SetFinished();
    m_Enemy->RemoveFromScene();
}

K::UTILITY::Delegate0<void> TransformDeadFragmentCollsion::EnemyDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &TransformDeadFragmentCollsion::OnEnemyDestroyed);
}

void TransformDeadFragmentCollsion::Main() {
    FragmentCollsion::Main();
    RigidBody* body = GetBody();
    btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
    if (library == nullptr) return;
    if (m_Enemy != nullptr) {
        const btVector3& v = library->getLinearVelocity();
        m_Enemy->SetFixSpeed(1, KaVector{v.x(), v.y(), v.z(), 1.0f});
    }
    // The entity is the form's main entity; it is cleared when that entity goes.
    EntityObj* entity = GetEntity();
    // m_Stopped lets the parking below run only once; the velocity report above goes on.
    if (m_Stopped != 0 || entity == nullptr || !entity->IsMotionFinished()) return;
    m_Stopped = 1;
    body->DisableContacts();
    // Forced, because setActivationState would leave a body in DISABLE_DEACTIVATION running.
    library->forceActivationState(DISABLE_SIMULATION);
}
