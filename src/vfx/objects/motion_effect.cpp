/*
 * Waits for the entity's motion to finish, then lowers its alpha to nothing and removes it.
 */
#include "vfx/objects/motion_effect.h"

#include "app/frame_timer.h"

MotionEffect::MotionEffect(KaObject3D* object, KaMotion* motion) : EntityObj(object, 1, "") {
    PlayMotion(motion);
}

void MotionEffect::SetFadeTime(float frames) {
    m_Elapsed = 0.0f;
    m_FadeTime = frames;
}

void MotionEffect::Main() {
    EntityObj::Main();
    if (!IsMotionFinished()) return;
    m_Elapsed += FrameTimer_GetDeltaGS();
    // Testing before dividing lets a fade time of 0 remove the object at once. With 20 frames, 5
    // elapsed gives alpha 0.75.
    if (m_Elapsed >= m_FadeTime) {
        RemoveFromScene();
    } else {
        SetAlpha((m_FadeTime - m_Elapsed) / m_FadeTime);
    }
}
