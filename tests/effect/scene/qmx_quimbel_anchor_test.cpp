/*
 * Drives the editing gizmo of effect nodes with scripted keyboard and mouse frames and checks what
 * it grabs, the values and matrices it edits and the messages it sends. The fixture sets up a
 * camera with simple screen arithmetic and a message link, and its helpers feed input to the
 * tree's matrix pass and then its draw pass. The first pass grabs and drags; the second gives the
 * shared mouse grab back, so their order matters. Releasing an edit sends it through the link,
 * where the tests read it. Other tests cover finding related nodes and starting values taken from
 * a placement row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effect/behaviour/mom_place_individual.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_message_buffer.h"
#include "effect/scene/qmx_quimbel_anchor.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/window_metrics.h"
#include "quimbel_fixture.h"

using namespace scenetest;
using testsupport::SceneMomList;
using testsupport::SceneMomRef;

namespace {

HWND const kAnchorWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5190));

// The behaviour reference the type-202 test factory hands every instance: two placements.
testsupport::ArenaImage* g_AnchorPlacements = nullptr;

// The placements are program-built, outside the node's effect data (whose blocks a behaviour made
// for the node would be checked against), so the behaviour is made without the node.
QmxMomentum* MakeTestPlacement(QmxQuimbel*, const void*, void* essences, int32_t count) {
    // The placement image is used without a null check, so g_AnchorPlacements has to be set before
    // a node makes this behaviour.
    return new MomPlaceIndividual(nullptr, g_AnchorPlacements->data(), static_cast<QmxEssence**>(essences), count);
}
uint32_t TestPlacementType() { return QMX_MOM_TYPE_PLACE_INDIVIDUAL; }

// The camera at z = 100 looking down -z with a 90 degree view angle on a 640 x 480 screen: a
// point (x, y, 0) shows at (320 + 2.4 x, 240 - 2.4 y).
class QuimbelAnchor : public SceneTest {
protected:
    // The devices are added and the foreground window is noted before QmxInputDevicesInit, so that
    // start-up finds both in place. The grab flag is static and outlives a test, so it is cleared
    // here and again in TearDown.
    void SetUp() override {
        SceneTest::SetUp();
        dinput::UseScriptedInput(true);
        hub.Reset();
        keyboard = hub.AddDevice(dinput::DeviceKind::Keyboard, "keyboard");
        hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
        win32::NoteForegroundWindow(kAnchorWindow);
        ASSERT_EQ(QmxInputDevicesInit(kAnchorWindow), 1);
        g_QmxEnv->SetScreenSize(640, 480);
        // 16384 is a quarter of the 65536 steps in a full turn. Half the screen height then covers
        // 100 units at distance 100, which gives 240 / 100 = 2.4 pixels a unit.
        g_QmxEnv->GetCamera()->m_FieldOfView = 16384;
        QmxMatrix* view = g_QmxEnv->GetViewMatrix();
        std::memset(view, 0, sizeof *view);
        for (int i = 0; i < 4; ++i) view->m[i][i] = 1.0f;
        view->m[3][2] = -100.0f;
        link = new QmxPontel(16, 1);
        g_QmxEnv->SetLink(link);
        QmxQuimbelAnchor::ReleaseGrab();
    }
    void TearDown() override {
        // The environment drops the link before it is deleted, so no dangling pointer stays
        // behind.
        g_QmxEnv->SetLink(nullptr);
        link->DeleteThis(1);
        QmxInputDevicesTerm();
        hub.Reset();
        win32::NoteForegroundWindow(nullptr);
        QmxQuimbelAnchor::ReleaseGrab();
        SceneTest::TearDown();
    }
    // One pause-mode frame: keys, then the mouse (left button when down), then the passes.
    void Frame(QmxQuimbel* top, float x, float y, bool down, uint8_t key = 0) {
        MatrixFrame(top, x, y, down, key);
        // Without this pass the next frame's matrix pass would find the mouse still taken.
        QmxQuimbel::AnchorDrawPass(top, nullptr);
    }
    void MatrixFrame(QmxQuimbel* top, float x, float y, bool down, uint8_t key = 0) {
        if (key != 0) hub.SetKey(keyboard, key, true);
        QmxInputDevicesUpdate();
        // The key goes up after the update has read it, so this frame sees it down and the next
        // update sees it up. A later frame with the same key is then a new press.
        if (key != 0) hub.SetKey(keyboard, key, false);
        QmxMouseState state{};
        state.x = x;
        state.y = y;
        state.buttons = down ? 1 : 0;
        QmxGetMouse(0)->SetState(&state);
        QmxQuimbel::AnchorMatrixPass(top, nullptr, nullptr, 1.0f);
    }
    // Press at one point, drag to another, release there.
    void Drag(QmxQuimbel* top, float fromX, float fromY, float toX, float toY) {
        // All three frames are needed: the press makes the grab, the move changes the value while
        // the button is held, and the release ends the drag and sends the edit.
        Frame(top, fromX, fromY, true);
        Frame(top, toX, toY, true);
        Frame(top, toX, toY, false);
    }
    struct Sent {
        int32_t code;
        std::vector<QmVariant> values;
    };
    // Empties the send buffer of tool messages, so a second call returns just what was sent in
    // between.
    std::vector<Sent> TakeSent() {
        std::vector<Sent> sent;
        int32_t position = 0;
        while (QmxMessageBlock* m = link->GetSendBuffer()->FindNext(QMX_MSG_CLASS_TO_TOOL, &position)) {
            Sent s{m->GetCode(), {}};
            // Message values are numbered from 1, so values[0] is GetValue(1). They are read
            // before the block is released.
            for (int32_t n = 1; n <= 5; ++n) s.values.push_back(m->GetValue(n));
            sent.push_back(s);
            link->GetSendBuffer()->Release(m);
            ++position;
        }
        return sent;
    }

    dinput::InputHub& hub = dinput::Hub();
    uint32_t keyboard = 0;
    QmxPontel* link = nullptr;
};

SceneNode AnchoredNode(int32_t dataId, bool active) {
    SceneNode node = Logging(dataId);
    if (active) node.base.flags |= QMX_NODE_FLAG_ANCHOR_ACTIVE;
    return node;
}

// Below root (1) are a (2), b (3), c (2) and bare, which has no record; d (4) is below a. Id 2
// occurs twice, so the result shows which match a search takes.
TEST_F(QuimbelAnchor, FindRelativeByMode) {
    SceneNode child = Logging(4);
    BoundSet set({Logging(1), Logging(2), Logging(3), Logging(2), child});
    LoggingNode top(nullptr, 90);
    auto* root = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* a = new LoggingNode(root, set.control, set.Record(1), nullptr);
    auto* b = new LoggingNode(root, set.control, set.Record(2), nullptr);
    auto* c = new LoggingNode(root, set.control, set.Record(3), nullptr);
    auto* d = new LoggingNode(a, set.control, set.Record(4), nullptr);
    auto* bare = new LoggingNode(root, 91);
    struct Case {
        const char* name;
        QmxQuimbel* from;
        int32_t mode;
        int32_t id;
        QmxQuimbel* expected;
    };
    // Mode 0 searches the children, 1 the siblings and 2 the whole tree, while 3 and 4 give the
    // node itself and its parent. No node has id 77, which shows that modes 3 and 4 ignore the id.
    // From a, mode 1 with id 2 gives c: a has that id too but is passed over. From d, mode 2 finds
    // b, which is outside d's own branch.
    const Case cases[] = {
        {"first child with the id", a, 0, 4, d},
        {"no such child", a, 0, 3, nullptr},
        {"first child of two with the id", root, 0, 2, a},
        {"a child without a record has id -1", root, 0, -1, bare},
        {"another child of the parent", a, 1, 2, c},
        {"a sibling with another id", a, 1, 3, b},
        {"the node itself is no sibling", b, 1, 3, nullptr},
        {"anywhere in the tree", d, 2, 3, b},
        {"itself", d, 3, 77, d},
        {"its parent", d, 4, 77, a},
        {"unknown mode", d, 5, 4, nullptr},
        {"negative mode", d, -1, 4, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(QmxQuimbel::FindRelative(c.from, c.mode, c.id), c.expected) << c.name;
    EXPECT_EQ(QmxQuimbel::FindRelative(nullptr, 3, 0), nullptr);
}

// The parent matrix shifts by 5 along x, so the translation tells what a node was built on: 5 for
// the parent matrix, 0 for the active anchor's matrix at the origin. The child uses the inactive
// record and still gets 0, because its parent is the active node.
TEST_F(QuimbelAnchor, NodeWithoutPlacementStartsAtTheOriginAndRestsOnTheParentMatrix) {
    BoundSet set({AnchoredNode(1, false), AnchoredNode(2, true)});
    LoggingNode top(nullptr, 90);
    auto* resting = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* active = new LoggingNode(&top, set.control, set.Record(1), nullptr);
    auto* child = new LoggingNode(active, set.control, set.Record(0), nullptr);
    QmxMatrix parent{};
    for (int i = 0; i < 4; ++i) parent.m[i][i] = 1.0f;
    parent.m[3][0] = 5.0f;
    QmxQuimbel::AnchorMatrixPass(&top, nullptr, &parent, 2.0f);

    for (QmxQuimbel* n : {static_cast<QmxQuimbel*>(resting), static_cast<QmxQuimbel*>(active)}) {
        QmxQuimbelAnchor* anchor = n->GetAnchor();
        ASSERT_NE(anchor, nullptr);
        EXPECT_TRUE(anchor->IsReady());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(anchor->GetPosition()[i], 0.0f);
            EXPECT_EQ(anchor->GetAngles()[i], 0);
            EXPECT_EQ(anchor->GetScale()[i], 1.0f);
        }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(anchor->GetDeltaMatrix()->m[i][j], i == j ? 1.0f : 0.0f);
    }
    EXPECT_EQ(resting->GetAnchor()->IsActive(), 0);
    EXPECT_EQ(active->GetAnchor()->IsActive(), 1) << "record flag bit 30";
    EXPECT_EQ(active->GetAnchor()->GetGizmoScale(), 2.0f);
    EXPECT_EQ(resting->GetWorldMatrix()->m[3][0], 5.0f) << "rest matrix on the parent matrix";
    EXPECT_EQ(active->GetWorldMatrix()->m[3][0], 0.0f) << "an active anchor places its node itself";
    EXPECT_EQ(child->GetWorldMatrix()->m[3][0], 0.0f) << "its children rest on the anchor matrix";
    ASSERT_NE(child->GetAnchor(), nullptr);
}

// The sibling number picks the row: 1 takes rows[1], while 2 lies past the count of 2 and leaves
// position 0, angles 0 and scale 1.
TEST_F(QuimbelAnchor, PlacementRowOfTheSiblingNumberGivesTheStartingValues) {
    // Reference (40 bytes), parameter block (12), two placements (48 each).
    std::vector<uint8_t> bytes(40 + 12 + 96, 0);
    testsupport::ArenaImage image(bytes);
    // The offsets follow the block sizes: the table starts at 40 + 12 = 52, so rows[1] lies at 52
    // + 48 = 100. Changing one size means moving the blocks behind it.
    auto* reference = image.at<QmxMomReference>(0);
    auto* params = image.at<MomPlaceIndividualParams>(40);
    auto* rows = image.at<MomPlacement>(52);
    reference->typeId = QMX_MOM_TYPE_PLACE_INDIVIDUAL;
    reference->parameters.set(reinterpret_cast<uint8_t*>(params));
    params->count = 2;
    params->table.set(rows);
    rows[1] = MomPlacement{{1.0f, 2.0f, 3.0f}, 0, {90.0f, 400.0f, -45.0f}, 0, {2.0f, 0.5f, 1.0f}, 0};
    g_AnchorPlacements = &image;
    ASSERT_EQ(QmxRegisterMomentum(&MakeTestPlacement, &TestPlacementType), 1);

    MomPlaceIndividual direct(nullptr, reference, nullptr, 0);
    EXPECT_EQ(direct.GetPlacement(1), &rows[1]);
    EXPECT_EQ(direct.GetPlacement(2), nullptr);
    EXPECT_EQ(direct.GetPlacement(-1), nullptr);
    MomPlaceIndividual without(nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(without.IsFailed());
    EXPECT_EQ(without.GetPlacement(0), nullptr);

    SceneNode placed = Logging(1);
    placed.base.coreType = 2;
    placed.base.lists = {SceneMomList{0, 0, 1, -1, -1, {SceneMomRef{QMX_MOM_TYPE_PLACE_INDIVIDUAL, 1}}}};
    BoundSet set({placed});
    LoggingNode top(nullptr, 90);
    struct Case {
        int32_t sibling;
        bool fromRow;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.sibling);
        const QmxMakeParams make{0, 0.0f, -1.0f, 3, c.sibling, 0, 0, -1};
        auto* node = new LoggingNode(&top, set.control, set.Record(0), &make);
        // StartPass comes before the anchor is built, because the anchor takes its starting values
        // from the node's placement behaviour.
        QmxQuimbel::StartPass(node, &top);
        ASSERT_NE(node->FindMomentumOfType(QMX_MOM_TYPE_PLACE_INDIVIDUAL), nullptr);
        QmxQuimbelAnchor anchor(node);
        const float position[3] = {1.0f, 2.0f, 3.0f};
        // Degrees become steps of 65536 to the turn, with the fraction cut: 90 gives 16384, 40
        // gives 7281.78 and so 7281, and -45 gives -8192.
        const int32_t angles[3] = {16384, 7281, -8192};  // 400 degrees count as 40
        const float scale[3] = {2.0f, 0.5f, 1.0f};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(anchor.GetPosition()[i], c.fromRow ? position[i] : 0.0f);
            EXPECT_EQ(anchor.GetAngles()[i], c.fromRow ? angles[i] : 0);
            EXPECT_EQ(anchor.GetScale()[i], c.fromRow ? scale[i] : 1.0f);
        }
        EXPECT_FLOAT_EQ(anchor.GetAnchorMatrix()->m[3][1], c.fromRow ? 2.0f : 0.0f);
        delete node;
    }
    // The pointer leads to an image local to this test, so it is cleared before the image goes
    // away.
    g_AnchorPlacements = nullptr;
}

TEST_F(QuimbelAnchor, RingDragTurnsOnlyItsAxisAndReportsTheEdit) {
    BoundSet set({AnchoredNode(1, true)});
    set.Record(0)->anchorArgument = 33;
    LoggingNode top(nullptr, 90);
    const QmxMakeParams make{0, 0.0f, -1.0f, 2, 1, 0, 0, -1};
    auto* node = new LoggingNode(&top, set.control, set.Record(0), &make);
    // The mode key is pressed with the button up, so this frame changes the mode and grabs
    // nothing.
    Frame(&top, 0, 0, false, DIK_8);
    QmxQuimbelAnchor* anchor = node->GetAnchor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->GetMode(), QMX_ANCHOR_MODE_ROTATE);

    // The Z ring's handle lies towards the camera, on the centre of the screen.
    Frame(&top, 320, 240, true);
    EXPECT_EQ(anchor->GetGrabbed(), QMX_ANCHOR_GRAB_RING_Z);
    EXPECT_EQ(anchor->GetEdge(), QMX_ANCHOR_EDGE_PRESSED);
    Frame(&top, 344, 216, true);  // the ray meets z = 0 at (10, 10)
    EXPECT_TRUE(anchor->IsDragging());
    EXPECT_EQ(anchor->GetAngles()[0], 0);
    EXPECT_EQ(anchor->GetAngles()[1], 0);
    // The point (10, 10) lies at 45 degrees around the position, and 45 / 360 x 65536 = 8192. The
    // tolerance of 2 steps takes up rounding in the ray.
    EXPECT_NEAR(anchor->GetAngles()[2], 8192, 2);
    EXPECT_TRUE(TakeSent().empty()) << "nothing is sent before the release";
    Frame(&top, 344, 216, false);
    EXPECT_FALSE(anchor->IsDragging());

    // One edit is five messages in a fixed order. The first says whose values follow, by tree name
    // and the record's anchorArgument, 33; the last closes the edit and holds zeros.
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 5u);
    const int32_t codes[] = {QMX_ANCHOR_MSG_NODE, QMX_ANCHOR_MSG_POSITION, QMX_ANCHOR_MSG_ANGLES, QMX_ANCHOR_MSG_SCALE,
                             QMX_ANCHOR_MSG_END};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sent[i].code, codes[i]) << i;
    QmVariant name = sent[0].values[0];
    EXPECT_STREQ(name.GetString(), node->GetTreeName());
    EXPECT_EQ(sent[0].values[1].GetInt(), 33);
    EXPECT_EQ(sent[0].values[2].GetInt(), 1);
    EXPECT_EQ(sent[1].values[0].GetFloat(), 0.0f);
    EXPECT_EQ(sent[2].values[0].GetFloat(), 0.0f);
    EXPECT_NEAR(sent[2].values[2].GetFloat(), 45.0f, 0.02f) << "degrees";
    // The factor is 360 / 65536, degrees per step. Comparing with the anchor's own angle ties the
    // message to the step actually reached, so the rounding allowed above does not matter here.
    EXPECT_FLOAT_EQ(sent[2].values[2].GetFloat(), static_cast<float>(anchor->GetAngles()[2]) * 0.005493164f);
    EXPECT_EQ(sent[3].values[1].GetFloat(), 1.0f);
    for (const QmVariant& v : sent[4].values) EXPECT_EQ(v.GetInt(), 0);

    // A click that grabs nothing sends nothing.
    Frame(&top, 10, 10, true);
    Frame(&top, 10, 10, false);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(QuimbelAnchor, ScaleAndAxisDragsFollowTheMouse) {
    BoundSet set({AnchoredNode(1, true)});
    LoggingNode top(nullptr, 90);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    Frame(&top, 0, 0, false, DIK_9);
    QmxQuimbelAnchor* anchor = node->GetAnchor();
    ASSERT_EQ(anchor->GetMode(), QMX_ANCHOR_MODE_SCALE);
    // The X handle at (15, 0, 0) shows at (356, 240); dragged onto the position the scale is 0.
    Frame(&top, 356, 240, true);
    EXPECT_EQ(anchor->GetGrabbed(), QMX_ANCHOR_GRAB_X);
    Frame(&top, 320, 240, true);
    EXPECT_NEAR(anchor->GetScale()[0], 0.0f, 1e-5f);
    EXPECT_NEAR(anchor->GetScaleOffsets()[0], -15.0f, 1e-4f);
    // 290 is 30 pixels left of the centre, or -12.5 units, which would be an offset of -12.5 - 15
    // = -27.5 from the handle's rest place. The offset stops at -15, where the scale reaches 0, so
    // the scale cannot turn negative.
    Frame(&top, 290, 240, true);  // further back: never below 0
    EXPECT_EQ(anchor->GetScale()[0], 0.0f);
    EXPECT_EQ(anchor->GetScaleOffsets()[0], -15.0f);
    EXPECT_EQ(anchor->GetScale()[1], 1.0f);
    Frame(&top, 290, 240, false);
    ASSERT_EQ(TakeSent().size(), 5u);

    // Move mode: the X tip dragged 24 pixels on moves the position 10 units along X.
    Frame(&top, 0, 0, false, DIK_7);
    ASSERT_EQ(anchor->GetMode(), QMX_ANCHOR_MODE_MOVE);
    Drag(&top, 356, 240, 380, 240);
    EXPECT_NEAR(anchor->GetPosition()[0], 10.0f, 1e-3f);
    EXPECT_EQ(anchor->GetPosition()[1], 0.0f);
    EXPECT_NEAR(anchor->GetDeltaMatrix()->m[3][0], 10.0f, 1e-3f) << "moved from the initial position";
    EXPECT_NEAR(node->GetWorldMatrix()->m[3][0], 10.0f, 1e-3f) << "the node follows the anchor matrix";

    // In play, the delta matrix comes first in the node's world matrix.
    anchor->SetActive(0);
    // No pass runs after the switch, so the matrix is recomputed by hand. The translation of 10
    // and the X scale of 0 both stem from the drags above: the edit still reaches the node once
    // its anchor is inactive.
    node->ComputeWorldMatrix();
    EXPECT_NEAR(node->GetWorldMatrix()->m[3][0], 10.0f, 1e-3f);
    EXPECT_EQ(node->GetWorldMatrix()->m[0][0], 0.0f) << "with the X scale of 0";
}

TEST_F(QuimbelAnchor, HandlesAreGrabbedWithinTheirScreenRadius) {
    BoundSet set({AnchoredNode(1, true)});
    LoggingNode top(nullptr, 90);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    struct Case {
        const char* name;
        uint8_t modeKey;
        float x, y;
        // A set of bits, since one press takes several handles where their radii overlap. At (320,
        // 226), 14 pixels off, both the centre (15) and the Z tip (20) are in reach; at (320,
        // 258), 18 pixels off, just the Z tip is.
        uint32_t grabbed;
    };
    // Ring handles and the centre take 15 pixels, axis tips and scale handles 20. On screen the
    // X handle is at (356, 240), the Y one at (320, 204), the Z one and the centre at (320, 240).
    const Case cases[] = {
        {"Z ring, 14 px off", DIK_8, 334, 240, QMX_ANCHOR_GRAB_RING_Z},
        {"Z ring, 16 px off", DIK_8, 336, 240, 0},
        {"Y ring", DIK_8, 320, 204, QMX_ANCHOR_GRAB_RING_Y},
        {"X scale handle, 19 px off", DIK_9, 356, 259, QMX_ANCHOR_GRAB_X},
        {"X scale handle, 21 px off", DIK_9, 356, 261, 0},
        {"X tip", DIK_7, 375, 240, QMX_ANCHOR_GRAB_X},
        {"centre and Z tip", DIK_7, 320, 226, QMX_ANCHOR_GRAB_CENTRE | QMX_ANCHOR_GRAB_Z},
        {"Z tip only", DIK_7, 320, 258, QMX_ANCHOR_GRAB_Z},
    };
    // The cases share one anchor, so each presses and releases at the same point: a drag could
    // move the handles that later cases aim at. The key frame has the button up, which makes the
    // next frame a fresh press.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame(&top, 0, 0, false, c.modeKey);
        Frame(&top, c.x, c.y, true);
        EXPECT_EQ(node->GetAnchor()->GetGrabbed(), c.grabbed);
        Frame(&top, c.x, c.y, false);
        TakeSent();
    }
}

TEST_F(QuimbelAnchor, OneAnchorPerFrameTakesTheMouse) {
    BoundSet set({AnchoredNode(1, true), AnchoredNode(2, true)});
    LoggingNode top(nullptr, 90);
    auto* first = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* second = new LoggingNode(&top, set.control, set.Record(1), nullptr);
    Frame(&top, 0, 0, false);
    // Both anchors' X tips lie under the mouse: the first in pass order grabs.
    MatrixFrame(&top, 356, 240, true);
    // MatrixFrame stops before the draw pass, so the grab can still be seen here; after Frame it
    // would already be cleared.
    EXPECT_TRUE(QmxQuimbelAnchor::IsGrabTaken());
    EXPECT_EQ(first->GetAnchor()->GetGrabbed(), QMX_ANCHOR_GRAB_X);
    EXPECT_EQ(second->GetAnchor()->GetGrabbed(), 0u);
    EXPECT_EQ(second->GetAnchor()->GetEdge(), QMX_ANCHOR_EDGE_NONE) << "its mouse state is left alone";
    QmxQuimbel::AnchorDrawPass(&top, nullptr);
    EXPECT_FALSE(QmxQuimbelAnchor::IsGrabTaken()) << "the draw pass frees the mouse for the next frame";
}

TEST_F(QuimbelAnchor, ValuesShownWhileGrabbed) {
    EXPECT_EQ(QmxQuimbelAnchor::ValueColumn(640), 41);
    EXPECT_EQ(QmxQuimbelAnchor::ValueColumn(1024), 76);
    BoundSet set({AnchoredNode(1, true)});
    LoggingNode top(nullptr, 90);
    auto* node = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    Frame(&top, 0, 0, false, DIK_8);
    QmxQuimbelAnchor* anchor = node->GetAnchor();
    Drag(&top, 320, 240, 320, 216);  // the ray meets z = 0 at (0, 10): a quarter turn
    EXPECT_EQ(anchor->GetAngles()[2], 16384);
    char lines[QMX_ANCHOR_TEXT_LINES][32];
    anchor->FormatValueLines(lines);
    // Positions and scales show one decimal, angles whole degrees: 16384 x 360 / 65536 = 90. The
    // list needs a string for each of the QMX_ANCHOR_TEXT_LINES lines, as the loop runs to that
    // count.
    const char* expected[] = {"ANC TX : 0.0", "ANC TY : 0.0", "ANC TZ : 0.0", "ANC RX : 0", "ANC RY : 0",
                              "ANC RZ : 90",  "ANC SX : 1.0", "ANC SY : 1.0", "ANC SZ : 1.0"};
    for (int i = 0; i < QMX_ANCHOR_TEXT_LINES; ++i) EXPECT_STREQ(lines[i], expected[i]);
}

}  // namespace
