/*
 * Checks a mouse object that keeps a short history of states, newest first, and a list of
 * rectangular fields counting how long the cursor has been in or out of them. A test pushes a
 * state with SetState, which ages the history and updates the field counters, and then queries the
 * result. Enter, leave, press, release and move answers compare the newest state with what came
 * before, so the order of the pushed frames matters. Most tests build the states by hand; the last
 * one lets the scripted input hub and the back end produce them. An EffectHeap has to exist before
 * a device is built and must outlive it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "platform/dinput/input_hub.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window_metrics.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

// Buttons is a bit mask: 1 is button 0, 2 is button 1. The hold counter is separate and is not
// derived from the mask, so a test that cares about repeats has to pass both.
QmxMouseState MouseAt(float x, float y, int32_t buttons = 0, int32_t leftHold = 0) {
    QmxMouseState state{};
    state.x = x;
    state.y = y;
    state.buttons = buttons;
    state.hold[0] = leftHold;
    return state;
}

// The heap is declared before the mouse, so it is built first, and the destructor body deletes the
// mouse while the heap is still alive. Swapping the two members would break that order. Two
// records are enough for tests that compare a frame with the one before it.
struct MouseFixture {
    EffectHeap heap;
    QmxMouse* mouse = new QmxMouse(0, 2);
    ~MouseFixture() { delete mouse; }
    void Frame(float x, float y) {
        QmxMouseState state = MouseAt(x, y);
        mouse->SetState(&state);
    }
};

// The last argument of AddRect, 0 here, makes the field unprimed. Its first frame inside counts as
// 2 instead of 1, and since entering is reported only at exactly 1, a field created under the
// cursor stays quiet.
TEST(QmxMouseField, UnprimedFieldNeverReportsItsFirstFrame) {
    MouseFixture f;
    const int32_t handle = f.mouse->AddRect(7, 10, 10, 20, 20, 0);
    ASSERT_NE(handle, 0);
    const QmxMouseField* field = f.mouse->FindField(7);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetTag(), QMX_TAG_MOUSE_RECT);
    struct Step {
        float x, y;
        int32_t count;
        int32_t entered;
        int32_t left;
    };
    // The rectangle covers 10 to 30 on both axes. Leaving shows as -1 for one frame, then the
    // count runs on to -2, and coming back restarts it at 1, which now does report entering.
    const Step steps[] = {
        {15, 15, 2, 0, 0}, {30, 30, 3, 0, 0},  // the edges are inside
        {31, 30, -1, 0, 1}, {0, 0, -2, 0, 0}, {10, 10, 1, 1, 0},
    };
    for (const Step& s : steps) {
        f.Frame(s.x, s.y);
        EXPECT_EQ(field->GetRawHoverCount(), s.count) << s.x << "," << s.y;
        EXPECT_EQ(field->GetHoverCount(), s.count > 0 ? s.count : 0);
        EXPECT_EQ(f.mouse->IsFieldEntered(7), s.entered);
        EXPECT_EQ(f.mouse->IsFieldLeft(7), s.left);
        EXPECT_EQ(f.mouse->GetFieldHoverCount(7), s.count > 0 ? s.count : 0);
        EXPECT_EQ(f.mouse->IsFieldHit(7), f.mouse->GetFieldHoverCount(7));
    }
}

// A primed field, last argument 1, starts its count at 1 when the first frame is inside, so
// entering is reported at once.
TEST(QmxMouseField, PrimedFieldReportsEnteringAndLeavingAtOnce) {
    MouseFixture f;
    f.mouse->AddRect(1, 0, 0, 5, 5, 1);
    f.Frame(1, 1);
    EXPECT_EQ(f.mouse->IsFieldEntered(1), 1);
    f.Frame(9, 9);
    EXPECT_EQ(f.mouse->IsFieldLeft(1), 1);
    // An unprimed field outside at first starts at -2 and never reports leaving.
    f.mouse->AddRect(2, 0, 0, 5, 5, 0);
    f.Frame(9, 9);
    EXPECT_EQ(f.mouse->FindField(2)->GetRawHoverCount(), -2);
    EXPECT_EQ(f.mouse->IsFieldLeft(2), 0);
}

// The loops run three frames past the limit of 100000 to show that the counter stops there. A
// change of side does not count back down: one frame outside takes it from 100000 straight to -1.
TEST(QmxMouseField, HoverCountSaturatesBothWays) {
    MouseFixture f;
    f.mouse->AddRect(1, 0, 0, 5, 5, 1);
    const QmxMouseField* field = f.mouse->FindField(1);
    for (int i = 0; i < 100003; ++i) f.Frame(1, 1);
    EXPECT_EQ(field->GetRawHoverCount(), 100000);
    f.Frame(9, 9);
    EXPECT_EQ(field->GetRawHoverCount(), -1);
    for (int i = 0; i < 100003; ++i) f.Frame(9, 9);
    EXPECT_EQ(field->GetRawHoverCount(), -100000);
}

// Both ends of the range are inclusive, a duplicate id does no harm, and -1 means the range is
// full. With 0, 1, 1, 3 and 12 taken, 0..10 gives 2, 3..10 skips the used 3 and gives 4, and
// 12..12 gives -1.
TEST(QmxMouseField, FreeIdIsTheLowestUnusedOneInTheRange) {
    MouseFixture f;
    EXPECT_EQ(f.mouse->LowestFreeFieldId(0, 10), 0);
    for (const int32_t id : {3, 0, 1, 1, 12}) f.mouse->AddRect(id, 0, 0, 5, 5, 0);
    struct Case {
        int32_t first, last, expected;
    };
    for (const Case& c : {Case{0, 10, 2}, Case{2, 10, 2}, Case{3, 10, 4}, Case{12, 12, -1}, Case{0, 1, -1},
                          Case{11, 20, 11}}) {
        EXPECT_EQ(f.mouse->LowestFreeFieldId(c.first, c.last), c.expected) << c.first << ".." << c.last;
    }
}

TEST(QmxMouseField, RectangleEditsMoveTheHitArea) {
    MouseFixture f;
    f.mouse->AddRect(1, 0, 0, 10, 10, 1);
    auto* rect = static_cast<QmxMouseRect*>(f.mouse->FindField(1));
    // Move changes the corner and keeps the size, so the area becomes 100..110 by 50..60 and the
    // point 105,55 lies inside it.
    rect->Move(100, 50);
    f.Frame(105, 55);
    EXPECT_EQ(f.mouse->IsFieldEntered(1), 1);
    // The corner is still taken when the size is refused: the position goes from 100,50 to 0,0
    // while width and height stay 10.
    rect->SetRect(0, 0, 0, -3);  // a size of 0 or less keeps the old one
    float x, y, w, h;
    rect->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    rect->SetRect(1, 2, 3, 4);
    rect->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
}

// Ids may repeat, handles do not: they count up from 1 in order of creation. Removing by id takes
// one field per call, and -1 removes them all.
TEST(QmxMouseField, RemovalByIdByHandleAndAll) {
    MouseFixture f;
    const int32_t first = f.mouse->AddRect(5, 0, 0, 10, 10, 1);
    const int32_t second = f.mouse->AddRect(5, 20, 0, 10, 10, 1);
    const int32_t other = f.mouse->AddRectField(6, 40, 0, 10, 10, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(other, 3);
    EXPECT_EQ(f.mouse->GetFieldCount(), 3);
    // The list is newest first: removing id 5 takes the second rectangle.
    f.mouse->RemoveFields(5);
    EXPECT_EQ(f.mouse->GetFieldCount(), 2);
    ASSERT_NE(f.mouse->FindField(5), nullptr);
    EXPECT_EQ(f.mouse->FindField(5)->GetHandle(), first);
    f.mouse->RemoveField(first);
    EXPECT_EQ(f.mouse->FindField(5), nullptr);
    f.mouse->RemoveRect(999);  // unknown handle: nothing changes
    EXPECT_EQ(f.mouse->GetFieldCount(), 1);
    f.mouse->AddRect(7, 0, 0, 1, 1, 1);
    f.mouse->RemoveFields(-1);
    EXPECT_EQ(f.mouse->GetFieldCount(), 0);
    EXPECT_EQ(f.mouse->FindField(6), nullptr);
    EXPECT_EQ(f.mouse->IsFieldEntered(6), 0);
}

// A limit of -1 leaves the range open at the top; otherwise the limit itself is included. With 3,
// 4 and 6 taken, a search from 3 up to 5 gives 5, and up to 4 gives -1.
TEST(QmxMouseField, FreeIdAndHoveredFieldSearches) {
    MouseFixture f;
    for (int32_t id : {3, 4, 6}) f.mouse->AddRect(id, static_cast<float>(id * 10), 0, 5, 5, 1);
    struct FreeCase {
        int32_t start, limit, expected;
    };
    const FreeCase free[] = {{0, -1, 0}, {3, -1, 5}, {3, 5, 5}, {3, 4, -1}, {6, -1, 7}, {6, 6, -1}};
    for (const FreeCase& c : free) {
        EXPECT_EQ(f.mouse->GetFreeFieldId(c.start, c.limit), c.expected) << c.start << " " << c.limit;
        EXPECT_EQ(f.mouse->FindFreeFieldId(c.start, c.limit), c.expected);
    }
    // Each field starts at ten times its id and is 5 wide, so id 4 covers 40..45 while id 3 ends
    // at 35 and id 6 starts at 60.
    f.Frame(42, 2);  // inside id 4 only
    struct HoverCase {
        int32_t first, last, expected;
    };
    const HoverCase hover[] = {{0, -1, 4}, {4, 4, 4}, {5, -1, -1}, {0, 3, -1}};
    for (const HoverCase& c : hover) {
        EXPECT_EQ(f.mouse->FindHoveredField(c.first, c.last), c.expected) << c.first << " " << c.last;
    }
}

// The press frame always counts as a repeat. After it, the hold count must be a multiple of the
// interval and greater than the delay: with 10/5, a hold of 10 is not beyond the delay, so 15
// comes first. An interval of 0 or less gives no further repeats.
TEST(QmxMouse, RepeatNeedsIntervalAndHoldBeyondDelay) {
    MouseFixture f;
    struct Case {
        int32_t delay;
        int32_t interval;
        std::vector<int32_t> expected;  // hold counts 1..30 that repeat, after the press frame
    };
    const Case cases[] = {{-1, -1, {}}, {10, 5, {15, 20, 25, 30}}, {0, 10, {10, 20, 30}}, {10, 0, {}}};
    for (const Case& c : cases) {
        f.mouse->SetRepeat(c.delay, c.interval);
        // A released frame must come first, or the press would look like a continuation of the
        // hold that ended the previous case.
        QmxMouseState up = MouseAt(0, 0);
        f.mouse->SetState(&up);
        QmxMouseState press = MouseAt(0, 0, 1, 1);
        f.mouse->SetState(&press);
        EXPECT_EQ(f.mouse->IsButtonRepeat(0), 1);
        EXPECT_EQ(f.mouse->IsDecide(), 1);
        std::vector<int32_t> repeats;
        for (int32_t hold = 2; hold <= 30; ++hold) {
            QmxMouseState held = MouseAt(0, 0, 1, hold);
            f.mouse->SetState(&held);
            if (f.mouse->IsButtonRepeat(0)) repeats.push_back(hold);
        }
        EXPECT_EQ(repeats, c.expected) << c.delay << "/" << c.interval;
    }
    QmxMouseState right = MouseAt(0, 0, 2);
    f.mouse->SetState(&right);
    EXPECT_EQ(f.mouse->IsCancel(), 1);
    QmxMouseState none = MouseAt(0, 0);
    f.mouse->SetState(&none);
    EXPECT_EQ(f.mouse->IsButtonReleased(1), 1);
    // The second argument counts frames back, so this finds button 1 still down in the record
    // before the release.
    EXPECT_EQ(f.mouse->IsButtonOn(1, 1), 1);
}

// Movement is the newest state minus the one before it: 13 - 10, 15 - 20 and 9 - 5, with w set to
// 0.
TEST(QmxMouse, MoveAndRectangleTests) {
    MouseFixture f;
    QmxMouseState a = MouseAt(10, 20);
    a.z = 5;
    QmxMouseState b = MouseAt(13, 15);
    b.z = 9;
    f.mouse->SetState(&a);
    f.mouse->SetState(&b);
    QmxVector move{};
    f.mouse->GetMove(&move);
    EXPECT_EQ(move.x, 3);
    EXPECT_EQ(move.y, -5);
    EXPECT_EQ(move.z, 4);
    EXPECT_EQ(move.w, 0);
    QmxVector delta{};
    f.mouse->GetDelta(&delta);
    EXPECT_EQ(delta.y, -5);
    // The edges belong to the rectangle, so one of zero size still contains its own corner point.
    EXPECT_EQ(f.mouse->IsInRect(13, 15, 0, 0), 1);
    EXPECT_EQ(f.mouse->IsInRect(13.5f, 15, 1, 1), 0);
    QmxVector position{1, 2, 3, 4};
    f.mouse->SetPosition(&position);
    QmxVector got{};
    f.mouse->GetPosition(&got);
    EXPECT_EQ(got.x, 1);
    EXPECT_EQ(got.z, 3);
    // The 4 passed in w is dropped; a position reads back with w as 0.
    EXPECT_EQ(got.w, 0);
}

// A device whose records could not be allocated must still accept calls. Queries answer 0 or null
// and the id searches answer -1, although no field occupies id 0.
TEST(QmxInputDevice, FailedRecordAllocationAnswersZero) {
    EffectHeap heap(4096);
    QmxKeyboard keyboard(0, 100);  // 25600 bytes do not fit
    EXPECT_TRUE(keyboard.IsFailed());
    EXPECT_FALSE(keyboard.HasRecords());
    keyboard.Update();
    keyboard.Clear();
    EXPECT_EQ(keyboard.GetKey(QMX_KEY_A, 0), 0);
    EXPECT_EQ(keyboard.IsKeyTriggered(QMX_KEY_A), 0);
    QmxMouse mouse(0, 1000);
    EXPECT_TRUE(mouse.IsFailed());
    QmxMouseState state = MouseAt(1, 1, 1);
    mouse.SetState(&state);
    EXPECT_EQ(mouse.GetState(), nullptr);
    EXPECT_EQ(mouse.IsButtonOn(0, 0), 0);
    EXPECT_EQ(mouse.GetFreeFieldId(0, -1), -1);
    EXPECT_EQ(mouse.FindHoveredField(0, -1), -1);
}

// A request for fewer than two records is raised to two, since press and release need a previous
// frame. With four records, the fifth state pushes out the first, and asking for frame 4 answers
// 0.
TEST(QmxInputDevice, RecordsAreAtLeastTwoAndHistoryAges) {
    EffectHeap heap;
    QmxMouse mouse(0, 0);
    EXPECT_EQ(mouse.GetRecordCount(), 2);
    QmxMouse deep(0, 4);
    for (int i = 1; i <= 5; ++i) {
        QmxMouseState state = MouseAt(static_cast<float>(i), 0, i & 1);
        deep.SetState(&state);
    }
    // Records newest first: 5, 4, 3, 2.
    const int32_t expected[] = {1, 0, 1, 0};
    for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(deep.IsButtonOn(0, frame), expected[frame]) << frame;
    EXPECT_EQ(deep.IsButtonOn(0, 4), 0);
    deep.Clear();
    EXPECT_EQ(deep.GetState()->x, 0);
}

// The back end's mouse: the cursor relative to the window's client corner, the wheel summed.
TEST(QmxMouse, BackEndReadsCursorWheelAndHoldCounters) {
    EffectHeap heap;
    // The handle is an arbitrary value that only has to match between the foreground note, the
    // init call and the rectangle query.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5160));
    dinput::UseScriptedInput(true);
    dinput::InputHub& hub = dinput::Hub();
    hub.Reset();
    uint32_t mouse = hub.AddDevice(dinput::DeviceKind::Mouse, "mouse");
    win32::NoteForegroundWindow(window);
    ASSERT_EQ(QmxInputDevicesInit(window), 1);
    RECT rect{};
    GetWindowRect(window, &rect);  // unknown window: the rectangle stays at the origin
    win32::NoteCursorMotion(0, 200, 150);
    hub.Move(mouse, 2, 120);
    hub.SetButton(mouse, 0, true);
    hub.SetButton(mouse, 2, true);
    QmxInputDevicesUpdate();
    hub.Move(mouse, 2, 120);
    hub.SetButton(mouse, 2, false);
    QmxInputDevicesUpdate();
    const QmxMouseState* state = QmxGetMouse(0)->GetState();
    // The frame is subtracted on both axes, the caption only from y, which makes the position
    // relative to the client corner.
    EXPECT_EQ(state->x, 200 - rect.left - GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(state->y, 150 - rect.top - GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYCAPTION));
    // Two wheel steps of 120 add up to 240. Button 0 was down in both updates, so its hold is 2;
    // button 2 went up in the second, which resets its hold to 0.
    EXPECT_EQ(state->z, 240);
    EXPECT_EQ(state->buttons, 1);
    EXPECT_EQ(state->hold[0], 2);
    EXPECT_EQ(state->hold[2], 0);
    EXPECT_EQ(QmxGetMouse(0)->IsButtonReleased(2), 1);
    // The hub and the foreground window are shared by the whole process, so they are put back
    // after the devices have been shut down.
    QmxInputDevicesTerm();
    win32::NoteForegroundWindow(nullptr);
    hub.Reset();
}

}  // namespace
