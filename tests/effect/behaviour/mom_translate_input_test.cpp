// MomTranslateInput and MomMouseDrag on scripted devices: pad buttons and axes with each vertical
// mapping, the three mouse modes and the gate, the key sets, the device order, no devices; the
// drag field's id search, lifetime, following, dragging and locks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_mouse_drag.h"
#include "effect/behaviour/mom_translate_input.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/qmx_node_record.h"
#include "mom_input_fixture.h"

namespace {

using momtest::InputBehaviourTest;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomSetDesc;

// All three devices are off by default, so a test sees movement only from those it switches on.
// The steps 1, 2, 3 differ per axis so that a result shows which step was used and not just its
// direction.
struct Input {
    int32_t padOn = 0, padIndex = 0, padControl = 0, padMapping = 0, padRepeat = 0;
    int32_t mouseOn = 0, mouseGate = 0, mouseMapping = 0, mouseMode = 0, mouseWheel = 0;
    int32_t keyboardOn = 0, keySet = 0, keyboardMapping = 0, keyTriggered = 0;
    QmxVector padSteps{1, 2, 3, 0}, mouseFactors{1, 1, 1, 0}, keyboardSteps{1, 2, 3, 0};
};

// The writes follow the record layout, and their order has to stay in line with what the behaviour
// reads. The keyboard steps come last and are written as three plain floats, not as a vector like
// the two before them.
MomBlock InputBlock(const Input& in) {
    MomBlock b("input");
    b.Int(in.padOn).Int(in.padIndex).Int(in.padControl).Int(in.padMapping).Int(in.padRepeat);
    b.Int(in.mouseOn).Int(in.mouseGate).Int(in.mouseMapping).Int(in.mouseMode).Int(in.mouseWheel);
    b.Int(in.keyboardOn).Int(in.keySet).Int(in.keyboardMapping).Int(in.keyTriggered);
    b.Vec(in.padSteps.x, in.padSteps.y, in.padSteps.z).Vec(in.mouseFactors.x, in.mouseFactors.y, in.mouseFactors.z);
    b.Float(in.keyboardSteps.x).Float(in.keyboardSteps.y).Float(in.keyboardSteps.z);
    return b;
}

QmxVector OutputOffset(const MomApplied& r) {
    return {r.output.m[3][0], r.output.m[3][1], r.output.m[3][2], 0};
}

void ExpectVec(const QmxVector& got, const QmxVector& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// InputBlock names its block with the same string that MakeInput passes on, so the two have to be
// kept equal.
class MomTranslateInputTest : public InputBehaviourTest {
protected:
    MomPtr MakeInput(const Input& in) { return MakeAlone(MomTranslateInput::kTypeId, "input", {InputBlock(in)}); }
};

TEST_F(MomTranslateInputTest, PadButtonsStepByTheVerticalMapping) {
    StartDevices(true);
    struct Case {
        const char* name;
        uint32_t hat;
        int32_t mapping;
        QmxVector expected;
    };
    // The mapping chooses both the axis and the sign of vertical movement, and with the axis the
    // step: 2 for Y, 3 for Z. Left and right use the x step of 1 under whichever mapping is
    // listed, as the last case shows with mapping 2.
    const Case cases[] = {
        {"up, +Y", dinput::kHatUp, 0, {0, 2, 0, 0}},     {"up, -Y", dinput::kHatUp, 1, {0, -2, 0, 0}},
        {"up, +Z", dinput::kHatUp, 2, {0, 0, 3, 0}},     {"up, -Z", dinput::kHatUp, 3, {0, 0, -3, 0}},
        {"down, +Y", dinput::kHatDown, 0, {0, -2, 0, 0}}, {"left", dinput::kHatLeft, 0, {-1, 0, 0, 0}},
        {"right", dinput::kHatRight, 2, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        in.padOn = 1;
        in.padMapping = c.mapping;
        MomPtr b = MakeInput(in);
        hub.SetHat(pad, 0, c.hat);
        // The update must come before Step, since it is what carries the new hat position from the
        // scripted hub to the input devices.
        QmxInputDevicesUpdate();
        ExpectVec(OutputOffset(Step(b.get())), c.expected);
        // Held: the position keeps accumulating.
        QmxInputDevicesUpdate();
        // The second frame adds the step again although padRepeat is 0, so a held direction moves
        // on every frame and the output is the running total.
        ExpectVec(OutputOffset(Step(b.get())), qmx::Scale(c.expected, 2.0f));
        // The pad is shared by all cases, so the hat is released here before the next direction is
        // set.
        hub.SetHat(pad, 0, 0);
        QmxInputDevicesUpdate();
    }
}

TEST_F(MomTranslateInputTest, PadAxesMoveByAxisValueTimesStep) {
    StartDevices(true);
    struct Case {
        const char* name;
        int32_t control, mapping;
        QmxVector expected;
    };
    // Axis 0 at 255, axis 1 at -255 (down), axes 2 and 3 at -255.
    const Case cases[] = {
        {"axes 0 and 1, +Y", 1, 0, {255, -510, 0, 0}},
        {"axes 0 and 1, -Z", 1, 3, {255, 0, 765, 0}},
        {"axes 2 and 3, +Z", 2, 2, {-255, 0, -765, 0}},
        {"unknown control", 3, 0, {0, 0, 0, 0}},
    };
    hub.SetAxis(pad, 0, 32767);
    // The vertical axes change sign on the way in: the full positive raw value on 1 and on 5 reads
    // as -255, while the horizontal raw axes 0 and 2 keep their sign. Raw axis 5 is the one that
    // supplies axis 3.
    hub.SetAxis(pad, 1, 32767);
    hub.SetAxis(pad, 2, -32768);
    hub.SetAxis(pad, 5, 32767);
    // One update serves every case because the axes stay deflected; each new behaviour starts its
    // own total at 0.
    QmxInputDevicesUpdate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        in.padOn = 1;
        in.padControl = c.control;
        in.padMapping = c.mapping;
        MomPtr b = MakeInput(in);
        ExpectVec(OutputOffset(Step(b.get())), c.expected);
    }
}

TEST_F(MomTranslateInputTest, MouseModes) {
    StartDevices(false);
    struct Case {
        const char* name;
        int32_t mode, mapping, wheel;
        QmxVector factors;
        QmxVector expected;
    };
    // The mouse goes from (0, 0) to (30, 40) and its wheel from 0 to 2.
    const Case cases[] = {
        {"movement, +Y, wheel", 0, 0, 1, {1, 2, 0.5f, 0}, {30, 80, -1, 0}},
        {"movement, -Z, no wheel", 0, 3, 0, {1, 2, 0.5f, 0}, {30, 0, -20, 0}},
        {"position", 1, 0, 0, {1, 1, 9, 0}, {30, 40, 0, 0}},
        {"position, x factor 0", 1, 0, 0, {0, 1, 1, 0}, {0, 40, 0, 0}},
        {"position, y factor 0", 1, 0, 0, {1, 0, 1, 0}, {30, 0, 0, 0}},
        {"follow, capped at the factor length", 2, 0, 0, {4, 4, 100, 0}, {2.4f, 3.2f, 0, 0}},
        {"follow, near enough to snap", 2, 0, 0, {40, 30, 0, 0}, {30, 40, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        in.mouseOn = 1;
        in.mouseMode = c.mode;
        in.mouseMapping = c.mapping;
        in.mouseWheel = c.wheel;
        in.mouseFactors = c.factors;
        MomPtr b = MakeInput(in);
        // The first call sets the position and wheel from which the second one is measured.
        // Without it the movement cases would depend on where the previous case left the mouse.
        MouseAt(0, 0);
        MouseAt(30, 40, 0, 2);
        ExpectVec(OutputOffset(Step(b.get())), c.expected);
    }
}

TEST_F(MomTranslateInputTest, MouseGateNeedsItsButton) {
    StartDevices(false);
    Input in;
    in.mouseOn = 1;
    in.mouseMode = 1;
    in.mouseGate = 2;  // button bit 1
    MomPtr b = MakeInput(in);
    MouseAt(30, 40, 1);
    // Position mode would put the output at (30, 40) straight away, so a result of 0 shows that
    // the gate holds the mouse back while only the other button is down.
    ExpectVec(OutputOffset(Step(b.get())), {0, 0, 0, 0});
    MouseAt(30, 40, 2);
    ExpectVec(OutputOffset(Step(b.get())), {30, 40, 0, 0});
}

TEST_F(MomTranslateInputTest, KeySetsWithOppositeKeysCancelling) {
    StartDevices(false);
    struct Case {
        const char* name;
        int32_t set;
        std::vector<int32_t> keys;
        QmxVector expected;
    };
    // Keys 11 and 13 each mean down as well as a side. The sides cancel, yet down is applied once,
    // giving -2 and not -4. The key numbers are library key indices, not scan codes; the
    // triggered-key test below converts one with QmxInputScanCodeOfKey.
    const Case cases[] = {
        {"set 0 cursor right and up", 0, {60, 57}, {1, 2, 0, 0}},
        {"set 0 left and right cancel", 0, {59, 60}, {0, 0, 0, 0}},
        {"set 1 keypad 4 and 2", 1, {14, 12}, {-1, -2, 0, 0}},
        {"set 2 keypad 1 and 3: left and right cancel, down", 2, {11, 13}, {0, -2, 0, 0}},
        {"set 2 keypad 7: left and up", 2, {17}, {-1, 2, 0, 0}},
        {"unknown set acts as set 2", 9, {19}, {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        in.keyboardOn = 1;
        in.keySet = c.set;
        MomPtr b = MakeInput(in);
        // Only lists of one or two keys are handled; a case with three would press nothing. Each
        // call must also let go of the earlier keys, since the second case expects no upward step
        // after the first one pressed 57.
        if (c.keys.size() == 1) Keys({c.keys[0]});
        if (c.keys.size() == 2) Keys({c.keys[0], c.keys[1]});
        ExpectVec(OutputOffset(Step(b.get())), c.expected);
    }
}

TEST_F(MomTranslateInputTest, TriggeredKeysMoveOnlyOnTheFirstFrame) {
    StartDevices(false);
    Input in;
    in.keyboardOn = 1;
    in.keyTriggered = 1;
    MomPtr b = MakeInput(in);
    hub.SetKey(keyboard, QmxInputScanCodeOfKey(60), true);
    QmxInputDevicesUpdate();
    ExpectVec(OutputOffset(Step(b.get())), {1, 0, 0, 0});
    // The key is still down after this second update, so it no longer counts as newly pressed. The
    // output stays at 1 because it is the accumulated position, not the movement of the frame.
    QmxInputDevicesUpdate();
    ExpectVec(OutputOffset(Step(b.get())), {1, 0, 0, 0});
}

TEST_F(MomTranslateInputTest, DevicesApplyInOrderPadMouseKeyboard) {
    StartDevices(true);
    Input in;
    in.padOn = in.mouseOn = in.keyboardOn = 1;
    in.mouseMode = 1;  // the mouse position replaces what the pad added
    in.keyboardSteps = {5, 0, 0, 0};
    // The order shows in the x result. The pad adds 1, the mouse position then replaces that with
    // 10, and the keyboard adds 5 for 15. A pad applied after the mouse would give 16, a keyboard
    // applied before it 10.
    MomPtr b = MakeInput(in);
    hub.SetHat(pad, 0, dinput::kHatRight);
    Keys({60});
    MouseAt(10, 20);
    ExpectVec(OutputOffset(Step(b.get())), {15, 20, 0, 0});
}

TEST_F(MomTranslateInputTest, OutputWithoutDevicesAndInTheLocalFrame) {
    Input in;
    in.padOn = in.mouseOn = in.keyboardOn = 1;
    MomPtr b = MakeInput(in);
    // No device has been started yet in this test, and every input is switched on: the behaviour
    // must still write its output and report flag 1, with an offset of zero.
    const MomApplied r = Step(b.get());
    EXPECT_EQ(r.flag, 1);
    ExpectVec(OutputOffset(r), {0, 0, 0, 0});

    StartDevices(false);
    Input keys;
    keys.keyboardOn = 1;
    MomPtr moved = MakeInput(keys);
    QmxMatrix world = MomIdentity();
    world.m[0][0] = 0.0f, world.m[0][1] = 3.0f;  // local X is world 3Y
    Keys({60});
    // The key moves the node by 1 along its local X. That row of the world matrix is (0, 3, 0), so
    // the node ends at world y = 3, which shows that the offset goes through the node's matrix.
    const MomApplied local = Step(moved.get(), world);
    EXPECT_FLOAT_EQ(local.world.m[3][1], 3.0f);
}

// --- drag ---

struct Drag {
    // A fieldId of 0 or more is used as given, and -1 asks for a search that begins at firstId.
    // The default rectangle of 10 by 10 starts at -5, which centres it on the node.
    int32_t button = 0, fieldId = 7, firstId = 0;
    float x = -5, y = -5, width = 10, height = 10;
    int32_t lockHorizontal = 0, lockVertical = 0;
};

// The zero after firstId fills a place in the record that these tests do not vary, and the
// rectangle follows it directly.
MomBlock DragBlock(const Drag& d) {
    MomBlock b("drag");
    b.Int(d.button).Int(d.fieldId).Int(d.firstId).Int(0).Float(d.x).Float(d.y).Float(d.width).Float(d.height);
    b.Int(d.lockHorizontal).Int(d.lockVertical);
    return b;
}

class MomMouseDragTest : public InputBehaviourTest {
protected:
    MomPtr MakeDrag(const Drag& d) { return MakeAlone(MomMouseDrag::kTypeId, "drag", {DragBlock(d)}); }
    static QmxMatrix At(float x, float y) {
        QmxMatrix m = MomIdentity();
        m.m[3][0] = x;
        m.m[3][1] = y;
        return m;
    }
};

TEST_F(MomMouseDragTest, FailsWithoutMouseZeroOrAFreeId) {
    MomPtr none = MakeDrag({});
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->IsFailed());
    EXPECT_NE(Logged().find("mouse"), std::string::npos) << Logged();

    StartDevices(false);
    // The only id left to try is taken in advance: the search starts at the limit and finds that
    // id in use, so creation must fail instead of going beyond the limit.
    QmxGetMouse(0)->AddRectField(QMX_MOM_DRAG_ID_LIMIT, 0, 0, 1, 1, 0);
    Drag full;
    full.fieldId = -1;
    full.firstId = QMX_MOM_DRAG_ID_LIMIT;
    MomPtr noId = MakeDrag(full);
    EXPECT_TRUE(noId->IsFailed());
}

TEST_F(MomMouseDragTest, FieldIdSearchAndFieldLifetime) {
    StartDevices(false);
    QmxMouse* mouse = QmxGetMouse(0);
    mouse->AddRectField(100, 0, 0, 1, 1, 0);
    mouse->AddRectField(101, 0, 0, 1, 1, 0);
    mouse->AddRectField(103, 0, 0, 1, 1, 0);
    Drag d;
    d.fieldId = -1;
    d.firstId = 100;
    MomPtr b = MakeDrag(d);
    ASSERT_FALSE(b->IsFailed());
    const auto* drag = static_cast<const MomMouseDrag*>(b.get());
    // Ids 100 and 101 are in use and 102 is the first gap. The field at 103 makes sure the search
    // takes that gap and does not simply go one past the highest id.
    EXPECT_EQ(drag->GetFieldId(), 102);
    ASSERT_NE(mouse->FindField(102), nullptr);
    EXPECT_EQ(mouse->GetFieldCount(), 4);
    // The behaviour owns its field, so destroying it must remove that field and leave the other
    // three. The drag pointer dangles from here on, so only the mouse is asked afterwards.
    b.reset();
    EXPECT_EQ(mouse->FindField(102), nullptr);
    EXPECT_EQ(mouse->GetFieldCount(), 3);
}

TEST_F(MomMouseDragTest, DebugNodeQueuesOneRectangleCallbackRemovedWithTheBehaviour) {
    StartDevices(false);
    MomSetDesc desc;
    desc.nodeFlags = QMX_NODE_FLAG_DEBUG;
    desc.behaviours = {testsupport::MomRef(MomMouseDrag::kTypeId, "drag")};
    // The far-off start time is there to keep the played scene from running its own copy of the
    // behaviour, so that the callbacks counted below come from the one made by hand.
    desc.behaviours[0].start = 1e9f;
    desc.blocks = {DragBlock({})};
    ASSERT_TRUE(Play(desc));
    ASSERT_EQ(QmxStdCallbackInit(), 1);
    MomPtr b = Make(0);
    ASSERT_NE(QmxGetStdCallback(), nullptr);
    Step(b.get());
    const int32_t ticket = static_cast<const MomMouseDrag*>(b.get())->GetPendingCallback();
    EXPECT_NE(ticket, -1);
    Step(b.get());
    // A ticket of -1 means that nothing is queued. While a ticket is pending, further steps keep
    // it, so a list that is not run for several frames does not fill up with rectangles.
    EXPECT_EQ(static_cast<const MomMouseDrag*>(b.get())->GetPendingCallback(), ticket) << "one pending at a time";
    // Run, the callback is dropped and the next frame queues a new one.
    QmxRunStdCallbacks(QMX_MOM_DEBUG_CALLBACK_LIST, nullptr);
    EXPECT_EQ(static_cast<const MomMouseDrag*>(b.get())->GetPendingCallback(), -1);
    EXPECT_EQ(QmxGetStdCallback()->GetHead(QMX_MOM_DEBUG_CALLBACK_LIST), nullptr);
    Step(b.get());
    EXPECT_NE(static_cast<const MomMouseDrag*>(b.get())->GetPendingCallback(), -1);
    ASSERT_NE(QmxGetStdCallback()->GetHead(QMX_MOM_DEBUG_CALLBACK_LIST), nullptr);
    // The behaviour has to go before the callback system is shut down, because its destructor
    // takes the pending callback off the list. Left there, the entry would outlive the object that
    // queued it.
    b.reset();
    EXPECT_EQ(QmxGetStdCallback()->GetHead(QMX_MOM_DEBUG_CALLBACK_LIST), nullptr);
    QmxStdCallbackTerm();
}

TEST_F(MomMouseDragTest, FieldFollowsTheNodeAndDragsWhilePressed) {
    StartDevices(false);
    MomPtr b = MakeDrag({});
    ASSERT_FALSE(b->IsFailed());
    QmxMouse* mouse = QmxGetMouse(0);
    const auto* drag = static_cast<const MomMouseDrag*>(b.get());
    // This step places the field: the node at (50, 60) plus the offset of -5 puts its corner at
    // (45, 55). Until a step has run, presses could not be tested against the right area.
    Step(b.get(), At(50, 60));
    float x = 0, y = 0, w = 0, h = 0;
    static_cast<QmxMouseRect*>(mouse->FindField(7))->GetRect(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(x, 45.0f);
    EXPECT_FLOAT_EQ(y, 55.0f);
    EXPECT_FLOAT_EQ(w, 10.0f);

    MouseAt(70, 60, 1);  // pressed outside the field: no drag
    Step(b.get(), At(50, 60));
    EXPECT_FALSE(drag->IsDragging());
    // The release matters: a drag begins with a new press on the field, so the button held from
    // outside has to come up first.
    MouseAt(50, 60, 0);
    Step(b.get(), At(50, 60));
    MouseAt(50, 60, 1);  // pressed on the field
    Step(b.get(), At(50, 60));
    EXPECT_TRUE(drag->IsDragging());
    MouseAt(53, 64, 1);
    // The drag is measured from where the press happened, so moving from (50, 60) to (53, 64) adds
    // (3, 4). Every step passes the undragged node position, which means the offset is kept inside
    // the behaviour.
    MomApplied r = Step(b.get(), At(50, 60));
    EXPECT_FLOAT_EQ(r.world.m[3][0], 53.0f);
    EXPECT_FLOAT_EQ(r.world.m[3][1], 64.0f);
    EXPECT_FLOAT_EQ(r.output.m[3][0], 3.0f);
    EXPECT_EQ(r.flag, 1);
    MouseAt(60, 70, 0);  // released: the offset stays
    r = Step(b.get(), At(50, 60));
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_FLOAT_EQ(r.world.m[3][0], 53.0f);
    static_cast<QmxMouseRect*>(mouse->FindField(7))->GetRect(&x, &y, &w, &h);
    // The rectangle includes the kept offset: 50 + 3 - 5 = 48. Otherwise the node could not be
    // grabbed again where it is now shown.
    EXPECT_FLOAT_EQ(x, 48.0f) << "the field follows the dragged node";
}

TEST_F(MomMouseDragTest, AxisLocksAndButtons) {
    StartDevices(false);
    struct Case {
        const char* name;
        int32_t button, lockH, lockV, pressed;
        QmxVector expected;
    };
    // The button setting is an index while pressed is a bit mask, so index 0 goes with mask 1 and
    // index 1 with mask 2. Index 3 matches no button, even with all three bits set.
    const Case cases[] = {
        {"free", 0, 0, 0, 1, {3, 4, 0, 0}},
        {"horizontal locked", 0, 1, 0, 1, {0, 4, 0, 0}},
        {"vertical locked", 0, 0, 1, 1, {3, 0, 0, 0}},
        {"right button", 1, 0, 0, 2, {3, 4, 0, 0}},
        {"no drag button", 3, 0, 0, 7, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag d;
        d.button = c.button;
        d.lockHorizontal = c.lockH;
        d.lockVertical = c.lockV;
        // The behaviour is destroyed at the end of each pass, which frees field id 7 for the next
        // one.
        MomPtr b = MakeDrag(d);
        // A drag needs three frames: button up, pressed on the field, then moved. The first also
        // ends the press that the previous case left held.
        MouseAt(0, 0, 0);
        Step(b.get());
        MouseAt(0, 0, c.pressed);
        Step(b.get());
        MouseAt(3, 4, c.pressed);
        ExpectVec(OutputOffset(Step(b.get())), c.expected);
    }
}

}  // namespace
