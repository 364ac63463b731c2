/*
 * Drives the alpha of one 2D animation slot through a small state machine. VolumeLightMask_Create
 * hangs a single mask object on a node under the scene root, the fade functions arm it through
 * StartFade, and Main advances the time and writes the alpha until the duration has passed. Fade
 * requests are dropped while no mask exists or a fade is still running.
 */
#include "render/light/volume_light_mask.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "ui2d/anim/a2d_slot_layer.h"

namespace {

VolumeLightMask* g_VolumeLightMask = nullptr;

}  // namespace

VolumeLightMask::VolumeLightMask() : SceneObj("") {
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    slots->CreateSlot(kVolumeLightMaskSlot, kVolumeLightMaskSlotFlags, 0, 0);
    slots->SetPause(kVolumeLightMaskSlot, true);
    slots->SetPosition(kVolumeLightMaskSlot, 0.0f, 0.0f, 0.0f);
    slots->SetScale(kVolumeLightMaskSlot, 1.0f, 1.0f, 1.0f);
    slots->SetFrame(kVolumeLightMaskSlot, 0.0f);
    // Alpha starts at zero, so the picture stays invisible until a fade raises it.
    slots->SetColor(kVolumeLightMaskSlot, 1.0f, 1.0f, 1.0f, 0.0f);
}

VolumeLightMask::~VolumeLightMask() {
    if (g_VolumeLightMask == this) g_VolumeLightMask = nullptr;
    A2dSlotLayer_Get()->ReleaseSlot(kVolumeLightMaskSlot);
}

float VolumeLightMask_FadeAlpha(int32_t state, float elapsed, float duration, float maximum) {
    // Without the clamp a zero length divides by zero and the last frame of a fade overshoots.
    const float share = duration > 0.0f ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    // With 15 of 60 elapsed and a maximum of 0.8, fading in gives 0.2 and fading out 0.6. Any
    // state other than fading in counts as fading out.
    const float alpha = maximum * (state == VOLUME_LIGHT_MASK_FADING_IN ? share : 1.0f - share);
    // The upper bound is raised to at least 0 because std::clamp is undefined when its bounds are
    // reversed.
    return std::clamp(alpha, 0.0f, std::max(maximum, 0.0f));
}

void VolumeLightMask::StartFade(int32_t state, float duration) {
    if (m_State != VOLUME_LIGHT_MASK_IDLE) return;
    m_State = state;
    m_Duration = duration;
    m_Elapsed = 0.0f;
}

void VolumeLightMask::Main() {
    if (m_State == VOLUME_LIGHT_MASK_IDLE) return;
    m_Elapsed += FrameTimer_GetDeltaGS();
    const float alpha = VolumeLightMask_FadeAlpha(m_State, m_Elapsed, m_Duration,
                                                  GetScriptGlobalNumber("VOLUME_LIGHT_MASK_MAX_ALPHA"));
    A2dSlotLayer_Get()->SetColor(kVolumeLightMaskSlot, 1.0f, 1.0f, 1.0f, alpha);
    // Tested after the colour is written, so the end alpha reaches the slot before the mask goes
    // idle.
    if (m_Elapsed > m_Duration) {
        m_Elapsed = 0.0f;
        m_Duration = 0.0f;
        m_State = VOLUME_LIGHT_MASK_IDLE;
    }
}

VolumeLightMask* VolumeLightMask_Get() {
    return g_VolumeLightMask;
}

void VolumeLightMask_Create() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (g_VolumeLightMask != nullptr || root == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    g_VolumeLightMask = new VolumeLightMask();
    node->Attach(g_VolumeLightMask);
    node->Release();
}

void VolumeLightMask_Remove() {
    if (g_VolumeLightMask == nullptr) return;
    VolumeLightMask* mask = g_VolumeLightMask;
    // Cleared first, so VolumeLightMask_Get no longer returns the mask while it is being taken
    // down.
    g_VolumeLightMask = nullptr;
    mask->RemoveFromScene();
    mask->Release();
}

void VolumeLightMask_FadeIn(float duration) {
    if (g_VolumeLightMask != nullptr) g_VolumeLightMask->StartFade(VOLUME_LIGHT_MASK_FADING_IN, duration);
}

void VolumeLightMask_FadeOut(float duration) {
    if (g_VolumeLightMask != nullptr) g_VolumeLightMask->StartFade(VOLUME_LIGHT_MASK_FADING_OUT, duration);
}
