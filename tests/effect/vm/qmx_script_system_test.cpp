// The shared script system: one instance at most, runs on its kernel, and the two debug displays
// read through a capture of what they print.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"
#include "framework/memory/arena.h"
#include "support/effect/effect_heap.h"
#include "support/effect/vxl_assembler.h"

namespace {

using testsupport::VxlAssembler;

// Collects what one display call draws, for the tests to compare as a whole. Rows are keyed by
// number, so a row that prints nothing shows up as a missing key.
struct Printed {
    std::vector<std::pair<float, float>> fontSizes;
    std::vector<std::vector<float>> rects;
    std::vector<uint32_t> colours;
    std::map<int32_t, std::string> rows;  // row -> text
    std::vector<int32_t> columns;
};
// The output callbacks are plain function pointers with no context argument, so they reach the
// current test's record through this global. It is set only between SetUp and TearDown.
Printed* g_Printed = nullptr;

void CaptureFont(float w, float h) {
    g_Printed->fontSizes.emplace_back(w, h);
}
void CaptureRect(float x, float y, float w, float h, uint32_t colour) {
    g_Printed->rects.push_back({x, y, w, h});
    g_Printed->colours.push_back(colour);
}
void CapturePrint(int32_t column, int32_t row, const char* text) {
    // The map would silently replace an earlier text, so a second print to the same row is
    // reported here.
    EXPECT_EQ(g_Printed->rows.count(row), 0u) << "row " << row << " printed twice";
    g_Printed->rows[row] = text;
    g_Printed->columns.push_back(column);
}
const QmxScriptDisplayOutput kCapture = {&CaptureFont, &CaptureRect, &CapturePrint};

class ScriptSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        heap = std::make_unique<testsupport::EffectHeap>(4u << 20);
        g_Printed = &printed;
        QmxScriptSetDisplayOutput(&kCapture);
    }
    void TearDown() override {
        // The capture is detached before the pointer is cleared, so no callback can run with a
        // null record.
        QmxScriptSetDisplayOutput(nullptr);
        g_Printed = nullptr;
        QmxScriptSystem::Destroy();
        heap.reset();
    }
    std::unique_ptr<testsupport::EffectHeap> heap;
    Printed printed;
};

TEST_F(ScriptSystemTest, OneSystemAtMostAndRunsOnlyWhenItExists) {
    VxlAssembler a;
    a.Module("main", 0);
    // WAIT splits the script over two runs: the first returns waiting, the second reaches RETURN
    // and ends.
    a.Code("PUSH_IMM 1; WAIT; RETURN");
    const std::vector<uint8_t> image = a.Build();
    VxlScript script(image.data(), image.size(), "s", nullptr, 0);
    ASSERT_TRUE(script.IsReady());

    EXPECT_EQ(QmxScriptSystem::Get(), nullptr);
    EXPECT_EQ(QmxScriptSystem::GetKernel(), nullptr);
    // Zero is the answer both without a system and, further down, for a null script.
    EXPECT_EQ(QmxScriptSystem::RunScript(&script), 0);
    EXPECT_EQ(script.GetPc(), 0u) << "the script did not advance";

    EXPECT_EQ(QmxScriptSystem::Create(), 1);
    QmxScriptSystem* first = QmxScriptSystem::Get();
    ASSERT_NE(first, nullptr);
    VxlKernel* kernel = QmxScriptSystem::GetKernel();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->GetParamCount(), QMX_SCRIPT_SYSTEM_PARAMS);
    EXPECT_EQ(QmxScriptSystem::Create(), 1);
    EXPECT_EQ(QmxScriptSystem::Get(), first) << "a second create keeps the system";
    EXPECT_EQ(QmxScriptSystem::GetKernel(), kernel);

    EXPECT_EQ(QmxScriptSystem::RunScript(nullptr), 0);
    EXPECT_EQ(QmxScriptSystem::RunScript(&script), VXL_STATE_WAITING);
    EXPECT_EQ(kernel->GetScript(), &script);
    EXPECT_EQ(QmxScriptSystem::RunScript(&script), VXL_STATE_ENDED);

    QmxScriptSystem::Destroy();
    EXPECT_EQ(QmxScriptSystem::Get(), nullptr);
    EXPECT_EQ(QmxScriptSystem::RunScript(&script), 0);
}

TEST_F(ScriptSystemTest, TheKernelDisplayShowsEachParameterByItsType) {
    QmxScriptSystem::DrawKernelParams(2, 3);
    EXPECT_TRUE(printed.rows.empty() && printed.rects.empty()) << "nothing without a system";

    ASSERT_EQ(QmxScriptSystem::Create(), 1);
    VxlKernel* kernel = QmxScriptSystem::GetKernel();
    // Seven parameters but only six are set. The last keeps its default and prints as 0.
    ASSERT_EQ(kernel->SetParamCount(7), 1);
    kernel->GetParam(0)->SetFloat(1.5f);
    kernel->GetParam(1)->SetString("abc");
    kernel->GetParam(2)->SetInt(-7);
    kernel->GetParam(3)->SetUnsigned(12);
    // Fixed values count 4096 as 1.0, so 0x5000 = 20480 prints as 20480 / 4096 = 5.
    kernel->GetParam(4)->SetFixed(0x5000);
    kernel->GetParam(5)->SetData("xy", 2);
    QmxScriptSystem::DrawKernelParams(2, 3);

    ASSERT_EQ(printed.fontSizes.size(), 1u);
    EXPECT_EQ(printed.fontSizes[0], std::make_pair(10.0f, 15.0f));
    ASSERT_EQ(printed.rects.size(), 1u);
    // With 10 by 15 cells, text at column 2, row 3 gets a box one cell further out: x = (2 - 1) *
    // 10 = 10 and y = (3 - 1) * 15 = 30. The size is 22 by 11 cells, so it covers rows 2 to 12
    // around the text in rows 3 to 11.
    EXPECT_EQ(printed.rects[0], (std::vector<float>{10.0f, 30.0f, 220.0f, 165.0f}));
    EXPECT_EQ(printed.colours[0], 0x77000000u);
    const std::map<int32_t, std::string> expected = {
        {3, "Vexlion Global Param"},  {5, "PARAM[00] = 1.500000"}, {6, "PARAM[01] = abc"},
        {7, "PARAM[02] = -7"},        {8, "PARAM[03] = 12"},       {9, "PARAM[04] = 5"},
        {11, "PARAM[06] = 0"},
    };
    EXPECT_EQ(printed.rows, expected) << "the data buffer in row 10 prints nothing";
    for (int32_t column : printed.columns) EXPECT_EQ(column, 2);
}

// No system is created in this test: the script display works from the script it is given and
// draws nothing for a null one.
TEST_F(ScriptSystemTest, TheScriptDisplayListsGlobalsThenLocals) {
    QmxScriptSystem::DrawScriptParams(nullptr, 1, 1);
    EXPECT_TRUE(printed.rows.empty());

    VxlAssembler a;
    a.Globals(3);
    a.Module("main", 2);
    a.Code("RETURN");
    a.Init(0, 31, 42);
    a.Init(1, 35, a.String("hi"));
    const std::vector<uint8_t> image = a.Build();
    VxlScript script(image.data(), image.size(), "s", nullptr, 0);
    ASSERT_TRUE(script.IsReady());
    // Here a data buffer prints a fixed text, unlike the kernel display, which leaves its row
    // empty.
    script.GetGlobal(2)->SetData("abc", 3);
    script.GetLocal(0)->SetFloat(0.25f);
    // Type code 7 is one the display has no text for, so row 19 stays empty.
    script.GetLocal(1)->SetTextAs("pooled", 7);

    QmxScriptSystem::DrawScriptParams(&script, 4, 10);
    ASSERT_EQ(printed.fontSizes.size(), 1u);
    EXPECT_EQ(printed.fontSizes[0], std::make_pair(8.0f, 8.0f));
    ASSERT_EQ(printed.rects.size(), 1u);
    // The cells are 8 by 8 here: x = (4 - 1) * 8 = 24, y = (10 - 1) * 8 = 72, and the size is 22
    // by 13 cells.
    EXPECT_EQ(printed.rects[0], (std::vector<float>{24.0f, 72.0f, 176.0f, 104.0f}));
    EXPECT_EQ(printed.colours[0], 0x77000000u);
    const std::map<int32_t, std::string> expected = {
        {10, "Vexlion Script Param"}, {12, "[GLOBAL]"},          {13, "PARAM[00] = 42"},
        {14, "PARAM[01] = hi"},       {15, "PARAM[02] = DATA BUFFER"}, {17, "[LOCAL]"},
        {18, "PARAM[00] = 0.250000"},
    };
    EXPECT_EQ(printed.rows, expected) << "a local of another type prints nothing in its row";
}

}  // namespace
