/*
 * Checks iterators that step through text one character at a time and report byte offsets. Forward
 * and Backward attach a text and collect offsets until a move returns zero, so one table of cases
 * covers both directions. The later tests move an iterator by hand to check character kinds,
 * counted steps and the stops at either end.
 */
#include "framework/text/ml_string_iterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/text/ml_string.h"

namespace {

std::vector<int32_t> Forward(MlStringIteratorBase& it, const char* text) {
    std::vector<int32_t> positions;
    // A zero from Attach ends the loop at once, which is how the empty text gives an empty list.
    for (int32_t more = it.Attach(text); more; more = it.Next(1)) positions.push_back(it.Position());
    return positions;
}

std::vector<int32_t> Backward(MlStringIteratorBase& it, const char* text) {
    std::vector<int32_t> positions;
    it.Attach(text);
    for (int32_t more = it.Last(); more; more = it.Prev(1)) positions.push_back(it.Position());
    return positions;
}

struct WalkCase {
    const char* name;
    const char* text;
    std::vector<int32_t> forward;  // backward is the reverse
};

TEST(MlStringIterator, ShiftJISWalksBothWays) {
    const WalkCase cases[] = {
        {"ascii", "abc", {0, 1, 2}},
        {"double", "a\x82\xA0" "b", {0, 1, 3}},
        {"trail byte in the lead range", "\x88\x9F" "A", {0, 2}},
        {"runs of lead-range bytes", "\x81\x81\x81\x81" "B\x81\x40", {0, 2, 4, 5}},
        {"lead byte before the terminator", "ab\x81", {0, 1}},
        {"single-byte 0xFD to 0xFF", "\xFD\xFE\xFF", {0, 1, 2}},
        {"empty", "", {}},
    };
    for (const WalkCase& c : cases) {
        MlStringIteratorSJIS it;
        EXPECT_EQ(Forward(it, c.text), c.forward) << c.name;
        // A backward walk must find the same boundaries: {0, 2, 4, 5} forward has to come back as
        // {5, 4, 2, 0}, although the 0x81 bytes could be read as leads or trails.
        std::vector<int32_t> backward(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(Backward(it, c.text), backward) << c.name;
    }
}

TEST(MlStringIterator, DecodesCharacters) {
    MlStringIteratorSJIS it;
    ASSERT_TRUE(it.Attach("\x82\xA0z\x81"));
    EXPECT_EQ(it.Kind(), ML_CHAR_DOUBLE);
    EXPECT_STREQ(it.Char(), "\x82\xA0");
    ASSERT_TRUE(it.Next(1));
    EXPECT_EQ(it.Kind(), ML_CHAR_SINGLE);
    EXPECT_STREQ(it.Char(), "z");
    EXPECT_FALSE(it.Next(1));  // the lone lead byte ends the text
    EXPECT_EQ(it.Kind(), ML_CHAR_END);
    EXPECT_EQ(it.Position(), 3);
    EXPECT_FALSE(it.Next(1));
    EXPECT_EQ(it.Position(), 3);
}

TEST(MlStringIterator, StepsByCountAndStopsAtTheEnds) {
    MlStringIteratorSJIS it;
    MlString text("a\x82\xA0" "bc");
    ASSERT_TRUE(it.Attach(text));
    // Characters start at 0, 1, 3 and 4 and the text ends at 5, so two steps from 0 land on 3.
    EXPECT_TRUE(it.Next(2));
    EXPECT_EQ(it.Position(), 3);
    EXPECT_FALSE(it.Next(5));
    EXPECT_EQ(it.Position(), 5);
    EXPECT_TRUE(it.Prev(2));
    EXPECT_EQ(it.Position(), 3);
    // Two characters precede offset 3, so a move of nine stops at 0 and reports failure.
    EXPECT_FALSE(it.Prev(9));
    EXPECT_EQ(it.Position(), 0);
    EXPECT_EQ(it.Kind(), ML_CHAR_SINGLE);  // the first character is current again
    EXPECT_TRUE(it.Last());
    EXPECT_EQ(it.Position(), 4);

    MlStringIteratorSJIS unattached;
    EXPECT_FALSE(unattached.First());
    EXPECT_FALSE(unattached.Next(1));
}

TEST(MlStringIterator, BaseIteratorSeesBytes) {
    MlStringIterator it;
    EXPECT_EQ(Forward(it, "a\x82\xA0"), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Backward(it, "a\x82\xA0"), (std::vector<int32_t>{2, 1, 0}));
}

}  // namespace
