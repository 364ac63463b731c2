// The basic font and the debug text: page selection, cells and texture coordinates, the width
// table's offsets, kerning, one strip per page, the text cell of QmxDebugPrint, bounded
// formatting; and the tool-link log line.
#include <memory>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_basic_font.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_message_buffer.h"
#include "effect/core/qmx_pontel_print.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using drawtest::CapturedVertex;
using drawtest::VerticesOf;

// A texture list over a 16 x 16 image of the font's own DDS form.
struct PageList {
    // The 0xFF fill leaves 16 * 16 * 4 = 1024 bytes of opaque white texels behind the header
    // written over the front. EXPECT is used because fatal assertions cannot be used in a
    // constructor.
    PageList() {
        std::vector<uint8_t> image(QMX_FONT_DDS_HEADER_SIZE + 16 * 16 * 4, 0xFF);
        qmxfont::WriteDdsHeader(image.data(), 16, 16);
        EXPECT_EQ(list.LoadFromData(image.data(), uint32_t(image.size()), nullptr), 1);
    }
    QmTextureList list;
};

class BasicFontTest : public drawtest::DrawDeviceTest {
protected:
    void SetUp() override {
        DrawDeviceTest::SetUp();
        // The pages load textures, so they are built after the base SetUp has made the device.
        m_Pages = std::make_unique<PageList[]>(4);
    }
    // The font goes before the page lists it was given, and these go before the device. A test may
    // already have destroyed the font; the second call then returns 0.
    void TearDown() override {
        QmxDestroyBasicFont();
        m_Pages.reset();
        DrawDeviceTest::TearDown();
    }
    // Clears the captured draws at the end, so a test counts just its own printing.
    void Create(const QmxChunkHeader* widths = nullptr) {
        ASSERT_EQ(QmxCreateBasicFont(&m_Pages[0].list, &m_Pages[1].list, &m_Pages[2].list, &m_Pages[3].list, widths),
                  1);
        QmxBasicFontSetCellSize(16, 12);  // ASCII cells 8 x 12, double-byte 16 x 12
        m_Draws.clear();
    }
    std::unique_ptr<PageList[]> m_Pages;
};

TEST(QmxBasicFontPages, CodesChooseTheirPage) {
    // The codes sit at the edges of the ranges: 0x20 to 0x7E is page 0, 0x8140 to 0x839F page 1,
    // 0x8890 to 0x8FFF page 2, and other codes fall to page 3.
    const std::pair<uint32_t, int32_t> cases[] = {
        {0x20, 0},     {0x41, 0},     {0x7E, 0},     {0x7F, 3},     {0x0A, 3},     {0x8140, 1},
        {0x839F, 1},   {0x83A0, 3},   {0x888F, 3},   {0x8890, 2},   {0x8FFF, 2},   {0x9000, 3},
        {0x987F, 3},   {0x8000, 3},
    };
    for (const auto& [code, page] : cases) EXPECT_EQ(QmxBasicFont::PageOf(code), page) << std::hex << code;
}

TEST_F(BasicFontTest, CellsAndTextureCoordinatesOfEachPage) {
    Create();
    // The glyphs come in page order 0, 2, 3, 1, while the strips are expected in order 0 to 3:
    // drawing goes by page, not by place in the text.
    QmxBasicFontPrintAt(0, 0, 0, nullptr, "A\x88\x9f\x90\x40\x81\x41");
    ASSERT_EQ(m_Draws.size(), 4u) << "one strip per page with glyphs";
    struct Cell {
        float u0, u1, v0, v1;
    };
    // Cells count from the page's first code, 16 to a row: 'A' is 0x41 - 0x20 = 33, so row 2 and
    // column 1, and u runs from 1/16 to 2/16. The row heights are 1/15, 1/50, 1/91 and 1/100 for
    // pages 0 to 3.
    const Cell cells[4] = {
        {0.0625f, 0.125f, 2 * 0.06666667f, 3 * 0.06666667f},  // 'A': column 1, row 2
        {1 / 16.0f, 2 / 16.0f, 0, 0.02f},                      // 0x8141: cell 1 of page 1
        {15 / 16.0f, 1.0f, 0, 0.010989011f},                   // 0x889F: column 15, row 0
        {0, 1 / 16.0f, 0, 0.01f},                              // 0x9040: cell 0 of page 3
    };
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const auto v = VerticesOf(m_Draws[page]);
        // Four corners become six vertices by repeating the first and the last, which joins
        // neighbouring glyphs in one strip through triangles without area.
        ASSERT_EQ(v.size(), 6u);
        // Strip order 0, 0, 1, 2, 3, 3 of top-left, bottom-left, top-right, bottom-right.
        EXPECT_FLOAT_EQ(v[0].u, cells[page].u0);
        EXPECT_FLOAT_EQ(v[0].v, cells[page].v0);
        EXPECT_EQ(v[1].u, v[0].u);
        EXPECT_FLOAT_EQ(v[2].v, cells[page].v1);
        EXPECT_FLOAT_EQ(v[3].u, cells[page].u1);
        EXPECT_FLOAT_EQ(v[5].v, cells[page].v1);
        EXPECT_EQ(v[5].x, v[4].x);
    }
}

TEST_F(BasicFontTest, DebugPrintStartsAtItsCellAndDrawsOneStripPerPage) {
    Create();
    QmxDebugPrint(2, 3, "%s", "abc");
    ASSERT_EQ(m_Draws.size(), 1u);
    const auto v = VerticesOf(m_Draws[0]);
    ASSERT_EQ(v.size(), 18u) << "three letters, six vertices each";
    // Column 2 counts in ASCII cells of 8, so x is 16; row 3 at height 12 gives 36.
    EXPECT_EQ(v[0].x, 16.0f - 0.5f);
    EXPECT_EQ(v[0].y, 36.0f + 1.0f - 0.5f) << "cell top plus the vertical offset, less the half pixel";
    EXPECT_EQ(v[0].z, -1.0f);
    EXPECT_EQ(v[2].y - v[0].y, 12.0f);
    EXPECT_EQ(v[6].x - v[0].x, 8.0f) << "the next letter one ASCII cell on";
    QmxBasicFontSetColor(0xFF00FF00u);
    m_Draws.clear();
    // The new size applies to the next print: cell (1, 1) starts at x = 10, and at y = 15 plus the
    // vertical offset of 1. The colour set before stays in force.
    QmxDebugSetFontSize(10, 15);
    QmxDebugPrint(1, 1, "x");
    ASSERT_EQ(m_Draws.size(), 1u);
    const auto w = VerticesOf(m_Draws[0]);
    EXPECT_EQ(w[0].x, 10.0f - 0.5f) << "QmxDebugSetFontSize doubles the width for double-byte cells";
    EXPECT_EQ(w[0].y, 16.0f - 0.5f);
    EXPECT_EQ(w[0].colour, 0xFF00FF00u);
}

TEST_F(BasicFontTest, WidthTableCentresNarrowGlyphsAndKerningPullsBeforeWideOnes) {
    // Filling with 8 makes the other glyphs as wide as the cell, which gives them an offset of
    // zero. The table is indexed by code minus 0x20.
    std::vector<uint8_t> chunk(QMX_CHUNK_HEADER_SIZE + QMX_BASIC_FONT_WIDTH_TABLE, 8);
    auto* header = reinterpret_cast<QmxChunkHeader*>(chunk.data());
    header->Init();
    header->size = QMX_BASIC_FONT_WIDTH_TABLE;
    header->headerSize = QMX_CHUNK_HEADER_SIZE;
    chunk[QMX_CHUNK_HEADER_SIZE + ('i' - 0x20)] = 3;  // (8 - 3) lowered to 4, halved: 2
    chunk[QMX_CHUNK_HEADER_SIZE + ('m' - 0x20)] = 10;  // (8 - 10) lowered to -2, halved: -1
    Create(header);
    ASSERT_NE(QmxGetBasicFont()->GetWidthTable(), nullptr);
    QmxGetBasicFont()->SetKerning(1.0f);
    // The literal is split because "\x9fa" would be read as one longer hex escape.
    QmxBasicFontPrintAt(0, 0, 0, nullptr, "im\x88\x9f" "a");
    ASSERT_EQ(m_Draws.size(), 2u);
    const auto ascii = VerticesOf(m_Draws[0]);
    ASSERT_EQ(ascii.size(), 18u);
    EXPECT_EQ(ascii[0].x, 2.0f - 0.5f);
    EXPECT_EQ(ascii[3].x, 8.0f - 0.5f) << "the right edge stays at the cell's";
    // 'm' has its cell at 8 less its offset of 1. Its advance is 8 less the kerning of 1, so the
    // kanji starts at 15, and 'a' follows a full 16 later at 31.
    EXPECT_EQ(ascii[6].x, 8.0f - 1.0f - 0.5f);
    // 'm' is followed by a double byte: its advance loses the kerning; the kanji's is kept.
    const auto kanji = VerticesOf(m_Draws[1]);
    EXPECT_EQ(kanji[0].x, 15.0f - 0.5f);
    EXPECT_EQ(ascii[12].x, 15.0f + 16.0f - 0.5f);
}

TEST_F(BasicFontTest, AShortWidthChunkIsRefusedAndNoFontDrawsNothing) {
    std::vector<uint8_t> chunk(QMX_CHUNK_HEADER_SIZE + 40, 0);
    auto* header = reinterpret_cast<QmxChunkHeader*>(chunk.data());
    header->Init();
    header->size = 40;
    header->headerSize = QMX_CHUNK_HEADER_SIZE;
    // Creation still succeeds with a 40-byte table; just the table is dropped, and GetWidthTable()
    // returns null.
    Create(header);
    EXPECT_EQ(QmxGetBasicFont()->GetWidthTable(), nullptr);
    EXPECT_EQ(QmxCreateBasicFont(nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "one basic font";
    EXPECT_EQ(QmxDestroyBasicFont(), 1);
    EXPECT_EQ(QmxDestroyBasicFont(), 0);
    // With no font left, printing must return quietly without drawing.
    QmxDebugPrint(0, 0, "nothing");
    QmxBasicFontPrintBox(0, 0, 0, 100, 100, nullptr, "nothing");
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(BasicFontTest, DamagedWidthChunksAreRefusedWithAMessageAndNeverReadPastTheirBytes) {
    std::string valid(QMX_CHUNK_HEADER_SIZE + QMX_BASIC_FONT_WIDTH_TABLE, '\x06');
    auto* header = reinterpret_cast<QmxChunkHeader*>(valid.data());
    header->Init();
    header->size = QMX_BASIC_FONT_WIDTH_TABLE;
    header->headerSize = QMX_CHUNK_HEADER_SIZE;
    testsupport::SeededMutator mutator(5605);
    testsupport::LogCapture log;
    int kept = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string damaged = mutator.Damage(valid, 4, QMX_CHUNK_HEADER_SIZE, round % 3 == 0);
        // An exact-size copy: a read past its end is the sanitizer's to see.
        std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        log.Clear();
        // The checked form also gets the real byte count, so the sizes claimed by the damaged
        // header can be held against it.
        ASSERT_EQ(QmxCreateBasicFontChecked(&m_Pages[0].list, nullptr, nullptr, nullptr,
                                            reinterpret_cast<const QmxChunkHeader*>(bytes.data()), bytes.size()),
                  1);
        const uint8_t* table = QmxGetBasicFont()->GetWidthTable();
        if (table != nullptr) {
            ++kept;
            // The offset is read from the damaged header, since a changed header size can still be
            // acceptable. The comparison then shows that the table is the one this header points
            // to.
            const uint32_t at = reinterpret_cast<const QmxChunkHeader*>(bytes.data())->GetHeaderSize();
            EXPECT_EQ(std::memcmp(table, bytes.data() + at, QMX_BASIC_FONT_WIDTH_TABLE), 0);
        } else if (!bytes.empty()) {  // an empty copy is no chunk at all
            ++refused;
            EXPECT_NE(log.Text().find("QmxBasicFont"), std::string::npos) << "refused with a message";
        }
        QmxDebugPrint(0, 0, "ok");
        // Destroying the font within the round lets the next creation succeed and ends its use
        // before bytes is freed.
        ASSERT_EQ(QmxDestroyBasicFont(), 1);
    }
    // Both outcomes must occur; if either were absent, one branch of the loop would have checked
    // nothing.
    EXPECT_GT(kept, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(BasicFontTest, BoxBreaksLinesToTheWidthAndStopsAtTheHeight) {
    Create();
    const QmxVector offset{100, 200, 0.5f, 0};
    // Two letters take 16 of the 20 units, and a third would reach 24, so lines break as "ab" and
    // "cd". Two lines of 12 fill the height of 24, and "efg" is dropped. The offset is added to
    // the position, z included.
    QmxBasicFontPrintBox(0, 0, 0, 20, 24, &offset, "abcdefg");
    ASSERT_EQ(m_Draws.size(), 2u) << "two lines of two letters fit 20 x 24";
    for (size_t line = 0; line < 2; ++line) {
        const auto v = VerticesOf(m_Draws[line]);
        ASSERT_EQ(v.size(), 12u);
        EXPECT_EQ(v[0].x, 100.0f - 0.5f);
        EXPECT_EQ(v[0].y, 200.0f + float(line) * 12.0f + 1.0f - 0.5f);
        EXPECT_EQ(v[0].z, 0.5f);
    }
}

TEST_F(BasicFontTest, LongTextIsCutToTheFormattingBuffer) {
    Create();
    const std::string longText(3000, 'x');
    QmxDebugPrint(0, 0, "%s", longText.c_str());
    ASSERT_EQ(m_Draws.size(), 1u);
    // The text is cut to 1023 characters, at six vertices each.
    EXPECT_EQ(m_Draws[0].vertexCount, 1023u * 6);
}

TEST_F(BasicFontTest, DebugTextOpenRendersTheSheetAndCloseRemovesTheFont) {
    ASSERT_EQ(QmxRegisterGameFont(), 1);
    ASSERT_EQ(QmxDebugTextOpen(), 1);
    ASSERT_NE(QmxGetBasicFont(), nullptr);
    EXPECT_EQ(QmxGetBasicFont()->GetAsciiCellWidth(), 8.0f);
    EXPECT_EQ(QmxGetBasicFont()->GetAsciiCellHeight(), 12.0f);
    m_Draws.clear();
    // The second character, 0x889F, belongs to page 2, which has no texture here, so it adds no
    // strip.
    QmxDebugPrint(0, 0, "A\x88\x9f");
    EXPECT_EQ(m_Draws.size(), 1u) << "only the ASCII page has a texture";
    QmxDebugTextClose();
    EXPECT_EQ(QmxGetBasicFont(), nullptr);
}

TEST(QmxBasicFontSheet, FifteenLinesOfSixteenCellsWithTheSubstitutions) {
    std::vector<std::string> lines;
    std::string sheet = kQmxBasicFontSheet;
    // Each pass takes the text before the next "//" and erases it together with the separator. The
    // last line has no separator behind it and is added after the loop.
    for (size_t at; (at = sheet.find("//")) != std::string::npos; sheet.erase(0, at + 2))
        lines.push_back(sheet.substr(0, at));
    lines.push_back(sheet);
    ASSERT_EQ(lines.size(), 15u);
    // Line n holds the cells from 0x20 + 16 * n on. Some characters are replaced: 0x22 shows as an
    // apostrophe, and 0x25, 0x26 and 0x2F as underscores.
    EXPECT_EQ(lines[0], " !'#$__'()*+,-._");
    EXPECT_EQ(lines[3], "PQRSTUVWXYZ[']_") << "fifteen cells: 0x5F stays empty";
    EXPECT_EQ(lines[5], "pqrstuvwxyz{|}~ ");
    for (int i = 6; i < 14; ++i) EXPECT_EQ(lines[size_t(i)], std::string(16, '_'));
    EXPECT_EQ(lines[14], "");
}

TEST(QmxPontelPrintf, SendsOneCutLogLineOnlyWithALink) {
    testsupport::EffectHeap heap;
    EXPECT_EQ(QmxPontelPrintf("no environment"), 0);
    g_QmxEnv = new QmxEnv();
    EXPECT_EQ(QmxPontelPrintf("no link"), 0);
    auto* link = new QmxPontel(4, 1);
    g_QmxEnv->SetLink(link);
    const std::string longText(2000, 'y');
    EXPECT_NE(QmxPontelPrintf("%d %s", 7, longText.c_str()), 0);
    int32_t position = 0;
    std::vector<std::string> sent;
    // FindNext leaves the index of the message it found in position, so the loop steps past it
    // before searching again. The text is copied into sent before the message is released.
    while (QmxMessageBlock* m = link->GetSendBuffer()->FindNext(3, &position)) {
        EXPECT_EQ(m->GetCode(), 2309);
        for (int32_t n = 2; n <= 5; ++n) EXPECT_EQ(QmVariant(m->GetValue(n)).GetInt(), 0) << n;
        sent.emplace_back(QmVariant(m->GetValue(1)).GetString());
        link->GetSendBuffer()->Release(m);
        ++position;
    }
    ASSERT_EQ(sent.size(), 1u);
    // "7 " and 1025 letters make up the 1027 characters kept from a text of 2002.
    EXPECT_EQ(sent[0].size(), 1027u);
    EXPECT_EQ(sent[0].substr(0, 4), "7 yy");
    // The link is detached before it is deleted, so the environment does not hold a dangling
    // pointer when its own turn comes.
    g_QmxEnv->SetLink(nullptr);
    link->DeleteThis(1);
    g_QmxEnv->DeleteThis(1);
    g_QmxEnv = nullptr;
}

}  // namespace
