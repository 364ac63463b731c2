// MomTexturePatternAnimation (401): steps a node's texture essence through the cells of a
// texture sheet (its UV window) and through a range of textures, forward, backward or at random.
//
// Parameter block (68 bytes)
//   0 first texture  4 last texture  8 random starting texture  12 first repeat  16 last repeat
//  20 layout (0 row by row, 1 column by column, 2 UV table)  24 columns  28 rows (<=0 columns)
//  32 cell time (<0 never step)  36 first cell  40 last cell  44 step (0 fwd, 1 back, 2 random)
//  48 starting cell (<0 random)  52 wrap  56 texture mode word  60 -> UV table  64 table count
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

class EscTexture;

struct MomUvRect {
    float uMin, vMin, uMax, vMax;
};
static_assert(sizeof(MomUvRect) == 16);

struct MomTexturePatternParams {
    int32_t firstTexture;     // 0
    int32_t lastTexture;      // 4
    int32_t randomTexture;    // 8
    int32_t firstRepeat;      // 12
    int32_t lastRepeat;       // 16
    int32_t layout;           // 20
    int32_t columns;          // 24
    int32_t rows;             // 28
    float cellTime;           // 32
    int32_t firstCell;        // 36
    int32_t lastCell;         // 40
    int32_t step;             // 44
    int32_t startCell;        // 48
    int32_t wrap;             // 52
    int32_t modeWord;         // 56
    Ptr32<MomUvRect> table;   // 60
    int32_t tableCount;       // 64
};
static_assert(sizeof(MomTexturePatternParams) == 68);

class MomTexturePatternAnimation : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 401;

    MomTexturePatternAnimation(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    int32_t GetTexture() const { return m_Texture; }
    int32_t GetRepeat() const { return m_Repeat; }
    int32_t GetCell() const { return m_Cell; }

private:
    void WriteWindow();
    void StepForward();
    void StepBackward();
    void StepRandom();

    const MomTexturePatternParams* m_Params = nullptr;
    const MomUvRect* m_Table = nullptr;
    EscTexture* m_Essence = nullptr;
    int32_t m_Rows = 1;
    float m_Width = 1.0f;
    float m_Height = 1.0f;
    int32_t m_Texture = 0;
    int32_t m_Repeat = 0;
    int32_t m_Cell = 0;
    float m_Clock = 0.0f;
};
