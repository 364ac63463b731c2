// The counter node: digit counts, glyph order and atlas cells, hidden leading zeros, the sign and
// re-centring, alignments, value sources, the step limit, the bound actions with their child
// trees and notice, the material colour and the tiny-data setters.
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_core.h"
#include "effect/scene/qdt_counter.h"
#include "effect/scene/qdt_root.h"
#include "effect_node_fixture.h"

namespace {

// A counter that records the child trees it makes and erases.
class RecordingCounter : public QdtCounter {
public:
    using QdtCounter::QdtCounter;
    // Returning null means no child tree exists in these tests, so what they check is which ids
    // were requested and how often, in call order.
    QmxQuimbel* MakeChildren(int32_t id, int32_t, int32_t, int32_t, int32_t) override {
        made.push_back(id);
        return nullptr;
    }
    void EraseChildren(int32_t id, int32_t) override { erased.push_back(id); }
    std::vector<int32_t> made, erased;
};

// Builds a plain layout whose numbers the tests reuse: glyphs 10 wide with spacing 2 advance 12
// per digit, and alignment 1 puts the left edge at x 0. Tests then change single fields of the
// returned copy.
_qdtCounterInfo IntegerInfo(int32_t initial, int32_t maximum, int32_t minimum) {
    _qdtCounterInfo i{};
    i.integerMode = 1;
    i.initialInt = initial, i.maximumInt = maximum, i.minimumInt = minimum;
    i.alignment = 1;
    i.glyphWidth = 10.0f, i.glyphHeight = 20.0f, i.decimalScale = 1.0f;
    i.digitSpacing = 2.0f;
    i.pointGlyph = 2, i.separatorGlyph = 2;
    // Zero initialisation would leave these ids at 0, and just ids below 0 mean "no child tree",
    // so they have to be set to -1 explicitly.
    i.over.makeId = i.over.eraseId = i.under.makeId = i.under.eraseId = -1;
    return i;
}

// Takes the glyph layout from IntegerInfo so both modes share the same geometry. The integer
// bounds stay 0; digit counts and limits come from the float fields here.
_qdtCounterInfo FloatInfo(float initial, float maximum, float minimum, int32_t decimals) {
    _qdtCounterInfo i = IntegerInfo(0, 0, 0);
    i.integerMode = 0;
    i.initial = initial, i.maximum = maximum, i.minimum = minimum;
    i.decimals = decimals;
    return i;
}

struct Uv {
    float u, v;
};

// The notice handler is a plain function pointer without a context argument, so its results go
// through globals. A test that counts notices must reset the counter first.
int g_Notices = 0;
int32_t g_NoticeValues[4] = {};
// Keeps the arguments of the latest call, so with several notices the array describes the last one
// while the counter covers them all.
void CountNotice(int32_t from, float, int32_t v1, int32_t v2, int32_t v3) {
    ++g_Notices;
    g_NoticeValues[0] = from, g_NoticeValues[1] = v1, g_NoticeValues[2] = v2, g_NoticeValues[3] = v3;
}

class CounterTest : public nodetest::EffectNodeTest {
protected:
    // Drops the notice object before the fixture takes the nodes down. It runs after each test,
    // including those that never create a notice.
    void TearDown() override {
        QmxDestroySimpleNotice();
        EffectNodeTest::TearDown();
    }
    // A counter under a tree root, keyed by data id 7.
    RecordingCounter* MakeCounter(const _qdtCounterInfo& info, const nodetest::NodeOptions& o = {}) {
        // Each call makes a fresh root and points m_Root at it. Root entries must therefore be
        // added after the MakeCounter call they are meant for; counters made earlier keep their
        // own root and do not see them.
        QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_COUNTER, info, o);
        record->dataId = 7;
        m_Root = new QdtRoot();
        m_Nodes.emplace_back(m_Root);
        return new RecordingCounter(m_Root, m_Control, record, nullptr);
    }
    // The stride is counted in 32-bit words, not bytes. Within a vertex, words 0 to 2 are the
    // position, word 3 the colour and words 4 and 5 the texture coordinates; the helpers below
    // rely on that order.
    static const float* Vertex(QmxQdtPrimitive* p, uint32_t i) {
        const QmxVertexBatch& b = p->GetPrimitive()->GetBatch();
        return static_cast<const float*>(b.data) + size_t(i) * b.wordsPerVertex;
    }
    // Reads the same buffer as integers, because the colour word is packed bits and would be
    // meaningless as a float.
    static uint32_t Colour(QmxQdtPrimitive* p, uint32_t i) {
        const QmxVertexBatch& b = p->GetPrimitive()->GetBatch();
        return static_cast<const uint32_t*>(b.data)[size_t(i) * b.wordsPerVertex + 3];
    }
    // Top-left texture coordinate of glyph g (its first vertex).
    static Uv GlyphUv(QmxQdtPrimitive* p, int32_t g) {
        // A glyph takes six vertices, so glyph 2 starts at vertex 12. Vertex 0 of a glyph is its
        // top left and vertex 1 its bottom left.
        const float* v = Vertex(p, uint32_t(g) * 6);
        return {v[4], v[5]};
    }
    static float GlyphX(QmxQdtPrimitive* p, int32_t g) { return Vertex(p, uint32_t(g) * 6)[0]; }
    // Bottom-left and top-left y of glyph g.
    static float GlyphBottom(QmxQdtPrimitive* p, int32_t g) { return Vertex(p, uint32_t(g) * 6 + 1)[1]; }
    static float GlyphTop(QmxQdtPrimitive* p, int32_t g) { return Vertex(p, uint32_t(g) * 6)[1]; }
    // Digits fill a grid of four columns, row by row. Digit 6 gives column 6 % 4 = 2 and row 6 / 4
    // = 1, so (0.5, 0.25). The row needs the integer division before the conversion to float.
    static Uv DigitCell(int d) { return {0.25f * float(d % 4), 0.25f * float(d / 4)}; }
    // Compares the whole row, hidden leading zeros included. The count is asserted first so that a
    // short batch ends the helper before it reads past the vertices; the calling test itself
    // carries on.
    static void ExpectGlyphs(QdtCounter* c, const std::vector<Uv>& expected) {
        ASSERT_EQ(c->GetTotalVertexCount(), expected.size() * 6);
        for (size_t g = 0; g < expected.size(); ++g) {
            const Uv uv = GlyphUv(c->GetGlyphPrimitive(), int32_t(g));
            EXPECT_FLOAT_EQ(uv.u, expected[g].u) << "glyph " << g;
            EXPECT_FLOAT_EQ(uv.v, expected[g].v) << "glyph " << g;
        }
    }
    // Clears the recorded draws before running the callback, so afterwards m_Draws holds just that
    // callback's draws and a test may inspect them in order.
    int CountDraws(const std::function<void()>& draw) {
        m_Draws.clear();
        draw();
        return int(m_Draws.size());
    }
    static bool IsHidden(QmxQuimbel* node) { return (node->GetStatus() & QMX_ST_NO_DRAW) != 0; }
    QdtRoot* m_Root = nullptr;
};

// Both marks sit in the fourth atlas row, below digits 8 and 9, and are half a digit cell wide,
// hence the 0.125 step between them. These are the cells for glyph choice 2; choice 1 lies half a
// cell lower, at v 0.875.
constexpr Uv kPoint{0.0f, 0.75f};
constexpr Uv kSeparator{0.125f, 0.75f};

// The shown number is an integer in units of the last decimal place: 12.345 with two decimals
// becomes 1234.5 and is cut to 1234. The digit count covers the whole part alone, so a maximum of
// 99 gives 2.
TEST_F(CounterTest, FloatModeShowsTruncatedDisplayUnitsWithThePointBeforeTheDecimals) {
    QdtCounter* c = MakeCounter(FloatInfo(12.345f, 99.0f, 0.0f, 2));
    ASSERT_FALSE(c->IsFailed());
    EXPECT_EQ(c->GetShown(), 1234);
    EXPECT_EQ(c->GetDigitCount(), 2);
    c->Update(nullptr);
    ExpectGlyphs(c, {DigitCell(1), DigitCell(2), kPoint, DigitCell(3), DigitCell(4)});
    EXPECT_FLOAT_EQ(c->GetValueInUnits(), 12.34f);
    // Integer mode has no decimal places whatever the record says.
    _qdtCounterInfo whole = IntegerInfo(305, 999, 0);
    // Were this honoured, the row would gain a point and three more digits; the glyph count check
    // in ExpectGlyphs would catch it.
    whole.decimals = 3;
    QdtCounter* i = MakeCounter(whole);
    i->Update(nullptr);
    ExpectGlyphs(i, {DigitCell(3), DigitCell(0), DigitCell(5)});
}

// The count depends on the bounds and not on the value, so the row keeps a fixed number of glyphs
// while the counter runs. The sign is not counted: for 9 and -10 the larger magnitude is 10, which
// gives 2.
TEST_F(CounterTest, DigitCountFollowsTheBoundOfLargerMagnitude) {
    struct Case {
        int32_t maximum, minimum, digits;
    };
    const Case cases[] = {
        {999, -12345, 5}, {99999, -5, 5}, {0, 0, 1}, {9, -10, 2}, {INT32_MAX, INT32_MIN, 10}, {100, -100, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.maximum << " " << k.minimum);
        // There is no Update here: the digit count is settled during construction.
        EXPECT_EQ(MakeCounter(IntegerInfo(0, k.maximum, k.minimum))->GetDigitCount(), k.digits);
    }
    // Float mode: |maximum| > |minimum| picks the maximum, else the minimum.
    EXPECT_EQ(MakeCounter(FloatInfo(0, 1234.5f, -3.0f, 1))->GetDigitCount(), 4);
    // Comparing the signed values would pick 5 and give one digit; by magnitude 99 wins and gives
    // two.
    EXPECT_EQ(MakeCounter(FloatInfo(0, 5.0f, -99.0f, 1))->GetDigitCount(), 2);
}

// Groups are counted from the right, so seven digits take (7 - 1) / 3 = 2 separators and the first
// group may be short: 1,234,567. Separators occupy glyph slots of their own and shift the index of
// the digits after them.
TEST_F(CounterTest, GroupingPutsASeparatorBeforeEveryThreeDigits) {
    _qdtCounterInfo info = IntegerInfo(1234567, 9999999, 0);
    info.grouping = 1;
    QdtCounter* c = MakeCounter(info);
    EXPECT_EQ(c->GetSeparatorCount(), 2);
    c->Update(nullptr);
    ExpectGlyphs(c, {DigitCell(1), kSeparator, DigitCell(2), DigitCell(3), DigitCell(4), kSeparator, DigitCell(5),
                     DigitCell(6), DigitCell(7)});
    // A separator is half a glyph wide and followed by its own spacing.
    info.separatorSpacing = 3.0f;
    QdtCounter* d = MakeCounter(info);
    // Glyph 1 is the first separator and glyph 2 the digit after it, so the difference is one
    // separator width plus its spacing. Positions are already valid before the first Update.
    EXPECT_FLOAT_EQ(GlyphX(d->GetGlyphPrimitive(), 2) - GlyphX(d->GetGlyphPrimitive(), 1), 5.0f + 3.0f);
}

// Hiding works by starting the draw later in the batch, not by removing glyphs. With five digits,
// 42 is laid out as 00042 and skips 3 x 6 = 18 vertices. Grouped, 4200 is 04,200: one zero is
// skipped and the separator stays because a visible digit precedes it.
TEST_F(CounterTest, LeadingZerosAreHiddenOnlyInTheAsNeededModes) {
    struct Case {
        int32_t mode;
        int32_t grouping;
        int32_t shown;
        int32_t firstVertex;
    };
    const Case cases[] = {
        {0, 0, 42, 18}, {2, 0, 42, 18}, {1, 0, 42, 0}, {3, 0, 42, 0},
        {0, 0, 0, 24},  // the last digit is always drawn
        {0, 0, -42, 18},
        // n = 5 with one separator: d d s d d d; 42 hides three digits and the separator.
        {0, 1, 42, 24}, {0, 1, 4200, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " grouping " << k.grouping << " " << k.shown);
        // The bounds fix five digits for each case, and the symmetric range lets the negative case
        // through without clamping.
        _qdtCounterInfo info = IntegerInfo(k.shown, 99999, -99999);
        info.digitMode = k.mode;
        info.grouping = k.grouping;
        QdtCounter* c = MakeCounter(info);
        c->Update(nullptr);
        EXPECT_EQ(c->GetFirstVisibleVertex(), k.firstVertex);
        // The batch count shrinks by exactly what is skipped: 30 vertices less 18 leaves 12, the
        // two digits of 42.
        EXPECT_EQ(c->GetBatchVertexCount(), int32_t(c->GetTotalVertexCount()) - k.firstVertex);
        // The glyphs draw first; digit mode 2 adds its sign.
        ASSERT_GE(CountDraws([&] { c->Draw(nullptr, nullptr, 0); }), 1);
        EXPECT_EQ(m_Draws[0].vertexCount, c->GetTotalVertexCount() - uint32_t(k.firstVertex));
    }
}

TEST_F(CounterTest, TheSignIsHiddenAtZeroAndCentringClosesItsGap) {
    // w 10, g 2, n 2, with sign: T = 3 x 12 - 2 = 34.
    _qdtCounterInfo info = IntegerInfo(-25, 99, -99);
    // Modes 2 and 3 carry a sign, which lives in a primitive of its own. That is why the glyph
    // indices below still start at the first digit.
    info.digitMode = 3;
    info.alignment = 0;
    QdtCounter* c = MakeCounter(info);
    ASSERT_NE(c->GetSignPrimitive(), nullptr);
    EXPECT_FLOAT_EQ(c->GetTotalWidth(), 34.0f);
    c->Update(nullptr);
    EXPECT_FLOAT_EQ(GlyphUv(c->GetSignPrimitive(), 0).u, 0.75f) << "minus";
    // The sign is drawn: the row spans -17 .. 17, digits after the sign.
    EXPECT_FLOAT_EQ(GlyphX(c->GetSignPrimitive(), 0), -17.0f);
    EXPECT_FLOAT_EQ(GlyphX(c->GetGlyphPrimitive(), 0), -5.0f);
    EXPECT_EQ(CountDraws([&] { c->Draw(nullptr, nullptr, 0); }), 2);

    // Slot 0 sets the value itself. The new layout is read after the following Update, which
    // rebuilds the positions.
    c->SetTinyDataS32(0, 0);
    c->Update(nullptr);
    // Without the sign the two digits (22 wide) are centred.
    EXPECT_FLOAT_EQ(GlyphX(c->GetGlyphPrimitive(), 0), -11.0f);
    EXPECT_EQ(CountDraws([&] { c->Draw(nullptr, nullptr, 0); }), 1);

    c->SetTinyDataS32(0, 7);
    c->Update(nullptr);
    EXPECT_FLOAT_EQ(GlyphUv(c->GetSignPrimitive(), 0).u, 0.5f) << "plus";
    // Digit mode 3 keeps the leading zero: sign, 0, 7 centred as at first.
    EXPECT_FLOAT_EQ(GlyphX(c->GetSignPrimitive(), 0), -17.0f);

    // Digit mode 2 hides the zero and moves the sign to just left of the visible digit.
    info.digitMode = 2;
    // With bounds of 99 the value 7 still has two digit slots. The hidden zero keeps index 0, so
    // the visible digit is glyph 1.
    info.initialInt = 7;
    QdtCounter* d = MakeCounter(info);
    d->Update(nullptr);
    // Visible: sign and one digit, 22 wide: sign at -11, digit at 1.
    EXPECT_FLOAT_EQ(GlyphX(d->GetGlyphPrimitive(), 1), 1.0f);
    EXPECT_FLOAT_EQ(GlyphX(d->GetSignPrimitive(), 0), -11.0f);
}

// Alignment 0 centres the row on both axes, 1 and 2 start it at x 0, and 3 and 4 end it there. 1
// and 3 hang it below y 0, 2 and 4 stand it on y 0. The unknown value 9 behaves like 2.
TEST_F(CounterTest, AlignmentsPlaceTheRowAndItsBaseline) {
    // n 3 without sign: T = 3 x 12 - 2 = 34; h 20.
    struct Case {
        int32_t alignment;
        int32_t screen;
        float x, bottom, top;
    };
    const Case cases[] = {
        {0, 0, -17.0f, -10.0f, 10.0f}, {1, 0, 0.0f, -20.0f, 0.0f}, {2, 0, 0.0f, 0.0f, 20.0f},
        {3, 0, -34.0f, -20.0f, 0.0f},  {4, 0, -34.0f, 0.0f, 20.0f}, {9, 0, 0.0f, 0.0f, 20.0f},
        // Screen space: y downwards, glyphs hang above their baseline.
        {1, 1, 0.0f, 20.0f, 0.0f},     {0, 1, -17.0f, 10.0f, -10.0f}, {4, 1, -34.0f, 0.0f, -20.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << k.alignment << " screen " << k.screen);
        _qdtCounterInfo info = IntegerInfo(123, 999, 0);
        info.alignment = k.alignment;
        info.screenMode = k.screen;
        QdtCounter* c = MakeCounter(info);
        c->Update(nullptr);
        QmxQdtPrimitive* p = c->GetGlyphPrimitive();
        EXPECT_FLOAT_EQ(GlyphX(p, 0), k.x);
        EXPECT_FLOAT_EQ(GlyphBottom(p, 0), k.bottom);
        EXPECT_FLOAT_EQ(GlyphTop(p, 0), k.top);
        // Screen mode also changes the depth written to the vertices, from 0 to -1, along with the
        // draw flag checked next.
        EXPECT_FLOAT_EQ(Vertex(p, 0)[2], k.screen != 0 ? -1.0f : 0.0f);
        EXPECT_EQ(p->GetPrimitive()->GetDrawFlags() & QMX_DRAW_SCREEN, k.screen != 0 ? QMX_DRAW_SCREEN : 0u);
    }
}

TEST_F(CounterTest, DecimalsAreScaledAndSpacedAfterThePoint) {
    _qdtCounterInfo info = FloatInfo(1.5f, 9.0f, 0.0f, 2);
    info.decimalScale = 0.5f;
    info.decimalSpacing = 1.0f;
    info.decimalOffsetY = 4.0f;
    info.pointGlyph = 1;
    info.alignment = 2;
    QdtCounter* c = MakeCounter(info);
    QmxQdtPrimitive* p = c->GetGlyphPrimitive();
    // Digit 0..10, point at 12 (5 wide, lower half cell, 10 high), decimals 5 wide from 18.
    EXPECT_FLOAT_EQ(GlyphX(p, 1), 12.0f);
    EXPECT_FLOAT_EQ(GlyphTop(p, 1) - GlyphBottom(p, 1), 10.0f);
    EXPECT_FLOAT_EQ(GlyphUv(p, 1).v, 0.875f);
    EXPECT_FLOAT_EQ(GlyphX(p, 2), 18.0f);
    EXPECT_FLOAT_EQ(GlyphX(p, 3), 24.0f);
    // The vertical offset lifts the decimals from the baseline at 0 to 4; with height 10 their top
    // is at 14.
    EXPECT_FLOAT_EQ(GlyphBottom(p, 2), 4.0f);
    EXPECT_FLOAT_EQ(GlyphTop(p, 2), 14.0f);
    // T = 1 x 12 + 5 + 1 + 2 x 5 + 1 = 29.
    EXPECT_FLOAT_EQ(c->GetTotalWidth(), 29.0f);
    // A spacing below -100000 is the digit spacing times the size factor.
    info.decimalSpacing = -200000.0f;
    info.digitSpacing = 4.0f;
    // The first digit now ends its advance at 10 + 4 = 14, the point adds 5, and the replacement
    // spacing is 4 x 0.5 = 2, which puts the first decimal at 21.
    EXPECT_FLOAT_EQ(GlyphX(MakeCounter(info)->GetGlyphPrimitive(), 2), 14.0f + 5.0f + 2.0f);
}

// Each block makes a new counter, and with it a new root, so entries added in one block cannot
// leak into the next.
TEST_F(CounterTest, SourcesFollowTheOwnValueOrTheRootEntryPlusTheOffsetSlot) {
    // Integer, source 0: counts at the speed scaled by the time step.
    _qdtCounterInfo own = IntegerInfo(10, 1000, 0);
    own.speed = 3.0f;
    RecordingCounter* a = MakeCounter(own);
    a->SetTimeScale(2.0f);
    a->Update(nullptr);
    a->Update(nullptr);
    // Each update adds speed times time scale, 3 x 2 = 6: 10, 16, 22.
    EXPECT_EQ(a->GetShown(), 22);

    // Integer, source 1: the root's entry keyed by the data id, else the base; plus slot 1.
    _qdtCounterInfo keyed = IntegerInfo(5, 1000, 0);
    keyed.source = 1;
    keyed.speed = 3.0f;  // ignored outside source 0
    RecordingCounter* b = MakeCounter(keyed);
    b->SetTinyDataS32(1, 2);
    b->Update(nullptr);
    EXPECT_EQ(b->GetShown(), 7);
    ASSERT_NE(m_Root->AddTinyEntry(7, 300, 0, 0), nullptr);
    // An entry under a foreign key must not be picked up; had it been, the next value would be
    // 902.
    ASSERT_NE(m_Root->AddTinyEntry(8, 900, 0, 0), nullptr);
    b->Update(nullptr);
    EXPECT_EQ(b->GetShown(), 302);

    // Integer, source 2: the root's float entry replaces the float value.
    _qdtCounterInfo floatKeyed = IntegerInfo(0, 1000, 0);
    floatKeyed.source = 2;
    RecordingCounter* c = MakeCounter(floatKeyed);
    c->SetTinyDataF32(1, 1.9f);
    float value = 41.7f;
    uint32_t bits;
    // The entry stores raw 32-bit data, so the float goes in by its bit pattern. A numeric
    // conversion would store 41 instead.
    std::memcpy(&bits, &value, 4);
    ASSERT_NE(m_Root->AddTinyEntry(7, bits, 0, 0), nullptr);
    c->Update(nullptr);
    // Value and offset are truncated separately, 41 + 1 = 42. Adding first would give 43.6 and
    // show 43.
    EXPECT_EQ(c->GetShown(), 42);
    EXPECT_FLOAT_EQ(c->GetFloatValue(), 41.7f);

    // Float mode: source 0 in display units, source 1 integer entry, source 2 float entry.
    _qdtCounterInfo f = FloatInfo(1.0f, 100.0f, 0.0f, 1);
    f.speed = 0.25f;
    RecordingCounter* d = MakeCounter(f);
    d->Update(nullptr);
    // 1.0 + 0.25 = 1.25 is 12.5 tenths, cut to 12.
    EXPECT_EQ(d->GetShown(), 12);
    f.source = 1;
    RecordingCounter* e = MakeCounter(f);
    e->SetTinyDataS32(1, 3);
    e->Update(nullptr);
    EXPECT_EQ(e->GetShown(), 13) << "no entry: the float value in units";
    ASSERT_NE(m_Root->AddTinyEntry(7, 55, 0, 0), nullptr);
    e->Update(nullptr);
    // An integer entry is already in display units and is not scaled by the decimals: 55 + 3 = 58.
    // The fallback above, by contrast, turns 1.0 into 10 first.
    EXPECT_EQ(e->GetShown(), 58);
    f.source = 2;
    RecordingCounter* g = MakeCounter(f);
    g->SetTinyDataF32(1, 0.5f);
    value = 2.25f;
    std::memcpy(&bits, &value, 4);
    ASSERT_NE(m_Root->AddTinyEntry(7, bits, 0, 0), nullptr);
    g->Update(nullptr);
    // The float offset is converted to display units like the value: 0.5 becomes 5 and 2.25
    // becomes 22.
    EXPECT_EQ(g->GetShown(), 5 + 22);
}

// The shown number moves towards the target by at most the limit per update and lands on it
// without overshooting: the third step covers just the remaining 5.
TEST_F(CounterTest, TheStepLimitApproachesTheTarget) {
    _qdtCounterInfo up = IntegerInfo(0, 1000, -1000);
    up.source = 1;
    up.stepLimitInt = 10;
    RecordingCounter* c = MakeCounter(up);
    ASSERT_NE(m_Root->AddTinyEntry(7, 25, 0, 0), nullptr);
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        c->Update(nullptr);
        seen.push_back(c->GetShown());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 25, 25}));
    // The newer entry under the same key takes effect. The target is now 30 below the shown 25, so
    // the limit applies downwards as well and gives 15.
    ASSERT_NE(m_Root->AddTinyEntry(7, -5, 0, 0), nullptr);
    c->Update(nullptr);
    EXPECT_EQ(c->GetShown(), 15);
    // Float mode: the limit is in display units.
    _qdtCounterInfo f = FloatInfo(0.0f, 100.0f, -100.0f, 1);
    f.speed = 5.0f;
    f.stepLimit = 0.5f;
    RecordingCounter* d = MakeCounter(f);
    d->Update(nullptr);
    // The target jumps by 5.0, or 50 tenths, but a limit of 0.5 allows 5 tenths per update.
    EXPECT_EQ(d->GetShown(), 5);
}

// From 50, one step reaches 110 or -10. Action 1 returns to the initial value, 2 jumps to the
// opposite bound, 3 hides the node and leaves the number out of range, and 0 clamps to the bound
// passed. The unknown action 7 clamps too.
TEST_F(CounterTest, PassingTheBoundsResetsWrapsHidesOrClamps) {
    struct Case {
        int32_t action;
        bool over;
        int32_t shown;
        bool hidden;
    };
    // Integer 0..100, initial 50, speed +-60 per update: one update passes a bound.
    const Case cases[] = {
        {1, true, 50, false}, {2, true, 0, false}, {3, true, 110, true}, {0, true, 100, false},
        {1, false, 50, false}, {2, false, 100, false}, {3, false, -10, true}, {7, false, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "action " << k.action << (k.over ? " over" : " under"));
        _qdtCounterInfo info = IntegerInfo(50, 100, 0);
        info.speed = k.over ? 60.0f : -60.0f;
        // Both bounds get the action, but a single update can pass just one of them, so the sign
        // of the speed decides which is tested.
        info.over.action = info.under.action = k.action;
        RecordingCounter* c = MakeCounter(info);
        c->Update(nullptr);
        EXPECT_EQ(c->GetShown(), k.shown);
        EXPECT_EQ(IsHidden(c), k.hidden);
    }
    // Float mode wraps to the float bound.
    _qdtCounterInfo f = FloatInfo(9.0f, 9.5f, -2.0f, 1);
    f.speed = 1.0f;
    f.over.action = 2;
    RecordingCounter* d = MakeCounter(f);
    d->Update(nullptr);
    // 9.0 + 1.0 passes 9.5 and wraps to the minimum -2.0, shown as -20 tenths.
    EXPECT_EQ(d->GetShown(), -20);
    EXPECT_FLOAT_EQ(d->GetFloatValue(), -2.0f);
}

// A clamped counter is pushed over its bound again on each later update, yet triggers once,
// because it never gets back in range. A wrap does get back and arms the trigger anew. The notice
// is not re-armed by either.
TEST_F(CounterTest, ChildTreesAreMadeOncePerTriggerAndTheNoticeOnceInALife) {
    ASSERT_NE(QmxCreateSimpleNotice(), nullptr);
    QmxSetSimpleNoticeHandler0(&CountNotice);
    g_Notices = 0;
    for (int32_t action : {0, 2}) {
        SCOPED_TRACE(action);
        _qdtCounterInfo info = IntegerInfo(0, 10, 0);
        info.speed = 6.0f;
        info.over.action = action;
        info.over.makeId = 4;
        info.over.eraseId = 5;
        info.over.notice = 1;
        info.over.noticeValues[0] = 11, info.over.noticeValues[1] = 12, info.over.noticeValues[2] = 13;
        RecordingCounter* c = MakeCounter(info);
        for (int i = 0; i < 6; ++i) c->Update(nullptr);
        // Clamp: made at the first overflow only. Wrap re-arms: 6 12>0 6 12>0 6 12>0.
        const size_t times = action == 2 ? 3 : 1;
        EXPECT_EQ(c->made, std::vector<int32_t>(times, 4));
        EXPECT_EQ(c->erased, std::vector<int32_t>(times, 5));
    }
    // The handler's results are read after this flush, which covers both counters made in the
    // loop. The wrapping one overflowed three times and still adds a single notice.
    QmxFlushSimpleNotices0();
    EXPECT_EQ(g_Notices, 2) << "one per counter";
    EXPECT_EQ(g_NoticeValues[0], 2);
    EXPECT_EQ(g_NoticeValues[1], 11);
    EXPECT_EQ(g_NoticeValues[3], 13);

    // Ids below 0 make and erase nothing; the under bound has its own trigger.
    _qdtCounterInfo under = IntegerInfo(0, 10, -3);
    // The values run -2, then -4 clamped to -3, and stay there, so the trigger fires once in four
    // updates. The erase id is still -1 from IntegerInfo, so nothing is erased.
    under.speed = -2.0f;
    under.under.makeId = 8;
    RecordingCounter* u = MakeCounter(under);
    for (int i = 0; i < 4; ++i) u->Update(nullptr);
    EXPECT_EQ(u->made, std::vector<int32_t>{8});
    EXPECT_TRUE(u->erased.empty());
}

// 3.0e9 is above INT32_MAX (2147483647), and the conversion yields INT32_MIN. A value far too
// large therefore counts as below the minimum and takes the under action, not the over action.
TEST_F(CounterTest, OutOfRangeConversionsGiveTheLowestValueAndTripTheMinimum) {
    _qdtCounterInfo f = FloatInfo(3.0e9f, 10.0f, 0.0f, 0);
    f.under.action = 1;
    f.initial = 3.0e9f;
    RecordingCounter* c = MakeCounter(f);
    EXPECT_EQ(c->GetShown(), INT32_MIN);
    c->Update(nullptr);
    // The target is still out of range: under the minimum, reset to the (out of range) initial.
    EXPECT_EQ(c->GetShown(), INT32_MIN);
    EXPECT_EQ(c->made.size(), 0u);
    // Digits of INT32_MIN's magnitude do not overflow.
    RecordingCounter* low = MakeCounter(IntegerInfo(INT32_MIN, 0, INT32_MIN));
    low->Update(nullptr);
    EXPECT_EQ(low->GetDigitCount(), 10);
    EXPECT_FLOAT_EQ(GlyphUv(low->GetGlyphPrimitive(), 0).u, DigitCell(2).u);
    EXPECT_FLOAT_EQ(GlyphUv(low->GetGlyphPrimitive(), 9).u, DigitCell(8).u);
}

TEST_F(CounterTest, EveryVertexTakesTheMaterialColour) {
    _qdtCounterInfo info = IntegerInfo(-5, 99, -99);
    info.digitMode = 2;
    QdtCounter* c = MakeCounter(info);
    // The colour is set after construction and reaches the vertices through the Update that
    // follows.
    static_cast<EscMaterial*>(c->FindEssence(EscMaterial::kTypeId, 0))->SetColor(0x80112233u);
    c->Update(nullptr);
    // The loop runs over the total count, so it also covers the leading zero of -5 that mode 2
    // leaves undrawn.
    for (uint32_t v = 0; v < c->GetTotalVertexCount(); ++v) EXPECT_EQ(Colour(c->GetGlyphPrimitive(), v), 0x80112233u);
    for (uint32_t v = 0; v < 6; ++v) EXPECT_EQ(Colour(c->GetSignPrimitive(), v), 0x80112233u);
}

// Slot 0 replaces the value and is visible at once, without an Update. Slot 1 adds to an offset
// that Update applies.
TEST_F(CounterTest, TinyDataSettersSetTheValueOrAddToTheOffset) {
    RecordingCounter* i = MakeCounter(IntegerInfo(0, 1000, -1000));
    EXPECT_EQ(i->SetTinyDataS32(0, 77), 0);
    EXPECT_EQ(i->GetShown(), 77);
    EXPECT_EQ(i->GetIntegerBase(), 77);
    // A float given to an integer counter is truncated towards zero, so -12.9 becomes -12 and not
    // -13.
    EXPECT_EQ(i->SetTinyDataF32(0, -12.9f), 0);
    EXPECT_EQ(i->GetShown(), -12);
    EXPECT_EQ(i->GetIntegerBase(), -12);
    EXPECT_EQ(i->SetTinyDataS32(5, 1), 5) << "other slots are left alone";

    _qdtCounterInfo keyed = IntegerInfo(0, 1000, -1000);
    keyed.source = 1;
    RecordingCounter* k = MakeCounter(keyed);
    k->SetTinyDataS32(1, 4);
    k->SetTinyDataS32(1, 5);
    k->Update(nullptr);
    EXPECT_EQ(k->GetShown(), 9) << "slot 1 accumulates";

    RecordingCounter* f = MakeCounter(FloatInfo(0.0f, 100.0f, 0.0f, 2));
    f->SetTinyDataF32(0, 3.257f);
    EXPECT_FLOAT_EQ(f->GetFloatValue(), 3.257f);
    EXPECT_EQ(f->GetShown(), 325);
    // The integer setter takes 4 unscaled in both places: the float value is 4.0 and the shown
    // number 4, whereas the float setter above scales 3.257 to 325.
    f->SetTinyDataS32(0, 4);
    EXPECT_FLOAT_EQ(f->GetFloatValue(), 4.0f);
    EXPECT_EQ(f->GetShown(), 4);
}

// Decimals from 0 to 9 are the usable range: 10 to the power 9 still fits a signed 32-bit integer,
// 10 to the power 10 does not.
TEST_F(CounterTest, ConstructionFailsWithoutRecordMaterialOrWithTooManyDecimals) {
    nodetest::NodeOptions noMaterial;
    noMaterial.withMaterial = false;
    EXPECT_TRUE(MakeCounter(IntegerInfo(0, 9, 0), noMaterial)->IsFailed());
    EXPECT_TRUE(MakeCounter(FloatInfo(0, 9, 0, 10))->IsFailed());
    EXPECT_TRUE(MakeCounter(FloatInfo(0, 9, 0, -1))->IsFailed());
    EXPECT_FALSE(MakeCounter(FloatInfo(0, 9, 0, 9))->IsFailed());
    // MakeCounter builds its record internally, so this case is put together by hand in order to
    // clear the type data before the constructor reads it.
    QmxNodeRecord* record = NodeRecord(QMX_NODE_TYPE_COUNTER, IntegerInfo(0, 9, 0));
    record->typeData.set(nullptr);
    auto* root = new QdtRoot();
    m_Nodes.emplace_back(root);
    QdtCounter* none = new QdtCounter(root, m_Control, record, nullptr);
    EXPECT_TRUE(none->IsFailed());
    // A failed node may still be updated and drawn by its tree; both calls must return without the
    // missing record, and nothing may be drawn.
    none->Update(nullptr);
    EXPECT_EQ(CountDraws([&] { none->Draw(nullptr, nullptr, 0); }), 0);
}

}  // namespace
