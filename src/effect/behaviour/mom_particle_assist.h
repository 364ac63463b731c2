// MomParticleAssist (800): shapes each particle an emitter draws: a colour over its life (keys by
// duration, looping or holding, or spread over the life), a size over its life, and a cell
// animation over a texture sheet. It does nothing in the behaviour pass; the emitters call
// ApplyToParticle for every live particle.
//
// Record (48 bytes): 0 -> colour keys (40 B)  4 -> scale keys (12 B)  8 colour key count
//   12 scale key count  16 colour mode  20 scale mode (<=0 none, 2 loop, 3 life spread, other
//   hold)  24 cell mode (1 hold, 2 loop, 3 by life, 10 random)  28 columns  32 rows (<=0 columns)
//   36 frames per cell  40 last cell  44 random start
// Key durations below 1e-7 and rows of 0 or less are normalised in the record itself (the same
// record results on every construction).
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

struct _qdtParticleItem;

struct MomAssistColorKey {
    uint32_t colorA;    // 0
    uint32_t colorB;    // 4
    int32_t blendMode;  // 8
    int32_t kind;       // 12: 4 random, 5 wave, other A
    float period;       // 16
    uint32_t unused20;  // 20
    uint32_t easing;    // 24
    float exponent;     // 28
    float duration;     // 32
    uint32_t unused36;  // 36
};
static_assert(sizeof(MomAssistColorKey) == 40);

struct MomAssistScaleKey {
    float x;         // 0
    float y;         // 4
    float duration;  // 8
};
static_assert(sizeof(MomAssistScaleKey) == 12);

struct MomParticleAssistParams {
    Ptr32<MomAssistColorKey> colorKeys;  // 0
    Ptr32<MomAssistScaleKey> scaleKeys;  // 4
    int32_t colorCount;                  // 8
    int32_t scaleCount;                  // 12
    int32_t colorMode;                   // 16
    int32_t scaleMode;                   // 20
    int32_t cellMode;                    // 24
    int32_t columns;                     // 28
    int32_t rows;                        // 32
    float framesPerCell;                 // 36
    int32_t lastCell;                    // 40
    uint32_t randomStart;                // 44
};
static_assert(sizeof(MomParticleAssistParams) == 48);

class MomParticleAssist : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 800;

    MomParticleAssist(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    // Colour, size factors (two, multiplied) and texture rectangle (uLeft, vTop, uRight, vBottom)
    // of one particle; allocates nothing.
    void ApplyToParticle(_qdtParticleItem* particle, float* sizeFactors, float* rectangle) override;

    float GetColorTotal() const { return m_ColorTotal; }
    float GetScaleTotal() const { return m_ScaleTotal; }

private:
    uint32_t ColorValue(const MomAssistColorKey& key, float age) const;
    uint32_t ColorOf(const _qdtParticleItem& particle);
    void ScaleOf(const _qdtParticleItem& particle, float* sizeFactors) const;
    void CellOf(_qdtParticleItem* particle, float* rectangle) const;

    const MomParticleAssistParams* m_Params = nullptr;
    const MomAssistColorKey* m_ColorKeys = nullptr;
    const MomAssistScaleKey* m_ScaleKeys = nullptr;
    float m_ColorTotal = 0.01f;
    float m_ScaleTotal = 0.01f;
    float m_Width = 1.0f;
    float m_Height = 1.0f;
    bool m_CellsValid = false;
    int32_t m_Current = 0;
};
