// QdtLight (node type 400): an environment node that sets the environment's ambient colour or
// drives one of its light records (directional, point, or a light with a position and an aim
// point) from its colour essences, its world matrix and its tiny data. Directional and point
// lights are switched off again after the subtree and on again at the next draw.
//
// Light record _qdtLightInfo (at the node record's 0x5c):
//   0x00 s32 environment light index (< 0: a free light record)   0x04 s32 environment-node answer
//   0x08 s32 kind: 0 ambient, 1 directional, 2 point, 3 positioned with an aim point
//   0x0c f32 intensity (tiny slot 0)  0x10 f32 inner range (slot 1)  0x14 f32 outer range (slot 2)
#pragma once

#include <cstdint>

#include "effect/scene/qdt_environment_node.h"

class EscMaterial;
struct QmxLight;

inline constexpr uint32_t QMX_NODE_TYPE_LIGHT = 400;
inline constexpr int32_t QMX_LIGHT_TINY_COUNT = 3;

inline constexpr int32_t QMX_LIGHT_KIND_AMBIENT = 0;
inline constexpr int32_t QMX_LIGHT_KIND_DIRECTIONAL = 1;
inline constexpr int32_t QMX_LIGHT_KIND_POINT = 2;
inline constexpr int32_t QMX_LIGHT_KIND_AIMED = 3;

struct _qdtLightInfo {
    int32_t lightIndex;   // 0x00
    int32_t environment;  // 0x04
    int32_t kind;         // 0x08
    float intensity;      // 0x0c
    float innerRange;     // 0x10
    float outerRange;     // 0x14
};
static_assert(sizeof(_qdtLightInfo) == 24);

// ARGB to (r, g, b, a), each channel / 255.
void QmxColorToFloats(uint32_t argb, float* rgba);

class QdtLight : public QdtEnvironmentNode {
public:
    // Failed without a record, with an unknown kind, without colour 1 (kinds 0 to 2) or colour 2
    // (kinds 1 and 2), or without the environment light record kinds 1 to 3 need.
    QdtLight(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
             const QmxMakeParams* parameters);
    ~QdtLight() override;
    static uint32_t TypeId() { return QMX_NODE_TYPE_LIGHT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_LIGHT; }
    void Update(QmxQuimbel*) override;
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return 1.0f; }
    float GetCameraDepthSq(const QmxCameraRecord*) override { return 1.0f; }
    const char* GetName() override { return "Light"; }
    int32_t IsEnvironmentNode() override { return m_Info != nullptr ? m_Info->environment : 0; }

    QmxLight* GetLight() const { return m_Light; }

private:
    void SetColoursAndIntensity();
    void DrawDirectional();
    void DrawPoint();
    void DrawAimed();

    const _qdtLightInfo* m_Info = nullptr;
    EscMaterial* m_Colour1 = nullptr;
    EscMaterial* m_Colour2 = nullptr;
    QmxLight* m_Light = nullptr;
    float* m_PositionMatrix = nullptr;
    float* m_AimMatrix = nullptr;
};
