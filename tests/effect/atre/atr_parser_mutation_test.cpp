// Damaged and truncated attribute texts: every copy sits in a heap block of exactly its length
// plus the terminator, so the sanitizers see any read past it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"
#include "support/effect/effect_heap.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::EffectHeap;
using testsupport::SeededMutator;

namespace {

class AtrParserMutationTest : public testing::Test {
protected:
    EffectHeap m_Heap{8u << 20};
};

const char kAtrMutationFixture[] =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n"
    "' a comment\n"
    "<root ATR_NODE_FLAG = 256, n = -12, f = 2.5, s = \"q ATR_TEXT_DQ \x83\x41\", h = 0x1f>\n"
    "\t1, 2.0, \"text\",\n"
    "\t<!-- note -->\n"
    "\t<child k = \"v\" /> // trailing\n"
    "\t<list>free words, 3\n</list>\n"
    "\t/* block\n comment */<deep><deeper x = 1 /></deep>\n"
    "</root>\n";

// Parses a copy of the text in a block of exactly its size; returns whether a tree came out and
// checks that a refusal left a message.
bool ParseExact(AtrParser& parser, const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    const int32_t before = parser.GetErrorText().Length();
    AtrNode* chain = parser.ParseText(copy.get(), nullptr);
    if (chain == nullptr) {
        // A text without any element reads as nothing; a refusal always says why.
        if (parser.IsFailed()) {
            EXPECT_GT(parser.GetErrorText().Length(), before) << text;
        }
        return false;
    }
    while (chain != nullptr) {
        AtrNode* next = chain->GetNext();
        AtrDeleteNode(chain, nullptr);
        chain = next;
    }
    return true;
}

TEST_F(AtrParserMutationTest, DamagedAndTruncatedTextsNeverCrash) {
    const std::string valid = kAtrMutationFixture;
    {
        AtrParser parser;
        ASSERT_TRUE(ParseExact(parser, valid));
        int32_t refused = 0;
        for (uint32_t seed = 1; seed <= 600; ++seed) {
            SeededMutator mutator(seed);
            const std::string damaged = mutator.Damage(valid, 4, 0, seed % 3 == 0);
            if (!ParseExact(parser, damaged)) ++refused;
        }
        // Most damage is caught; some lands in free text and still reads.
        EXPECT_GT(refused, 100);
        // Every prefix of the text.
        for (size_t size = 0; size < valid.size(); ++size) ParseExact(parser, valid.substr(0, size));
    }
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

TEST_F(AtrParserMutationTest, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    AtrParser parser;
    EXPECT_FALSE(ParseExact(parser, deep));
}

}  // namespace
