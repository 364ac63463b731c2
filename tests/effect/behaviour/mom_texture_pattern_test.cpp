// MomTexturePatternAnimation on a node with a texture essence: the cell layouts, the cell clock
// and stepping through cells, repeats and textures in each direction.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "effect/behaviour/mom_texture_pattern.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_look_blocks.h"

namespace {

using looktest::PatternParams;
using testsupport::BehaviourTest;
using testsupport::MomPtr;

// Drives a texture pattern behaviour one Step at a time and reads the outcome in two places: the
// window of four floats it writes into the node's texture essence, and its own texture, repeat and
// cell counters. MakePattern turns a PatternParams into the record blocks and always adds the
// texture essence, without which the behaviour fails. A test changes just the parameters it is
// about and leaves the rest at their defaults.
class MomTexturePatternTest : public BehaviourTest {
protected:
    MomPtr MakePattern(const PatternParams& p) {
        std::vector<testsupport::MomBlock> blocks = looktest::PatternBlocks("p", p);
        blocks.push_back(looktest::TextureEssenceBlock("tex"));
        return MakeAlone(MomTexturePatternAnimation::kTypeId, "p", blocks, {{300, {}, "tex"}});
    }
    EscTexture* Texture() const { return static_cast<EscTexture*>(Node()->FindEssence(300, 0)); }
    // The order is left, top, right, bottom, as fractions of the texture. The values are copied,
    // so a later Step does not change a window already taken.
    std::array<float, 4> Window() const {
        const float* v = Texture()->m_Values;
        return {v[0], v[1], v[2], v[3]};
    }
    static auto Pattern(const MomPtr& b) { return static_cast<MomTexturePatternAnimation*>(b.get()); }
    // The order is texture, repeat, cell, from the slowest changing to the fastest.
    static std::tuple<int, int, int> State(const MomPtr& b) {
        return {Pattern(b)->GetTexture(), Pattern(b)->GetRepeat(), Pattern(b)->GetCell()};
    }
};

TEST_F(MomTexturePatternTest, CellClockShowsEachCellForItsTimeAndDropsTheExcess) {
    struct Case {
        float scale;
        float cellTime;
        int framesPerCell;
    };
    // With steps of 0.75 the clock reads 0.75, 1.5 and 2.25, so a cell time of 2 takes three
    // frames. If the excess of 0.25 were carried over, a later cell would last only two frames and
    // the fixed framesPerCell would not hold.
    const Case cases[] = {{1.0f, 2.0f, 2}, {0.75f, 2.0f, 3}, {1.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        PatternParams p;
        p.cellTime = c.cellTime;
        MomPtr b = MakePattern(p);
        Node()->SetTimeScale(c.scale);
        for (int frame = 0; frame < 8 * c.framesPerCell; ++frame) {
            // Cleared before each Step, so the check below shows that the texture is marked
            // changed in every frame, even when the cell stays the same.
            Texture()->ClearChanged();
            Step(b.get());
            const int cell = frame / c.framesPerCell;
            // The sheet has 4 columns and 2 rows, read row by row: cell 5 is column 1 of row 1,
            // which gives 0.25, 0.5, 0.5, 1. Quarters and halves are exact in a float, so
            // comparing with == is sound.
            const std::array<float, 4> expected = {0.25f * float(cell % 4), 0.5f * float(cell / 4),
                                                   0.25f * float(cell % 4 + 1), 0.5f * float(cell / 4 + 1)};
            ASSERT_EQ(Window(), expected) << "frame " << frame;
            ASSERT_EQ(Texture()->IsChanged(), 1);
        }
    }
    PatternParams never;
    never.cellTime = -1.0f;
    MomPtr b = MakePattern(never);
    for (int i = 0; i < 5; ++i) Step(b.get());
    EXPECT_EQ(Pattern(b)->GetCell(), 0) << "a negative cell time never steps";
}

TEST_F(MomTexturePatternTest, LayoutsRowsAsColumnsAndTheUvTable) {
    struct Case {
        const char* what;
        int32_t layout;
        int32_t rows;
        int32_t cell;
        std::array<float, 4> window;
    };
    // Cell 5 of 4 columns by 2 rows: row by row it is column 5 % 4 = 1, row 5 / 4 = 1; column by
    // column it is column 5 / 2 = 2, row 5 % 2 = 1. With rows 0 the sheet counts as 4 by 4, so
    // cell 5 is column 1, row 1 with a height of 0.25.
    const Case cases[] = {
        {"row by row", 0, 2, 5, {0.25f, 0.5f, 0.5f, 1.0f}},
        {"column by column", 1, 2, 5, {0.5f, 0.5f, 0.75f, 1.0f}},
        {"rows 0 become the columns", 1, 0, 5, {0.25f, 0.25f, 0.5f, 0.5f}},
        {"table entry", 2, 2, 1, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"past the table: the whole texture", 2, 2, 3, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatternParams p;
        // The negative cell time holds the pattern on its start cell, so one Step shows exactly
        // the cell of the case.
        p.layout = c.layout, p.rows = c.rows, p.startCell = c.cell, p.cellTime = -1.0f, p.modeWord = 6;
        p.table = {{0, 0, 0.5f, 0.5f}, {0.1f, 0.2f, 0.3f, 0.4f}};
        MomPtr b = MakePattern(p);
        ASSERT_FALSE(b->IsFailed());
        EXPECT_EQ(Texture()->m_Word, 6) << "the mode word is written at construction";
        Step(b.get());
        EXPECT_EQ(Window(), c.window);
    }
}

TEST_F(MomTexturePatternTest, StepsAcrossCellsRepeatsAndTextures) {
    using S = std::tuple<int, int, int>;
    struct Case {
        const char* what;
        int32_t step;
        int32_t wrap;
        int32_t start;
        std::vector<S> states;
    };
    // With two textures, repeats and cells, the state counts like a binary number from (0, 0, 0)
    // to (1, 1, 1): the cell moves first, its overflow moves the repeat, and that one's overflow
    // moves the texture.
    const Case cases[] = {
        {"forward, stop", 0, 0, 0,
         {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}}},
        {"forward, wrap", 0, 1, 1, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {"backward, stop at the first cell of the first texture", 1, 0, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"backward, wrap", 1, 1, 1, {{0, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PatternParams p;
        p.lastTexture = 1, p.lastRepeat = 1, p.lastCell = 1, p.step = c.step, p.wrap = c.wrap;
        p.startCell = c.start;
        MomPtr b = MakePattern(p);
        // Start cell 1 is state 1 of 0 to 7, so six steps lead to state 7.
        if (c.wrap == 1 && c.step == 0) {
            // Start at the last state to see the wrap.
            for (int i = 0; i < 6; ++i) Step(b.get());
            ASSERT_EQ(State(b), S(1, 1, 1));
        }
        for (const S& s : c.states) {
            Step(b.get());
            EXPECT_EQ(State(b), s);
        }
    }
}

TEST_F(MomTexturePatternTest, RandomSteppingNeverRepeatsTheWholeState) {
    // A fixed seed makes the random walk the same in each run.
    QmxSeedRandom(5);
    PatternParams p;
    p.lastCell = 2, p.step = 2;
    MomPtr b = MakePattern(p);
    for (int i = 0; i < 60; ++i) {
        const auto before = State(b);
        Step(b.get());
        const auto after = State(b);
        EXPECT_NE(before, after) << i;
        EXPECT_GE(std::get<2>(after), 0);
        EXPECT_LE(std::get<2>(after), 2);
    }
    PatternParams start;
    // A start cell of -1 draws the cell and the repeat at construction, both bounds included; no
    // Step is made before the checks.
    start.startCell = -1, start.firstRepeat = 2, start.lastRepeat = 4, start.firstCell = 3, start.lastCell = 6;
    for (int i = 0; i < 10; ++i) {
        MomPtr r = MakePattern(start);
        EXPECT_GE(Pattern(r)->GetCell(), 3);
        EXPECT_LE(Pattern(r)->GetCell(), 6);
        EXPECT_GE(Pattern(r)->GetRepeat(), 2);
        EXPECT_LE(Pattern(r)->GetRepeat(), 4);
    }
}

TEST_F(MomTexturePatternTest, ColumnCountsOfZeroFailTheCellLayouts) {
    for (int32_t layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        PatternParams p;
        p.layout = layout, p.columns = 0;
        MomPtr b = MakePattern(p);
        // The two cell layouts need the column count to work out a window, while layout 2 takes
        // its windows from the table and accepts 0.
        EXPECT_EQ(b->IsFailed(), layout != 2);
        if (layout != 2) {
            EXPECT_NE(Logged().find("column count"), std::string::npos);
        }
    }
    // The same record without a texture essence on the node fails as well.
    std::vector<testsupport::MomBlock> blocks = looktest::PatternBlocks("p", {});
    MomPtr noTexture = MakeAlone(MomTexturePatternAnimation::kTypeId, "p", blocks);
    EXPECT_TRUE(noTexture->IsFailed());
}

}  // namespace
