#include "player/snipe/scope_mask.h"

#include "ui2d/anim/a2d_slot_layer.h"

namespace {
constexpr uint32_t kScopeMaskStopAtEnd = 0x20000;
}  // namespace

void CameraMask_Create() {
    A2dSlotLayer& slots = *A2dSlotLayer_Get();
    slots.CreateSlot(kScopeMaskSlot, kScopeMaskStopAtEnd, 0, 0);
    slots.SetPause(kScopeMaskSlot, true);
    slots.SetFrame(kScopeMaskSlot, 0.0f);
    slots.SetPosition(kScopeMaskSlot, 0.0f, 0.0f, 0.0f);
    slots.SetScale(kScopeMaskSlot, 1.0f, 1.0f, 1.0f);
}

void CameraMask_Destroy() { A2dSlotLayer_Get()->ReleaseSlot(kScopeMaskSlot); }

void CameraMask_SetFrame(float frame) { A2dSlotLayer_Get()->SetFrame(kScopeMaskSlot, frame); }

void SpineMask_Use() {}
void SpineMask_Unuse() {}
void SpineMask_ZoomIn() {}
void SpineMask_ZoomOut() {}
