/*
 * Turns mouse input into an anchor's position, rotation and scale, and builds its matrices from
 * them. Edit derives a button edge from this call and the last, and DragStep acts on it: a press
 * tests the handles in screen pixels, a hold casts a ray through the mouse and solves for the
 * dragged value, a release reports the result. Vectors are rows, so in a product a x b the matrix
 * a applies first. The grab flag is shared by all anchors and must be cleared between rounds of
 * Edit calls, or they all stay shut out of the mouse.
 */
#include "effect/scene/qmx_quimbel_anchor.h"

#include <cmath>
#include <initializer_list>

#include "effect/behaviour/mom_place_individual.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_message_buffer.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

// Once an Edit call ends with handles grabbed, anchors edited later in the same round skip their
// mouse step. Edit itself does not clear it; DrawGizmo does, through ReleaseGrab.
bool g_AnchorGrabTaken = false;

// Handle sizes per unit of gizmo scale, and the grab radii in screen pixels.
constexpr float kAnchorHandleLength = 15.0f;
constexpr float kAnchorCentreRadius = 15.0f;
constexpr float kAnchorRingRadius = 15.0f;
constexpr float kAnchorTipRadius = 20.0f;
// 360 / 65536, the inverse of the 182.04445 units per degree in QmxAnchorDegreesToAngle: 16384
// units give 90 degrees.
constexpr float kAnchorDegreesPerUnit = 0.005493164f;

// World axes. Move and scale handles run along these whatever m_Angles holds; only the grab points
// of the rings follow the rotation.
const QmxVector kAnchorAxes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

QmxVector AnchorPoint(const float p[3]) {
    return {p[0], p[1], p[2], 1.0f};
}

// Row vector times matrix, with the translation in row 3. The result's w is set to 1 rather than
// computed, so the matrix has to be affine, not a projection.
QmxVector TransformPoint(const QmxVector& p, const QmxMatrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

// Leaves out row 3, because a direction must not pick up the translation.
QmxVector TransformDirection(const QmxVector& d, const QmxMatrix& m) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2], 0.0f};
}

// The camera as the hit tests see it: the view matrix, its inverse, the screen and the distance
// of the image plane (h / (2 tan(view angle / 2))).
struct AnchorCamera {
    QmxMatrix view;
    QmxMatrix inverse;
    float width = 0.0f;
    float height = 0.0f;
    float focal = 0.0f;
    bool valid = false;
};

// Valid stays false without an environment, a camera, a screen size or a positive tangent, and
// callers must test it first. The negated comparison also turns away a NaN tangent. A screen 480
// high with a tangent of 0.5 gives a focal distance of 480 pixels.
AnchorCamera CurrentAnchorCamera() {
    AnchorCamera camera;
    if (g_QmxEnv == nullptr || g_QmxEnv->GetCamera() == nullptr) return camera;
    uint32_t w = 0;
    uint32_t h = 0;
    g_QmxEnv->GetScreenSize(&w, &h);
    const float tangent = QmxTanAngle(g_QmxEnv->GetCamera()->m_FieldOfView / 2);
    if (w == 0 || h == 0 || !(tangent > 0.0f)) return camera;
    camera.view = *g_QmxEnv->GetViewMatrix();
    // The inverse is made in place on a copy, since ToScreen needs the view and MouseRay its
    // inverse.
    camera.inverse = camera.view;
    MatrixInverseAffine(&camera.inverse);
    camera.width = static_cast<float>(w);
    camera.height = static_cast<float>(h);
    camera.focal = camera.height / (2.0f * tangent);
    camera.valid = true;
    return camera;
}

// Screen pixels of a world point; false behind the camera.
bool ToScreen(const AnchorCamera& camera, const QmxVector& world, float* x, float* y) {
    const QmxVector v = TransformPoint(world, camera.view);
    // Points in front of the camera have negative z in view space. The test also keeps z = 0 out
    // of the division below.
    if (!(v.z < 0.0f)) return false;
    // With a focal distance of 480 and v = (1, 1, -10), k is 48, so on a 640 x 480 screen the
    // point lands at (368, 192). Screen y grows downwards, hence the subtraction for y.
    const float k = -1.0f / v.z * camera.focal;
    *x = camera.width / 2 + v.x * k;
    *y = camera.height / 2 - v.y * k;
    return true;
}

// Compares squared distances, which saves the root. The radius is in pixels, so a handle is as
// easy to hit far away as close up; one behind the camera does not count as near.
bool NearOnScreen(const AnchorCamera& camera, const QmxVector& world, const QmxVector& mouse, float radius) {
    float x = 0.0f;
    float y = 0.0f;
    if (!ToScreen(camera, world, &x, &y)) return false;
    const float dx = x - mouse.x;
    const float dy = y - mouse.y;
    return dx * dx + dy * dy <= radius * radius;
}

struct AnchorRay {
    QmxVector origin;
    QmxVector direction;
};

// From the camera through the mouse position on the image plane.
AnchorRay MouseRay(const AnchorCamera& camera, const QmxVector& mouse) {
    // The inverse of ToScreen: the screen centre becomes (0, 0, -focal) and y is flipped back. The
    // direction is not normalised, so code using the ray must allow for its length.
    const QmxVector onPlane{mouse.x - camera.width / 2, camera.height / 2 - mouse.y, -camera.focal, 0.0f};
    // Row 3 of the inverse view is the camera position in world space.
    const QmxVector eye{camera.inverse.m[3][0], camera.inverse.m[3][1], camera.inverse.m[3][2], 1.0f};
    return {eye, TransformDirection(onPlane, camera.inverse)};
}

// Where the ray meets the plane through point with the normal; false when it runs along it.
bool HitPlane(const AnchorRay& ray, const QmxVector& point, const QmxVector& normal, QmxVector* hit) {
    const float along = qmx::Dot(ray.direction, normal);
    if (std::fabs(along) < 1e-12f) return false;
    // Counts in lengths of ray.direction, so the unnormalised direction from MouseRay needs no
    // correction.
    const float s = qmx::Dot(qmx::Sub(point, ray.origin), normal) / along;
    *hit = qmx::AddScaled(ray.origin, ray.direction, s);
    return true;
}

// The parameter t of the point of the line point + t axis nearest to the ray.
bool ProjectOnAxis(const AnchorRay& ray, const QmxVector& point, const QmxVector& axis, float* t) {
    // Minimises the distance between point + t axis and origin + s direction. Setting both
    // derivatives to zero and eliminating s leaves t = (b e - c d) / (a c - b b).
    const QmxVector w0 = qmx::Sub(point, ray.origin);
    const float a = qmx::Dot(axis, axis);
    const float b = qmx::Dot(axis, ray.direction);
    const float c = qmx::Dot(ray.direction, ray.direction);
    const float d = qmx::Dot(axis, w0);
    const float e = qmx::Dot(ray.direction, w0);
    const float denominator = a * c - b * b;
    // The denominator goes to zero as the axis turns parallel to the ray, where no single nearest
    // point exists. Scaling the limit by a * c makes the test independent of both vector lengths.
    if (std::fabs(denominator) < 1e-12f * a * c) return false;
    *t = (b * e - c * d) / denominator;
    return true;
}

// Turns axis (axis + 1) % 3 towards axis (axis + 2) % 3. For axis 2 that is X towards Y: a quarter
// turn, 16384, sends (1, 0, 0) to (0, 1, 0).
void RotationAbout(QmxMatrix* out, int32_t axis, int32_t angle) {
    qmx::scene::SetIdentity(out);
    float s = 0.0f;
    float c = 1.0f;
    QmxSinCosAngle(angle, &s, &c);
    const int32_t i = (axis + 1) % 3;
    const int32_t j = (axis + 2) % 3;
    out->m[i][i] = c;
    out->m[i][j] = s;
    out->m[j][i] = -s;
    out->m[j][j] = c;
}

// The rotated axis n of the anchor (row n of R).
QmxVector RotatedAxis(const int32_t angles[3], int32_t n) {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    // Row n of a scaled matrix would carry scale[n]; unit scale keeps the axis at length 1, so the
    // handle distance depends on the gizmo scale alone.
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    QmxMatrix r;
    QmxAnchorBuildMatrix(&r, none, angles, unit);
    return {r.m[n][0], r.m[n][1], r.m[n][2], 0.0f};
}

}  // namespace

void QmxAnchorMultiply(QmxMatrix* out, const QmxMatrix& a, const QmxMatrix& b) {
    // Collected in a local because QmxAnchorBuildMatrix passes the same matrix as out and as a,
    // whose rows are still being read.
    QmxMatrix r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    *out = r;
}

// 450 loses one whole turn and gives 90, that is 16384. Exactly 360 is not reduced and gives
// 65536, and negative degrees keep their sign: -90 gives -16384.
int32_t QmxAnchorDegreesToAngle(float degrees) {
    if (degrees > 360.0f) degrees -= static_cast<float>(static_cast<int32_t>(degrees / 360.0f) * 360);
    return static_cast<int32_t>(degrees * 182.04445f);
}

void QmxAnchorBuildMatrix(QmxMatrix* out, const float position[3], const int32_t angles[3], const float scale[3]) {
    qmx::scene::SetIdentity(out);
    // Scale goes in first, so it acts along the node's own axes before any rotation.
    for (int32_t i = 0; i < 3; ++i) out->m[i][i] = scale[i];
    // Rotations about Z, then Y, then X.
    for (int32_t axis : {2, 1, 0}) {
        // A zero angle would multiply by the identity, so it is skipped.
        if (angles[axis] == 0) continue;
        QmxMatrix rotation;
        RotationAbout(&rotation, axis, angles[axis]);
        QmxAnchorMultiply(out, *out, rotation);
    }
    // Written after the rotations, which would otherwise turn the translation as well.
    out->m[3][0] = position[0];
    out->m[3][1] = position[1];
    out->m[3][2] = position[2];
}

// A null node is accepted and leaves identity matrices. The rest matrix is a copy of the world
// matrix at this moment and does not follow later changes. With a placement row the anchor matrix
// is built here, so an active anchor has its place before the first drag; the delta matrix stays
// identity until RebuildMatrices runs.
QmxQuimbelAnchor::QmxQuimbelAnchor(QmxQuimbel* node) : m_Node(node) {
    qmx::scene::SetIdentity(&m_AnchorMatrix);
    qmx::scene::SetIdentity(&m_RestMatrix);
    qmx::scene::SetIdentity(&m_DeltaMatrix);
    if (node != nullptr && node->GetWorldMatrix() != nullptr) m_RestMatrix = *node->GetWorldMatrix();
    QmxMomentum* behaviour = node != nullptr ? node->FindMomentumOfType(QMX_MOM_TYPE_PLACE_INDIVIDUAL) : nullptr;
    const MomPlacement* row =
        behaviour != nullptr ? static_cast<MomPlaceIndividual*>(behaviour)->GetPlacement(node->GetSiblingNumber())
                             : nullptr;
    if (row != nullptr) {
        for (int32_t i = 0; i < 3; ++i) {
            m_Position[i] = m_EditPosition[i] = m_InitialPosition[i] = row->position[i];
            m_Angles[i] = m_InitialAngles[i] = QmxAnchorDegreesToAngle(row->degrees[i]);
            m_Scale[i] = m_InitialScale[i] = row->scale[i];
        }
        QmxAnchorBuildMatrix(&m_AnchorMatrix, m_Position, m_Angles, m_Scale);
    }
    AddFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
}

bool QmxQuimbelAnchor::IsGrabTaken() { return g_AnchorGrabTaken; }

void QmxQuimbelAnchor::ReleaseGrab() { g_AnchorGrabTaken = false; }

// The mode keys and the gizmo scale are taken before the grab test, so an anchor that is refused
// the mouse still switches mode and draws at the current size.
void QmxQuimbelAnchor::Edit(const char* treeName, int32_t anchorArgument, int32_t siblingNumber, float gizmoScale) {
    if (QmxKeyboard* keyboard = QmxGetKeyboard(0)) {
        const int32_t modeKeys[3] = {7, 8, 9};
        for (int32_t mode = 0; mode < 3; ++mode) {
            if (keyboard->IsKeyTriggered(modeKeys[mode]) != 0) m_Mode = mode;
        }
    }
    m_GizmoScale = gizmoScale;
    // Leaving here also skips UpdateMouseEdge, so the stored button state remains that of the last
    // call in which this anchor had the mouse.
    if (g_AnchorGrabTaken) return;
    UpdateMouseEdge();
    if (DragStep(treeName, anchorArgument, siblingNumber)) g_AnchorGrabTaken = true;
    for (int32_t i = 0; i < 3; ++i) {
        m_EditPosition[i] = m_Position[i];
        m_EditAngles[i] = m_Angles[i];
        m_EditScale[i] = m_Scale[i];
    }
}

// Any of three buttons counts, and they merge into one state. The states up, down, down, up, up
// give NONE, PRESSED, HELD, RELEASED, NONE. Must run exactly once per editing step: a second call
// in the same step would turn PRESSED into HELD before the handles were tested.
void QmxQuimbelAnchor::UpdateMouseEdge() {
    QmxMouse* mouse = QmxGetMouse(0);
    int32_t down = 0;
    for (int32_t button = 0; button < 3 && mouse != nullptr; ++button) down |= mouse->IsButtonOn(button, 0) != 0;
    m_ButtonWasDown = m_ButtonDown;
    m_ButtonDown = down;
    if (down != 0) {
        m_Edge = m_ButtonWasDown != 0 ? QMX_ANCHOR_EDGE_HELD : QMX_ANCHOR_EDGE_PRESSED;
    } else {
        m_Edge = m_ButtonWasDown != 0 ? QMX_ANCHOR_EDGE_RELEASED : QMX_ANCHOR_EDGE_NONE;
    }
}

// A press only picks handles; values change from the first held step on. The grabbed bits are
// cleared by a press, not by the release, so the anchor goes on claiming the mouse after a drag
// until it sees another press.
bool QmxQuimbelAnchor::DragStep(const char* treeName, int32_t anchorArgument, int32_t siblingNumber) {
    QmxMouse* mouse = QmxGetMouse(0);
    if (mouse == nullptr) return m_Grabbed != 0;
    QmxVector position{};
    mouse->GetPosition(&position);
    if (m_Edge == QMX_ANCHOR_EDGE_PRESSED) {
        m_Grabbed = 0;
        GrabHandles(position);
    } else if (m_Edge == QMX_ANCHOR_EDGE_HELD) {
        // The busy flag is what IsDragging reports. It needs a grabbed handle, so holding a button
        // over empty space does not set it.
        if (m_Grabbed != 0) AddFlags(QMX_FLAG_BUSY);
        DragHandles(position);
        RebuildMatrices();
    } else if (m_Edge == QMX_ANCHOR_EDGE_RELEASED) {
        ClearFlags(QMX_FLAG_BUSY);
        if (m_Grabbed != 0) SendEdit(treeName, anchorArgument, siblingNumber);
    }
    return m_Grabbed != 0;
}

// Several bits can be set by one press when handles lie close together on screen. Shifting the X
// bit by the axis number gives the others: 0x2 << 2 is 0x8 for Z, 0x10 << 2 is 0x40 for the Z
// ring.
void QmxQuimbelAnchor::GrabHandles(const QmxVector& mouse) {
    const AnchorCamera camera = CurrentAnchorCamera();
    if (!camera.valid) return;
    const QmxVector centre = AnchorPoint(m_Position);
    const float length = kAnchorHandleLength * m_GizmoScale;
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (m_Mode == QMX_ANCHOR_MODE_ROTATE) {
            const QmxVector handle = qmx::AddScaled(centre, RotatedAxis(m_Angles, axis), length);
            if (NearOnScreen(camera, handle, mouse, kAnchorRingRadius)) m_Grabbed |= QMX_ANCHOR_GRAB_RING_X << axis;
        } else {
            // The scale handle stays where the last drag left it, so the test has to follow its
            // offset. This must match the position used in DrawHandles.
            const float reach = m_Mode == QMX_ANCHOR_MODE_SCALE ? length + m_ScaleOffset[axis] : length;
            const QmxVector tip = qmx::AddScaled(centre, kAnchorAxes[axis], reach);
            if (NearOnScreen(camera, tip, mouse, kAnchorTipRadius)) m_Grabbed |= QMX_ANCHOR_GRAB_X << axis;
        }
    }
    if (m_Mode == QMX_ANCHOR_MODE_MOVE && NearOnScreen(camera, centre, mouse, kAnchorCentreRadius))
        m_Grabbed |= QMX_ANCHOR_GRAB_CENTRE;
}

void QmxQuimbelAnchor::DragHandles(const QmxVector& mouse) {
    const AnchorCamera camera = CurrentAnchorCamera();
    if (!camera.valid || m_Grabbed == 0) return;
    const AnchorRay ray = MouseRay(camera, mouse);
    // Taken once before the loop, so that when several axes are grabbed each is solved from the
    // same starting position.
    const QmxVector centre = AnchorPoint(m_Position);
    const float length = kAnchorHandleLength * m_GizmoScale;
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (m_Mode == QMX_ANCHOR_MODE_ROTATE && (m_Grabbed & (QMX_ANCHOR_GRAB_RING_X << axis)) != 0) {
            // The angle of the hit around the position, in the plane across the axis.
            QmxVector hit{};
            if (!HitPlane(ray, centre, kAnchorAxes[axis], &hit)) continue;
            const float offset[3] = {hit.x - centre.x, hit.y - centre.y, hit.z - centre.z};
            // An absolute angle, not a change since the press. For axis 2 the offsets are y and x,
            // so a hit straight along +X gives 0, the same zero and direction as in RotationAbout.
            m_Angles[axis] = QmxAtan2Angle(offset[(axis + 2) % 3], offset[(axis + 1) % 3]);
        } else if (m_Mode != QMX_ANCHOR_MODE_ROTATE && (m_Grabbed & (QMX_ANCHOR_GRAB_X << axis)) != 0) {
            float t = 0.0f;
            if (!ProjectOnAxis(ray, centre, kAnchorAxes[axis], &t)) continue;
            if (m_Mode == QMX_ANCHOR_MODE_SCALE) {
                // With a handle length of 15, t = 30 gives an offset of 15 and a scale of 30 / 15
                // = 2. For t = -5 the stored offset stops at -15, which is the centre, and the
                // scale stops at 0.
                const float o = t - length;
                m_ScaleOffset[axis] = o < -length ? -length : o;
                const float scale = length > 0.0f ? (o + length) / length : 0.0f;
                m_Scale[axis] = scale < 0.0f ? 0.0f : scale;
            } else {
                // Moves the anchor until its handle is level with the mouse. With a length of 15,
                // t = 18 adds 3; the next step with a still mouse finds t = 15 and adds nothing.
                m_Position[axis] += t - length;
            }
        }
    }
    // Runs after the axis loop, so when the centre was grabbed together with a tip, its hit
    // replaces what the axes did.
    if (m_Mode == QMX_ANCHOR_MODE_MOVE && (m_Grabbed & QMX_ANCHOR_GRAB_CENTRE) != 0) {
        // The plane through the position facing the camera.
        const QmxVector facing{camera.view.m[0][2], camera.view.m[1][2], camera.view.m[2][2], 0.0f};
        QmxVector hit{};
        if (HitPlane(ray, centre, facing, &hit)) {
            m_Position[0] = hit.x;
            m_Position[1] = hit.y;
            m_Position[2] = hit.z;
        }
    }
}

void QmxQuimbelAnchor::RebuildMatrices() {
    QmxAnchorBuildMatrix(&m_AnchorMatrix, m_Position, m_Angles, m_Scale);
    // Only the translation is relative to the start: from 10 to 12 it is 2, while the angles and
    // the scale enter the delta matrix whole.
    const float moved[3] = {m_Position[0] - m_InitialPosition[0], m_Position[1] - m_InitialPosition[1],
                            m_Position[2] - m_InitialPosition[2]};
    QmxAnchorBuildMatrix(&m_DeltaMatrix, moved, m_Angles, m_Scale);
}

// Without an environment or a link the edit stays local. Angles go out in degrees, so 16384 is
// sent as 90.
void QmxQuimbelAnchor::SendEdit(const char* treeName, int32_t anchorArgument, int32_t siblingNumber) const {
    QmxPontel* link = g_QmxEnv != nullptr ? g_QmxEnv->GetLink() : nullptr;
    if (link == nullptr) return;
    // Fills the unused places, as each message takes five values.
    const QmVariant none;
    link->Send(QMX_ANCHOR_MSG_NODE, QmVariant(treeName != nullptr ? treeName : ""), QmVariant(anchorArgument),
               QmVariant(siblingNumber), none, none);
    link->Send(QMX_ANCHOR_MSG_POSITION, QmVariant(m_Position[0]), QmVariant(m_Position[1]), QmVariant(m_Position[2]),
               none, none);
    link->Send(QMX_ANCHOR_MSG_ANGLES, QmVariant(static_cast<float>(m_Angles[0]) * kAnchorDegreesPerUnit),
               QmVariant(static_cast<float>(m_Angles[1]) * kAnchorDegreesPerUnit),
               QmVariant(static_cast<float>(m_Angles[2]) * kAnchorDegreesPerUnit), none, none);
    link->Send(QMX_ANCHOR_MSG_SCALE, QmVariant(m_Scale[0]), QmVariant(m_Scale[1]), QmVariant(m_Scale[2]), none, none);
    const QmVariant zero(0);
    link->Send(QMX_ANCHOR_MSG_END, zero, zero, zero, zero, zero);
}
