/*
 * Drives one mask slot by two routes: the camera mask calls act on the slot directly, while the
 * spine mask calls go through a task looked up with SpineMask_Get. The zooms and Unuse need an
 * earlier SpineMask_Use to have made that task.
 */
#include "player/snipe/scope_mask.h"

#include "framework/base/vo_debug.h"
#include "player/snipe/spine_mask.h"
#include "ui2d/anim/a2d_slot_layer.h"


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

void SpineMask_Use() {
    SpineMask* mask = SpineMask_Get();
    if (mask == nullptr) {
        MlTask* parent = SpineMask_Parent();
        if (parent == nullptr) {
            VoPrintWarning("[SpineMask] no game manager to run the mask under");
            return;
        }
        // The pointer isn't kept here; later calls look the task up again.
        mask = new SpineMask(parent);
    }
    // Reached by a found mask too, so a repeated Use starts it over.
    mask->Restart();
}

void SpineMask_Unuse() {
    if (SpineMask* mask = SpineMask_Get()) mask->FadeOut();
}

void SpineMask_ZoomIn() {
    if (SpineMask* mask = SpineMask_Get()) mask->ZoomIn();
}

void SpineMask_ZoomOut() {
    if (SpineMask* mask = SpineMask_Get()) mask->ZoomOut();
}
