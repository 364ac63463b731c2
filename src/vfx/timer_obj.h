// TimerObj: the general delayed call. A scene object that invokes its delegate once after a delay
// measured with a time scaler, then removes itself from the scene.
#pragma once

#include "app/delegate.h"
#include "scene/node/scene_obj.h"

class Speeder;

class TimerObj : public SceneObj {
public:
    // The delegate must not be empty; the timer keeps a copy of it.
    TimerObj(const K::UTILITY::Delegate0<void>& delegate, float delay, float rate, const Speeder* speeder);

    // Counts the scaled rate off the delay; at 0 or below fires once and leaves the scene.
    void Main() override;

    float GetRemainingDelay() const { return m_Remaining; }

private:
    K::UTILITY::Delegate0<void> m_Delegate;
    float m_Remaining;
    float m_Rate;
    const Speeder* m_Speeder;  // not owned
};

// Makes a timer on a new node under the scene root and stores a counted reference to it in *out
// (the caller releases it); returns out. Without a scene root there is nothing to run a timer:
// *out is null and nothing is made.
TimerObj** CreateTimerObj(TimerObj** out, const K::UTILITY::Delegate0<void>& delegate, float delay,
                          float rate, const Speeder* speeder);
