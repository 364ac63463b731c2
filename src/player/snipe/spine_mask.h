// SpineMask: the task that plays the scope mask's ranges on slot 141 for the stage script: zoom
// in, the zoomed loop, zoom out, the unzoomed loop and the fade-out that releases the slot. One
// instance at a time; it lives in the task tree until the tree deletes it.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class SpineMask final : public MlTask {
public:
    enum State : int32_t {
        kIdle = 0,
        kZoomingIn = 1,
        kZoomed = 2,
        kZoomingOut = 3,
        kUnzoomed = 4,
        kFadingOut = 5,
    };
    static constexpr float kRangeFrames = 61.0f;
    static constexpr float kFadeOutFrames = 30.0f;

    explicit SpineMask(MlTask* parent);
    // Releases slot 141 and clears the instance.
    ~SpineMask() override;

    void Main() override;

    // The zoomed loop from its start, on a newly created slot.
    void Restart();
    void FadeOut();
    // A reversed zoom continues from the mirrored point of the one it stops.
    void ZoomIn();
    void ZoomOut();

    int32_t GetState() const { return m_State; }
    float GetTimer() const { return m_Timer; }

private:
    float m_Timer = 0.0f;
    int32_t m_State = kIdle;
};

SpineMask* SpineMask_Get();
// The task a new spine mask goes under: the game manager's, or the one a test set; null for none.
MlTask* SpineMask_Parent();
void SpineMask_SetParentForTest(MlTask* parent);
// Deletes a live instance and forgets the test parent.
void SpineMask_ResetForTest();
