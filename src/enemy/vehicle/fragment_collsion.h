// FragmentCollsion: the collision object of one thrown piece of a destroyed enemy or prop. The
// piece's body drives its node; the object darkens the piece's model as if burnt, fades it out,
// lets shots push it about and takes itself out of the scene when its life is over.
#pragma once

#include <cstdint>

#include "app/delegate.h"
#include "scene/collision_obj.h"

class EntityObj;

inline constexpr float kFragmentLife = 180.0f;
inline constexpr float kFragmentDarkenTime = 120.0f;
inline constexpr float kFragmentFadeTime = 60.0f;
// The categories a fading piece still collides with.
inline constexpr uint32_t kFragmentFadingMask = 0x00808000u;
inline constexpr float kFragmentShotImpulse = 100.0f;

class FragmentCollsion : public CollisionObj {
public:
    // A dynamic (not kinematic) object over the body. The entity is not counted: its destruction
    // leaves the object without a model to drive.
    FragmentCollsion(RigidBody* body, EntityObj* entity);
    ~FragmentCollsion() override;

    void Pre() override;
    void Main() override { Update(); }
    void Update();
    // Shots of players (ray type 0) push the piece at the hit point.
    void OnRayHit(E_RAYCAST_TYPE type, const Contact& contact, void* data);

    EntityObj* GetEntity() const { return m_Entity; }
    float GetAlpha() const { return m_Alpha; }
    const float* GetColor() const { return m_Color; }

    // Creators may change these right after construction. A fade time of 0 or less fades nothing:
    // the piece turns invisible at once when the fade would begin.
    float m_Life = kFragmentLife;
    float m_DarkenTime = kFragmentDarkenTime;
    float m_FadeTime = kFragmentFadeTime;

private:
    void OnEntityDestroyed() { m_Entity = nullptr; }
    K::UTILITY::Delegate0<void> EntityDestroyedListener();

    EntityObj* m_Entity;
    float m_Alpha = 1.0f;
    float m_Color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
