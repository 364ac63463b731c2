// Effect text: the layout the GDI font measures (rules, not pixel widths: the widths come from
// whatever face the machine has), the DDS image and its pixel rule, and the text message's
// modes, reveal and strip vertices.
#include <cstring>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/draw/qmx_text_message.h"
#include "effect/core/qmx_font_server.h"

namespace {

using drawtest::WordOf;

// Registering the game font returns 0 while g_QmxEnv is null, so the base set-up has to run before
// it.
class TextTest : public drawtest::DrawDeviceTest {
protected:
    void SetUp() override {
        DrawDeviceTest::SetUp();
        // A fatal failure inside SetUp makes googletest skip the test body, so no test here runs
        // its layout checks without a registered font.
        ASSERT_EQ(QmxRegisterGameFont(), 1);
    }
    // Glyphs are numbered through the whole text and not per line, so first is the running index
    // where a line begins. The range must lie inside GetGlyphCount, since GetGlyph returns null
    // past it and the result is dereferenced unchecked. An empty range gives 0.
    static float GlyphSum(const QmxFont& font, int32_t first, int32_t count) {
        float sum = 0.0f;
        for (int32_t i = first; i < first + count; ++i) sum += font.GetGlyph(i)->width;
        return sum;
    }
};

// Expectations come from the text and from the font's own glyph widths, so the test holds for
// whatever face is installed. The one fixed measure is the height of 36 for a line without glyphs.
TEST_F(TextTest, LinesGlyphsAndLeadBytesOfTheLayout) {
    struct Case {
        const char* text;
        std::vector<int32_t> lineGlyphs;
        std::vector<uint8_t> glyphBytes;
    };
    const Case cases[] = {
        {"ab//c", {2, 1}, {1, 1, 1}},
        {"\x82\xa0" "ab", {3}, {2, 1, 1}},
        {"a\tb", {2}, {1, 1}},
        {"ab//", {2, 0}, {1, 1}},
        {"x//\x88\x9f//", {1, 1, 0}, {1, 2}},
        {"a/b", {3}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QmxFont font(0);
        ASSERT_FALSE(font.IsFailed());
        ASSERT_EQ(font.SetText(c.text), 1);
        EXPECT_TRUE(font.GetFontObject()->IsReady());
        ASSERT_EQ(font.GetLineCount(), int32_t(c.lineGlyphs.size()));
        ASSERT_EQ(font.GetGlyphCount(), int32_t(c.glyphBytes.size()));
        for (size_t g = 0; g < c.glyphBytes.size(); ++g) EXPECT_EQ(font.GetGlyph(int32_t(g))->byteCount, c.glyphBytes[g]);
        int32_t first = 0, height = 0, widest = 0;
        for (size_t l = 0; l < c.lineGlyphs.size(); ++l) {
            const QmxFontLine* line = font.GetLine(int32_t(l));
            EXPECT_EQ(line->glyphCount, c.lineGlyphs[l]) << "line " << l;
            // The comparison is exact, so a line's width has to be the plain sum of its glyph
            // widths with nothing added between them.
            EXPECT_EQ(line->width, GlyphSum(font, first, line->glyphCount)) << "line " << l;
            if (line->glyphCount == 0) {
                EXPECT_EQ(line->height, 36.0f) << "an empty line takes the font height";
            }
            EXPECT_GT(line->height, 0.0f);
            first += line->glyphCount;
            // Line heights are cut to whole pixels one by one before they are added, and the image
            // height must match that sum, not a rounded total.
            height += int32_t(line->height);
            widest = std::max(widest, int32_t(line->width));
        }
        EXPECT_EQ(font.GetFontObject()->GetImageHeight(), height);
        EXPECT_EQ(font.GetImageWidth(), widest);
        // The count itself is the first index out of range, and both getters answer it with null.
        EXPECT_EQ(font.GetGlyph(font.GetGlyphCount()), nullptr);
        EXPECT_EQ(font.GetLine(font.GetLineCount()), nullptr);
    }
}

// Two lines are used so that the height covers more than one row of text.
TEST_F(TextTest, TheImageIsADdsOfItsSizeThatTheTextureListReads) {
    QmxFont font(0);
    ASSERT_EQ(font.SetText("AB//cd"), 1);
    const uint32_t w = uint32_t(font.GetImageWidth()), h = uint32_t(font.GetFontObject()->GetImageHeight());
    ASSERT_GT(w, 0u);
    // Four bytes per pixel follow 128 bytes of header, which are the 4-byte magic and the 124-byte
    // structure named by the word at offset 4.
    ASSERT_EQ(font.GetImageSize(), w * h * 4 + 128);
    const uint8_t* image = font.GetImage();
    EXPECT_EQ(std::memcmp(image, "DDS ", 4), 0);
    // Pairs of byte offset and expected word. Height stands before width, and the pitch at 20 is
    // the width times 4. The masks at 92 to 104 put alpha in the top byte, which the pixel loop
    // below relies on.
    const std::pair<size_t, uint32_t> words[] = {{4, 124},   {8, 0x100F},  {12, h},           {16, w},
                                                 {20, w * 4}, {24, 0},      {28, 0},           {76, 32},
                                                 {80, 0x41}, {84, 0},       {88, 32},          {92, 0x00FF0000u},
                                                 {96, 0xFF00u}, {100, 0xFFu}, {104, 0xFF000000u}, {108, 0x1000}};
    for (const auto& [offset, value] : words) EXPECT_EQ(WordOf(image, offset), value) << "offset " << offset;
    // A fatal check is used inside the loop so that a broken image stops at its first bad pixel
    // instead of reporting thousands.
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint32_t p = WordOf(image, 128 + i * 4);
        ASSERT_TRUE(p == 0 || (p & 0x00FFFFFFu) == 0x00FFFFFFu) << "white with coverage in alpha, pixel " << i;
    }
    // Reading the bytes back through the texture list shows that the header is accepted by its
    // consumer and does not merely match the table.
    QmTextureList list;
    EXPECT_EQ(list.LoadFromData(image, font.GetImageSize(), nullptr), 1);
    EXPECT_TRUE(list.IsUsable());
}

TEST_F(TextTest, ImageWidthIsKeptAcrossTextsAndEmptyTextsAreRefused) {
    QmxFont font(0);
    ASSERT_EQ(font.SetText("a much wider first text"), 1);
    const int32_t wide = font.GetImageWidth();
    ASSERT_EQ(font.SetText("i"), 1);
    // The image width does not shrink for a shorter text, so code that needs the extent of the
    // current text must take it from the line, as the next check does.
    EXPECT_EQ(font.GetImageWidth(), wide);
    EXPECT_LT(font.GetLine(0)->width, float(wide));
    // A refused text also drops the ready state left by the previous one; the old layout can't be
    // used after a return of 0.
    EXPECT_EQ(font.SetText(""), 0);
    EXPECT_FALSE(font.GetFontObject()->IsReady());
    EXPECT_EQ(font.SetText(nullptr), 0);
    // A lead byte that ends the text stands alone instead of taking the terminator.
    ASSERT_EQ(font.SetText("a\x82"), 1);
    EXPECT_EQ(font.GetGlyphCount(), 2);
    EXPECT_EQ(font.GetGlyph(1)->byteCount, 1);
}

// A pixel whose low 24 bits equal the background's becomes 0. Otherwise it turns white with the
// mean of its three channels as alpha: FF0000 gives 255 / 3 = 0x55, and 010203 gives 6 / 3 = 2.
// The top byte takes no part, so AB000000 still counts as black background.
TEST(QmxFontPixels, BackgroundWhiteAndGreys) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x00000000u, 0u},          {0x00FFFFFFu, 0xFFFFFFFFu}, {0x00404040u, 0x40FFFFFFu},
        {0x00FF0000u, 0x55FFFFFFu}, {0x00010203u, 0x02FFFFFFu}, {0xAB000000u, 0u},
    };
    for (const auto& [dib, image] : cases) EXPECT_EQ(qmxfont::ImagePixel(dib, 0), image) << std::hex << dib;
    // Without the background rule this pixel would have the mean 0x20 and come out as 20FFFFFF.
    EXPECT_EQ(qmxfont::ImagePixel(0x00102030u, 0xFF102030u), 0u) << "the background's colour, not black";
}

// Font id 7 has no loader. The message built on it fails as well, and its SetText returns 0
// instead of reaching into the font.
TEST_F(TextTest, FontWithoutLoaderOrEnvironmentIsFailed) {
    QmxFont unknown(7);
    EXPECT_TRUE(unknown.IsFailed());
    EXPECT_EQ(unknown.SetText("a"), 0);
    EXPECT_EQ(unknown.GetGlyph(0), nullptr);
    EXPECT_EQ(unknown.GetImage(), nullptr);
    QmxTextMessage message(7, nullptr);
    EXPECT_TRUE(message.IsFailed());
    EXPECT_EQ(message.SetText("a"), 0);
    // The global is shared with the fixture, so it is saved here and put back at the end. The
    // checks between are non-fatal on purpose of that order: a fatal one would return early and
    // leave it null.
    QmxEnv* env = g_QmxEnv;
    g_QmxEnv = nullptr;
    QmxFont noEnv(0);
    EXPECT_TRUE(noEnv.IsFailed());
    EXPECT_EQ(QmxRegisterGameFont(), 0);
    g_QmxEnv = env;
}

// Intervals of zero and below both select the whole mode, where the complete image becomes one
// quad.
TEST_F(TextTest, WholeModeLaysOutOneQuadAtTheFirstUpdate) {
    for (float interval : {0.0f, -1.0f}) {
        QmxTextMessage message(0, nullptr);
        ASSERT_FALSE(message.IsFailed());
        message.SetInterval(interval);
        message.SetPosition(100, 50, 0.5f);
        message.SetColor(0x80FF8040u);
        ASSERT_EQ(message.SetText("Hi//there"), 1);
        EXPECT_EQ(message.GetMode(), QMX_TEXT_WHOLE);
        EXPECT_EQ(message.IsDone(), 0);
        // A step of 0 is enough for the first layout here, unlike in the per-line mode, where a
        // step this small does nothing.
        message.Update(0.0f);
        EXPECT_EQ(message.IsDone(), 1);
        ASSERT_EQ(message.GetVertexCount(), 4);
        const QmxFont* font = message.GetFont();
        const float w = float(font->GetImageWidth()), h = float(font->GetFontObject()->GetImageHeight());
        // Rows are x, y, u, v in strip order: top left, top right, bottom left, bottom right.
        const float expected[4][4] = {{100, 50, 0, 0}, {100 + w, 50, 1, 0}, {100, 50 + h, 0, 1}, {100 + w, 50 + h, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            const QmxTextVertex& v = message.GetVertices()[i];
            EXPECT_EQ(v.x, expected[i][0]) << i;
            EXPECT_EQ(v.y, expected[i][1]) << i;
            EXPECT_EQ(v.u, expected[i][2]) << i;
            EXPECT_EQ(v.v, expected[i][3]) << i;
            EXPECT_EQ(v.z, 0.5f);
            EXPECT_EQ(v.colour, 0x80FF8040u);
        }
    }
}

TEST_F(TextTest, PerLineRevealShowsOneMoreGlyphPerIntervalWithTheRightEdgeU) {
    QmxTextMessage message(0, nullptr);
    message.SetInterval(1.0f);
    message.SetPosition(10, 20, 0);
    message.SetLineSpacing(4.0f);
    ASSERT_EQ(message.SetText("ab//c"), 1);
    ASSERT_EQ(message.GetMode(), QMX_TEXT_PER_LINE);
    const QmxFont* font = message.GetFont();
    const float imageWidth = float(font->GetImageWidth());
    // Glyph 2 is the c of the second line, as the line break takes no glyph index.
    const float a = font->GetGlyph(0)->width, b = font->GetGlyph(1)->width, c = font->GetGlyph(2)->width;
    EXPECT_EQ(message.GetVertices()[2].v, 0.5f) << "each line takes 1 / L of the image height";

    // Update k lays out k glyphs (the first none), then reveals one more: (vertex count, width
    // of line 0, width of line 1). The fourth shows all three and ends the reveal; the fifth
    // lays the finished text out again.
    struct Step {
        int32_t vertices;
        float line0, line1;
    };
    const Step steps[] = {{4, 0, 0}, {4, a, 0}, {4, a + b, 0}, {8, a + b, c}, {8, a + b, c}};
    for (size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(k);
        // Checked before the step, so it turns 1 at k = 4 because the update at k = 3 ended the
        // reveal.
        EXPECT_EQ(message.IsDone(), k == 4 ? 1 : 0);
        message.Update(1.0f);
        ASSERT_EQ(message.GetVertexCount(), steps[k].vertices);
        const QmxTextVertex* v = message.GetVertices();
        EXPECT_EQ(v[1].x - v[0].x, steps[k].line0);
        // The right edge moves in x and u together, which uncovers the glyphs without squeezing
        // them. The limit of 1 covers a sum that rounds past the image width.
        EXPECT_FLOAT_EQ(v[1].u, std::min(steps[k].line0 / imageWidth, 1.0f));
        EXPECT_EQ(v[3].u, v[1].u) << "both right vertices";
        if (steps[k].vertices == 8) {
            EXPECT_EQ(v[5].x - v[4].x, steps[k].line1);
            EXPECT_EQ(v[4].y, 20.0f + 36.0f + 4.0f) << "font height plus spacing per line";
        }
    }
    EXPECT_EQ(message.IsDone(), 1);
    EXPECT_EQ(message.GetRevealed(), 3);
    message.Update(0.0f);
    EXPECT_EQ(message.GetVertexCount(), 8) << "a step below 1e-7 does nothing";
}

TEST_F(TextTest, ShowAllAndSetRevealedBounds) {
    QmxTextMessage message(0, nullptr);
    message.SetInterval(2.0f);
    message.SetPosition(5, 0, 0);
    ASSERT_EQ(message.SetText("abc//de"), 1);
    // No Update has run yet: ShowAll lays the text out by itself.
    message.ShowAll();
    EXPECT_EQ(message.GetRevealed(), 5);
    const QmxFont* font = message.GetFont();
    for (int32_t line = 0; line < 2; ++line) {
        const QmxTextVertex* v = message.GetVertices() + line * 4;
        EXPECT_EQ(v[1].x, 5.0f + font->GetLine(line)->width);
        EXPECT_EQ(v[3].x, v[1].x);
        EXPECT_FLOAT_EQ(v[1].u, font->GetLine(line)->width / float(font->GetImageWidth()));
    }
    // These run in order on one message. When 6 and -1 are tried, 5 glyphs are already revealed,
    // and neither value moves the count outside 0 to 5.
    const std::pair<int32_t, int32_t> reveals[] = {{0, 0}, {3, 3}, {5, 5}, {6, 5}, {-1, 5}};
    for (const auto& [n, revealed] : reveals) {
        message.SetRevealed(n);
        EXPECT_EQ(message.GetRevealed(), revealed) << n;
    }
}

TEST_F(TextTest, DrawAddsTheRecordsAsPixelVerticesOfOneScreenStrip) {
    QmxTextMessage message(0, nullptr);
    message.SetInterval(0.0f);
    message.SetPosition(8, 16, 0.25f);
    ASSERT_EQ(message.SetText("Ok"), 1);
    EXPECT_EQ(message.Draw(nullptr), 0) << "nothing laid out yet";
    message.Update(1.0f);
    // Earlier recorded draws are dropped so that the size check below counts this Draw alone.
    m_Draws.clear();
    ASSERT_EQ(message.Draw(nullptr), 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLESTRIP);
    const auto drawn = drawtest::VerticesOf(m_Draws[0]);
    ASSERT_EQ(drawn.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const QmxTextVertex& v = message.GetVertices()[i];
        // Direct3D 9 puts pixel centres on whole coordinates, so the half pixel shift lines texels
        // up with pixels: x = 8 is drawn at 7.5.
        EXPECT_EQ(drawn[i].x, v.x - 0.5f) << i;
        EXPECT_EQ(drawn[i].y, v.y - 0.5f) << i;
        EXPECT_EQ(drawn[i].u, v.u) << i;
        // SetColor was not called, so this is the default colour, opaque white.
        EXPECT_EQ(drawn[i].colour, 0xFFFFFFFFu);
    }
    ASSERT_NE(message.GetTextureList(), nullptr);
    EXPECT_TRUE(message.GetTextureList()->IsUsable());
}

}  // namespace
