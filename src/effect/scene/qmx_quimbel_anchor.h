// QmxQuimbelAnchor: a small editable transform of one effect node. In play its delta matrix is
// the first matrix of the node's world-matrix computation; in the player's pause mode an active
// anchor is an editing tool: the mouse drags move, ring or scale handles (mode keys 7, 8, 9 of
// keyboard 0), the node follows, the values show on screen and a finished drag is reported to the
// authoring tool over the tool link. One anchor per frame takes the mouse (the global grab flag).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

class QmxQuimbel;

inline constexpr int32_t QMX_ANCHOR_MODE_MOVE = 0;
inline constexpr int32_t QMX_ANCHOR_MODE_ROTATE = 1;
inline constexpr int32_t QMX_ANCHOR_MODE_SCALE = 2;

// Grabbed handle bits.
inline constexpr uint32_t QMX_ANCHOR_GRAB_CENTRE = 0x1;
inline constexpr uint32_t QMX_ANCHOR_GRAB_X = 0x2;
inline constexpr uint32_t QMX_ANCHOR_GRAB_Y = 0x4;
inline constexpr uint32_t QMX_ANCHOR_GRAB_Z = 0x8;
inline constexpr uint32_t QMX_ANCHOR_GRAB_RING_X = 0x10;
inline constexpr uint32_t QMX_ANCHOR_GRAB_RING_Y = 0x20;
inline constexpr uint32_t QMX_ANCHOR_GRAB_RING_Z = 0x40;

// Mouse edges.
inline constexpr int32_t QMX_ANCHOR_EDGE_NONE = 0;
inline constexpr int32_t QMX_ANCHOR_EDGE_PRESSED = 1;
inline constexpr int32_t QMX_ANCHOR_EDGE_HELD = 2;
inline constexpr int32_t QMX_ANCHOR_EDGE_RELEASED = 3;

// Tool-link message kinds of a finished drag, sent in this order.
inline constexpr int32_t QMX_ANCHOR_MSG_NODE = 1007;
inline constexpr int32_t QMX_ANCHOR_MSG_POSITION = 1002;
inline constexpr int32_t QMX_ANCHOR_MSG_ANGLES = 1003;
inline constexpr int32_t QMX_ANCHOR_MSG_SCALE = 1004;
inline constexpr int32_t QMX_ANCHOR_MSG_END = 1008;

// Debug-text placement of the values shown while a handle is grabbed.
inline constexpr int32_t QMX_ANCHOR_TEXT_CELL = 11;
inline constexpr int32_t QMX_ANCHOR_TEXT_FIRST_ROW = 17;
inline constexpr int32_t QMX_ANCHOR_TEXT_LINES = 9;

class QmxQuimbelAnchor : public QmxBase {
public:
    // Starts from the placement row of the node's type-202 behaviour for its sibling number, or
    // at the origin with scale 1 without one; the rest matrix is the node's world matrix.
    explicit QmxQuimbelAnchor(QmxQuimbel* node);

    // One editing step of an active anchor: mode keys, then (unless another anchor took the
    // mouse this frame) the mouse edge and the drag step.
    void Edit(const char* treeName, int32_t anchorArgument, int32_t siblingNumber, float gizmoScale);
    // Clears the global grab flag; an active anchor then draws its handles and, while grabbed,
    // its values.
    void DrawGizmo();

    int32_t IsActive() const { return m_Active; }
    void SetActive(int32_t active) { m_Active = active; }
    int32_t GetMode() const { return m_Mode; }
    int32_t GetEdge() const { return m_Edge; }
    uint32_t GetGrabbed() const { return m_Grabbed; }
    bool IsDragging() const { return (GetFlags() & QMX_FLAG_BUSY) != 0; }
    float GetGizmoScale() const { return m_GizmoScale; }
    const float* GetPosition() const { return m_Position; }
    const int32_t* GetAngles() const { return m_Angles; }
    const float* GetScale() const { return m_Scale; }
    const float* GetScaleOffsets() const { return m_ScaleOffset; }
    const QmxMatrix* GetAnchorMatrix() const { return &m_AnchorMatrix; }
    const QmxMatrix* GetRestMatrix() const { return &m_RestMatrix; }
    const QmxMatrix* GetDeltaMatrix() const { return &m_DeltaMatrix; }

    // The nine value lines shown while grabbed ("ANC TX : 1.0" ...), in row order.
    void FormatValueLines(char lines[QMX_ANCHOR_TEXT_LINES][32]) const;
    // The text column of those lines for a screen width.
    static int32_t ValueColumn(uint32_t screenWidth);

    // The flag that lets one anchor per frame take the mouse.
    static bool IsGrabTaken();
    static void ReleaseGrab();

private:
    void UpdateMouseEdge();
    // True when handles are grabbed.
    bool DragStep(const char* treeName, int32_t anchorArgument, int32_t siblingNumber);
    void GrabHandles(const QmxVector& mouse);
    void DragHandles(const QmxVector& mouse);
    void SendEdit(const char* treeName, int32_t anchorArgument, int32_t siblingNumber) const;
    void RebuildMatrices();
    void DrawHandles() const;

    QmxQuimbel* m_Node;
    float m_GizmoScale = 1.0f;
    int32_t m_Active = 0;
    int32_t m_Mode = QMX_ANCHOR_MODE_MOVE;
    float m_EditPosition[3] = {};
    int32_t m_EditAngles[3] = {};
    float m_EditScale[3] = {1.0f, 1.0f, 1.0f};
    int32_t m_ButtonDown = 0;
    int32_t m_ButtonWasDown = 0;
    int32_t m_Edge = QMX_ANCHOR_EDGE_NONE;
    float m_InitialPosition[3] = {};
    int32_t m_InitialAngles[3] = {};
    float m_InitialScale[3] = {1.0f, 1.0f, 1.0f};
    float m_Position[3] = {};
    int32_t m_Angles[3] = {};
    float m_ScaleOffset[3] = {};
    float m_Scale[3] = {1.0f, 1.0f, 1.0f};
    QmxMatrix m_AnchorMatrix;
    QmxMatrix m_RestMatrix;
    QmxMatrix m_DeltaMatrix;
    uint32_t m_Grabbed = 0;
};

// Degrees of a placement to the runtime's 16-bit angle (values above 360 reduced by whole turns).
int32_t QmxAnchorDegreesToAngle(float degrees);
// out := a x b (out may be a or b).
void QmxAnchorMultiply(QmxMatrix* out, const QmxMatrix& a, const QmxMatrix& b);
// S x R x T: scale, rotation about Z then Y then X, then the translation (row vectors).
void QmxAnchorBuildMatrix(QmxMatrix* out, const float position[3], const int32_t angles[3], const float scale[3]);
