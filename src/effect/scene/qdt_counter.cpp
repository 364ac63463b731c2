/*
 * Shows a number as a row of textured quads cut from a 4 by 4 glyph atlas, with an optional sign,
 * group separators and decimals. Construction reads the record, creates the quads and lays out the
 * full-width row; updates then rewrite the digits' texture coordinates, and move quads only for
 * the centred alignment. The value is kept as a 32-bit integer scaled by ten to the number of
 * decimals, so integer and float counters share the digit, step and limit code. An update first
 * writes the current value into the glyphs and then advances it, so a change is seen one update
 * later. Draw relies on the first visible vertex and the previous value which that update leaves.
 */
#include "effect/scene/qdt_counter.h"

#include <cmath>
#include <cstdlib>

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_core.h"
#include "effect/scene/qdt_root.h"
#include "xw/math/xw_math_types.h"

namespace {

constexpr uint32_t kFormatPT = 1;
constexpr uint32_t kTriangleList = 0;
// Digits between two separators; a group with its separator therefore takes kGroupSize + 1 glyphs.
constexpr int32_t kGroupSize = 3;
// Float bounds of at most this many integer digits (the largest finite float has 39).
constexpr int32_t kMaxFloatDigits = 39;
// A decimal or separator spacing below this bound in the record means that the spacing is derived
// from the digit spacing instead.
constexpr float kDerivedSpacing = -100000.0f;
constexpr int32_t kNoticeKind = 2;
// Powers of ten a 64-bit magnitude can hold.
constexpr int32_t kMaxPow10 = 18;

// A zero or negative exponent gives 1. 10^20 would overflow the result, so the digit helpers below
// check the exponent against kMaxPow10 first.
uint64_t Pow10(int32_t e) {
    uint64_t p = 1;
    for (int32_t i = 0; i < e; ++i) p *= 10;
    return p;
}

// Working in 64 bits lets INT32_MIN, a value the counter can really hold, be negated to
// 2147483648.
uint64_t Magnitude(int64_t v) {
    return v < 0 ? uint64_t(-v) : uint64_t(v);
}

// Zero counts as one digit, so a row always has room for at least a "0".
int32_t DigitsOf(uint64_t m) {
    int32_t n = 1;
    while (m >= 10) m /= 10, ++n;
    return n;
}

// Whether m >= 10^e; shown values stay below 10^10, so larger powers are never reached.
bool AtLeastPow10(uint64_t m, int32_t e) {
    return e <= kMaxPow10 && m >= Pow10(e < 0 ? 0 : e);
}

// The digit of m at 10^e.
int32_t DigitAt(uint64_t m, int32_t e) {
    // Float bounds may give the row up to 39 integer digits, far past what a power of ten can hold
    // in 64 bits; those positions read as 0.
    if (e < 0 || e > kMaxPow10) return 0;
    return int32_t((m / Pow10(e)) % 10);
}

// Clamps a 64-bit sum to the 32-bit range. CheckLimits treats the two end values as a passed
// limit, so an overflow is noticed rather than wrapped.
int32_t Saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// The v range of a point or separator glyph kind in the atlas's bottom row.
void HalfCellV(int32_t kind, float* vt, float* vb) {
    *vt = kind == 1 ? 0.875f : 0.75f;
    *vb = kind == 0 ? 0.875f : 1.0f;
}

// Kinds 0 and 1 cover only 0.125 of v, half an atlas cell, so their quads are placed at half
// height to keep the glyph's proportions.
bool IsHalfCell(int32_t kind) {
    return kind == 0 || kind == 1;
}

}  // namespace

QdtCounter::QdtCounter(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                       const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    // Two slots: index 0 receives a value that is set directly, index 1 holds the offset that
    // Target adds. They must exist before the first update reads them.
    MakeOwnTinyData(2);
    if (IsFailed()) return;
    if (!Build()) Fail();
}

// The accessors come from the two primitives and are not deleted on their own; they are invalid
// once the primitives are gone.
QdtCounter::~QdtCounter() {
    FreeOwnTinyData();
    delete m_Glyphs;
    m_Glyphs = nullptr;
    delete m_Sign;
    m_Sign = nullptr;
    FreeWorldMatrix();
}

bool QdtCounter::Build() {
    m_Info = TypeRecord<_qdtCounterInfo>();
    if (m_Info == nullptr) return false;
    // The update colours every vertex with the material, so a counter needs one.
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    if (m_Material == nullptr) return false;
    m_Top = GetRoot();
    const _qdtCounterInfo& r = *m_Info;
    const bool integer = r.integerMode != 0;
    m_Decimals = integer ? 0 : r.decimals;
    // The limit on decimals bounds m_Scale and the size of the glyph row, so a record outside it
    // fails the node before anything is allocated.
    if (m_Decimals < 0 || m_Decimals > kMaxDecimals) return false;
    m_Scale = 1.0f;
    for (int32_t i = 0; i < m_Decimals; ++i) m_Scale *= 10.0f;
    if (integer) {
        m_Base = m_Shown = r.initialInt;
        m_Maximum = r.maximumInt;
        m_Minimum = r.minimumInt;
        m_StepLimit = r.stepLimitInt;
        // The row is sized for the limit with the larger magnitude: a range of -50 to 9999 gives
        // four digits.
        const uint64_t high = Magnitude(r.maximumInt), low = Magnitude(r.minimumInt);
        m_Digits = DigitsOf(low < high ? high : low);
    } else {
        m_FloatValue = r.initial;
        // From here on, float values, limits and steps are compared in scaled units: with one
        // decimal, 12.5 is held as 125.
        m_Shown = xwmath::TruncToInt32(r.initial * m_Scale);
        m_Maximum = xwmath::TruncToInt32(r.maximum * m_Scale);
        m_Minimum = xwmath::TruncToInt32(r.minimum * m_Scale);
        m_StepLimit = xwmath::TruncToInt32(r.stepLimit * m_Scale);
        float m = std::fabs(std::fabs(r.maximum) > std::fabs(r.minimum) ? r.maximum : r.minimum);
        m_Digits = 1;
        while (m >= 10.0f && m_Digits < kMaxFloatDigits) m /= 10.0f, ++m_Digits;
    }
    // No separator stands before the leading digit, hence the minus one: three digits need none,
    // four need one, seven need two.
    m_Separators = r.grouping != 0 ? (m_Digits - 1) / kGroupSize : 0;
    m_Speed = r.source == 0 ? r.speed : 0.0f;
    m_IntegerGlyphs = m_Digits + m_Separators;
    // Glyph order in the buffer is integer digits with their separators, then the point, then the
    // decimals. The other methods compute glyph indices from this order.
    m_TotalVertices = kGlyphVertices * uint32_t(m_IntegerGlyphs + (HasDecimals() ? 1 : 0) + m_Decimals);
    const uint32_t flags = r.screenMode != 0 ? QMX_DRAW_SCREEN : 0;
    m_Glyphs = new QmxQdtPrimitive(this, kFormatPT, m_TotalVertices, kTriangleList, flags);
    if (m_Glyphs->IsFailed() || m_Glyphs->GetPrimitive() == nullptr) return false;
    m_GlyphAccessor = m_Glyphs->GetPrimitive()->GetAccessorPT();
    if (m_GlyphAccessor == nullptr) return false;
    // Digit modes 2 and 3 carry a sign. Modes 0 and 2 hide leading zeros, while 1 and 3 keep them.
    if (r.digitMode == 2 || r.digitMode == 3) {
        m_Sign = new QmxQdtPrimitive(this, kFormatPT, kGlyphVertices, kTriangleList, flags);
        if (m_Sign->IsFailed() || m_Sign->GetPrimitive() == nullptr) return false;
        m_SignAccessor = m_Sign->GetPrimitive()->GetAccessorPT();
        if (m_SignAccessor == nullptr) return false;
    }
    // Layout writes through both accessors and uses the digit and separator counts, so it has to
    // come last.
    Layout();
    return true;
}

// Counts from the right end of the integer part, where the groups start. Seven digits with two
// separators make nine glyphs, and the separators fall at indices 1 and 5, as in 1,234,567.
bool QdtCounter::IsSeparator(int32_t i) const {
    return m_Separators > 0 && i > 0 && (m_IntegerGlyphs - i) % (kGroupSize + 1) == 0;
}

// The derived spacing shrinks with the decimals, by the same scale as their glyphs.
float QdtCounter::DecimalSpacing() const {
    const _qdtCounterInfo& r = *m_Info;
    return r.decimalSpacing < kDerivedSpacing ? r.digitSpacing * r.decimalScale : r.decimalSpacing;
}

float QdtCounter::SeparatorSpacing() const {
    const _qdtCounterInfo& r = *m_Info;
    return r.separatorSpacing < kDerivedSpacing ? r.digitSpacing * r.decimalScale : r.separatorSpacing;
}

void QdtCounter::SetGlyphRect(QmxVertexAccessorPT* a, int32_t glyph, const Rect& r) {
    // Two triangles: top-left, bottom-left, top-right, top-right, bottom-left, bottom-right.
    const float z = m_Info->screenMode != 0 ? -1.0f : 0.0f;
    const float xs[6] = {r.x0, r.x0, r.x1, r.x1, r.x0, r.x1};
    const float ys[6] = {r.y1, r.y0, r.y1, r.y1, r.y0, r.y0};
    const uint32_t first = uint32_t(glyph) * kGlyphVertices;
    for (uint32_t v = 0; v < kGlyphVertices; ++v) a->SetPosition(first + v, xs[v], ys[v], z);
}

// Moves a glyph sideways and leaves the y and z written by SetGlyphRect, which is all the sign
// needs when the row is recentred.
void QdtCounter::SetGlyphX(QmxVertexAccessorPT* a, int32_t glyph, float x0, float x1) {
    const float xs[6] = {x0, x0, x1, x1, x0, x1};
    const uint32_t first = uint32_t(glyph) * kGlyphVertices;
    for (uint32_t v = 0; v < kGlyphVertices; ++v) a->SetX(first + v, xs[v]);
}

void QdtCounter::SetGlyphUv(QmxVertexAccessorPT* a, int32_t glyph, const Rect& uv) {
    // uv.x0/x1 are the left and right u, uv.y0/y1 the top and bottom v.
    const float us[6] = {uv.x0, uv.x0, uv.x1, uv.x1, uv.x0, uv.x1};
    // The top corners take uv.y0 here but r.y1 in SetGlyphRect, because v grows downwards in the
    // atlas while y1 is the glyph's top edge.
    const float vs[6] = {uv.y0, uv.y1, uv.y0, uv.y0, uv.y1, uv.y1};
    const uint32_t first = uint32_t(glyph) * kGlyphVertices;
    for (uint32_t v = 0; v < kGlyphVertices; ++v) a->SetTexCoord(first + v, us[v], vs[v]);
}

void QdtCounter::Layout() {
    const _qdtCounterInfo& r = *m_Info;
    const float w = r.glyphWidth, h = r.glyphHeight, g = r.digitSpacing, k = r.decimalScale;
    const float sd = DecimalSpacing(), ss = SeparatorSpacing();
    // Each digit brings its trailing gap. Without decimals the last gap is taken off again: four
    // digits of width 10 with gap 2 are 48 - 2 = 46 wide. With decimals that gap stays, in front
    // of the point.
    float t = float(m_Digits) * (w + g) + (m_Sign != nullptr ? w + g : 0.0f);
    if (HasDecimals())
        t += w / 2 + sd + float(m_Decimals) * w * k + float(m_Decimals - 1) * sd;
    else
        t -= g;
    if (m_Separators > 0) t += float(m_Separators) * (w / 2 + ss);
    m_TotalWidth = t;
    float x = 0.0f, baseline = 0.0f;
    // Alignment 0 centres the row on the origin in both directions, 3 and 4 end it at the origin,
    // and 1 and the remaining values start it there.
    switch (r.alignment) {
    case 0: x = -t / 2, baseline = h / 2; break;
    case 1: baseline = h; break;
    case 3: x = -t, baseline = h; break;
    case 4: x = -t; break;
    default: break;
    }
    if (r.screenMode == 0) baseline = -baseline;
    // PlaceRow reads the stored baseline, both below and on later recentring, so it must be set
    // before the row is placed.
    m_Baseline = baseline;
    if (m_Sign != nullptr) {
        // The sign takes the first place of the row and the digits start after it; its real
        // texture cell is chosen later in WriteDigits.
        SetGlyphRect(m_SignAccessor, 0, {x, baseline, x + w, baseline + h * HeightSign()});
        SetGlyphUv(m_SignAccessor, 0, {0.0f, 0.0f, 1.0f, 1.0f});
        x += w + g;
    }
    PlaceRow(x, -1, nullptr);
    for (int32_t i = 0; i < m_IntegerGlyphs; ++i) {
        if (!IsSeparator(i)) {
            SetGlyphUv(m_GlyphAccessor, i, {0.0f, 0.0f, 1.0f, 1.0f});
            continue;
        }
        float vt, vb;
        HalfCellV(r.separatorGlyph, &vt, &vb);
        SetGlyphUv(m_GlyphAccessor, i, {0.125f, vt, 0.25f, vb});
    }
    if (HasDecimals()) {
        float vt, vb;
        HalfCellV(r.pointGlyph, &vt, &vb);
        SetGlyphUv(m_GlyphAccessor, m_IntegerGlyphs, {0.0f, vt, 0.125f, vb});
        for (int32_t j = 0; j < m_Decimals; ++j)
            SetGlyphUv(m_GlyphAccessor, m_IntegerGlyphs + 1 + j, {0.0f, 0.0f, 1.0f, 1.0f});
    }
}

// Places the integer glyphs, the point and the decimals from left to right, starting at x. If
// wantGlyph is an integer glyph and wantX is not null, its left edge is returned there; Layout
// passes -1 and null because it needs none.
void QdtCounter::PlaceRow(float x, int32_t wantGlyph, float* wantX) {
    const _qdtCounterInfo& r = *m_Info;
    const float w = r.glyphWidth, h = r.glyphHeight, g = r.digitSpacing, k = r.decimalScale;
    const float sd = DecimalSpacing(), ss = SeparatorSpacing(), sign = HeightSign(), b = m_Baseline;
    for (int32_t i = 0; i < m_IntegerGlyphs; ++i) {
        if (i == wantGlyph && wantX != nullptr) *wantX = x;
        if (IsSeparator(i)) {
            const float y0 = r.separatorOffsetY * sign + b;
            const float height = IsHalfCell(r.separatorGlyph) ? h / 2 : h;
            SetGlyphRect(m_GlyphAccessor, i, {x, y0, x + w / 2, y0 + height * sign});
            x += w / 2 + ss;
        } else {
            SetGlyphRect(m_GlyphAccessor, i, {x, b, x + w, b + h * sign});
            x += w + g;
        }
    }
    if (!HasDecimals()) return;
    const float py = r.pointOffsetY * sign + b;
    const float pointHeight = IsHalfCell(r.pointGlyph) ? h / 2 : h;
    SetGlyphRect(m_GlyphAccessor, m_IntegerGlyphs, {x, py, x + w / 2, py + pointHeight * sign});
    // Decimals start after the half-width point and use their own scale, spacing and vertical
    // offset.
    float xd = x + w / 2 + sd;
    const float dy = r.decimalOffsetY * sign + b;
    for (int32_t j = 0; j < m_Decimals; ++j) {
        SetGlyphRect(m_GlyphAccessor, m_IntegerGlyphs + 1 + j, {xd, dy, xd + w * k, dy + h * k * sign});
        xd += w * k + sd;
    }
}

// Shifts the whole row so that its visible part is centred. Hidden glyphs keep their places to the
// left. With four digits of width 10, gap 2 and the value 42, the full width is 46 and 24 is
// hidden, so the row starts at -(11 + 24) = -35 and the visible digits span -11 to 11.
// FindFirstVisible must have run for the same value.
void QdtCounter::Recentre() {
    const _qdtCounterInfo& r = *m_Info;
    const float w = r.glyphWidth, g = r.digitSpacing, ss = SeparatorSpacing();
    int32_t visible = m_Digits;
    if (r.digitMode != 1 && r.digitMode != 3) {
        // Dividing by the scale leaves the integer part, since hidden zeros are only looked for
        // before the point.
        visible = DigitsOf(Magnitude(m_Shown) / Pow10(m_Decimals));
        if (visible > m_Digits) visible = m_Digits;
    }
    float hidden = float(m_Digits - visible) * (w + g);
    // The separators in front of the first visible digit vanish too: with seven places and 1234
    // shown, one of the two remains.
    if (m_Separators > 0) hidden += float(m_Separators - (visible - 1) / kGroupSize) * (w / 2 + ss);
    const bool signDrawn = m_Sign != nullptr && m_PreviousShown != 0;
    float width = m_TotalWidth - hidden;
    // A zero is drawn without a sign, so the place reserved for it in m_TotalWidth must not shift
    // the centre.
    if (m_Sign != nullptr && m_PreviousShown == 0) width -= w + g;
    float x = -(width / 2 + hidden);
    if (signDrawn) x += w + g;
    const int32_t firstGlyph = m_FirstVisible / int32_t(kGlyphVertices);
    float digitX = x;
    PlaceRow(x, firstGlyph, &digitX);
    // The sign is put directly before the first visible digit, not at the start of the row, where
    // hidden zeros may lie.
    if (m_Sign != nullptr) SetGlyphX(m_SignAccessor, 0, digitX - w - g, digitX - g);
}

// Finds how many leading vertices Draw skips. Since glyphs lie in the buffer from left to right,
// the hidden zeros and separators form one run at its start.
void QdtCounter::FindFirstVisible() {
    m_FirstVisible = 0;
    const int32_t mode = m_Info->digitMode;
    if (mode != 0 && mode != 2) return;
    const uint64_t m = Magnitude(m_Shown);
    int32_t e = m_Decimals + m_Digits - 1;
    // The last integer glyph is never skipped, so 0 shows as "0" and 0.5 as "0.5". With five
    // places, one separator and the value 42, the loop passes two digits, the separator and one
    // more digit, and stops at the tens.
    for (int32_t i = 0; i + 1 < m_IntegerGlyphs; ++i) {
        if (!IsSeparator(i)) {
            if (AtLeastPow10(m, e)) return;
            --e;
        }
        m_FirstVisible += int32_t(kGlyphVertices);
    }
}

void QdtCounter::WriteDigits() {
    const uint64_t m = Magnitude(m_Shown);
    auto cell = [](int32_t d) {
        // Digits fill the atlas row by row, four to a row: digit 6 is in column 2 of row 1, at u
        // 0.5 and v 0.25.
        const float u = 0.25f * float(d % 4), v = 0.25f * float(d / 4);
        return Rect{u, v, u + 0.25f, v + 0.25f};
    };
    // The power of ten of the leftmost digit in the scaled value. It falls only on digits, not on
    // separators: with three integer digits and two decimals it starts at 4, so 12345 reads as
    // 123.45.
    int32_t e = m_Decimals + m_Digits - 1;
    for (int32_t i = 0; i < m_IntegerGlyphs; ++i) {
        if (IsSeparator(i)) continue;
        SetGlyphUv(m_GlyphAccessor, i, cell(DigitAt(m, e--)));
    }
    for (int32_t j = 0; j < m_Decimals; ++j)
        SetGlyphUv(m_GlyphAccessor, m_IntegerGlyphs + 1 + j, cell(DigitAt(m, m_Decimals - 1 - j)));
    if (m_Sign != nullptr) {
        const Rect minus{0.75f, 0.5f, 1.0f, 0.75f}, plus{0.5f, 0.5f, 0.75f, 0.75f};
        SetGlyphUv(m_SignAccessor, 0, m_Shown < 0 ? minus : plus);
    }
}

// Gives null unless the topmost node is a different node of root type; only then is the cast
// valid. Target falls back to the counter's own values on null.
QdtRoot* QdtCounter::Root() {
    if (m_Top == nullptr || m_Top == this || m_Top->GetType() != QMX_NODE_TYPE_ROOT) return nullptr;
    return static_cast<QdtRoot*>(m_Top);
}

// Computes where the value should go, in scaled units. Source 1 reads an integer entry of the root
// and source 2 a float entry, both keyed by the data id and shifted by the offset slot; other
// sources run on m_Speed and ignore the offset.
int32_t QdtCounter::Target() {
    const _qdtCounterInfo& r = *m_Info;
    const float step = GetTimeScale();
    const QmVariant& offset = GetTinyData()[1];
    QdtRoot* root = Root();
    const int32_t key = GetDataId();
    int32_t entry = 0;
    float floatEntry = 0.0f;
    if (r.integerMode != 0) {
        switch (r.source) {
        case 1:
            if (root == nullptr || root->FindTinyEntryS32(key, &entry, nullptr, nullptr) == 0) entry = m_Base;
            return Saturate(int64_t(entry) + offset.GetInt());
        case 2:
            // A missing entry leaves m_FloatValue as it was, so the counter holds the last float
            // it found.
            if (root != nullptr && root->FindTinyEntryF32(key, &floatEntry, nullptr, nullptr) != 0)
                m_FloatValue = floatEntry;
            return Saturate(int64_t(xwmath::TruncToInt32(m_FloatValue)) +
                            xwmath::TruncToInt32(offset.GetFloat()));
        default:
            m_Base = Saturate(int64_t(m_Base) + xwmath::TruncToInt32(m_Speed * step));
            return m_Base;
        }
    }
    switch (r.source) {
    case 1:
        if (root == nullptr || root->FindTinyEntryS32(key, &entry, nullptr, nullptr) == 0)
            entry = xwmath::TruncToInt32(m_FloatValue * m_Scale);
        // Integer entries and offsets are already in scaled units in float mode: with two
        // decimals, an entry of 1250 is shown as 12.50.
        return Saturate(int64_t(entry) + offset.GetInt());
    case 2:
        if (root != nullptr && root->FindTinyEntryF32(key, &floatEntry, nullptr, nullptr) != 0)
            m_FloatValue = floatEntry;
        return Saturate(int64_t(xwmath::TruncToInt32(offset.GetFloat() * m_Scale)) +
                        xwmath::TruncToInt32(m_Scale * m_FloatValue));
    default:
        m_FloatValue += m_Speed * step;
        return xwmath::TruncToInt32(m_FloatValue * m_Scale);
    }
}

// Moves the shown value towards the target by at most the step limit; a limit of 0 jumps there at
// once. From 100 to 250 with a limit of 60 it shows 160, 220 and then 250.
void QdtCounter::Approach(int32_t target) {
    if (m_StepLimit == 0) {
        m_Shown = target;
        return;
    }
    const int64_t limit = int64_t(std::llabs(int64_t(m_StepLimit)));
    // The gap between two 32-bit values can need 33 bits, so it is taken in 64.
    const int64_t gap = int64_t(target) - m_Shown;
    if (std::llabs(gap) < limit)
        m_Shown = target;
    else
        m_Shown = Saturate(int64_t(m_Shown) + (gap < 0 ? -limit : limit));
}

// Carries out what the record asks for when a limit is passed. The trigger keeps children from
// being made and erased again on every update spent beyond the limit; actions 1 and 2 bring the
// value back into play and clear it, so the next passing acts anew.
void QdtCounter::PassLimit(const _qdtCounterLimit& limit, bool* trigger, bool over) {
    const _qdtCounterInfo& r = *m_Info;
    const bool integer = r.integerMode != 0;
    if (!*trigger) {
        if (limit.makeId >= 0) MakeChildren(limit.makeId, 1, 0, -1, -1);
        if (limit.eraseId >= 0) EraseChildren(limit.eraseId, -1);
        *trigger = true;
    }
    // Action 1 restarts from the initial value, 2 wraps to the opposite limit, 3 stops drawing and
    // leaves the value as it is, and the others hold the shown value at the limit. Restart and
    // wrap also reset the running value, or the next Target would continue from beyond the limit.
    switch (limit.action) {
    case 1:
        if (integer) {
            m_Base = m_Shown = r.initialInt;
        } else {
            m_FloatValue = r.initial;
            m_Shown = xwmath::TruncToInt32(m_Scale * r.initial);
        }
        *trigger = false;
        break;
    case 2:
        m_Shown = over ? m_Minimum : m_Maximum;
        if (integer)
            m_Base = over ? r.minimumInt : r.maximumInt;
        else
            m_FloatValue = over ? r.minimum : r.maximum;
        *trigger = false;
        break;
    case 3: SetDrawDisabled(1); break;
    default: m_Shown = over ? m_Maximum : m_Minimum; break;
    }
    // The flag is shared by both limits and is not cleared here, so passing the second limit, or
    // the same one again, posts no further notice.
    if (limit.notice != 0 && !m_NoticePosted) {
        QmxPostSimpleNotice(0, kNoticeKind, 0.0f, limit.noticeValues[0], limit.noticeValues[1], limit.noticeValues[2]);
        m_NoticePosted = true;
    }
}

// Reaching a limit exactly does not count as passing it. The extremes are tested separately
// because a saturated value cannot exceed a maximum of INT32_MAX or fall below a minimum of
// INT32_MIN.
void QdtCounter::CheckLimits() {
    if (m_Shown > m_Maximum || m_Shown == INT32_MAX)
        PassLimit(m_Info->over, &m_OverTriggered, true);
    else if (m_Shown < m_Minimum || m_Shown == INT32_MIN)
        PassLimit(m_Info->under, &m_UnderTriggered, false);
}

void QdtCounter::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    // The glyph steps below and Draw must agree on one value, so it is saved before Approach
    // changes m_Shown; Draw later uses the copy to decide on the sign.
    m_PreviousShown = m_Shown;
    FindFirstVisible();
    WriteDigits();
    if (m_Info->alignment == 0) Recentre();
    // The limits are checked after the step, so the value that the next update writes into the
    // glyphs has already been through them.
    Approach(Target());
    CheckLimits();
    const uint32_t colour = m_Material->GetColor();
    m_GlyphAccessor->FillColor(colour);
    if (m_SignAccessor != nullptr) m_SignAccessor->FillColor(colour);
}

void QdtCounter::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed()) return;
    const auto* world = reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix());
    // Starts the draw behind the hidden leading glyphs.
    m_Glyphs->GetPrimitive()->SetDrawRange(m_FirstVisible, -1);
    m_Glyphs->Draw(sorter, world, passCode);
    if (m_Sign != nullptr && m_PreviousShown != 0) m_Sign->Draw(sorter, world, passCode);
}

// Returns 0 when the slot was handled and the index itself otherwise. Slot 0 replaces the shown
// value at once, without the step limit; slot 1 accumulates into the offset.
int32_t QdtCounter::SetTinyDataS32(int32_t index, int32_t value) {
    if (index == 0) {
        GetTinyData()[0].SetInt(value);
        m_Shown = value;
        if (m_Info != nullptr && m_Info->integerMode != 0)
            m_Base = value;
        else
            m_FloatValue = float(value);
        return 0;
    }
    if (index == 1) {
        QmVariant& offset = GetTinyData()[1];
        // Added as unsigned because signed overflow is undefined; large sums wrap round.
        offset.SetInt(int32_t(uint32_t(offset.GetInt()) + uint32_t(value)));
        return 0;
    }
    return index;
}

int32_t QdtCounter::SetTinyDataF32(int32_t index, float value) {
    if (index == 0) {
        GetTinyData()[0].SetFloat(value);
        if (m_Info != nullptr && m_Info->integerMode != 0) {
            m_Base = m_Shown = xwmath::TruncToInt32(value);
        } else {
            m_FloatValue = value;
            // The shown value is in scaled units while m_FloatValue stays unscaled: 12.5 with one
            // decimal stores 12.5 and shows 125.
            m_Shown = xwmath::TruncToInt32(value * m_Scale);
        }
        return 0;
    }
    if (index == 1) {
        QmVariant& offset = GetTinyData()[1];
        offset.SetFloat(offset.GetFloat() + value);
        return 0;
    }
    return index;
}

// Vertices of hidden leading glyphs are left out, matching the start of the range that Draw sets.
int32_t QdtCounter::GetBatchVertexCount() {
    return IsFailed() ? 0 : int32_t(m_TotalVertices) - m_FirstVisible;
}
