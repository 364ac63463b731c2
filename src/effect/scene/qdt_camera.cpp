/*
 * Works out a camera from a node record, followed nodes and camera or motion essences, and hands
 * it to the environment for drawing. The constructor saves the environment's camera and seeds the
 * tiny slots. Each Update rebuilds the eye and target matrices, runs one of three camera paths,
 * lays the tiny values over the result and installs it. Draw places the viewport and installs the
 * camera again, and DrawPost undoes the push and the viewport. In debug mode Draw shows the
 * frustum from the view matrix that Update prepared.
 */
#include "effect/scene/qdt_camera.h"

#include <cmath>
#include <cstring>

#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_group.h"
#include "effect/scene/qmx_matrix_look_at.h"
#include "effect/scene/qmx_quimbel_internal.h"
#include "xw/math/xw_math_types.h"

namespace {

// 65536 / 360: a whole turn is 65536 angle units, so 90 degrees give 16384.
constexpr float kCameraDegreesToAngle = 182.04445f;
constexpr uint32_t kCameraFrustumColour = 0xFFFFFFFFu;

QmxVector CameraTranslationOf(const float* matrix) {
    return {matrix[12], matrix[13], matrix[14], 1.0f};
}

// (0, 1, 0) turned by the pitch about x, then by the yaw about y; a zero angle turns nothing.
QmxVector CameraUpFromAngles(int32_t pitch, int32_t yaw) {
    QmxVector up = {0.0f, 1.0f, 0.0f, 0.0f};
    float s = 0.0f;
    float c = 1.0f;
    if (pitch != 0) {
        QmxSinCosAngle(pitch, &s, &c);
        up = {up.x, up.y * c - up.z * s, up.y * s + up.z * c, 0.0f};
    }
    if (yaw != 0) {
        QmxSinCosAngle(yaw, &s, &c);
        up = {up.x * c + up.z * s, up.y, -up.x * s + up.z * c, 0.0f};
    }
    return qmx::NormalizedUnlessZeroOrUnit(up);
}

void CameraMarkProjection(QmxCamera* camera) {
    camera->m_ProjectionDirty = 1;
    camera->m_Changed = 1;
}

}  // namespace

int32_t QmxCameraDegreesToAngle(float degrees) {
    // For 450 degrees, 450 / 360 * 360 is 360 in integers, so 90 remain and the result is 16384.
    // Exactly 360 is not reduced and gives 65536, and negative angles keep their whole turns.
    if (degrees > 360.0f) {
        const int32_t whole = xwmath::TruncToInt32(degrees);
        degrees -= static_cast<float>(whole / 360 * 360);
    }
    return xwmath::TruncToInt32(degrees * kCameraDegreesToAngle);
}

int32_t QmxDrawNodeFrustum(const QmxMatrix* view, uint32_t colour, int32_t fieldOfView, float aspect, float nearZ,
                           float farZ) {
    if (g_QmxEnv == nullptr || g_QmxEnv->PushMatrix() == nullptr) return 0;
    const int32_t drawn = QmxDrawFrustum(view, colour, fieldOfView, aspect, nearZ, farZ);
    g_QmxEnv->PopMatrix();
    return drawn;
}

QdtCamera::QdtCamera(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                     const QmxMakeParams* parameters)
    : QdtEnvironmentNode(parent, control, record, parameters) {
    qmx::scene::SetIdentity(&m_DebugView);
    // Saved before any early return, so the destructor has the previous camera to put back even
    // when this node fails.
    if (g_QmxEnv != nullptr && g_QmxEnv->GetCamera() != nullptr) m_Saved.CopyFrom(*g_QmxEnv->GetCamera());
    m_Info = reinterpret_cast<const _qdtCameraInfo*>(QmxQdtTypeRecord(this, sizeof(_qdtCameraInfo)));
    auto* eye = static_cast<EscMatrix*>(FindEssence(EscMatrix::kTypeId, 1));
    auto* target = static_cast<EscMatrix*>(FindEssence(EscMatrix::kTypeId, 2));
    m_CameraEssence = static_cast<EscCamera*>(FindEssence(EscCamera::kTypeId, 0));
    m_Motion = static_cast<EscMotion*>(FindEssence(EscMotion::kTypeId, 0));
    m_Material = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId, 0));
    // The material is the one optional essence, since Draw falls back to white without it. Update
    // uses the others without a null check, so their absence has to fail the node here.
    if (m_Info == nullptr || eye == nullptr || target == nullptr || m_CameraEssence == nullptr || m_Motion == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_EyeMatrix = eye->GetMatrix();
    m_TargetMatrix = target->GetMatrix();
    if (!TakeBuffers(true, QMX_CAMERA_TINY_COUNT)) return;
    QmVariant* tiny = GetTinyData();
    tiny[0].SetFloat(m_Info->viewAngle);
    tiny[1].SetFloat(m_Info->nearZ);
    tiny[2].SetFloat(m_Info->farZ);
    tiny[3].SetFloat(m_Info->aspect);
    tiny[4].SetFloat(m_Info->roll);
}

QdtCamera::~QdtCamera() {
    if (g_QmxEnv != nullptr) g_QmxEnv->SetCamera(&m_Saved);
}

QmxQuimbel* QdtCamera::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
    return new QdtCamera(parent, control, static_cast<const QmxNodeRecord*>(record),
                         static_cast<const QmxMakeParams*>(parameters));
}

void QdtCamera::FollowNode(float* matrix, int32_t nodeId, int32_t translationOnly, int32_t part) {
    auto* m = reinterpret_cast<QmxMatrix*>(matrix);
    qmx::scene::SetIdentity(m);
    if (nodeId < 0) return;
    QmxQuimbel* top = GetRoot();
    QmxQuimbel* node = top != nullptr ? top->FindByIdInTree(nodeId) : nullptr;
    if (node == nullptr || node->GetWorldMatrix() == nullptr) return;
    *m = *node->GetWorldMatrix();
    if (part >= 0) node->GetPartWorldMatrix(m, node->GetWorldMatrix(), part);
    if (translationOnly == 1) qmx::scene::KeepTranslationOnly(m);
}

void QdtCamera::Update(QmxQuimbel*) {
    if (g_QmxEnv == nullptr || IsFailed()) return;
    ComputeWorldMatrix();
    // Both matrices restart from identity on every update, so anything written to them earlier is
    // gone. ApplyMomentums follows, and the camera paths below read the matrices only after it.
    FollowNode(m_EyeMatrix, m_Info->eyeNodeId, m_Info->eyeTranslationOnly, m_Info->eyePart);
    FollowNode(m_TargetMatrix, m_Info->targetNodeId, m_Info->targetTranslationOnly, m_Info->targetPart);
    ApplyMomentums();
    const float* w = &GetWorldMatrix()->m[0][0];
    const QmxVector world = CameraTranslationOf(w);
    // A camera motion on the camera essence wins over a motion on the motion essence; the look-at
    // path runs when neither is there.
    QmCameraMotionBase* animation = m_CameraEssence->GetCameraMotion();
    if (animation != nullptr) {
        animation->Evaluate(&m_Camera, m_CameraEssence->GetFrame());
    } else if (m_Motion->GetMotion() == nullptr) {
        UpdateLookAt(world);
    } else {
        UpdateMotion(world);
    }
    // Comes after the camera paths so that the tiny values replace any field of view, near, far,
    // aspect or roll set there.
    ApplyTinyData();
    if (!IsDebug()) g_QmxEnv->SetCamera(&m_Camera);
    QmxVector position{};
    QmxVector target{};
    QmxVector up{};
    m_Camera.GetPosition(&position);
    m_Camera.GetTarget(&target);
    m_Camera.GetRotation(&up);
    QmxMatrixLookAt(&m_DebugView, &position, &target, &up);
}

void QdtCamera::UpdateLookAt(const QmxVector& world) {
    QmxVector eye = CameraTranslationOf(m_EyeMatrix);
    QmxVector target = CameraTranslationOf(m_TargetMatrix);
    // In viewport mode the world translation moves the viewport rectangle in Draw instead of the
    // eye and target.
    if (m_Info->viewportMode == 0) {
        eye = qmx::Add(eye, world);
        target = qmx::Add(target, world);
    }
    m_Camera.SetPositionVec(&eye);
    m_Camera.SetTargetVec(&target);
    const QmxVector d = qmx::Sub(target, eye);
    // Pitch is negated, so looking down gives a positive pitch that tips the up vector forward.
    // For d = (0, -1, 1) the yaw is 0, the pitch is 45 degrees and up becomes about (0, 0.71,
    // 0.71), at right angles to d. When eye and target coincide, both angles are 0 and up stays
    // (0, 1, 0).
    const int32_t yaw = xwmath::TruncToInt32(std::atan2(d.x, d.z) * QMX_RADIANS_TO_ANGLE);
    const int32_t pitch =
        xwmath::TruncToInt32(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * -QMX_RADIANS_TO_ANGLE);
    const QmxVector up = CameraUpFromAngles(static_cast<int16_t>(pitch), static_cast<int16_t>(yaw));
    m_Camera.SetRotationVec(&up);
}

// Offsets the position and target that m_Camera already holds. Unlike UpdateLookAt, it adds the
// world translation in both viewport modes and leaves the up vector alone.
void QdtCamera::UpdateMotion(const QmxVector& world) {
    QmxVector position{};
    QmxVector target{};
    m_Camera.GetPosition(&position);
    m_Camera.GetTarget(&target);
    position = qmx::Add(qmx::Add(position, CameraTranslationOf(m_EyeMatrix)), world);
    target = qmx::Add(qmx::Add(target, CameraTranslationOf(m_TargetMatrix)), world);
    m_Camera.SetPositionVec(&position);
    m_Camera.SetTargetVec(&target);
}

// Each test looks at the record, not at the slot: a record value of -1 keeps its slot out, while a
// slot that turns negative later is still applied.
void QdtCamera::ApplyTinyData() {
    const QmVariant* tiny = GetTinyData();
    if (m_Info->viewAngle >= 0.0f) {
        m_Camera.m_FieldOfView = QmxCameraDegreesToAngle(tiny[0].GetFloat());
        CameraMarkProjection(&m_Camera);
    }
    if (m_Info->nearZ >= 0.0f) {
        m_Camera.m_Near = tiny[1].GetFloat();
        CameraMarkProjection(&m_Camera);
    }
    if (m_Info->farZ >= 0.0f) {
        m_Camera.m_Far = tiny[2].GetFloat();
        CameraMarkProjection(&m_Camera);
    }
    if (m_Info->aspect >= 0.0f) {
        const bool fromViewport = m_Info->viewportMode != 0 && m_Info->aspectFromViewport != 0;
        m_Camera.m_Aspect = fromViewport ? m_Info->viewport[2] / m_Info->viewport[3] : tiny[3].GetFloat();
        CameraMarkProjection(&m_Camera);
    }
    if (m_Info->roll >= 0.0f) m_Camera.SetRoll(QmxCameraDegreesToAngle(tiny[4].GetFloat()));
}

void QdtCamera::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || g_QmxEnv == nullptr) return;
    if (m_Info->viewportMode != 0) {
        const QmxMatrix* w = GetWorldMatrix();
        // Right and bottom are truncated from the sum, not from the size alone: x = 0.5 with width
        // 10.5 gives left 0 and right 11.
        const float x = m_Info->viewport[0] + w->m[3][0];
        const float y = m_Info->viewport[1] + w->m[3][1];
        m_Camera.m_ViewportLeft = xwmath::TruncToInt32(x);
        m_Camera.m_ViewportTop = xwmath::TruncToInt32(y);
        m_Camera.m_ViewportRight = xwmath::TruncToInt32(x + m_Info->viewport[2]);
        m_Camera.m_ViewportBottom = xwmath::TruncToInt32(y + m_Info->viewport[3]);
        m_Camera.m_CameraFlags |= QMX_CAMERA_USE_VIEWPORT;
    }
    if (g_QmxEnv->GetCameraLock() == 0 && !IsDebug()) {
        // Pushed before SetCamera, so the pop in DrawPost brings back the camera that was current
        // before this node. DrawPost repeats the lock, debug and pushCamera tests; their outcome
        // must not change between the two calls, or push and pop no longer pair up.
        if (m_Info->pushCamera != 0) g_QmxEnv->PushCamera();
        g_QmxEnv->SetCamera(&m_Camera);
    }
    if (IsDebug()) {
        const uint32_t colour = m_Material != nullptr ? m_Material->GetColor() : kCameraFrustumColour;
        QmxDrawNodeFrustum(&m_DebugView, colour, m_Camera.m_FieldOfView, m_Camera.m_Aspect, m_Camera.m_Near,
                           m_Camera.m_Far);
    }
}

void QdtCamera::DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || g_QmxEnv == nullptr || g_QmxEnv->GetCameraLock() != 0) return;
    if (!IsDebug() && m_Info->pushCamera != 0) g_QmxEnv->PopCamera();
    if (m_Info->viewportMode != 0) {
        uint32_t width = 0;
        uint32_t height = 0;
        g_QmxEnv->GetScreenSize(&width, &height);
        m_Camera.m_ViewportLeft = 0;
        m_Camera.m_ViewportTop = 0;
        m_Camera.m_ViewportRight = static_cast<int32_t>(width);
        m_Camera.m_ViewportBottom = static_cast<int32_t>(height);
        m_Camera.m_CameraFlags &= ~QMX_CAMERA_USE_VIEWPORT;
    }
}
