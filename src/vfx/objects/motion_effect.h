// MotionEffect: a model entity that plays one motion, then fades out over a set time and leaves
// the scene.
#pragma once

#include "scene/entity/entity_obj.h"

class MotionEffect : public EntityObj {
public:
    // Owns the object; starts playing the motion.
    MotionEffect(KaObject3D* object, KaMotion* motion);

    void Main() override;
    // Restarts the fade count.
    void SetFadeTime(float frames);

    float GetElapsed() const { return m_Elapsed; }
    float GetFadeTime() const { return m_FadeTime; }

private:
    float m_Elapsed = 0.0f;
    float m_FadeTime = 0.0f;
};
