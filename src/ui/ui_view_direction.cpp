/*
 * Treats the screen as a plane in front of the camera, at the distance where its height exactly
 * fills the vertical field of view, and normalises the vector from the eye to the given point.
 */
#include "ui/ui_view_direction.h"

#include <cmath>

#include "app/display_mode.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"

namespace {
// A full turn is 65536 units, so 16384 units are 90 degrees.
constexpr float kAngleUnitsToRadians = 6.2831855f / 65536.0f;
}  // namespace

bool UI_ScreenToViewDirection(float x, float y, KaVector* out) {
    KaCamera* camera = CameraTable_GetCamera(kUICameraSlot);
    if (camera == nullptr || out == nullptr) return false;
    const float tanHalf = std::tan(static_cast<float>(camera->GetFovy()) * kAngleUnitsToRadians * 0.5f);
    // Written as a negated comparison so that NaN is rejected too.
    if (!(std::fabs(tanHalf) > 0.0f) || !std::isfinite(tanHalf)) return false;
    float ox = 0.0f;
    float oy = 0.0f;
    float h = 0.0f;
    if (KaScreen* screen = CameraTable_GetScreen(kUICameraSlot)) {
        screen->GetOffset(&ox, &oy);
        h = screen->GetHeight();
    } else {
        uint32_t width = 0;
        uint32_t height = 0;
        App_GetDisplayModeSize(&width, &height);
        ox = static_cast<float>(width) * 0.5f;
        oy = static_cast<float>(height) * 0.5f;
        h = static_cast<float>(height);
    }
    // With height 720 and a 90 degree field, tanHalf is 1 and z is -360. Screen y grows downwards,
    // hence oy - y.
    KaVector v{x - ox, oy - y, -(h / (tanHalf * 2.0f)), 0.0f};
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return false;
    *out = KaVector{v.x / length, v.y / length, v.z / length, 0.0f};
    return true;
}
