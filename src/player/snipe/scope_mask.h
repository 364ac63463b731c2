// The scope mask over sniping scenes: one full-screen 2D animation on slot 141, shown either as the
// camera mask, whose frame the script sets, or as the spine mask, a task that plays its zoom
// ranges. Both are script entries; neither consults the stage-script checking mode.
#pragma once

#include <cstdint>

inline constexpr int32_t kScopeMaskSlot = 141;
// The slot stops at the end of its scene.
inline constexpr uint32_t kScopeMaskStopAtEnd = 0x20000;

// The camera mask: created paused at frame 0, placed at (0, 0) with scale 1 (a busy slot keeps its
// animation), released, or set to a frame.
void CameraMask_Create();
void CameraMask_Destroy();
void CameraMask_SetFrame(float frame);

// The spine mask. Use makes its task when there is none (under the game manager's task; nothing
// without one) and restarts it in the zoomed loop on a newly created slot; Unuse fades it out and
// releases the slot. The zooms change only a mask in a matching state; without the task the
// other calls do nothing.
void SpineMask_Use();
void SpineMask_Unuse();
void SpineMask_ZoomIn();
void SpineMask_ZoomOut();
