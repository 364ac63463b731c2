// What the mask and the feel root put on the screen: the mask's translucent debug rectangle (and
// nothing else), and the feel root's cursor position through the debug text.
#include <string>
#include <vector>

#include "../core/draw/draw_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_basic_font.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qdt_mask.h"
#include "effect/scene/qmx_cores.h"
#include "quimbel_fixture.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"

namespace {

using drawtest::VerticesOf;
using scenetest::BoundSet;
using scenetest::Logging;
using testsupport::LoggingNode;
using testsupport::SceneNode;

// Fixture for tests that draw scene nodes on the captured draw device. It brings up the arena, the
// device, both dispatchers and the node types, and gives LoggingNode a log through the static
// s_Log, which all logging nodes of a test share.
class DrawNodesTest : public drawtest::DrawDeviceTest {
protected:
    void SetUp() override {
        // The arena comes before the base SetUp, and each dispatcher is created before anything is
        // registered with it.
        ASSERT_TRUE(arena::Init());
        DrawDeviceTest::SetUp();
        ASSERT_NE(QmxCreateCoreDispatcher(), nullptr);
        ASSERT_EQ(QmxRegisterBuiltinCores(), 1);
        ASSERT_NE(QmxQdtDispatcher_Create(), nullptr);
        ASSERT_EQ(QmxRegisterNodeTypes(), 1);
        ASSERT_EQ(QmxQdtDispatcher::Register(&LoggingNode::Create, &LoggingNode::TypeId), 1);
        LoggingNode::s_Log = &m_Log;
    }
    void TearDown() override {
        // The static pointer is cleared first because m_Log dies with the fixture. The rest goes
        // down in the reverse order of SetUp.
        LoggingNode::s_Log = nullptr;
        QmxQdtDispatcher_Destroy();
        QmxDestroyCoreDispatcher();
        DrawDeviceTest::TearDown();
    }
    testsupport::NodeLog m_Log;
};

// Builds a mask record with one logging child, number 3, so that a test can see from the log
// whether the subtree under the mask was drawn.
SceneNode MaskWithChild(uint32_t flags) {
    SceneNode node = scenetest::MaskRecord(flags);
    node.children = {scenetest::WithCore(Logging(3), {})};
    // This assignment replaces the child's flags as a whole; it does not add to them.
    node.children[0].base.flags = QMX_NODE_FLAG_SCHEDULED;
    node.base.coreType = 2;
    node.base.coreParams = testsupport::SceneCoreParams{}.Words();
    return node;
}

// Records the mask operations it is given.
class RecordingMask : public QmxMaskBase {
public:
    explicit RecordingMask(std::vector<std::string>* calls) : m_Calls(calls) {}
    // The floats are cut to whole numbers so that calls can be compared as plain strings: (10, 20)
    // with texture position (0, 1) is logged for corner 0 as "corner 0 10,20 0,1".
    void SetCorner(int32_t n, float x, float y, float u, float v) override {
        m_Calls->push_back("corner " + std::to_string(n) + " " + std::to_string(static_cast<int>(x)) + "," +
                           std::to_string(static_cast<int>(y)) + " " + std::to_string(static_cast<int>(u)) + "," +
                           std::to_string(static_cast<int>(v)));
    }
    // A missing world matrix gives a different string, so expecting "begin" also proves that a
    // matrix was passed.
    void Begin(const QmxMatrix* world, void*) override { m_Calls->push_back(world != nullptr ? "begin" : "begin none"); }
    void End() override { m_Calls->push_back("end"); }

private:
    // Borrowed from the test. It is used in the three overrides alone, not on destruction, so the
    // list must be alive whenever the mask is given corners or drawn.
    std::vector<std::string>* m_Calls;
};

TEST_F(DrawNodesTest, AMaskWithTheDebugBitDrawsItsTranslucentRectangleAndChangesNothingElse) {
    std::vector<std::string> logs;
    // The debug bit comes first, so logs[0] is the run with the rectangle and logs[1] the run
    // without it.
    for (uint32_t flags : {QMX_NODE_FLAG_DEBUG, 0u}) {
        BoundSet set({MaskWithChild(flags)});
        LoggingNode top(nullptr, 0);
        auto* mask = static_cast<QdtMask*>(top.MakeTree(set.control, 0, 0));
        ASSERT_NE(mask, nullptr);
        ASSERT_FALSE(mask->IsFailed());
        EXPECT_EQ(mask->IsEnvironmentNode(), 1);
        EXPECT_STREQ(mask->GetName(), "Mask");
        std::vector<std::string> calls;
        mask->ReplaceMask(new RecordingMask(&calls));
        // The four corners arrive during ReplaceMask itself, before any pass has run.
        EXPECT_EQ(calls, (std::vector<std::string>{"corner 0 10,20 0,0", "corner 1 10,60 0,1", "corner 2 50,20 1,0",
                                                   "corner 3 40,30 1,1"}));
        // Drops the corner calls and whatever was logged while the tree was made, so that what
        // follows holds the passes and the draw alone.
        calls.clear();
        m_Log.Clear();
        QmxQuimbel::StartPass(&top, nullptr);
        QmxQuimbel::UpdatePass(&top, nullptr);
        // Cleared after the start and update passes, so the captured draws come from DrawTree
        // alone.
        m_Draws.clear();
        top.DrawTree(nullptr, nullptr, 1);
        logs.push_back(m_Log.Joined());
        EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"})) << "around the subtree";
        if (flags != 0) {
            ASSERT_EQ(m_Draws.size(), 1u);
            const auto v = VerticesOf(m_Draws[0]);
            ASSERT_EQ(v.size(), 4u);
            // Strip order: left top, left bottom, right top, right bottom. The rectangle spans x
            // 10 to 50 and y 20 to 50.
            const float expected[4][2] = {{10, 20}, {10, 50}, {50, 20}, {50, 50}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(v[i].x, expected[i][0]) << i;
                EXPECT_EQ(v[i].y, expected[i][1]) << i;
                EXPECT_EQ(v[i].z, -1.0f);
                EXPECT_EQ(v[i].colour, QMX_MASK_DEBUG_COLOUR);
            }
        } else {
            EXPECT_TRUE(m_Draws.empty()) << "the mask object is empty: nothing to see";
        }
    }
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], logs[1]) << "the subtree is drawn alike with and without the debug bit";
    // Guards the comparison above: two empty logs would be equal too, so the child's draw entry
    // has to be present.
    EXPECT_NE(logs[0].find("draw 3 p1"), std::string::npos);
}

// Makes a feel root before and after the input back end starts, then compares its output with a
// direct debug print of the same text, so no glyph positions are written out here.
TEST_F(DrawNodesTest, AFeelRootPrintsTheMousePositionOnlyWithTheInputBackEnd) {
    LoggingNode node(nullptr, 1);
    CorFeelRoot without(&node, 1, 0, 0);
    EXPECT_TRUE(without.IsFailed());

    // A made-up handle. The same value is noted as the foreground window and passed to the device
    // start-up.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5170));
    dinput::UseScriptedInput(true);
    dinput::InputHub& hub = dinput::Hub();
    hub.Reset();
    hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    win32::NoteForegroundWindow(window);
    ASSERT_EQ(QmxInputDevicesInit(window), 1);
    // The debug text's font over one blank page of the font's own image form.
    std::vector<uint8_t> image(QMX_FONT_DDS_HEADER_SIZE + 16 * 16 * 4, 0xFF);
    qmxfont::WriteDdsHeader(image.data(), 16, 16);
    QmTextureList page;
    ASSERT_EQ(page.LoadFromData(image.data(), static_cast<uint32_t>(image.size()), nullptr), 1);
    ASSERT_EQ(QmxCreateBasicFont(&page, &page, &page, &page, nullptr), 1);
    // This position has to match the "[200, 150]" text of the reference print below.
    QmxMouseState state{200.0f, 150.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
    QmxGetMouse(0)->SetState(&state);

    CorFeelRoot core(&node, 1, 0, 0);
    EXPECT_FALSE(core.IsFailed());
    EXPECT_EQ(core.GetMouse(), QmxGetMouse(0));
    m_Draws.clear();
    core.Update();
    const std::vector<xwtest::CapturedDraw> printed = m_Draws;
    m_Draws.clear();
    // The reference print: same place and text as the feel root's. The text goes through "%s" so
    // that it is not itself read as a format.
    QmxDebugPrint(20, 20, "%s", "[200, 150]");
    // Without this check, two empty captures would compare equal and the test would pass with
    // nothing printed.
    ASSERT_FALSE(printed.empty());
    ASSERT_EQ(printed.size(), m_Draws.size());
    for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i].vertices, m_Draws[i].vertices) << i;

    // The same core object is updated again after the back end ends, so it must cope with a mouse
    // that has gone since it was made.
    QmxInputDevicesTerm();
    m_Draws.clear();
    core.Update();
    EXPECT_TRUE(m_Draws.empty()) << "the back end ended: no mouse answers";
    // The font is kept until after the last Update, so the empty capture above is not due to a
    // missing font. The foreground window and the hub outlast the test and are reset as well.
    QmxDestroyBasicFont();
    win32::NoteForegroundWindow(nullptr);
    hub.Reset();
}

}  // namespace
