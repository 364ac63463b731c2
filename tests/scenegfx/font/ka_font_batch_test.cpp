#include <gtest/gtest.h>

#include <vector>

#include "framework/text/ml_text.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/font/ka_font.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "support/scenegfx/draw_fixture.h"
#include "datakit/font_writer.h"

namespace {

using testsupport::Bytes;

class KaFontBatchTest : public testsupport::LayerDrawTest {};

TEST_F(KaFontBatchTest, TextureChangesRestartTheBatch) {
    std::vector<Bytes> glyphs(96, Bytes(8, 0xFF));
    Bytes page = testsupport::MakePageImage(8, 8, 2, false, glyphs);
    std::vector<Bytes> first(480);
    Bytes cache = testsupport::MakeCacheSource(16, 16, 2, first, {}, {});
    KaFont* font = KaFontCreateChecked(KaFontBlob{page.data(), page.size()}, KaFontBlob{cache.data(), cache.size()}, {}, {});
    ASSERT_NE(font, nullptr);
    MlText grid(6, 1, nullptr);  // the default font
    ASSERT_EQ(grid.m_Font, static_cast<KaTextFont*>(font));
    grid.Print("ab\x81\x41" "c");
    grid.Draw();
    // Pass 0 draws the Shift-JIS glyph from the cache, pass 1 the three characters from the page.
    ASSERT_EQ(m_Env->GetEntryCount(), 2);
    auto runs = [&](int32_t entry) {
        int32_t n = 0;
        const auto* header = static_cast<const KaPrimBatchHeader*>(m_Env->GetEntry(entry)->GetData());
        EXPECT_EQ(header->closed, 1);
        for (const KaPrimRun* run = header->firstRun; run != nullptr; run = run->next) {
            EXPECT_EQ(run->state.program, 3);
            EXPECT_EQ(run->state.translucent, 1);
            EXPECT_EQ(run->count, 4);
            ++n;
        }
        return n;
    };
    EXPECT_EQ(runs(0), 1);
    EXPECT_EQ(runs(1), 3);
    const auto* header = static_cast<const KaPrimBatchHeader*>(m_Env->GetEntry(1)->GetData());
    const auto* v = static_cast<const KaPrimStoredPCT*>(header->firstRun->vertices);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);  // draw mode 7: white
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 8.0f);
    KaFontDestroy();
}

}  // namespace
