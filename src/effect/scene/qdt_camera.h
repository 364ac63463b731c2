// QdtCamera (node type 300): an environment node that drives a runtime camera from matrices,
// other nodes, camera animation and its tiny data, and installs it in the environment for the
// drawing that follows (only for its own subtree when the record asks for a push). With the
// node record's debug bit it draws its view frustum instead of installing the camera.
//
// Camera record _qdtCameraInfo (at the node record's 0x5c); angles in degrees; a negative value
// at 0x00, 0x0c, 0x10, 0x14 or 0x18 leaves that camera value to others:
//   0x00 f32 roll (tiny slot 4)       0x04 s32 push the environment camera around the subtree
//   0x0c f32 view angle (slot 0)      0x10 f32 near (slot 1)   0x14 f32 far (slot 2)
//   0x18 f32 aspect (slot 3)          0x2c s32 viewport mode   0x30..0x3c f32 viewport x, y, w, h
//   0x40 s32 aspect from the viewport
//   0x44 s32 eye node data id (< 0 none)    0x48 s32 eye translation only   0x4c s32 eye part (< 0 none)
//   0x50 s32 target node data id            0x54 s32 target translation only 0x58 s32 target part
#pragma once

#include <cstdint>

#include "effect/core/qmx_camera.h"
#include "effect/scene/qdt_environment_node.h"

class EscCamera;
class EscMaterial;
class EscMotion;

inline constexpr uint32_t QMX_NODE_TYPE_CAMERA = 300;
inline constexpr int32_t QMX_CAMERA_TINY_COUNT = 5;

struct _qdtCameraInfo {
    float roll;                 // 0x00
    int32_t pushCamera;         // 0x04
    int32_t unused08;           // 0x08
    float viewAngle;            // 0x0c
    float nearZ;                // 0x10
    float farZ;                 // 0x14
    float aspect;               // 0x18
    int32_t unused1c[4];        // 0x1c
    int32_t viewportMode;       // 0x2c
    float viewport[4];          // 0x30 x, y, width, height
    int32_t aspectFromViewport; // 0x40
    int32_t eyeNodeId;          // 0x44
    int32_t eyeTranslationOnly; // 0x48
    int32_t eyePart;            // 0x4c
    int32_t targetNodeId;       // 0x50
    int32_t targetTranslationOnly;  // 0x54
    int32_t targetPart;         // 0x58
};
static_assert(sizeof(_qdtCameraInfo) == 92);

// Degrees to a 16-bit angle: values above 360 lose their whole turns first; huge and NaN values
// give INT32_MIN before the conversion instead of undefined behaviour.
int32_t QmxCameraDegreesToAngle(float degrees);

// The view frustum of a camera or light node, drawn with the environment's matrix stack pushed
// around it (the frustum replaces the stack top); 0 when it cannot draw.
int32_t QmxDrawNodeFrustum(const QmxMatrix* view, uint32_t colour, int32_t fieldOfView, float aspect, float nearZ,
                           float farZ);

class QdtCamera : public QdtEnvironmentNode {
public:
    // Failed without a record, the eye and target matrix essences (100, indices 1 and 2), the
    // camera essence (600) or the motion essence (400).
    QdtCamera(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
              const QmxMakeParams* parameters);
    ~QdtCamera() override;
    static uint32_t TypeId() { return QMX_NODE_TYPE_CAMERA; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_CAMERA; }
    void Update(QmxQuimbel*) override;
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return 1.0f; }
    float GetCameraDepthSq(const QmxCameraRecord*) override { return 1.0f; }
    const char* GetName() override { return "Camera"; }
    int32_t IsEnvironmentNode() override { return 1; }

    QmxCamera* GetCamera() { return &m_Camera; }
    const QmxMatrix* GetDebugViewMatrix() const { return &m_DebugView; }

private:
    // Identity, then the followed node's world or part matrix (translation only when asked).
    void FollowNode(float* matrix, int32_t nodeId, int32_t translationOnly, int32_t part);
    void UpdateLookAt(const QmxVector& world);
    void UpdateMotion(const QmxVector& world);
    void ApplyTinyData();

    const _qdtCameraInfo* m_Info = nullptr;
    float* m_EyeMatrix = nullptr;
    float* m_TargetMatrix = nullptr;
    EscCamera* m_CameraEssence = nullptr;
    EscMotion* m_Motion = nullptr;
    EscMaterial* m_Material = nullptr;
    QmxCamera m_Camera;
    QmxCamera m_Saved;
    QmxMatrix m_DebugView = {};
};
