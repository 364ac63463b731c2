/*
 * Turns camera data of four types into view and projection matrices, and moves cameras held as
 * position, target and up vector. The view builders use right-handed axes with z pointing from the
 * target back to the camera. xwSetupCameraFromDataOf reduces each of the four types to the
 * target-and-up form, which the movement functions then edit in place. Those functions derive the
 * viewing direction anew on each call, so position and target must stay apart.
 */
#include "xw/camera/xw_camera.h"

#include <cstring>

#include "xw/math/xw_angle.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_vector.h"

namespace {

// Copying the bytes out means data needs no particular alignment, but it must hold at least
// sizeof(T) bytes.
template <class T>
T LoadCamera(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

XwVector3 Sub(const XwVector3& a, const XwVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
XwVector3 Add(const XwVector3& a, const XwVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
XwVector3 Cross(const XwVector3& a, const XwVector3& b) {
    XwVector3 out;
    xwVec3Cross(&out, &a, &b);
    return out;
}
XwVector3 Normalized(const XwVector3& a) {
    XwVector3 out;
    xwVec3Normalize(&out, &a);
    return out;
}
float Dot(const XwVector3& a, const XwVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rows x, y, z of the view are the camera axes, the translations -(axis . position).
void LookAtFromAxes(XwMatrix* out, const XwVector3& x, const XwVector3& y, const XwVector3& z,
                    const XwVector3& position) {
    // The translation sits in elements 12 to 14, so each axis is spread over a column of the
    // array: x in 0, 4 and 8, y in 1, 5 and 9. xwSetupCameraFromDataOf reads the up axis back from
    // those places.
    const float m[16] = {x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f,
                         -Dot(x, position), -Dot(y, position), -Dot(z, position), 1.0f};
    std::memcpy(out->m, m, sizeof m);
}

// Points away from the target because the camera looks along negative z.
XwVector3 BackAxis(const XwCameraCommon& c, const XwVector3& target) { return Normalized(Sub(c.m_Position, target)); }

// The vector turned by angle about axis.
XwVector3 RotateAbout(const XwVector3& v, const XwVector3& axis, int32_t angle) {
    XwMatrix r;
    xwMatrixRotationAxis(&r, axis.x, axis.y, axis.z, angle);
    XwVector3 out;
    xwVec3Rotate(&out, &r, &v);
    return out;
}

// An angle turned the other way, wrapping as 32-bit arithmetic does: the most negative angle
// (a value of the camera data, any 32-bit word) has no positive counterpart.
int32_t OppositeAngle(int32_t angle) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(angle));
}

}  // namespace

// An unknown type is not refused; it gets 56, like the two types with an up vector or up point.
uint32_t xwCameraDataSize(uint32_t type) {
    return type == XW_CAMERA_TARGET_ROLL || type == XW_CAMERA_ROTATION ? 48u : 56u;
}

// The up vector need not be of unit length or square to the view, as y is rebuilt from z and x. It
// must not be parallel to the viewing line, where the cross product vanishes.
void xwCameraLookAtUp(XwMatrix* out, const XwCameraTargetUp* data) {
    const XwVector3 z = BackAxis(data->m_Common, data->m_Target);
    const XwVector3 x = Normalized(Cross(data->m_Up, z));
    LookAtFromAxes(out, x, Cross(z, x), z, data->m_Common.m_Position);
}

void xwCameraLookAtRoll(XwMatrix* out, const XwCameraTargetRoll* data) {
    const XwVector3 z = BackAxis(data->m_Common, data->m_Target);
    // This is the cross product of (0, 1, 0) and z written out: z of (0, 0, 1) gives x of (1, 0,
    // 0). A camera looking straight up or down leaves no x axis.
    const XwVector3 x = Normalized({z.z, 0.0f, -z.x});
    XwMatrix look;
    LookAtFromAxes(&look, x, Cross(z, x), z, data->m_Common.m_Position);
    XwMatrix roll;
    // The roll is negated because a view matrix undoes the camera's own placement.
    xwMatrixRotationZ(&roll, OppositeAngle(data->m_Roll));
    xwMatrixMultiply(out, &roll, &look);
}

void xwCameraLookAtUpPoint(XwMatrix* out, const XwCameraTargetUp* data) {
    const XwVector3 z = BackAxis(data->m_Common, data->m_Target);
    // Here m_Up holds a point in the world, so the position is taken off to get a direction.
    const XwVector3 u = Sub(data->m_Up, data->m_Common.m_Position);
    const XwVector3 x = Normalized(Cross(u, z));
    LookAtFromAxes(out, x, Cross(z, x), z, data->m_Common.m_Position);
}

// Angles and position enter negated, since the view is the inverse of the camera's placement.
void xwCameraRotationView(XwMatrix* out, const XwCameraRotation* data) {
    const int32_t ax = OppositeAngle(data->m_Angles[0]), ay = OppositeAngle(data->m_Angles[1]),
                  az = OppositeAngle(data->m_Angles[2]);
    XwMatrix m;
    // The sequence of turns matters, as rotations about different axes do not commute. Order 1
    // goes x, z, y and order 4 goes z, x, y; other values take x, y, z.
    switch (data->m_Order) {
        case 1:
            xwMatrixRotationX(&m, ax);
            // A zero angle would change nothing and is skipped. The first rotation is made even
            // for zero, because it is what fills m.
            if (az != 0) xwMatrixRotateZ(&m, &m, az);
            if (ay != 0) xwMatrixRotateY(&m, &m, ay);
            break;
        case 4:
            xwMatrixRotationZ(&m, az);
            if (ax != 0) xwMatrixRotateX(&m, &m, ax);
            if (ay != 0) xwMatrixRotateY(&m, &m, ay);
            break;
        default:
            xwMatrixRotationX(&m, ax);
            if (ay != 0) xwMatrixRotateY(&m, &m, ay);
            if (az != 0) xwMatrixRotateZ(&m, &m, az);
            break;
    }
    const XwVector3& p = data->m_Common.m_Position;
    xwMatrixTranslate(out, &m, -p.x, -p.y, -p.z);
}

// Null data or an unknown type leaves out untouched, so the caller must not count on it being
// written.
void xwCameraViewMatrixOf(XwMatrix* out, uint32_t type, const void* data) {
    if (data == nullptr) return;
    switch (type) {
        case XW_CAMERA_TARGET_ROLL: {
            const auto c = LoadCamera<XwCameraTargetRoll>(data);
            xwCameraLookAtRoll(out, &c);
            break;
        }
        case XW_CAMERA_TARGET_UP: {
            const auto c = LoadCamera<XwCameraTargetUp>(data);
            xwCameraLookAtUp(out, &c);
            break;
        }
        case XW_CAMERA_TARGET_UP_POINT: {
            const auto c = LoadCamera<XwCameraTargetUp>(data);
            xwCameraLookAtUpPoint(out, &c);
            break;
        }
        case XW_CAMERA_ROTATION: {
            const auto c = LoadCamera<XwCameraRotation>(data);
            xwCameraRotationView(out, &c);
            break;
        }
        default:
            break;
    }
}

void xwCameraViewMatrix(XwMatrix* out, const XwCameraRecord* camera) {
    xwCameraViewMatrixOf(out, camera->m_Type, camera->m_Data.get());
}

// Unlike the view, the projection is cleared to all zeros for null data or an unknown type.
void xwCameraProjectionMatrix(XwMatrix* out, const XwCameraRecord* camera) {
    const uint32_t t = camera->m_Type;
    const void* data = camera->m_Data.get();
    if (data == nullptr ||
        (t != XW_CAMERA_TARGET_ROLL && t != XW_CAMERA_TARGET_UP && t != XW_CAMERA_TARGET_UP_POINT && t != XW_CAMERA_ROTATION)) {
        std::memset(out, 0, sizeof *out);
        return;
    }
    // The four types all begin with the common part, so it can be read without telling them apart.
    const auto c = LoadCamera<XwCameraCommon>(data);
    xwMatrixPerspectiveFov(out, c.m_Fovy, c.m_Aspect, c.m_Near, c.m_Far);
}

// Null data leaves out untouched, while an unknown type fills only the common part and keeps the
// old target and up vector.
void xwSetupCameraFromDataOf(XwCameraTargetUp* out, uint32_t type, const void* data) {
    if (data == nullptr) return;
    std::memcpy(&out->m_Common, data, sizeof out->m_Common);
    switch (type) {
        case XW_CAMERA_TARGET_ROLL: {
            const auto c = LoadCamera<XwCameraTargetRoll>(data);
            XwMatrix view;
            xwCameraLookAtRoll(&view, &c);
            out->m_Target = c.m_Target;
            // The second column of the view is the camera's y axis in world space, with the roll
            // already in it.
            out->m_Up = Normalized({view.m[1], view.m[5], view.m[9]});
            break;
        }
        case XW_CAMERA_TARGET_UP: {
            const auto c = LoadCamera<XwCameraTargetUp>(data);
            out->m_Target = c.m_Target;
            out->m_Up = c.m_Up;
            break;
        }
        case XW_CAMERA_TARGET_UP_POINT: {
            const auto c = LoadCamera<XwCameraTargetUp>(data);
            out->m_Target = c.m_Target;
            out->m_Up = Normalized(Sub(c.m_Up, c.m_Common.m_Position));
            break;
        }
        case XW_CAMERA_ROTATION: {
            const auto c = LoadCamera<XwCameraRotation>(data);
            XwMatrix view, world;
            xwCameraRotationView(&view, &c);
            xwMatrixIdentity(&world);
            xwMatrixInverse(&world, &view);
            // A rotation has no target, so one is set 10 units ahead along negative z; that
            // distance becomes the radius of later orbits. The up vector is only rotated, while
            // the target must also take the camera's position.
            const XwVector3 up = {0.0f, 1.0f, 0.0f}, ahead = {0.0f, 0.0f, -10.0f};
            xwVec3Rotate(&out->m_Up, &world, &up);
            xwVec3Transform(&out->m_Target, &world, &ahead);
            break;
        }
        default:
            break;
    }
}

void xwSetupCameraFromData(XwCameraTargetUp* out, const XwCameraRecord* camera) {
    xwSetupCameraFromDataOf(out, camera->m_Type, camera->m_Data.get());
}

// Position and target shift by the same offset, so direction and distance are kept. With up (0, 1,
// 0) and a view along (0, 0, -1), s is (-1, 0, 0), so a positive side moves the camera to its own
// left.
void xwCameraTruck(XwCameraTargetUp* camera, float side, float up, float forward) {
    const XwVector3& u = camera->m_Up;
    const XwVector3 d = Normalized(Sub(camera->m_Target, camera->m_Common.m_Position));
    const XwVector3 s = Cross(u, d);
    const XwVector3 offset = {u.x * up + s.x * side + d.x * forward, u.y * up + s.y * side + d.y * forward,
                              u.z * up + s.z * side + d.z * forward};
    camera->m_Common.m_Position = Add(camera->m_Common.m_Position, offset);
    camera->m_Target = Add(camera->m_Target, offset);
}

// Only the up vector turns, about the viewing line.
void xwCameraRoll(XwCameraTargetUp* camera, int32_t angle) {
    const XwVector3 d = Normalized(Sub(camera->m_Target, camera->m_Common.m_Position));
    camera->m_Up = RotateAbout(camera->m_Up, d, angle);
}

// Swings the position over or under the target. The offset p is rotated at full length to keep the
// radius, and the up vector turns by the same angle so that it stays in step with the view.
void xwCameraOrbitVertical(XwCameraTargetUp* camera, int32_t angle) {
    const XwVector3 p = Sub(camera->m_Common.m_Position, camera->m_Target);
    const XwVector3 axis = Cross(Normalized(p), camera->m_Up);
    camera->m_Common.m_Position = Add(camera->m_Target, RotateAbout(p, axis, angle));
    camera->m_Up = RotateAbout(camera->m_Up, axis, angle);
}

// Turns about the vertical through the target, whatever the up vector, so the height stays the
// same. With dx 0, dz 5 and a quarter turn (s 1, c 0), the camera ends 5 units from the target
// along x.
void xwCameraOrbitHorizontal(XwCameraTargetUp* camera, int32_t angle) {
    float s, c;
    xwSinCos(angle, &s, &c);
    XwVector3& p = camera->m_Common.m_Position;
    const XwVector3& t = camera->m_Target;
    const float dx = p.x - t.x, dz = p.z - t.z;
    p.x = t.x + dx * c + dz * s;
    p.z = t.z - dx * s + dz * c;
    XwVector3& u = camera->m_Up;
    // Both values are saved first because u.x is overwritten before u.z is computed from it.
    const float ux = u.x, uz = u.z;
    u.x = ux * c + uz * s;
    u.z = uz * c - ux * s;
}

// The target stays put: from a distance of 5, an amount of 2 leaves 3, while 7 carries the camera
// 2 units past the target, looking back.
void xwCameraDolly(XwCameraTargetUp* camera, float amount) {
    const XwVector3 d = Normalized(Sub(camera->m_Target, camera->m_Common.m_Position));
    xwVec3MulAdd(&camera->m_Common.m_Position, &camera->m_Common.m_Position, &d, amount);
}

// Moves the target towards the camera; a negative amount pushes it away.
void xwCameraDollyTarget(XwCameraTargetUp* camera, float amount) {
    const XwVector3 d = Normalized(Sub(camera->m_Common.m_Position, camera->m_Target));
    xwVec3MulAdd(&camera->m_Target, &camera->m_Target, &d, amount);
}

void xwCameraDollyFlat(XwCameraTargetUp* camera, float amount) {
    XwVector3 d = Sub(camera->m_Target, camera->m_Common.m_Position);
    // Height is dropped before normalizing, so amount is the full horizontal distance however
    // steep the view. A vertical view has no such direction.
    d.y = 0.0f;
    d = Normalized(d);
    xwVec3MulAdd(&camera->m_Common.m_Position, &camera->m_Common.m_Position, &d, amount);
}

// Turns the target about the fixed position. The up vector is left as it was and so is no longer
// square to the view; xwCameraLookAtUp evens that out.
void xwCameraTilt(XwCameraTargetUp* camera, int32_t angle) {
    const XwVector3 d = Sub(camera->m_Target, camera->m_Common.m_Position);
    camera->m_Target = Add(camera->m_Common.m_Position, RotateAbout(d, Cross(d, camera->m_Up), angle));
}

// Unlike xwCameraOrbitHorizontal, this turns about the camera's own up vector, which as the axis
// needs no change.
void xwCameraOrbitUp(XwCameraTargetUp* camera, int32_t angle) {
    const XwVector3 p = Sub(camera->m_Common.m_Position, camera->m_Target);
    camera->m_Common.m_Position = Add(camera->m_Target, RotateAbout(p, camera->m_Up, angle));
}

void xwCameraPan(XwCameraTargetUp* camera, int32_t angle) {
    const XwVector3 d = Sub(camera->m_Target, camera->m_Common.m_Position);
    // The negated axis makes a positive angle turn the target the opposite way to the position in
    // xwCameraOrbitUp.
    const XwVector3 axis = {-camera->m_Up.x, -camera->m_Up.y, -camera->m_Up.z};
    camera->m_Target = Add(camera->m_Common.m_Position, RotateAbout(d, axis, angle));
}
