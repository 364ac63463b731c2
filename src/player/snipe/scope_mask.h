// The scope mask over sniping scenes: one full-screen 2D animation on slot 141, shown either as the
// camera mask, whose frame the script sets, or as the spine mask, a task that plays its zoom
// ranges. Both are script entries; neither consults the stage-script checking mode.
#pragma once

#include <cstdint>

inline constexpr int32_t kScopeMaskSlot = 141;

// The camera mask: created paused at frame 0, placed at (0, 0) with scale 1 (a busy slot keeps its
// animation), released, or set to a frame.
void CameraMask_Create();
void CameraMask_Destroy();
void CameraMask_SetFrame(float frame);

// The spine mask. Its task is not built yet: without it every call does nothing.
void SpineMask_Use();
void SpineMask_Unuse();
void SpineMask_ZoomIn();
void SpineMask_ZoomOut();
