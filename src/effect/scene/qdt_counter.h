// QdtCounter (node type 1001, "Counter"): a number drawn as a row of glyph quads cut from a 4 x 4
// digit atlas. The value is an integer or a fixed-point decimal; it counts by itself, or follows a
// value kept in the tree's root, approaches its target by a limited step, and reacts when it
// passes its bounds (reset, wrap, hide or clamp, child trees, a notice to the game).
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"

class QdtRoot;
class QmxQdtPrimitive;
class QmxVertexAccessorPT;

inline constexpr uint32_t QMX_NODE_TYPE_COUNTER = 1001;

// What happens when the shown value passes a bound.
struct _qdtCounterLimit {
    int32_t action;     // 1 reset, 2 wrap to the other bound, 3 hide, other: clamp
    int32_t makeId;     // child trees to make; < 0 none
    int32_t eraseId;    // child trees to erase; < 0 none
    int32_t notice;     // nonzero: post a notice (once in the node's life)
    int32_t noticeValues[3];
};
static_assert(sizeof(_qdtCounterLimit) == 28);

struct _qdtCounterInfo {
    int32_t source;          // 0 own value at the speed, 1 root integer entry, 2 root float entry
    float initial, maximum, minimum;  // float mode
    float speed;             // per unit of time scale, source 0 only
    float stepLimit;         // display units, float mode; 0 none
    int32_t decimals;        // float mode
    int32_t screenMode;      // nonzero: screen-space glyphs drawn directly
    int32_t alignment;       // 0..4; 0 re-centres every update
    float glyphWidth, glyphHeight;
    float decimalScale;      // size factor of the decimal digits
    float digitSpacing;
    float decimalSpacing;    // below -100000: digit spacing x size factor
    float decimalOffsetY;
    int32_t pointGlyph;      // 0 upper half cell, 1 lower half cell, 2 whole cell
    float pointOffsetY;
    int32_t digitMode;       // 0 as needed, 1 fixed, 2 as needed with sign, 3 fixed with sign
    _qdtCounterLimit over;
    _qdtCounterLimit under;
    int32_t grouping;        // nonzero: a separator every three integer digits
    int32_t separatorGlyph;  // as pointGlyph
    float separatorOffsetY;
    float separatorSpacing;  // below -100000: digit spacing x size factor
    int32_t integerMode;
    int32_t initialInt, maximumInt, minimumInt, stepLimitInt;
};
static_assert(sizeof(_qdtCounterInfo) == 164);
static_assert(offsetof(_qdtCounterInfo, over) == 72);
static_assert(offsetof(_qdtCounterInfo, under) == 100);
static_assert(offsetof(_qdtCounterInfo, grouping) == 128);
static_assert(offsetof(_qdtCounterInfo, integerMode) == 144);

class QdtCounter : public QdtDrawable {
public:
    // Decimal places beyond this make 10^D overflow the shown 32-bit value.
    static constexpr int32_t kMaxDecimals = 9;
    static constexpr uint32_t kGlyphVertices = 6;

    QdtCounter(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
               const QmxMakeParams* parameters);
    ~QdtCounter() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_COUNTER; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtCounter>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_COUNTER; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Counter"; }
    int32_t SetTinyDataS32(int32_t index, int32_t value) override;
    int32_t SetTinyDataF32(int32_t index, float value) override;
    int32_t GetBatchVertexCount() override;

    float GetFloatValue() const { return m_FloatValue; }
    void SetFloatValue(float value) { m_FloatValue = value; }
    int32_t GetIntegerBase() const { return m_Base; }
    void SetIntegerBase(int32_t value) { m_Base = value; }
    float GetValueInUnits() const { return float(m_Shown) / m_Scale; }
    uint32_t GetGlyphVertexCount() const { return kGlyphVertices; }

    int32_t GetShown() const { return m_Shown; }
    int32_t GetDigitCount() const { return m_Digits; }
    int32_t GetSeparatorCount() const { return m_Separators; }
    int32_t GetIntegerGlyphCount() const { return m_IntegerGlyphs; }
    int32_t GetFirstVisibleVertex() const { return m_FirstVisible; }
    uint32_t GetTotalVertexCount() const { return m_TotalVertices; }
    float GetTotalWidth() const { return m_TotalWidth; }
    QmxQdtPrimitive* GetGlyphPrimitive() const { return m_Glyphs; }
    QmxQdtPrimitive* GetSignPrimitive() const { return m_Sign; }

private:
    struct Rect {
        float x0, y0, x1, y1;
    };
    bool Build();
    bool HasDecimals() const { return m_Decimals > 0; }
    bool IsSeparator(int32_t i) const;
    float HeightSign() const { return m_Info->screenMode != 0 ? -1.0f : 1.0f; }
    float DecimalSpacing() const;
    float SeparatorSpacing() const;
    void Layout();
    // Rewrites the x of every integer and decimal glyph from the first integer glyph at x.
    void PlaceRow(float x, int32_t wantGlyph, float* wantX);
    void Recentre();
    void FindFirstVisible();
    void WriteDigits();
    int32_t Target();
    void Approach(int32_t target);
    void CheckLimits();
    void PassLimit(const _qdtCounterLimit& limit, bool* trigger, bool over);
    void SetGlyphRect(QmxVertexAccessorPT* accessor, int32_t glyph, const Rect& r);
    void SetGlyphX(QmxVertexAccessorPT* accessor, int32_t glyph, float x0, float x1);
    void SetGlyphUv(QmxVertexAccessorPT* accessor, int32_t glyph, const Rect& uv);
    QdtRoot* Root();

    const _qdtCounterInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    QmxQuimbel* m_Top = nullptr;
    uint32_t m_TotalVertices = 0;
    int32_t m_Digits = 1;
    int32_t m_Shown = 0;
    int32_t m_PreviousShown = 0;
    float m_FloatValue = 0.0f;
    int32_t m_Maximum = 0;
    int32_t m_Minimum = 0;
    float m_Speed = 0.0f;
    int32_t m_StepLimit = 0;
    int32_t m_FirstVisible = 0;
    float m_Scale = 1.0f;
    bool m_OverTriggered = false;
    bool m_UnderTriggered = false;
    bool m_NoticePosted = false;
    QmxQdtPrimitive* m_Glyphs = nullptr;
    QmxVertexAccessorPT* m_GlyphAccessor = nullptr;
    QmxQdtPrimitive* m_Sign = nullptr;
    QmxVertexAccessorPT* m_SignAccessor = nullptr;
    int32_t m_Separators = 0;
    int32_t m_IntegerGlyphs = 0;
    int32_t m_Decimals = 0;
    int32_t m_Base = 0;
    float m_TotalWidth = 0.0f;
    float m_Baseline = 0.0f;
};
