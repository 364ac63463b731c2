/*
 * Plays fixed frame ranges of the scope mask, with m_State choosing the range and m_Timer the
 * offset into it. Restart creates the slot and enters the zoomed loop; ZoomIn and ZoomOut only
 * change state and timer, and Main then sets the frame. A finished zoom passes into its loop,
 * while a finished fade-out releases the slot and leaves the task idle.
 */
#include "player/snipe/spine_mask.h"

#include "app/frame_timer.h"
#include "game/game_mgr.h"
#include "player/snipe/scope_mask.h"
#include "ui2d/anim/a2d_slot_layer.h"

namespace {

SpineMask* g_SpineMask = nullptr;
MlTask* g_SpineMaskTestParent = nullptr;

constexpr float kZoomInFrame = 30.0f;
constexpr float kZoomedFrame = 150.0f;
constexpr float kZoomOutFrame = 210.0f;
constexpr float kUnzoomedFrame = 270.0f;
constexpr float kFadeOutFrame = 30.0f;

}  // namespace

SpineMask::SpineMask(MlTask* parent) : MlTask(parent) {
    g_SpineMask = this;
}

SpineMask::~SpineMask() {
    A2dSlotLayer_Get()->ReleaseSlot(kScopeMaskSlot);
    // The test keeps an older mask from clearing the pointer to a newer one.
    if (g_SpineMask == this) g_SpineMask = nullptr;
}

void SpineMask::Restart() {
    m_Timer = 0.0f;
    m_State = kZoomed;
    A2dSlotLayer& slots = *A2dSlotLayer_Get();
    slots.CreateSlot(kScopeMaskSlot, kScopeMaskStopAtEnd, 0, 0);
    slots.SetPosition(kScopeMaskSlot, 0.0f, 0.0f, 0.0f);
    slots.SetScale(kScopeMaskSlot, 1.0f, 1.0f, 1.0f);
}

void SpineMask::FadeOut() {
    m_State = kFadingOut;
    m_Timer = 0.0f;
}

void SpineMask::ZoomIn() {
    // Mirroring the timer keeps the zoom amount: 10 frames into the zoom out, the timer becomes
    // 51, so frame 220 gives way to frame 81. In the zoomed, fading and idle states the call does
    // nothing.
    if (m_State == kZoomingOut) {
        m_State = kZoomingIn;
        m_Timer = kRangeFrames - m_Timer;
    } else if (m_State == kUnzoomed) {
        m_State = kZoomingIn;
        m_Timer = 0.0f;
    }
}

void SpineMask::ZoomOut() {
    if (m_State == kZoomingIn) {
        m_State = kZoomingOut;
        m_Timer = kRangeFrames - m_Timer;
    } else if (m_State == kZoomed) {
        m_State = kZoomingOut;
        m_Timer = 0.0f;
    }
}

void SpineMask::Main() {
    if (m_State == kIdle) return;
    A2dSlotLayer& slots = *A2dSlotLayer_Get();
    switch (m_State) {
        case kZoomingIn: slots.SetFrame(kScopeMaskSlot, kZoomInFrame + m_Timer); break;
        case kZoomed: slots.SetFrame(kScopeMaskSlot, kZoomedFrame + m_Timer); break;
        case kZoomingOut: slots.SetFrame(kScopeMaskSlot, kZoomOutFrame + m_Timer); break;
        case kUnzoomed: slots.SetFrame(kScopeMaskSlot, kUnzoomedFrame + m_Timer); break;
        // The fade-out runs backwards, from frame 30 towards 0.
        case kFadingOut: slots.SetFrame(kScopeMaskSlot, kFadeOutFrame - m_Timer); break;
        default: return;
    }
    m_Timer += FrameTimer_GetDeltaNOGS();
    if (m_State == kFadingOut) {
        if (m_Timer < kFadeOutFrames) return;
        slots.ReleaseSlot(kScopeMaskSlot);
        m_State = kIdle;
        return;
    }
    if (m_Timer < kRangeFrames) return;
    // The loops restart here too, since their state stays the same. Time beyond the 61 frames is
    // dropped.
    m_Timer = 0.0f;
    if (m_State == kZoomingIn) m_State = kZoomed;
    if (m_State == kZoomingOut) m_State = kUnzoomed;
}

SpineMask* SpineMask_Get() {
    return g_SpineMask;
}

MlTask* SpineMask_Parent() {
    if (g_SpineMaskTestParent != nullptr) return g_SpineMaskTestParent;
    return GmMgr_Get();
}

void SpineMask_SetParentForTest(MlTask* parent) {
    g_SpineMaskTestParent = parent;
}

void SpineMask_ResetForTest() {
    delete g_SpineMask;
    g_SpineMask = nullptr;
    g_SpineMaskTestParent = nullptr;
}
