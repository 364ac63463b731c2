// The effect runtime's camera: viewing parameters with lazily rebuilt view and projection
// matrices, and the stack of camera records the environment keeps its current camera on.
// Angles are 16-bit units (65536 a turn).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

inline constexpr uint32_t QMX_TAG_CAMERA = VoMakeTag("QMCM");
inline constexpr uint32_t QMX_TAG_CAMERA_STACK = VoMakeTag("QMMS");

inline constexpr int32_t QMX_PROJECTION_PERSPECTIVE = 0;
inline constexpr int32_t QMX_PROJECTION_ORTHO = 1;
// Bit of the camera flags word: the device applies the viewport rectangle.
inline constexpr int32_t QMX_CAMERA_USE_VIEWPORT = 1;

// The camera body without object identity; the camera stack holds bare records of it. Fields are
// public because other code writes the projection fields directly (and then raises
// m_ProjectionDirty and m_Changed itself).
class QmxCameraRecord {
public:
    void SetDefaults();
    // Parameters from position through the viewport, the flags word and the changed flag; both
    // matrices are left to be rebuilt.
    void CopyFrom(const QmxCameraRecord& other);

    void SetPosition(float x, float y, float z);
    void SetPositionVec(const QmxVector* v);
    void SetTarget(float x, float y, float z);
    void SetTargetVec(const QmxVector* v);
    void SetUp(float x, float y, float z);
    // The third camera vector; in look-at use it is the up vector.
    void SetRotationVec(const QmxVector* v);
    void SetRoll(int32_t angle);
    int32_t AddRoll(int32_t delta);

    // Outputs may be null.
    void GetPosition(QmxVector* out) const;
    void GetTarget(QmxVector* out) const;
    void GetRotation(QmxVector* out) const;
    void GetRoll(int32_t* out) const;
    int32_t GetProjectionMode() const { return m_ProjectionMode; }
    float GetOrthoTop() const { return m_OrthoTop; }
    float GetOrthoLeft() const { return m_OrthoLeft; }
    float GetOrthoRight() const { return m_OrthoRight; }
    float GetOrthoBottom() const { return m_OrthoBottom; }
    int32_t GetViewportTop() const { return m_ViewportTop; }
    int32_t GetViewportLeft() const { return m_ViewportLeft; }
    int32_t GetViewportRight() const { return m_ViewportRight; }
    int32_t GetViewportBottom() const { return m_ViewportBottom; }

    // target - position, optionally normalised (w is written as 0).
    void GetDirection(QmxVector* out, int32_t normalise) const;
    // The up vector turned by the roll about the view direction.
    void GetUpVector(QmxVector* out) const;

    const QmxMatrix* GetViewMatrix();
    void CopyViewMatrix(QmxMatrix* out);
    const QmxMatrix* GetProjectionMatrix();
    void CopyProjectionMatrix(QmxMatrix* out);
    // The view matrix as UpdateView would build it, without touching the cache.
    void BuildViewMatrix(QmxMatrix* out) const;

    int32_t IsChanged() const { return m_Changed; }
    int32_t TakeChanged();

    void UpdateView();
    void UpdateProjection();

    QmxMatrix m_ViewMatrix;
    QmxMatrix m_ProjectionMatrix;
    QmxVector m_Position;
    QmxVector m_Target;
    QmxVector m_Up;  // x, y, z
    int32_t m_Roll;
    int32_t m_ProjectionMode;
    int32_t m_FieldOfView;  // vertical, angle units
    float m_Aspect;         // width / height
    float m_OrthoTop;
    float m_OrthoLeft;
    float m_OrthoRight;
    float m_OrthoBottom;
    float m_Near;
    float m_Far;
    int32_t m_ViewportTop;
    int32_t m_ViewportLeft;
    int32_t m_ViewportRight;
    int32_t m_ViewportBottom;
    int32_t m_CameraFlags;
    int32_t m_ViewDirty;
    int32_t m_ProjectionDirty;
    int32_t m_Changed;

private:
    void MarkViewChanged();
    // x, y and z (w untouched), then the view is dirty and the camera changed.
    void SetViewVector(QmxVector& vector, float x, float y, float z);
};

class QmxCamera : public QmxBase, public QmxCameraRecord {
public:
    QmxCamera();
    ~QmxCamera() override = default;
};

class _qmxCameraStack : public QmxBase {
public:
    // Holds depth pushes above the base record; the base record gets the camera defaults. When the
    // records cannot be had the stack is failed and every push and pop returns null.
    explicit _qmxCameraStack(int32_t depth);
    ~_qmxCameraStack() override;
    _qmxCameraStack(const _qmxCameraStack&) = delete;
    _qmxCameraStack& operator=(const _qmxCameraStack&) = delete;

    // The next record copies the current one and becomes current; null when full or failed.
    QmxCameraRecord* Push();
    // The previous record becomes current; null at the base or when failed.
    QmxCameraRecord* Pop();

    QmxCameraRecord* GetCurrent() const { return m_Current; }
    int32_t GetDepth() const { return m_Depth; }
    int32_t GetPushCount() const { return m_PushCount; }

private:
    QmxCameraRecord* m_Records = nullptr;
    QmxCameraRecord* m_Current = nullptr;
    int32_t m_Depth = 0;
    int32_t m_PushCount = 0;
};

// Perspective with the near plane at depth -1 and the far plane at depth 0. The field of view is
// in angle units (truncated, then halved by an arithmetic shift).
void QmxMatrixPerspective(QmxMatrix* out, float fieldOfView, float aspect, float nearZ, float farZ);
void QmxMatrixOrtho(QmxMatrix* out, float left, float right, float top, float bottom, float nearZ,
                    float farZ);
