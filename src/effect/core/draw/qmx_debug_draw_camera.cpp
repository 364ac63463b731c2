// The camera symbol: a body with a lens in front and two film reels on top, drawn under the
// inverse of a view matrix, with the view frustum between the near and far distances.
#include <initializer_list>

#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_debug_draw_shared.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"

namespace {

// One unbroken stroke of (y, z) pairs: the last point repeats the first to close it, and (5, 15)
// and (5, 5) occur twice, where the stroke goes round a reel and returns to the body.
constexpr int kCameraOutlinePoints = 27;
constexpr int kCameraJoinedPoints = 25;
constexpr float kCameraOutline[kCameraOutlinePoints][2] = {
    {5, -10},     {-5, -10},  {-2, 0},  {-5, 0},      {-5, 20},    {5, 20},    {5, 15},
    {6.5f, 18.5f}, {10, 20},  {13.5f, 18.5f}, {15, 15}, {13.5f, 11.5f}, {10, 10}, {6.5f, 11.5f},
    {5, 15},      {5, 5},     {6.5f, 8.5f}, {10, 10}, {13.5f, 8.5f}, {15, 5},  {13.5f, 1.5f},
    {10, 0},      {6.5f, 1.5f}, {5, 5}, {5, 0},       {2, 0},      {5, -10}};

QmxVector CameraPoint(float x, int i) {
    return {x, kCameraOutline[i][0], kCameraOutline[i][1], 0};
}

// s is the tangent of half the horizontal field of view: with s = 1, distance 10 and aspect 2 the
// rectangle reaches 10 to either side and 5 up and down. The corners are filled in even when Shape
// draws nothing.
int32_t CameraRectangle(uint32_t colour, float s, float distance, float depth, float aspect, QmxVector* corners) {
    const float w = s * distance, h = s * distance / aspect;
    const QmxVector c[4] = {{w, -h, depth, 0}, {w, h, depth, 0}, {-w, h, depth, 0}, {-w, -h, depth, 0}};
    for (int i = 0; i < 4; ++i) corners[i] = c[i];
    return qmxdebugdraw::Shape(colour, 5, QMX_KIND_LINE_STRIP, 0, nullptr, [&](QmxDynamicPrimitive* p) {
        for (int i = 0; i < 5; ++i) p->AddP(c[i % 4].x, c[i % 4].y, c[i % 4].z);
    });
}

}  // namespace

int32_t QmxDrawCameraIcon(const QmxMatrix* view, uint32_t colour, int32_t fieldOfView, float aspect, float nearZ,
                          float farZ) {
    QmxMatrix* top = qmxdebugdraw::EnvTop();
    if (view == nullptr || top == nullptr) return 0;
    // Inverted in a copy, because view is const and MatrixInverseAffine works in place.
    QmxMatrix inverse = *view;
    MatrixInverseAffine(&inverse);
    *top = inverse;
    for (float x : {3.0f, -3.0f}) {
        qmxdebugdraw::Shape(colour, kCameraOutlinePoints, QMX_KIND_LINE_STRIP, 0, nullptr, [&](QmxDynamicPrimitive* p) {
            for (int i = 0; i < kCameraOutlinePoints; ++i) p->AddP(x, kCameraOutline[i][0], kCameraOutline[i][1]);
        });
    }
    for (int i = 0; i < kCameraJoinedPoints; ++i) {
        const QmxVector a = CameraPoint(3.0f, i), b = CameraPoint(-3.0f, i);
        // These cross lines take the environment's colour; `colour` reaches only the two outlines
        // and the two rectangles.
        QmxDrawLine3D(&a, &b);
    }
    const float s = QmxTanAngle(fieldOfView / 2);
    QmxVector nearCorners[4], farCorners[4];
    CameraRectangle(colour, s, nearZ, -nearZ, aspect, nearCorners);
    // Sized for farZ but placed one unit nearer: farZ 100 puts it at z = -99.
    CameraRectangle(colour, s, farZ, 1.0f - farZ, aspect, farCorners);
    for (int i = 0; i < 4; ++i) QmxDrawLine3D(&nearCorners[i], &farCorners[i]);
    return 1;
}
