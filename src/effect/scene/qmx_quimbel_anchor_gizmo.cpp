// The anchor's handles and its on-screen values.
#include <cstdio>

#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_quimbel_anchor.h"

namespace {

// Twice kAnchorHandleLength, so in move mode the grab point lies halfway along the drawn arrow.
constexpr float kGizmoLineLength = 30.0f;
// Has to equal kAnchorHandleLength: the hit tests place the ring and scale handles at that
// distance, and a change to only one of the two would part the drawn handle from the spot that
// reacts to the mouse.
constexpr float kGizmoRingRadius = 15.0f;
constexpr int32_t kGizmoRingSegments = 30;
constexpr float kGizmoArrowSize = 3.0f;
constexpr uint32_t kGizmoAxisColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
constexpr float kGizmoDegreesPerUnit = 0.005493164f;
constexpr int32_t kGizmoTextMargin = 180;

// The ring of one axis lies across it: the circle primitive is drawn in the XY plane, so it is
// turned onto the axis.
void GizmoRingFrame(QmxMatrix* frame, int32_t axis) {
    // 16384 is a quarter turn. The circle's normal starts along Z: a quarter turn about Y lays it
    // along X, one about X lays it along Y, and the Z ring needs none.
    const int32_t turn[3][3] = {{0, 16384, 0}, {16384, 0, 0}, {0, 0, 0}};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    QmxAnchorBuildMatrix(frame, none, turn[axis], unit);
}

}  // namespace

int32_t QmxQuimbelAnchor::ValueColumn(uint32_t screenWidth) {
    // A width of 1280 gives (1280 - 180) / 11 = 100. The cast comes before the subtraction, so a
    // screen narrower than the margin gives a negative column instead of a huge unsigned one.
    return (static_cast<int32_t>(screenWidth) - kGizmoTextMargin) / QMX_ANCHOR_TEXT_CELL;
}

void QmxQuimbelAnchor::FormatValueLines(char lines[QMX_ANCHOR_TEXT_LINES][32]) const {
    const char* const axes = "XYZ";
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(lines[i], 32, "ANC T%c : %.1f", axes[i], m_Position[i]);
        // The cast drops the fraction, so an angle of 89.9 degrees shows as 89.
        std::snprintf(lines[3 + i], 32, "ANC R%c : %d", axes[i],
                      static_cast<int32_t>(static_cast<float>(m_Angles[i]) * kGizmoDegreesPerUnit));
        std::snprintf(lines[6 + i], 32, "ANC S%c : %.1f", axes[i], m_Scale[i]);
    }
}

void QmxQuimbelAnchor::DrawGizmo() {
    // Comes before the active test, so an inactive anchor that is drawn also frees the mouse for
    // the next round of Edit calls.
    ReleaseGrab();
    if (m_Active == 0) return;
    DrawHandles();
    if (m_Grabbed == 0) return;
    char lines[QMX_ANCHOR_TEXT_LINES][32];
    FormatValueLines(lines);
    uint32_t width = 0;
    uint32_t height = 0;
    QmxGetEnvScreenSize(&width, &height);
    QmxDebugSetFontSize(static_cast<float>(QMX_ANCHOR_TEXT_CELL), static_cast<float>(QMX_ANCHOR_TEXT_CELL));
    for (int32_t i = 0; i < QMX_ANCHOR_TEXT_LINES; ++i)
        QmxDebugPrint(ValueColumn(width), QMX_ANCHOR_TEXT_FIRST_ROW + i, "%s", lines[i]);
}

void QmxQuimbelAnchor::DrawHandles() const {
    if (g_QmxEnv == nullptr) return;
    QmxMatrix* top = g_QmxEnv->PushMatrix();
    if (top == nullptr) return;
    const int32_t noTurn[3] = {0, 0, 0};
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    QmxMatrix at;
    // Position only, without rotation or scale, so the lines run along the world axes that the
    // move and scale drags use.
    QmxAnchorBuildMatrix(&at, m_Position, noTurn, unit);
    g_QmxEnv->SetWorldMatrix(&at);
    // The debug colour is shared state, so it is put back before the matrix is popped.
    const uint32_t savedColour = g_QmxEnv->GetDebugColor();
    const float length = kGizmoLineLength * m_GizmoScale;
    const QmxVector origin{0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t axis = 0; axis < 3; ++axis) {
        g_QmxEnv->SetDebugColor(kGizmoAxisColours[axis]);
        QmxVector tip = origin;
        (&tip.x)[axis] = length;
        if (m_Mode == QMX_ANCHOR_MODE_MOVE) {
            QmxDrawArrow3D(&origin, &tip, kGizmoArrowSize * m_GizmoScale);
        } else {
            QmxDrawLine3D(&origin, &tip);
        }
        if (m_Mode == QMX_ANCHOR_MODE_SCALE) {
            QmxVector handle = origin;
            (&handle.x)[axis] = kGizmoRingRadius * m_GizmoScale + m_ScaleOffset[axis];
            const QmxVector from = origin;
            QmxDrawArrow3D(&from, &handle, kGizmoArrowSize * m_GizmoScale);
        }
    }
    if (m_Mode == QMX_ANCHOR_MODE_ROTATE) {
        QmxMatrix turned;
        // Unit scale keeps the rings round and at the radius of the grab test, whatever m_Scale
        // holds.
        QmxAnchorBuildMatrix(&turned, m_Position, m_Angles, unit);
        for (int32_t axis = 0; axis < 3; ++axis) {
            QmxMatrix frame;
            GizmoRingFrame(&frame, axis);
            QmxMatrix ring;
            QmxAnchorMultiply(&ring, frame, turned);  // onto the axis, then turned and placed
            g_QmxEnv->SetWorldMatrix(&ring);
            QmxDrawCircle(kGizmoRingRadius * m_GizmoScale, kGizmoRingSegments, kGizmoAxisColours[axis]);
        }
    }
    g_QmxEnv->SetDebugColor(savedColour);
    g_QmxEnv->PopMatrix();
}
