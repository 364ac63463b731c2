// Key-frame curve behaviours: MomCurve (1003) drives translation, rotation and scale,
// MomMaterialCurve (1004) the four colour channels of the node's material. MomBlendSet (301)
// sets the blend word of the node's texture state once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

class EscMaterial;
class QmCurve;

// One key as authored: handles are (dx along time, dy along value).
struct MomCurveKey {
    float value;      // 0
    float time;       // 4: frames
    float inDx;       // 8
    float inDy;       // 12
    float outDx;      // 16
    float outDy;      // 20
    uint32_t unused;  // 24
};
static_assert(sizeof(MomCurveKey) == 28);

// Channels: 0-2 translation, 3-5 rotation in degrees, 6-8 scale, 9 alpha, 10 red, 11 green,
// 12 blue.
struct MomCurveRow {
    int32_t channel;            // 0
    uint32_t noClamp;           // 4: material curve
    uint32_t interpolation;     // 8: 0-3, others 1
    uint32_t extrapolation;     // 12: 0-2, others 0
    float upper;                // 16: material curve clamp
    float lower;                // 20
    int32_t keyCount;           // 24
    Ptr32<MomCurveKey> keys;    // 28
};
static_assert(sizeof(MomCurveRow) == 32);

struct MomCurveListParams {
    int32_t curveCount;         // 0
    uint32_t combine;           // 4: material curve: multiply with another node's colour
    int32_t otherId;            // 8: its data id; negative the parent
    uint32_t blendMode;         // 12: QmxBlendColor mode of that multiplication
    int32_t colorOperation;     // 16
    Ptr32<MomCurveRow> rows;    // 20
};
static_assert(sizeof(MomCurveListParams) == 24);
static_assert(offsetof(MomCurveListParams, rows) == 20);

// The curves of a curve list, one per row; a row without keys gets none and sets nothing.
class MomCurveSet {
public:
    MomCurveSet() = default;
    ~MomCurveSet();
    MomCurveSet(const MomCurveSet&) = delete;
    MomCurveSet& operator=(const MomCurveSet&) = delete;

    // False when the rows or keys are refused (the behaviour is then failed).
    bool Build(QmxMomentum* behaviour, const QmxQuimbel* node, const MomCurveListParams** params);
    int32_t GetCount() const { return m_Count; }
    // Null for a skipped row.
    QmCurve* Curve(int32_t i) const { return m_Curves[i]; }
    const MomCurveRow& Row(int32_t i) const { return m_Rows[i]; }
    // The curve's value at the time; false for a skipped row.
    bool Value(int32_t i, float time, float* out) const;

private:
    const MomCurveRow* m_Rows = nullptr;
    QmCurve** m_Curves = nullptr;
    int32_t m_Count = 0;
};

class MomCurve : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1003;
    MomCurve(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

private:
    MomCurveSet m_Curves;
    QmxMatrix* m_Target = nullptr;
    float m_Elapsed = 0.0f;
};

class MomMaterialCurve : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1004;
    MomMaterialCurve(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

private:
    uint32_t StartColor() const;
    uint32_t FinalStep(uint32_t c) const;

    const MomCurveListParams* m_Params = nullptr;
    MomCurveSet m_Curves;
    EscMaterial* m_Material = nullptr;
    EscMaterial* m_Other = nullptr;
    uint32_t m_Base = 0xFFFFFFFFu;
    float m_Elapsed = 0.0f;
};

struct MomBlendSetParams {
    uint32_t mode;   // 0: 0 sets the value, other modes nothing
    uint32_t value;  // 4: the blend word of the texture state
};
static_assert(sizeof(MomBlendSetParams) == 8);

class MomBlendSet : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 301;
    MomBlendSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    uint32_t GetType() override { return kTypeId; }
};
