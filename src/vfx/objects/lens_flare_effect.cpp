/*
 * Lays ten 2D animation slots along a line across the display. The constructor creates the slots,
 * paused at frame 0, and the destructor releases the same range. Both Main and Draw go through
 * PlaceElements, which reads the display size and asks ElementPosition for each point. The slot
 * numbers are fixed, so two instances would share them; the g_LensFlare check in LensFlareCreate
 * keeps it to one.
 */
#include "vfx/objects/lens_flare_effect.h"

#include <cmath>

#include "app/display_mode.h"
#include "ui2d/anim/a2d_slot_layer.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

LensFlareEffect* g_LensFlare = nullptr;

}  // namespace

LensFlareEffect::LensFlareEffect() : SceneObj("") {
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    for (int32_t i = 0; i < kLensFlareElementCount; ++i) {
        const int32_t slot = kLensFlareFirstSlot + i;
        slots->CreateSlot(slot, kLensFlareSlotFlags, 0, 0);
        slots->SetPause(slot, true);
        slots->SetPosition(slot, 0.0f, 0.0f, 0.0f);
        slots->SetScale(slot, 1.0f, 1.0f, 1.0f);
        slots->SetFrame(slot, 0.0f);
    }
}

LensFlareEffect::~LensFlareEffect() {
    if (g_LensFlare == this) g_LensFlare = nullptr;
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    for (int32_t i = 0; i < kLensFlareElementCount; ++i) slots->ReleaseSlot(kLensFlareFirstSlot + i);
}

LensFlarePoint LensFlareEffect::ElementPosition(int32_t i, float displayWidth, float displayHeight) {
    const LensFlarePoint light = GetLightPosition();
    // The direction runs from the light towards the display's centre. A 1200 by 1000 display gives
    // (400, 300), length 500, and so (0.8, 0.6).
    float dx = displayWidth * 0.5f - light.x, dy = displayHeight * 0.5f - light.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A display whose centre is the light point leaves no direction: every element sits on it.
    if (length != 0.0f) dx /= length, dy /= length;
    // On that display, distance 4.21 becomes 421 units and lands at (536.8, 452.6). A negative
    // distance falls on the far side of the light: -1.5 gives (80, 110).
    const float along = kLensFlareElementDistances[i] * 100.0f;
    return LensFlarePoint{light.x + dx * along, light.y + dy * along};
}

void LensFlareEffect::PlaceElements() {
    uint32_t width = 0, height = 0;
    // The size is read on every call, so the elements follow a change of display mode.
    App_GetDisplayModeSize(&width, &height);
    A2dSlotLayer* slots = A2dSlotLayer_Get();
    for (int32_t i = 0; i < kLensFlareElementCount; ++i) {
        const LensFlarePoint at = ElementPosition(i, static_cast<float>(width), static_cast<float>(height));
        slots->SetPosition(kLensFlareFirstSlot + i, at.x, at.y, 0.0f);
    }
}

void LensFlareEffect::Main() {
    PlaceElements();
}

void LensFlareEffect::Draw() {
    PlaceElements();
}

LensFlareEffect* LensFlareEffect_Get() {
    return g_LensFlare;
}

void LensFlareCreate() {
    if (g_LensFlare != nullptr || !SceneEffect_HasScene()) return;
    g_LensFlare = new LensFlareEffect();
    SceneEffect_AttachToNewRootNode(g_LensFlare);
}

void LensFlareEffect_Remove() {
    SceneEffect_RemoveSingle(g_LensFlare);
}
