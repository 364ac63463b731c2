/*
 * Turns a screen pixel into a unit camera-space direction by undoing the perspective projection,
 * using the slot's camera for the angle and aspect and its screen for the rectangle and centre.
 */
#include "enemy/screen_point_ray.h"

#include <cmath>

#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/screen/ka_screen.h"

bool ScreenPointToCameraRay(int32_t slot, const KaVector& screenPoint, KaVector* out) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    KaScreen* screen = CameraTable_GetScreen(slot);
    if (camera == nullptr || screen == nullptr || out == nullptr) return false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f, ox = 0.0f, oy = 0.0f;
    screen->GetRect(&left, &top, &right, &bottom);
    screen->GetOffset(&ox, &oy);
    const float width = right - left;
    const float height = bottom - top;
    const float tanHalf = KaMathTanAng(camera->GetFovy() / 2);
    // Height, width and the tangent end up in divisors below, and a zero aspect would flatten
    // every x to 0.
    if (height <= 0.0f || width <= 0.0f || tanHalf == 0.0f || camera->GetAspect() == 0.0f) return false;
    // The inverse of the camera's projection at depth -1.
    const float focal = height / (2.0f * tanHalf);
    // The aspect factor cancels when the camera's aspect equals the rectangle's width / height;
    // otherwise x is stretched by their ratio.
    const float a = (ox - screenPoint.x) * camera->GetAspect() / (width / height);
    const float b = screenPoint.y - oy;
    const float x = -a / focal;
    const float y = -b / focal;
    const float length = std::sqrt(x * x + y * y + 1.0f);
    *out = KaVector{x / length, y / length, -1.0f / length, 0.0f};
    return true;
}
