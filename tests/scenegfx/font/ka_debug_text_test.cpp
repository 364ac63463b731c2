#include "scenegfx/font/ka_debug_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/framework/print_capture.h"
#include "support/scenegfx/draw_fixture.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/debugtext/xw_debug_print.h"

namespace {

class KaDebugTextTest : public testsupport::LayerTest {};

TEST_F(KaDebugTextTest, StateStackSavesAndRestoresAndReportsMisuse) {
    testsupport::ReportRecorder reports;
    KaDebugTextSetColor(0xFF102030u);
    KaDebugTextSetCharSize(8);
    EXPECT_EQ(KaDebugTextPopState(), 0);
    EXPECT_TRUE(reports.Has(3, 85));
    EXPECT_EQ(KaDebugTextGetColor(), 0xFF102030u);
    EXPECT_EQ(KaDebugTextGetCharWidth(), 8);

    ASSERT_EQ(KaDebugTextPushState(), 1);
    KaDebugTextSetColor(0x80FFFFFFu);
    KaDebugTextSetCharWidth(12);
    KaDebugTextSetCharHeight(20);
    ASSERT_EQ(KaDebugTextPushState(), 1);
    EXPECT_EQ(KaDebugTextStackDepth(), 2);
    KaDebugTextSetCharSize(4);
    EXPECT_EQ(KaDebugTextPopState(), 1);
    EXPECT_EQ(KaDebugTextGetCharWidth(), 12);
    EXPECT_EQ(KaDebugTextGetCharHeight(), 20);
    EXPECT_EQ(KaDebugTextPopState(), 1);
    EXPECT_EQ(KaDebugTextGetColor(), 0xFF102030u);
    EXPECT_EQ(KaDebugTextGetCharHeight(), 8);

    // A stack left at the frame end is reported and dropped with the frame's memory.
    KaDebugTextPushState();
    reports.Clear();
    KaEndFrame();
    EXPECT_TRUE(reports.Has(3, 86));
    EXPECT_EQ(KaDebugTextStackDepth(), 0);
    reports.Clear();
    KaBeginFrame();
    KaEndFrame();
    EXPECT_FALSE(reports.Has(3, 86));
}

TEST_F(KaDebugTextTest, ZeroCharacterSizesAreRefused) {
    testsupport::PrintCapture capture;
    KaDebugTextSetCharSize(16);
    for (void (*set)(int32_t) : {KaDebugTextSetCharSize, KaDebugTextSetCharWidth, KaDebugTextSetCharHeight}) {
        capture.Clear();
        set(0);
        EXPECT_NE(capture.Text().find("refused"), std::string::npos);
    }
    EXPECT_EQ(KaDebugTextGetCharWidth(), 16);
    EXPECT_EQ(KaDebugTextGetCharHeight(), 16);
    EXPECT_EQ(KaDebugPrintf(100, 100, "%d", 5), 0);  // no division by a zero size
}

class KaDebugTextPrinterTest : public testsupport::LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        m_Chars.assign(xwGetDebugPrintBufferSize(16), 0);
        KaDebugTextInit(m_Chars.data(), static_cast<int32_t>(m_Chars.size()), m_Format, sizeof m_Format, 16);
    }
    void TearDown() override {
        KaDebugTextEnd();  // before the device goes
        LayerDrawTest::TearDown();
    }
    std::vector<uint8_t> m_Chars;
    char m_Format[8] = {};
};

TEST_F(KaDebugTextPrinterTest, PrintfQueuesAtTheCellOfThePosition) {
    KaDebugTextSetCharSize(16);
    KaDebugTextSetColor(0x80FF0000u);
    EXPECT_EQ(xwGetDebugPrintColor(), 0x80FF0000u);
    EXPECT_EQ(KaDebugPrintf(40, 33, "ab%d", 12345), 0);
    EXPECT_STREQ(m_Format, "ab12345");  // at most the buffer size minus one
    EXPECT_EQ(xwGetDebugPrintCount(), 7);
    const auto* records = reinterpret_cast<const XwDebugChar*>(m_Chars.data());
    EXPECT_FLOAT_EQ(records[0].m_X, 2 * 16.0f);
    EXPECT_FLOAT_EQ(records[0].m_Y, 2 * 16.0f);

    KaDebugTextDisable();
    std::memset(m_Format, 0, sizeof m_Format);
    EXPECT_EQ(KaDebugPrintf(0, 0, "zz"), 0);
    EXPECT_STREQ(m_Format, "");  // nothing formatted
    EXPECT_EQ(xwGetDebugPrintCount(), 7);
    KaDebugTextEnable();
}

}  // namespace
