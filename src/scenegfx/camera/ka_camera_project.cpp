// Projection of points and spheres onto a camera's screen.
#include <cmath>

#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

const KaScreen* ProjectionScreen(const KaScreen* screen) {
    if (screen != nullptr) return screen;
    const KaEnv* env = KaGetCurrentEnv();
    return env != nullptr ? env->GetScreen() : nullptr;
}

struct ScreenFrame {
    float left, top, right, bottom, ox, oy, w, h;
};

ScreenFrame FrameOf(const KaScreen* s) {
    ScreenFrame f;
    s->GetRect(&f.left, &f.top, &f.right, &f.bottom);
    s->GetOffset(&f.ox, &f.oy);
    f.w = f.right - f.left;
    f.h = f.bottom - f.top;
    return f;
}

}  // namespace

int32_t KaCamera::WorldToScreenXY(const KaVector* point, float* x, float* y, const KaScreen* screen) {
    KaVector v;
    KaVecTransformCoord(&v, GetViewMatrixPtr(), point);
    if (v.z > -GetNear() || -GetFar() > v.z) return 0;
    const KaScreen* s = ProjectionScreen(screen);
    if (s == nullptr) return 0;
    const ScreenFrame f = FrameOf(s);
    const float focal = f.h / (2.0f * KaMathTanAng(GetFovy() / 2));
    float a = v.x * focal, b = v.y * focal;
    if (std::fabs(v.z) > 1e-6f) {
        a = a / v.z;
        b = b / v.z;
    }
    const float sx = f.ox - a * (f.w / f.h) / GetAspect();
    const float sy = f.oy + b;
    if (x != nullptr) *x = sx;
    if (y != nullptr) *y = sy;
    return f.left <= sx && sx <= f.right && f.top <= sy && sy <= f.bottom ? 1 : 0;
}

int32_t KaCamera::WorldToScreen(const KaVector* point, KaVector* out, const KaScreen* screen) {
    float x = out->x, y = out->y;
    const int32_t inside = WorldToScreenXY(point, &x, &y, screen);
    *out = {x, y, 0.0f, out->w};
    return inside;
}

int32_t KaCamera::IsPointVisible(const KaVector* point, const KaScreen* screen) {
    float x, y;
    return WorldToScreenXY(point, &x, &y, screen);
}

int32_t KaCamera::IsSphereVisible(const KaVector* centre, float radius, const KaScreen* screen) {
    KaVector v;
    KaVecTransformCoord(&v, GetViewMatrixPtr(), centre);
    if (v.z - radius > -GetNear() || -GetFar() > v.z + radius) return 0;
    const KaScreen* s = ProjectionScreen(screen);
    if (s == nullptr) return 0;
    const ScreenFrame f = FrameOf(s);
    const float k = -1.0f / (v.z - radius);
    const float focal = f.h / (2.0f * KaMathTanAng(GetFovy() / 2));
    if (f.top > (v.y - radius) * -(k * focal) + f.oy || f.bottom < (v.y + radius) * -(k * focal) + f.oy) return 0;
    const float cx = (f.w / f.h) / GetAspect() * focal * k;
    if (f.left > (v.x + radius) * cx + f.ox || f.right < (v.x - radius) * cx + f.ox) return 0;
    return 1;
}
