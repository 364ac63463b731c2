// The arbiter root's debug display on a capture device: its lines, their cells and the data
// control's file listing, compared glyph for glyph with the same texts printed at those cells.
#include <string>
#include <utility>
#include <vector>

#include "../core/draw/draw_fixture.h"
#include "arbiter_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_basic_font.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_qdt_dispatcher.h"

namespace arbiter_display_test {

using arbitertest::ArbiterDef;
using arbitertest::ArbiterSet;
using arbitertest::ChildCut;
using arbitertest::Second;
using testsupport::LoggingNode;

// The scene graph over the draw fixture's environment, with the debug text's font over one
// blank page of the font's own image form.
class ArbiterDisplayTest : public drawtest::DrawDeviceTest {
protected:
    // The order matters: the draw device and kernel environment come first, then the dispatchers,
    // then the types registered with them, and the top node last, when all of this is in place.
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        DrawDeviceTest::SetUp();
        QmxEffectSystem_SetKernelEnv(new QmxKernelEnv());
        QmxCreateDataTransfer();
        ASSERT_NE(QmxCreateCoreDispatcher(), nullptr);
        ASSERT_EQ(QmxRegisterBuiltinCores(), 1);
        QmxCreateEscDispatcher();
        QmxCreateMomDispatcher();
        ASSERT_NE(QmxQdtDispatcher_Create(), nullptr);
        ASSERT_GT(QmxRegisterEssenceTypes(), 0);
        ASSERT_GT(QmxRegisterMomentumTypes(), 0);
        ASSERT_EQ(QmxRegisterNodeTypes(), 1);
        ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, &LoggingNode::TypeId), 1);
        // The buffer is a header followed by 16 x 16 pixels of four bytes, all 0xFF; the header is
        // then written over its start.
        std::vector<uint8_t> image(QMX_FONT_DDS_HEADER_SIZE + 16 * 16 * 4, 0xFF);
        qmxfont::WriteDdsHeader(image.data(), 16, 16);
        ASSERT_EQ(m_Page.LoadFromData(image.data(), static_cast<uint32_t>(image.size()), nullptr), 1);
        // One page serves all four slots. It is a fixture member, so it outlives the font, which
        // TearDown destroys explicitly.
        ASSERT_EQ(QmxCreateBasicFont(&m_Page, &m_Page, &m_Page, &m_Page, nullptr), 1);
        m_Top = std::make_unique<LoggingNode>(nullptr, 0);
    }
    void TearDown() override {
        // Nodes go before the data set they were made from, and both before the dispatchers, which
        // are then destroyed in the reverse of their creation.
        m_Top.reset();
        m_Set.reset();
        QmxDestroyBasicFont();
        QmxQdtDispatcher_Destroy();
        QmxDestroyMomDispatcher();
        QmxDestroyEscDispatcher();
        QmxDestroyCoreDispatcher();
        QmxDestroyDataTransfer();
        // The pointer is kept because the next call clears the global. It can be null when SetUp
        // stopped early.
        QmxKernelEnv* kernel = g_QmxKernelEnv;
        QmxEffectSystem_SetKernelEnv(nullptr);
        if (kernel != nullptr) kernel->DeleteThis(1);
        DrawDeviceTest::TearDown();
    }
    // What the root's display draws, beside the same lines printed by hand at their cells.
    void ExpectDisplay(QdtArbiterRoot* root, const std::vector<std::pair<std::pair<int, int>, std::string>>& lines) {
        m_Draws.clear();
        root->Draw(nullptr, nullptr, 0);
        // The copy is taken before the list is cleared for the reference lines, which are captured
        // into the same list.
        const std::vector<xwtest::CapturedDraw> shown = m_Draws;
        m_Draws.clear();
        // The reference text needs the same 10 x 20 glyph size as the display, or the vertices
        // would differ even with equal text.
        QmxDebugSetFontSize(10, 20);
        for (const auto& [cell, text] : lines) QmxDebugPrint(cell.first, cell.second, "%s", text.c_str());
        // Equal counts are required first, since the loop indexes both lists; this also catches
        // extra or absent glyphs.
        ASSERT_EQ(shown.size(), m_Draws.size());
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].vertices, m_Draws[i].vertices) << i;
    }

    QmTextureList m_Page;
    std::unique_ptr<ArbiterSet> m_Set;
    std::unique_ptr<LoggingNode> m_Top;
};

TEST_F(ArbiterDisplayTest, TheDisplayListsEveryCutAndTheLoadedFilesAtItsPosition) {
    ArbiterDef def = arbitertest::TwoCuts();
    def.second = Second::File;
    // The second entry refers to item 1, the file, so cut 1 holds cutfile.pfc as well as cut 2.
    def.cuts[0].entries = {arbitertest::Entry{0, 0}, arbitertest::Entry{1, 0}};
    m_Set = std::make_unique<ArbiterSet>(def);
    m_Set->control->SetFolder("cuts/");
    QmxQuimbel* made = m_Top->MakeTree(m_Set->control, 0, -1);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetType(), QMX_NODE_TYPE_ARBITER_ROOT);
    auto* root = static_cast<QdtArbiterRoot*>(made);
    QdtArbiterCut* first = ChildCut(root, 10);
    ASSERT_NE(first, nullptr);
    QdtArbiterCut* waiting = arbitertest::CutOf(root->MakeCut(11));
    QdtArbiterCut* disabled = arbitertest::CutOf(root->MakeCut(12));
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(m_Set->control->Find("cutfile.pfc"), nullptr);
    ASSERT_EQ(m_Set->control->Find("cutfile.pfc")->useCount, 2) << "held by cuts 1 and 2";
    // Cut 3 gets a start request and the disabled status together; the display must still say WAIT
    // for it.
    disabled->RequestStart();
    disabled->SetStatus(disabled->GetStatus() | QMX_ST_DISABLED);

    m_Draws.clear();
    root->Draw(nullptr, nullptr, 0);
    EXPECT_TRUE(m_Draws.empty()) << "off until switched on";

    root->SetDebugDisplay(1);
    root->SetDebugPosition(3, 4);
    // The lines run down from the chosen cell, one row each, while the file listing stays at
    // column 0, rows 20 and 21. The numbers around the file name are its index and its use count
    // of 2.
    ExpectDisplay(root, {{{3, 4}, "[Arbiter] FINISH 0"},
                         {{3, 5}, "[Playing Cut]"},
                         {{3, 6}, "[No:0][CUT:1 ][ST:7 ]:RUN"},
                         {{3, 7}, "[No:1][CUT:2 ][ST:-1 ]:WAIT"},
                         {{3, 8}, "[No:2][CUT:3 ][ST:-1 ]:WAIT"},
                         {{0, 20}, "[Store Resource Dir:cuts/]"},
                         {{0, 21}, "0:cutfile.pfc:2"}});

    // The title prints the flag's own value, so a finished root shows 16 and not 1.
    root->AddFlags(QDT_CUT_FINISHED);
    // Clearing the start request turns cut 1 from RUN to WAIT although its state number stays 7,
    // so the word does not come from the state.
    first->ClearStart();
    root->SetDebugPosition(0, 0);
    ExpectDisplay(root, {{{0, 0}, "[Arbiter] FINISH 16"},
                         {{0, 1}, "[Playing Cut]"},
                         {{0, 2}, "[No:0][CUT:1 ][ST:7 ]:WAIT"},
                         {{0, 3}, "[No:1][CUT:2 ][ST:-1 ]:WAIT"},
                         {{0, 4}, "[No:2][CUT:3 ][ST:-1 ]:WAIT"},
                         {{0, 20}, "[Store Resource Dir:cuts/]"},
                         {{0, 21}, "0:cutfile.pfc:2"}});
}

}  // namespace arbiter_display_test
