// The text node: its text sources (table, attribute resource, whole resource), page mode with
// typing, page waits, advance and complete requests, child trees per page and the end, and the
// all-at-once mode with stacked lines or table positions; text sizes.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_node.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/draw/qmx_text_message.h"
#include "effect/core/essence/esc_material.h"
#include "effect/scene/qdt_text.h"
#include "effect_node_fixture.h"

namespace {

using testsupport::ChunkBody;
using testsupport::SceneEssence;
using testsupport::SceneNode;
using testsupport::SceneResource;

// Drives the text node through Update and Draw and reads its messages back to see which text, how
// many glyphs and which vertices each one holds. The child hooks are replaced by ones that write
// to a log, so the order of child trees can be compared as a list of strings. Rows, string lists
// or a plain string become resource bytes, and MakeText packs them with the node record into a
// scene of one node. The fixture keeps both scene and text, and a text must go before the scene
// whose control and node it was built from.
class RecordingText : public QdtText {
public:
    using QdtText::QdtText;
    // Null is returned because only the call matters here: the log shows when the node asked for
    // children, and no real tree has to exist.
    QmxQuimbel* MakeChildren(int32_t id, int32_t, int32_t, int32_t, int32_t) override {
        log.push_back("make " + std::to_string(id));
        return nullptr;
    }
    void EraseChildren(int32_t id, int32_t) override { log.push_back("erase " + std::to_string(id)); }
    std::vector<std::string> log;
};

struct Row {
    float x, y;
    uint32_t colour;  // as stored: red and blue exchanged
    float size;
    std::string text;
};

// An "STPA" chunk of the rows.
std::vector<uint8_t> TableChunk(const std::vector<Row>& rows) {
    // The body is a row count, one offset slot per row, then the rows. With two rows the count
    // lies at 0, the slots at 4 and 8, and the first row starts at 12.
    testsupport::ChunkFileWriter w;
    testsupport::ChunkSpec& table = w.Add("STPA");
    // The offsets are written by hand below, relative to the body, so the writer is told to add no
    // fixups of its own.
    table.fixups = testsupport::Fixups::Never;
    ChunkBody& b = table.body;
    b.Word(uint32_t(rows.size()));
    std::vector<uint32_t> slots;
    // The slots are reserved with 0 first, because a row's offset is known only once the texts
    // before it have been written.
    for (size_t i = 0; i < rows.size(); ++i) slots.push_back(b.Word(0));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Texts end at any byte, so each row is aligned before its offset is taken. Taking the
        // offset first would point the slot at the padding.
        b.Align(4);
        b.SetWord(slots[i], b.Size());
        b.Word(4);
        b.Float(rows[i].x);
        b.Float(rows[i].y);
        b.Word(rows[i].colour);
        b.Float(rows[i].size);
        b.Text(rows[i].text);
        b.Zeros(1);
        b.Text("-");
    }
    return w.Bytes();
}

// An "ATRB" image of a node whose data items are the texts.
std::vector<uint8_t> AttributeImage(const std::vector<std::string>& texts) {
    AtrNode* top = AtrNewNode(nullptr, "texts");
    for (const std::string& t : texts) top->AddDataString(t.c_str());
    AtrConverter converter;
    std::vector<uint8_t> out;
    // On any result but 1 the image stays empty. The bytes are copied out because the result
    // outlives the local converter.
    if (converter.ToBinary(top, 0, nullptr, 0) == 1) {
        const auto* bytes = static_cast<const uint8_t*>(converter.GetOutput());
        out.assign(bytes, bytes + converter.GetOutputSize());
    }
    AtrDeleteNode(top, nullptr);
    return out;
}

// All fields not set here are zero. The interval is the number of updates per glyph at time scale
// 1. A wait of 0 leaves a page as soon as it is complete, -1 holds it until a request, and a
// positive wait counts updates first.
_qdtTextInfo PageInfo(float interval, float wait) {
    _qdtTextInfo i{};
    i.size = 20;
    i.interval = interval;
    i.childId = -1;
    i.pageWait = wait;
    i.pageMode = 1;
    return i;
}

class TextNodeTest : public nodetest::EffectNodeTest {
protected:
    void SetUp() override {
        EffectNodeTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without the font its messages need.
        ASSERT_EQ(QmxRegisterGameFont(), 1);
    }
    void TearDown() override {
        // Texts are deleted before their scenes, since each was built from the control and node of
        // its scene.
        for (auto& n : m_Texts) n.reset();
        m_TextScenes.clear();
        EffectNodeTest::TearDown();
    }
    // A text node over the material and the given source essences and resources.
    RecordingText* MakeText(const _qdtTextInfo& info, std::vector<SceneEssence> sources,
                            const std::function<void(ChunkBody&)>& blocks, const std::vector<SceneResource>& resources,
                            bool material = true) {
        // Builds the scene, then the text over its node 0. The returned pointer is owned by
        // m_Texts and stays valid until TearDown, so a test may hold several texts side by side.
        SceneNode node;
        node.type = QMX_NODE_TYPE_TEXT;
        // Without this entry nothing in the node refers to the "mat" block, although the block is
        // still written. That is how a test gets a node that lacks its material.
        if (material) node.essences.push_back({101, {}, "mat"});
        for (SceneEssence& e : sources) node.essences.push_back(e);
        // The record is copied as 32-bit words, so its size must be a multiple of four for the
        // copy to fit.
        node.typeData.resize(sizeof(info) / 4);
        std::memcpy(node.typeData.data(), &info, sizeof(info));
        auto scene = std::make_unique<testsupport::EssenceScene>(node, [&](ChunkBody& b) {
            b.Label("mat");
            b.Word(0xFF102030u);
            if (blocks) blocks(b);
        }, resources);
        EXPECT_FALSE(scene->Control()->IsFailed());
        auto* text = new RecordingText(nullptr, scene->Control(), scene->Control()->GetNode(0), nullptr);
        // Moving the pointer does not move the scene itself, so the control and node handed to the
        // text above stay where they are.
        m_TextScenes.push_back(std::move(scene));
        m_Texts.emplace_back(text);
        return text;
    }
    // Each item is a row number in the table and gives one message: items {1, 0} show the second
    // row first, and -1 names no row.
    RecordingText* TableText(const _qdtTextInfo& info, const std::vector<Row>& rows, const std::vector<int32_t>& items) {
        return MakeText(info, {{1006, {{0, 1}}, "values"}}, [items](ChunkBody& b) {
            b.Label("values");
            b.Pointer("rows");
            b.Word(uint32_t(items.size()));
            b.Label("rows");
            for (int32_t r : items) b.Word(uint32_t(r));
        }, {{"table", "t.stpa", TableChunk(rows)}});
    }
    RecordingText* ListText(const _qdtTextInfo& info, const std::vector<std::string>& texts) {
        return MakeText(info, {{1003, {{0, 1}}, "atre"}}, [](ChunkBody& b) {
            b.Label("atre");
            b.Word(0);
        }, {{"list", "l.atrb", AttributeImage(texts)}});
    }
    RecordingText* WholeText(const _qdtTextInfo& info, const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        // The range of a std::string leaves out its terminator, so the zero that ends the text is
        // added here.
        bytes.push_back(0);
        return MakeText(info, {{700, {{0, 1}}, ""}}, nullptr, {{"text", "x.txt", bytes}});
    }
    static std::string TextOf(QmxTextMessage* m) {
        // The placeholder turns a missing message into a readable mismatch instead of a crash.
        return m != nullptr ? m->GetFont()->GetFontObject()->GetText().CStr() : "<no message>";
    }
    int DrawCount(QdtText* t) {
        // Clearing first makes the result the count of this one Draw, whatever was drawn before.
        m_Draws.clear();
        t->Draw(nullptr, nullptr, 0);
        return int(m_Draws.size());
    }
    // Declared before m_Texts, so that even plain member destruction, which runs in reverse, would
    // drop the texts first.
    std::vector<std::unique_ptr<testsupport::EssenceScene>> m_TextScenes;
    std::vector<std::unique_ptr<QdtText>> m_Texts;
};

TEST_F(TextNodeTest, SourcesAreTheTableTheAttributeItemsOrTheWholeResource) {
    // With pageMode 0 the messages exist right after construction, so this test reads them without
    // any Update.
    _qdtTextInfo all{};
    all.childId = -1;
    RecordingText* table = TableText(all, {{0, 0, 0, 0, "first"}, {0, 0, 0, 0, "second"}}, {1, 0});
    ASSERT_FALSE(table->IsFailed());
    EXPECT_TRUE(table->HasTable());
    ASSERT_EQ(table->GetMessageCount(), 2);
    EXPECT_EQ(TextOf(table->GetMessage(0)), "second") << "item 0 shows row 1";
    EXPECT_EQ(TextOf(table->GetMessage(1)), "first");
    EXPECT_FALSE(table->StacksLines());

    RecordingText* list = ListText(all, {"alpha", "beta", "gamma"});
    ASSERT_FALSE(list->IsFailed());
    EXPECT_TRUE(list->HasTree());
    ASSERT_EQ(list->GetMessageCount(), 3);
    EXPECT_EQ(TextOf(list->GetMessage(2)), "gamma");
    EXPECT_TRUE(list->StacksLines());

    // A resource that is no attribute image is one text.
    RecordingText* whole = WholeText(all, "just words");
    ASSERT_FALSE(whole->IsFailed());
    EXPECT_FALSE(whole->HasTree());
    ASSERT_EQ(whole->GetMessageCount(), 1);
    EXPECT_EQ(TextOf(whole->GetMessage(0)), "just words");

    // Neither source, or no material: failed. An item without a row fails all-at-once mode.
    EXPECT_TRUE(MakeText(all, {}, nullptr, {})->IsFailed());
    EXPECT_TRUE(MakeText(all, {{700, {{0, 1}}, ""}}, nullptr, {{"t", "x.txt", {'a', 0}}}, false)->IsFailed());
    EXPECT_TRUE(TableText(all, {{0, 0, 0, 0, "only"}}, {0, -1})->IsFailed());
}

TEST_F(TextNodeTest, PageModeLoadsTheFirstPageInTheFirstUpdateAndTypesByInterval) {
    RecordingText* t = WholeText(PageInfo(2.0f, -1.0f), "abcde");
    ASSERT_FALSE(t->IsFailed());
    // The same message object serves every page, so the pointer may be taken before the first
    // update, while it is still empty.
    QmxTextMessage* m = t->GetMessage(0);
    EXPECT_EQ(m->GetMode(), QMX_TEXT_NONE);
    std::vector<int32_t> revealed;
    for (int i = 0; i < 5; ++i) {
        t->Update(nullptr);
        revealed.push_back(m->GetRevealed());
    }
    EXPECT_EQ(m->GetMode(), QMX_TEXT_PER_LINE);
    EXPECT_EQ(revealed, (std::vector<int32_t>{1, 1, 2, 2, 3}));
    // A time scale of 2 types twice as fast.
    RecordingText* fast = WholeText(PageInfo(2.0f, -1.0f), "abcde");
    fast->SetTimeScale(2.0f);
    // At scale 2 an interval of 2 is used up by each update, so three updates reveal 1, 2 and then
    // 3 glyphs.
    for (int i = 0; i < 3; ++i) fast->Update(nullptr);
    EXPECT_EQ(fast->GetMessage(0)->GetRevealed(), 3);
}

TEST_F(TextNodeTest, PageWaitZeroAdvancesOnCompletionAndTheEndDrawsOnlyWhenKept) {
    for (int32_t keep : {0, 1}) {
        SCOPED_TRACE(keep);
        // With interval 0 a page is complete in the update that loads it, and with wait 0 the next
        // update may show the next page. Update 1 shows "one", update 2 "two", and update 3 finds
        // no page left and finishes.
        _qdtTextInfo info = PageInfo(0.0f, 0.0f);
        info.childId = 5;
        info.keepVisible = keep;
        RecordingText* t = TableText(info, {{0, 0, 0, 0, "one"}, {0, 0, 0, 0, "two"}}, {0, 1});
        QmxTextMessage* m = t->GetMessage(0);
        t->Update(nullptr);
        EXPECT_EQ(TextOf(m), "one");
        t->Update(nullptr);
        EXPECT_EQ(TextOf(m), "two");
        EXPECT_FALSE(t->IsFinished());
        EXPECT_EQ(DrawCount(t), 1);
        t->Update(nullptr);
        EXPECT_TRUE(t->IsFinished());
        // Each page makes its children once and erases them once, so two pages leave four entries.
        EXPECT_EQ(t->log, (std::vector<std::string>{"make 5", "erase 5", "make 5", "erase 5"}));
        EXPECT_EQ(DrawCount(t), keep != 0 ? 1 : 0);
        t->Update(nullptr);
        EXPECT_EQ(t->log.size(), 4u) << "a finished text stops";
    }
}

TEST_F(TextNodeTest, PageWaitMinusOneHoldsUntilAnAdvanceRequest) {
    _qdtTextInfo info = PageInfo(0.0f, -1.0f);
    info.childId = 9;
    RecordingText* t = ListText(info, {"p1", "p2"});
    QmxTextMessage* m = t->GetMessage(0);
    for (int i = 0; i < 4; ++i) t->Update(nullptr);
    EXPECT_EQ(TextOf(m), "p1");
    EXPECT_EQ(t->log, std::vector<std::string>{"make 9"}) << "children are made once per page";
    // The request lasts one update: it is cleared after it.
    t->SetTinyDataS32(0, 1);
    t->Update(nullptr);
    EXPECT_EQ(t->GetTinyData()[0].GetInt(), 0);
    EXPECT_EQ(t->log, (std::vector<std::string>{"make 9", "erase 9"}));
    t->Update(nullptr);
    EXPECT_EQ(TextOf(m), "p2");
    EXPECT_EQ(t->log.back(), "make 9");

    // A positive wait counts updates by the time scale once the page is complete.
    RecordingText* w = ListText(PageInfo(0.0f, 3.0f), {"a", "b"});
    // The wait of 3 keeps "a" through update 4, and update 5 shows "b".
    for (int i = 0; i < 4; ++i) w->Update(nullptr);
    EXPECT_EQ(TextOf(w->GetMessage(0)), "a");
    w->Update(nullptr);
    EXPECT_EQ(TextOf(w->GetMessage(0)), "b");
}

TEST_F(TextNodeTest, SlotOneCompletesThePageAtOnce) {
    // At ten updates per glyph two updates reveal only the first one, so the jump to the full
    // count below can come only from the request.
    RecordingText* t = WholeText(PageInfo(10.0f, -1.0f), "abcdef");
    QmxTextMessage* m = t->GetMessage(0);
    t->Update(nullptr);
    t->Update(nullptr);
    EXPECT_EQ(m->GetRevealed(), 1);
    t->SetTinyDataS32(1, 1);
    t->Update(nullptr);
    // Compared with the font's glyph count rather than 6, so the test does not assume one glyph
    // per character.
    EXPECT_EQ(m->GetRevealed(), m->GetFont()->GetGlyphCount());
    EXPECT_EQ(t->GetTinyData()[1].GetInt(), 0);
}

TEST_F(TextNodeTest, AllAtOnceStacksLinesWithoutATableAndPlacesByRowWithOne) {
    _qdtTextInfo info{};
    info.size = 24;
    info.lineSpacing = 6;
    info.childId = -1;
    // The "//" breaks the second text into two lines, so the third starts after 1 + 2 lines, at 3
    // * 30 = 90.
    RecordingText* list = ListText(info, {"one", "two//lines", "three"});
    list->Update(nullptr);
    // Each text starts below the one before by its lines times (height + spacing).
    const float step = 24.0f + 6.0f;
    EXPECT_FLOAT_EQ(list->GetMessage(0)->GetVertices()[0].y, 0.0f);
    EXPECT_FLOAT_EQ(list->GetMessage(1)->GetVertices()[0].y, step);
    EXPECT_FLOAT_EQ(list->GetMessage(2)->GetVertices()[0].y, 3 * step);
    EXPECT_FLOAT_EQ(list->GetMessage(0)->GetVertices()[0].z, -1.0f);
    EXPECT_EQ(list->GetMessage(0)->GetVertices()[0].colour, 0xFF102030u) << "the material colour";

    // The second colour has neither red nor blue, so the exchange leaves it unchanged, and its
    // alpha of 0x80 must survive.
    RecordingText* table = TableText(info, {{10, 20, 0xFF0000FFu, 0, "a"}, {30, 40, 0x8000FF00u, 0, "b"}}, {0, 1});
    table->Update(nullptr);
    const QmxTextVertex& a = table->GetMessage(0)->GetVertices()[0];
    const QmxTextVertex& b = table->GetMessage(1)->GetVertices()[0];
    EXPECT_FLOAT_EQ(a.x, 10.0f);
    EXPECT_FLOAT_EQ(a.y, 20.0f);
    EXPECT_EQ(a.colour, 0xFFFF0000u) << "red and blue exchanged";
    EXPECT_FLOAT_EQ(b.x, 30.0f);
    EXPECT_FLOAT_EQ(b.y, 40.0f) << "no stacking with a table";
    EXPECT_EQ(b.colour, 0x8000FF00u);
    EXPECT_EQ(DrawCount(table), 2);
}

TEST_F(TextNodeTest, TextSizeFromTheRecordTheTableOrTheDefault) {
    _qdtTextInfo info{};
    info.childId = -1;
    info.size = 0;
    EXPECT_EQ(WholeText(info, "x")->GetMessage(0)->GetFont()->GetHeight(), 36);
    // With size 0 in the record the size comes from the item's row, cut to a whole number: item 1
    // shows row 0, so 18.9 gives 18.
    RecordingText* table = TableText(info, {{0, 0, 0, 18.9f, "a"}, {0, 0, 0, 30.0f, "b"}}, {1, 0});
    EXPECT_EQ(table->TextSize(0), 30);
    EXPECT_EQ(table->TextSize(1), 18);
    EXPECT_EQ(table->TextSize(2), QdtText::kDefaultSize) << "an item without a row";
    EXPECT_EQ(table->GetMessage(1)->GetFont()->GetHeight(), 18);
    // A size in the record wins over the table: 12 is used although the row says 30.
    info.size = 12;
    EXPECT_EQ(TableText(info, {{0, 0, 0, 30.0f, "a"}}, {0})->GetMessage(0)->GetFont()->GetHeight(), 12);
}

}  // namespace
