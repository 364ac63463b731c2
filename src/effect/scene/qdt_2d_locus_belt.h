// Qdt2DLocusBelt (node type 202, "2D Locus Belt"): a ribbon in screen pixels trailing the past
// positions of the node. The translation of the world matrix is recorded over time, resampled
// into a fixed number of points (linearly or along a spline) and laid out as a triangle strip
// whose width and alpha change from head to tail. Tiny-data slot 0 holds the belt state:
// 0 reset, 1 recording, 2 draining into the head, 3 frozen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"

class QmxInterpolationKBSpline;
class QmxQdtPrimitive;
class QmxVertexAccessorPCT;

inline constexpr uint32_t QMX_NODE_TYPE_2D_LOCUS_BELT = 202;

struct _qdt2DLocusBeltInfo {
    int32_t resampleMode;  // 0 linear, 1 spline
    int32_t historyLength; // N
    int32_t segments;      // D; mode 0: D >= N becomes N - 1
    float headWidth;
    float tailWidth;
    int32_t headAlpha;
    int32_t tailAlpha;
    float textureRepeat;
    float z;               // every vertex; the sort distance is -z
};
static_assert(sizeof(_qdt2DLocusBeltInfo) == 36);
static_assert(offsetof(_qdt2DLocusBeltInfo, z) == 32);

enum QdtBeltState : int32_t {
    QDT_BELT_RESET = 0,
    QDT_BELT_RECORDING = 1,
    QDT_BELT_DRAINING = 2,
    QDT_BELT_FROZEN = 3,
};

class Qdt2DLocusBelt : public QdtDrawable {
public:
    Qdt2DLocusBelt(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters);
    ~Qdt2DLocusBelt() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_2D_LOCUS_BELT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<Qdt2DLocusBelt>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_2D_LOCUS_BELT; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return m_Info != nullptr ? -m_Info->z : 0.0f; }
    float GetCameraDepthSq(const QmxCameraRecord* camera) override { return GetCameraDistanceSq(camera); }
    const char* GetName() override { return "2D Locus Belt"; }

    struct Entry {
        float x, y, z, w;
    };
    const Entry* GetHistory() const { return m_History; }
    const Entry* GetPoints() const { return m_Points; }
    int32_t GetFilled() const { return m_Filled; }
    int32_t GetSegments() const { return m_Segments; }
    int32_t GetVerticesInUse() const { return m_VerticesInUse; }
    float GetHalfWidthStep() const { return m_HalfWidthStep; }
    float GetAlphaStep() const { return m_AlphaStep; }
    QmxQdtPrimitive* GetStrip() const { return m_Strip; }

private:
    bool Build();
    void Resample();
    void BuildGeometry();
    void WriteColours();
    int32_t State() const;
    void SetState(int32_t state);

    const _qdt2DLocusBeltInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    Entry* m_History = nullptr;
    Entry* m_Points = nullptr;
    QmxQdtPrimitive* m_Strip = nullptr;
    QmxVertexAccessorPCT* m_Accessor = nullptr;
    int32_t m_Length = 0;
    int32_t m_Segments = 0;
    int32_t m_VerticesInUse = 0;
    int32_t m_Filled = 0;
    int32_t m_Still = 0;
    float m_Accumulator = 0.0f;
    float m_HalfWidthStep = 0.0f;
    float m_AlphaStep = 0.0f;
    float m_Side[3] = {};
    QmxInterpolationKBSpline* m_Spline = nullptr;
};
