// Additive value kinds and the reset of an attached state, trusted and checked against data.
#include <gtest/gtest.h>

#include "effect/core/qmx_item_value.h"
#include "framework/memory/arena.h"

namespace {

TEST(QmxItemValue, AdditiveKindsAreZeroTwoAndSix) {
    for (uint32_t kind = 0; kind < 14; ++kind)
        EXPECT_EQ(QmxValueKindIsAdditive(kind), kind == 0 || kind == 2 || kind == 6 ? 1 : 0) << kind;
    EXPECT_EQ(QmxValueKindIsAdditive(0xFFFFFFFFu), 0);
}

TEST(QmxItemValue, ResetClearsBothWordsOnlyForMode1AndOnlyInsideTheArena) {
    ASSERT_TRUE(arena::Init());
    auto* page = static_cast<uint32_t*>(arena::AllocatePages(4096));
    ASSERT_NE(page, nullptr);
    auto* state = reinterpret_cast<QmxAttachedState*>(page);
    uint32_t* words = page + 4;
    struct Case {
        uint32_t mode;
        bool cleared;
    };
    for (const Case& k : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        words[0] = 7, words[1] = 8, words[2] = 9;
        state->mode = k.mode;
        state->words.set(words);
        QmxResetAttachedState(state);
        EXPECT_EQ(words[0], k.cleared ? 0u : 7u) << k.mode;
        EXPECT_EQ(words[1], k.cleared ? 0u : 8u) << k.mode;
        EXPECT_EQ(words[2], 9u);
        words[0] = 7, words[1] = 8;
        EXPECT_TRUE(QmxResetAttachedStateChecked(state, nullptr));
        EXPECT_EQ(words[0], k.cleared ? 0u : 7u) << k.mode;
    }
    // A state outside the arena, or words pointing at none, is refused and nothing is written.
    QmxAttachedState outside{1, {}};
    EXPECT_FALSE(QmxResetAttachedStateChecked(&outside, nullptr));
    state->mode = 1;
    state->words.offset = 0;
    EXPECT_FALSE(QmxResetAttachedStateChecked(state, nullptr));
    EXPECT_FALSE(QmxResetAttachedStateChecked(nullptr, nullptr));
    arena::FreePages(page);
}

}  // namespace
