// Colour behaviours on a node's material essence.
//
// MomMaterial (300): a sequence of colour keys (constant, seeded or drawn at random, waving, or
// the material's own colour) eased from one into the next, optionally held at a time, looped,
// blended with the node's colour and another node's, and written through a channel mask.
//
// MomMaterialInterlocked (302): the colour read from a gradient at a measured quantity (camera
// distance or angle, a world coordinate, a light's distance, or parameter 0).
//
// MomMaterial block (44 bytes)                      Colour key (40 bytes)
//   0 time source of the start offset  4 start      0 colour A  4 colour B  8 blend mode
//   8 hold time (<0 none)  12 key count  16 -> keys 12 source  16 period max  20 period min
//  20 output (0 translucent word, 10 shared colour) 24 easing  28 exponent
//  24 loop  28 combine  32 other node id (<0 parent) 32 length max  36 length min
//  36 blend mode of the other node  40 channel mask (bits red, green, blue, alpha)
//
// MomMaterialInterlocked block (20 bytes): 0 input  4 -> points (u32 colour, f32 position)
//   8 point count  12 blend mode  16 light index
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

class EscMaterial;

struct MomColorKey {
    uint32_t colorA;    // 0
    uint32_t colorB;    // 4
    int32_t blendMode;  // 8
    int32_t source;     // 12
    float periodMax;    // 16
    float periodMin;    // 20
    int32_t easing;     // 24
    float exponent;     // 28
    float lengthMax;    // 32
    float lengthMin;    // 36
};
static_assert(sizeof(MomColorKey) == 40);

struct MomMaterialParams {
    int32_t timeSource;        // 0
    float startOffset;         // 4
    float holdTime;            // 8
    int32_t keyCount;          // 12
    Ptr32<MomColorKey> keys;   // 16
    int32_t output;            // 20
    int32_t loop;              // 24
    int32_t combine;           // 28
    int32_t otherId;           // 32
    int32_t otherMode;         // 36
    uint32_t channelMask;      // 40
};
static_assert(sizeof(MomMaterialParams) == 44);

inline constexpr int32_t MOM_MATERIAL_OUTPUT_TRANSLUCENT = 0;
inline constexpr int32_t MOM_MATERIAL_OUTPUT_SHARED = 10;

class MomMaterial : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 300;
    // Play-ahead steps beyond this are cut (with a message): it runs inside the construction.
    static constexpr int32_t kMaxPlayAheadSteps = 100000;

    MomMaterial(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    int32_t GetKeyIndex() const { return m_Index; }
    float GetKeyTime() const { return m_KeyTime; }
    bool HasEnded() const { return m_Ended; }

private:
    // The key's colour value (its cached draw for sources 1 to 4); `current` is the material's.
    uint32_t KeyColor(int32_t index, uint32_t current) const;
    // A fresh draw of the key's colour; seeded sources add `seedOffset` to the seed.
    uint32_t DrawColor(const MomColorKey& key, int32_t seedOffset, uint32_t current) const;
    // The current key's length, period and (sources 1 to 4) colour drawn anew.
    void StartKey(uint32_t current);
    // The current key is complete: its colour becomes the previous one and the next key starts.
    void CompleteKey(uint32_t current);
    void StepWave(const MomColorKey& key);
    void PlayAhead(QmxQuimbel* node);

    const MomMaterialParams* m_Params = nullptr;
    const MomColorKey* m_Keys = nullptr;
    EscMaterial* m_Material = nullptr;
    EscMaterial* m_Other = nullptr;
    QmxQuimbel* m_Node = nullptr;
    float m_Hold = -1.0f;
    float m_KeyTime = 0.0f;
    float m_KeyLength = 0.0f;
    float m_Period = 0.0f;
    float m_WaveTime = 0.0f;
    int32_t m_Index = 0;
    int32_t m_LastIndex = -1;
    uint32_t m_Cached = 0;
    uint32_t m_Previous = 0;
    bool m_Ended = false;
};

struct MomGradientPoint {
    uint32_t color;  // 0
    float position;  // 4
};
static_assert(sizeof(MomGradientPoint) == 8);

struct MomMaterialInterlockedParams {
    int32_t input;                     // 0
    Ptr32<MomGradientPoint> points;    // 4
    int32_t pointCount;                // 8
    int32_t blendMode;                 // 12
    int32_t light;                     // 16
};
static_assert(sizeof(MomMaterialInterlockedParams) == 20);

class MomMaterialInterlocked : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 302;

    MomMaterialInterlocked(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMaterialInterlocked() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    // The gradient's colour at x.
    uint32_t Lookup(float x) const;

private:
    // The measured value of the input; false when it cannot be measured this frame.
    bool Measure(QmxQuimbel* node, float* x) const;

    const MomMaterialInterlockedParams* m_Params = nullptr;
    const MomGradientPoint* m_Points = nullptr;
    EscMaterial* m_Material = nullptr;
};

// `base` with the channels under the mask (bit 0 red, 1 green, 2 blue, 3 alpha) taken from
// `masked`; a full mask gives `masked`.
uint32_t MomMaskChannels(uint32_t base, uint32_t masked, uint32_t mask);
