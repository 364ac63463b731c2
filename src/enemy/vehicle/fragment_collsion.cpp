/*
 * Counts down the life of a thrown piece and derives its look from what is left: first darkening,
 * then fading. Update does the counting and drives the entity's colour and alpha, while Pre takes
 * the piece out of the scene on the pass after the life has run out. The entity may die first; its
 * destroy signal then clears the pointer that the other methods test.
 */
#include "enemy/vehicle/fragment_collsion.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

#include "app/frame_timer.h"
#include "physics/rigid_body.h"
#include "scene/entity/entity_obj.h"

FragmentCollsion::FragmentCollsion(RigidBody* body, EntityObj* entity)
    : CollisionObj(body, 0), m_Entity(entity) {
    if (m_Entity != nullptr) m_Entity->GetOnDestroySignal().Connect(EntityDestroyedListener());
    HitSignal::Connect(GetHitListeners(), HitListener(this, &FragmentCollsion::OnRayHit));
}

FragmentCollsion::~FragmentCollsion() {
    // A destroyed entity has already cleared the pointer, so its signal is not touched here.
    if (m_Entity != nullptr) m_Entity->GetOnDestroySignal().Disconnect(EntityDestroyedListener());
}

// Built from the same object and method each time, so that Disconnect names the listener that
// Connect was given.
K::UTILITY::Delegate0<void> FragmentCollsion::EntityDestroyedListener() {
    return K::UTILITY::Delegate0<void>(this, &FragmentCollsion::OnEntityDestroyed);
}

void FragmentCollsion::Pre() {
    if (m_Life <= 0.0f) RemoveFromScene();
}

void FragmentCollsion::Update() {
    CollisionObj::Main();
    const float delta = FrameTimer_GetDeltaGS();
    m_Life -= delta;
    if (m_Life <= m_FadeTime) {
        // A fade time of 0 or less makes the fade empty: the piece vanishes when it begins.
        const bool emptyFade = !(m_FadeTime > 0.0f);
        m_Alpha = emptyFade ? 0.0f : m_Life / m_FadeTime;
        // The mask changes once, in the frame the alpha passes one half.
        const bool passedHalf = emptyFade ? m_Life + delta > m_FadeTime
                                          : m_Alpha < 0.5f && (delta + m_Life + 0.0001f) / m_FadeTime >= 0.5f;
        if (passedHalf && GetBody() != nullptr) {
            RigidBody* body = GetBody();
            body->SetCollisionCategories(body->GetGroup(), kFragmentFadingMask);
            if (btRigidBody* library = body->GetLibraryBody()) {
                // Bullet filters pairs by the mask stored in the broadphase proxy, so a body
                // already in the world needs it written there too. The handle is null for a body
                // outside a world.
                if (btBroadphaseProxy* proxy = library->getBroadphaseHandle())
                    proxy->m_collisionFilterMask = static_cast<int>(kFragmentFadingMask);
            }
        }
        if (m_Entity != nullptr) m_Entity->SetAlpha(m_Alpha);
    } else if (m_Life <= m_DarkenTime + m_FadeTime) {
        // With the default times, life 120 gives 1 - 60 / 120 = 0.5 and a colour of -2. A darken
        // time of 0 does not reach this division, because the fade branch takes those values
        // first.
        const float d = std::clamp(1.0f - (m_Life - m_FadeTime) / m_DarkenTime, 0.0f, 1.0f);
        m_Color[0] = m_Color[1] = m_Color[2] = -4.0f * d;
        m_Color[3] = 0.0f;
        if (m_Entity != nullptr) m_Entity->SetColor(m_Color[0], m_Color[1], m_Color[2]);
    }
}

void FragmentCollsion::OnRayHit(E_RAYCAST_TYPE type, const Contact& contact, void* /*data*/) {
    if (type != RAYCAST_TYPE_PLAYER || GetBody() == nullptr) return;
    btRigidBody* body = GetBody()->GetLibraryBody();
    if (body == nullptr) return;
    // Wakes a sleeping body, which Bullet would otherwise not move.
    body->activate(false);
    const btVector3 impulse(-contact.normal.x * kFragmentShotImpulse,
                            -contact.normal.y * kFragmentShotImpulse,
                            -contact.normal.z * kFragmentShotImpulse);
    const btVector3 point(contact.point.x, contact.point.y, contact.point.z);
    // Bullet expects the point relative to the centre of mass, so an off-centre hit also spins the
    // piece.
    body->applyImpulse(impulse, point - body->getCenterOfMassPosition());
}
