// The render-target viewer under the manager, with fake techniques and the mouse record set by
// hand: grid, labels, picks, levels and its channel.
#include "app/mouse_input.h"
#include "compositor_test_rig.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/render_target_viewer.h"
#include "render/render_channel_services.h"
#include "scenegfx/font/ka_debug_text.h"

namespace compositortest {
namespace {

// Drives the viewer the way a running frame does: the mouse record is written, the Main task runs,
// and the thumbnails, level and selection are read back from the one viewer instance. Drawing is a
// separate step, and the debug-text observer copies what it prints into a global list. A pick made
// in one frame changes the level in the next, so the tests run frames in pairs, a press and then a
// frame without one. The mouse record, the observer and the printed list are global, so the
// fixture resets them around each test.
struct PrintedLabel {
    int32_t x, y;
    std::string text;
};
std::vector<PrintedLabel> g_ViewerPrinted;
void ViewerRecordPrint(int32_t x, int32_t y, const char* text) { g_ViewerPrinted.push_back({x, y, text}); }

class ViewerTest : public CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        // The record is global, so a button or position left by another test could count as a pick
        // here.
        g_MouseInput = MouseInput{};
        g_ViewerPrinted.clear();
        KaDebugTextSetObserver(ViewerRecordPrint);
        // Thumbnails without textures: the quads are queued but never drawn here.
        for (auto& texture : m_Channels->textures) texture = nullptr;
    }
    void TearDown() override {
        // The observer goes before the base teardown, so nothing printed while the rig is taken
        // down reaches the list.
        KaDebugTextSetObserver(nullptr);
        g_MouseInput = MouseInput{};
        CompositorTest::TearDown();
    }
    // One frame's Main with the cursor and the button-1 bits.
    void Frame(float x, float y, bool pressed, bool held = false) {
        g_MouseInput.position = {x, y, 0.0f};
        g_MouseInput.pressed = pressed ? 0x2 : 0;
        // This groups as (held || pressed) ? 0x2 : 0, so a new press also counts as held, while
        // held alone gives a button kept down since an earlier frame.
        g_MouseInput.held = held || pressed ? 0x2 : 0;
        m_Tasks.RunMain();
    }
    // Labels come in list order, so comparing the vectors checks the order as well as the text.
    static std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (const RenderTargetThumbnail& t : RenderTargetViewer_Get()->GetThumbnails()) labels.push_back(t.label);
        return labels;
    }
};

// Cells are 128 pixels wide and high: 1920 / 128 gives 15 columns, and 1080 / 128 = 8.4 gives 8
// whole rows.
TEST_F(ViewerTest, GridFollowsTheDisplayAndTheSixteenthThumbnailStartsTheSecondRow) {
    const char* argv[] = {"game", "-fullhdtv"};
    ParseDisplayModeOptions(2, argv);
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // The cell positions below rest on this size, so the test stops here if the option did not set
    // it.
    ASSERT_EQ(width, 1920u);
    ASSERT_EQ(height, 1080u);
    std::vector<int32_t> channels;
    // Seventeen outputs, channels 17 to 33, fill the first row of 15 and leave two for the second.
    for (int32_t i = 0; i < 17; ++i) channels.push_back(17 + i);
    UseFake(1, channels);
    CompositorManager* manager = Create();
    Add(manager, {1});
    RenderTargetViewer* viewer = RenderTargetViewer_Get();
    EXPECT_EQ(viewer->GetColumns(), 15);
    EXPECT_EQ(viewer->GetRows(), 8);
    Frame(0, 0, false);
    EXPECT_TRUE(viewer->GetThumbnails().empty()) << "the viewer flag starts cleared";
    manager->FindTechnique(1)->SetViewerFlag(1);
    Frame(0, 0, false);
    const auto& thumbnails = viewer->GetThumbnails();
    ASSERT_EQ(thumbnails.size(), 17u);
    struct Cell {
        size_t index;
        int32_t x, y;
    };
    // Index 14 is the last column, 14 x 128 = 1792. Index 15 wraps to x 0 and y 128.
    for (const Cell& c : {Cell{0, 0, 0}, Cell{1, 128, 0}, Cell{14, 1792, 0}, Cell{15, 0, 128}, Cell{16, 128, 128}}) {
        EXPECT_EQ(thumbnails[c.index].x, c.x) << c.index;
        EXPECT_EQ(thumbnails[c.index].y, c.y) << c.index;
    }
}

TEST_F(ViewerTest, ListsEnabledFlaggedTechniquesWithTheirEnabledPassesNumberedFromZero) {
    UseFake(1, {17, 18, 19});
    UseFake(2, {23});
    UseFake(3, {24});
    CompositorManager* manager = Create();  // 320 x 240: two columns
    Add(manager, {1, 2, 3});
    manager->FindTechnique(1)->SetViewerFlag(1);
    manager->FindTechnique(2)->SetViewerFlag(1);
    manager->FindTechnique(3)->SetViewerFlag(1);
    // Flagged but disabled, so it adds no thumbnail.
    manager->FindTechnique(3)->SetEnabled(0);
    // With the middle pass off, the third takes the number 1: labels count the listed passes, not
    // the pass indices.
    manager->FindTechnique(1)->GetPass(1)->SetEnabled(false);
    // SetUp cleared the other textures, so finding this marker in thumbnail 1 proves that it shows
    // channel 19 and not the disabled pass's 18.
    m_Channels->textures[19] = ColourMarker(19);
    Frame(0, 0, false);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"[ScarEmission]Pass0", "[ScarEmission]Pass1", "[MaterialGlare]Pass0"}));
    const auto& thumbnails = RenderTargetViewer_Get()->GetThumbnails();
    EXPECT_EQ(thumbnails[1].texture, ColourMarker(19)) << "the output of the third pass";
    EXPECT_EQ(thumbnails[2].x, 0);
    EXPECT_EQ(thumbnails[2].y, 128) << "two columns on 320 pixels";
}

TEST_F(ViewerTest, PicksOnlyStrictlyInsideACellOnANewPress) {
    UseFake(1, {17, 18});
    CompositorManager* manager = Create();
    Add(manager, {1});
    manager->FindTechnique(1)->SetViewerFlag(1);
    RenderTargetViewer* viewer = RenderTargetViewer_Get();
    struct Case {
        float x, y;
        bool pressed, held;
        bool picked;
    };
    // The first four cases lie exactly on the edges of cell 0, and x 128, shared with cell 1,
    // picks neither. Then come a held button without a new press, no button, and a point beyond
    // the cells. The picking case must stay last, because its pick would change the level for a
    // case after it.
    const Case cases[] = {
        {0.0f, 64.0f, true, false, false},    {128.0f, 64.0f, true, false, false}, {64.0f, 0.0f, true, false, false},
        {64.0f, 128.0f, true, false, false},  {64.0f, 64.0f, false, true, false},  {64.0f, 64.0f, false, false, false},
        {300.0f, 300.0f, true, false, false}, {0.5f, 127.5f, true, false, true},
    };
    for (const Case& c : cases) {
        Frame(c.x, c.y, c.pressed, c.held);
        EXPECT_EQ(viewer->GetNextLevel(), c.picked ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(viewer->GetLevel(), 0) << "a pick takes effect at the next update";
    }
    EXPECT_EQ(viewer->GetSelectedPass(), manager->FindTechnique(1)->GetPass(0));
}

TEST_F(ViewerTest, LevelsMoveForwardByPicksAndBackWhenTheFlagIsCleared) {
    UseFake(1, {17});
    CompositorManager* manager = Create();
    Add(manager, {1});
    CompositionTechnique* technique = manager->FindTechnique(1);
    technique->SetViewerFlag(1);
    auto* pass = static_cast<testsupport::TestCompositionPass*>(technique->GetPass(0));
    // The viewer lists a picked pass's gathered inputs at level 1, so the pass needs two textures
    // and one Draw before the pick.
    pass->inputTextures = {ColourMarker(3), ColourMarker(4)};
    RenderChannel_RegisterEnv(17, nullptr);  // its Draw only gathers the inputs
    {
        testsupport::PrintCapture quiet;
        pass->Draw();
    }
    RenderTargetViewer* viewer = RenderTargetViewer_Get();
    // The press picks cell 0, and the frame after it moves to level 1.
    Frame(10, 10, true);
    Frame(10, 10, false);
    EXPECT_EQ(viewer->GetLevel(), 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Texture0", "Texture1"}));
    EXPECT_EQ(viewer->GetThumbnails()[1].texture, ColourMarker(4));
    // 138 = 128 + 10 falls in the second column, which is input 1.
    Frame(138, 10, true);  // the second input
    Frame(0, 0, false);
    EXPECT_EQ(viewer->GetLevel(), 2);
    EXPECT_EQ(viewer->GetSelectedInput(), 1);
    EXPECT_TRUE(viewer->GetThumbnails().empty());

    // The way back takes one level a frame: the first update drops the input and asks for level 1,
    // the second reaches it, drops the pass and asks for 0, and the third arrives at 0.
    technique->SetViewerFlag(0);
    Frame(0, 0, false);
    EXPECT_EQ(viewer->GetSelectedInput(), -1);
    EXPECT_EQ(viewer->GetNextLevel(), 1);
    Frame(0, 0, false);
    EXPECT_EQ(viewer->GetLevel(), 1);
    EXPECT_EQ(viewer->GetSelectedPass(), nullptr);
    EXPECT_EQ(viewer->GetNextLevel(), 0);
    Frame(0, 0, false);
    EXPECT_EQ(viewer->GetLevel(), 0);
    EXPECT_TRUE(viewer->GetThumbnails().empty()) << "nothing flagged";
    RenderChannel_RegisterEnv(17, m_Channels->Env(17));
}

TEST_F(ViewerTest, DrawLabelsThumbnailsAndMakesChannel73CurrentEvenWithNothingListed) {
    UseFake(1, {17});
    CompositorManager* manager = Create();
    Add(manager, {1});
    // Starting from another channel shows that the 73 read below was set by the tasks.
    RenderChannel_Select(11);
    m_Tasks.RunMain();
    m_Tasks.RunDraw();
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 73);
    EXPECT_TRUE(g_ViewerPrinted.empty());

    manager->FindTechnique(1)->SetViewerFlag(1);
    Frame(0, 0, false);
    m_Tasks.RunDraw();
    ASSERT_EQ(g_ViewerPrinted.size(), 1u);
    EXPECT_EQ(g_ViewerPrinted[0].text, "[ScarEmission]Pass0");
    EXPECT_EQ(g_ViewerPrinted[0].x, 0);
    EXPECT_EQ(g_ViewerPrinted[0].y, 0);

    // Emptied so that the first entry comes from the draw after the pick.
    g_ViewerPrinted.clear();
    Frame(5, 5, true);
    Frame(0, 0, false);
    m_Tasks.RunDraw();
    ASSERT_FALSE(g_ViewerPrinted.empty());
    EXPECT_EQ(g_ViewerPrinted[0].text, "[ScarEmission]Pass0") << "the picked pass's label";
    // At level 1 the picked pass's label sits 16 pixels above the bottom of the 240-pixel display,
    // at y 224.
    EXPECT_EQ(g_ViewerPrinted[0].y, 240 - 16);
}

// A picked pass whose technique leaves the list is dropped like an unflagged one, without
// following its pointer.
TEST_F(ViewerTest, APickedPassOfARemovedTechniqueIsDropped) {
    UseFake(1, {17});
    UseFake(2, {18});
    CompositorManager* manager = Create();
    Add(manager, {1, 2});
    manager->FindTechnique(1)->SetViewerFlag(1);
    RenderTargetViewer* viewer = RenderTargetViewer_Get();
    Frame(10, 10, true);
    // The pass is selected in the frame of the press itself, before the level changes.
    ASSERT_NE(viewer->GetSelectedPass(), nullptr);
    manager->RemoveTechnique(1);
    // This draw falls between the removal and the next update, while the viewer has not yet had an
    // update in which to drop its pick.
    m_Tasks.RunDraw();
    Frame(0, 0, false);
    EXPECT_EQ(viewer->GetSelectedPass(), nullptr);
    EXPECT_EQ(viewer->GetNextLevel(), 0);
    m_Tasks.RunDraw();
}

}  // namespace
}  // namespace compositortest
