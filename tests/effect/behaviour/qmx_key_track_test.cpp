// The key-track step (before the first key, interpolation, the last key with and without loop,
// additive kinds, empty interpolator cells), the handler choice, wait keys with their release,
// jumps with the chain to the next track, every condition kind and the actions that need no
// data set. Tracks are program-built (key_track_rig.h) and stepped on the fixture's node.
#include <gtest/gtest.h>

#include <memory>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_item_value.h"
#include "effect/core/qmx_srpa.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "key_track_rig.h"
#include "mom_input_fixture.h"
#include "support/effect/behaviour_fixture.h"
#include "datakit/chunk_writer.h"

namespace {

using keytest::Action;
using keytest::KeyRig;
using keytest::RefId;
using keytest::Row;
using keytest::TrackDef;

// The node's tiny-data storage is the node type's to give; the test lends the node some.
struct TinyStorage : QmxQuimbel {
    // SetTinyDataStorage is reached through a member pointer named via this derived struct, which
    // lets the call go to a node that is not a TinyStorage at all. The node works on the caller's
    // array itself, so the caller must give back the earlier storage before its array goes out of
    // scope.
    static void Lend(QmxQuimbel* node, QmVariant* values, int32_t count) {
        (node->*(&TinyStorage::SetTinyDataStorage))(values, count);
    }
};

// Tests step tracks of the rig on the node that the empty behaviour set provides. Several of them
// keep references to earlier tracks while adding new ones, so the rig's track container must not
// move its elements when it grows.
class KeyTrackTest : public testsupport::BehaviourTest {
protected:
    void SetUp() override {
        testsupport::BehaviourTest::SetUp();
        ASSERT_TRUE(Play(testsupport::MomSetDesc{}));
        // The step is given both as integer and as float because the track kinds differ in how
        // they count time: kind 1 reads back whole frames, kind 2 the bits of a float. Both must
        // say one frame, or the expected values below would differ by kind.
        rig.set.frameStep = 1;
        rig.set.frameStepF32 = 1.0f;
    }
    void TearDown() override {
        // The tracks go first and the parameter set is released before the image it was loaded
        // from, while the node still exists. This also runs after tests that loaded no set or
        // freed it themselves, so QmxFreeSrpa has to accept having nothing to free.
        rig.tracks.clear();
        QmxFreeSrpa();
        parameterSet.reset();
        testsupport::BehaviourTest::TearDown();
    }
    // The global parameter set with array 0 = {10, 20, 30}.
    bool LoadParameterSet() {
        // Builds the chunk in memory and loads it from an arena image that the fixture owns, so
        // the bytes last as long as the loaded set. The last three body words are the array's
        // values; the conditions and actions below address them by index, for example word 1 is
        // 20.
        testsupport::ChunkFileWriter w;
        testsupport::ChunkSpec& table = w.Add("SRPA");
        table.fixups = testsupport::Fixups::Never;
        for (uint32_t word : {0u, 1u, 12u, 3u, 10u, 20u, 30u}) table.body.Word(word);
        parameterSet = std::make_unique<testsupport::ArenaImage>(w.Bytes());
        return QmxLoadSrpa(parameterSet->at<QmxChunkHeader>(0), parameterSet->size()) == 1;
    }
    // One frame of every rig track on the fixture's node; the target of track 0 afterwards.
    uint32_t Frame() {
        // Needs at least one track in the rig, since the result is read through the first one.
        rig.Frame(Node());
        return *rig.tracks[0].target;
    }

    KeyRig rig;
    std::unique_ptr<testsupport::ArenaImage> parameterSet;
};

TEST_F(KeyTrackTest, BeforeTheFirstKeyTheSavedValueShowsWhileTimeAdvances) {
    // The first key lies at time 3, so the steps at times 0, 1 and 2 find no key: current stays -1
    // and the saved 7 is shown.
    QmxKeyTrack& t = rig.Track({.kind = 1, .keys = {{3, 10}, {5, 20}}, .saved = 7});
    // The target is spoiled with 99 before each step, so reading 7 proves that the step writes the
    // saved value every frame and does not merely leave the target alone.
    for (uint32_t frame = 0; frame < 3; ++frame) {
        *t.target = 99;
        EXPECT_EQ(rig.Step(t, Node()), 0u);
        EXPECT_EQ(*t.target, 7u);
        EXPECT_EQ(t.time, frame + 1);
        EXPECT_EQ(t.current, -1);
    }
    // The fourth step runs at time 3 and arrives at key 0. The fifth runs at time 4, halfway to
    // the key at 5: 10 + (20 - 10) * 1 / 2 = 15, with no key change reported.
    EXPECT_EQ(rig.Step(t, Node()), QMX_STEP_KEY_CHANGED | QMX_STEP_INTERPOLATED);
    EXPECT_EQ(*t.target, 10u);
    EXPECT_EQ(rig.Step(t, Node()), QMX_STEP_INTERPOLATED);
    EXPECT_EQ(*t.target, 15u);
}

TEST_F(KeyTrackTest, InterpolatesToTheLastKeyWhereTimeStopsWithoutLoop) {
    QmxKeyTrack& t = rig.Track({.kind = 1, .keys = {{0, 100}, {4, 500}}});
    // One quarter of the way adds 100: at time 1 the value is 100 + 400 * 1 / 4 = 200. The fifth
    // step, at time 4, lands on the last key; from there the key's own value is written and
    // KEY_VALUE replaces INTERPOLATED in the result.
    const uint32_t expected[] = {100, 200, 300, 400, 500, 500, 500};
    const uint32_t flags[] = {QMX_STEP_KEY_CHANGED | QMX_STEP_INTERPOLATED, QMX_STEP_INTERPOLATED,
                              QMX_STEP_INTERPOLATED, QMX_STEP_INTERPOLATED, QMX_STEP_KEY_CHANGED | QMX_STEP_KEY_VALUE,
                              QMX_STEP_KEY_VALUE, QMX_STEP_KEY_VALUE};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(rig.Step(t, Node()), flags[i]) << i;
        EXPECT_EQ(*t.target, expected[i]) << i;
    }
    // Three steps were made on the last key, yet time is still that key's 4, so a long-running
    // track does not drift past its end.
    EXPECT_EQ(t.time, 4u);
    EXPECT_EQ(t.current, 1);
}

TEST_F(KeyTrackTest, LoopingTrackShowsTheLastKeyOneFrameThenRestarts) {
    // Times 0 to 4 show 10 to 50, the last key for one frame like the others, and the sixth frame
    // is back at time 0.
    QmxKeyTrack& t = rig.Track(
        {.kind = 1, .flags = QMX_KEY_PARAM_LOOP, .keys = {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}}});
    std::vector<uint32_t> seen;
    for (int i = 0; i < 7; ++i) seen.push_back(Frame());
    EXPECT_EQ(seen, (std::vector<uint32_t>{10, 20, 30, 40, 50, 10, 20}));
    // The seventh frame showed time 1 and then advanced, so the stored time is the one the next
    // frame will show.
    EXPECT_EQ(t.time, 2u);
}

TEST_F(KeyTrackTest, AdditiveKindsAddTheSavedValueAndEmptyCellsShowTheCurrentKey) {
    // For kind 2 both key times and values are float bits held in the same words that kind 1 uses
    // for integers, hence the Bits conversions on the way in and F32 on the way out.
    QmxKeyTrack& f = rig.Track({.kind = 2, .keys = {{qmx::key::Bits(0.0f), qmx::key::Bits(0.0f)}, {qmx::key::Bits(4.0f), qmx::key::Bits(5.0f)}},
                                .saved = qmx::key::Bits(10.0f)});
    rig.Step(f, Node());
    rig.Step(f, Node());
    EXPECT_FLOAT_EQ(qmx::key::F32(f.time), 2.0f);
    rig.Step(f, Node());
    // The third step samples time 2: 0 + 5 * 2 / 4 = 2.5, and the saved 10 is added on top, giving
    // 12.5.
    EXPECT_FLOAT_EQ(qmx::key::F32(*f.target), 12.5f);

    // Kind and mode together pick the interpolator cell, and the kind decides whether the saved
    // value is added. An additive kind with a blank cell still adds it: 100 + 1000 = 1100.
    struct Case {
        uint32_t kind;
        uint16_t mode;
        uint32_t expected;
    };
    // Halfway between 100 and 300 with saved value 1000.
    const Case cases[] = {
        {0, 1, 1200},  // signed, additive
        {6, 1, 1200},  // signed, additive
        {1, 1, 200},   // unsigned, not additive
        {4, 1, 100},   // no interpolator: the current key's value
        {0, 3, 1100},  // the blank mode of an additive kind
        {7, 1, 100},
    };
    for (const Case& k : cases) {
        QmxKeyTrack& t = rig.Track({.kind = k.kind, .mode = k.mode, .keys = {{0, 100}, {2, 300}}, .saved = 1000});
        // The first step samples time 0 and the second time 1, which is the midpoint between the
        // keys at 0 and 2: 200 without the saved value, 1200 with it.
        rig.Step(t, Node());
        rig.Step(t, Node());
        EXPECT_EQ(*t.target, k.expected) << "kind " << k.kind << " mode " << k.mode;
        EXPECT_EQ(t.time, 2u) << "time advances through an empty cell too";
    }
}

TEST_F(KeyTrackTest, HandlerFollowsAttachedStateAndEventBitAndKindsAboveNineHaveNone) {
    // A stand-alone element for the tracks to point at. Word 11 holds the arena offset of the
    // attached state, and 0 there means that none is attached.
    auto* element = rig.Alloc<uint32_t>(16);
    element[0] = RefId(3);
    auto* state = rig.Alloc<QmxAttachedState>();
    auto* words = rig.Alloc<uint32_t>(2);
    words[0] = 5;
    words[1] = 6;
    // The reset handler clears the words only for a state of mode 1; the end of the test switches
    // the mode to show the difference.
    state->mode = 1;
    state->words.set(words);
    struct Case {
        bool attached;
        uint32_t flags;
        uint32_t kind;
        QmxKeyHandler expected;
    };
    // The two inputs are independent: an attached state adds the reset part and the event bit adds
    // the events part, which gives four handlers. Kind 10 yields None even with a state attached.
    const Case cases[] = {
        {false, 0, 1, QmxKeyHandler::Update},
        {false, QMX_KEY_PARAM_EVENTS, 1, QmxKeyHandler::UpdateEvents},
        {true, 0, 1, QmxKeyHandler::UpdateReset},
        {true, QMX_KEY_PARAM_EVENTS, 1, QmxKeyHandler::UpdateEventsReset},
        {true, 0, 10, QmxKeyHandler::None},
    };
    for (const Case& k : cases) {
        element[11] = k.attached ? arena::OffsetOf(state) : 0;
        QmxKeyTrack& t = rig.Track({.kind = k.kind, .flags = k.flags, .keys = {{0, 1}, {2, 3}}});
        // The choice looks at the target element, so the element has to be set before the handler
        // is selected.
        t.targetItem = element;
        EXPECT_EQ(QmxKeyTrackSelectHandler(&t), k.expected) << k.attached << " " << k.flags << " " << k.kind;
    }

    // The reset handler clears the state's words when the key changes, not in between.
    QmxKeyTrack& t = rig.tracks[2];
    // Track 2 comes from the third case, with keys at times 0 and 2. The handler is assigned
    // directly so that the steps below exercise the reset path.
    t.handler = QmxKeyHandler::UpdateReset;
    element[11] = arena::OffsetOf(state);
    // The first step takes current from -1 to key 0. That counts as a key change, so the words 5
    // and 6 are cleared.
    rig.Step(t, Node());
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    words[0] = 9;
    // This step runs at time 1, between the keys, and the 9 planted just before must survive it.
    rig.Step(t, Node());
    EXPECT_EQ(words[0], 9u);
    rig.Step(t, Node());  // arrives at key 1
    EXPECT_EQ(words[0], 0u);
    // A state of another mode is left alone.
    state->mode = 2;
    words[0] = 9;
    // Winding the track back by hand makes the next step arrive at key 0 again. Without that no
    // key would change, and the 9 would survive whatever the state's mode was.
    t.current = t.previous = -1;
    t.time = 0;
    rig.Step(t, Node());
    EXPECT_EQ(words[0], 9u);
}

TEST_F(KeyTrackTest, WaitKeyHoldsUntilAReleaseThatTakesEffectAtTheEndOfTheFrame) {
    // The middle key has the wait mode, so the track stops at time 2 with value 100 instead of
    // going on towards 200.
    QmxKeyTrack& t = rig.Track({.kind = 1, .flags = QMX_KEY_PARAM_EVENTS,
                                .keys = {{0, 0}, {2, 100, QMX_KEY_MODE_WAIT}, {4, 200}}});
    // Mode 1 row: release while root entry 5 holds 1.
    t.events[1] = rig.Transition({Row(7, 1, 5, 1)}, {{Action(1, 1)}});
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(Frame(), 50u);
    EXPECT_EQ(Frame(), 100u);
    EXPECT_NE(t.flags & QMX_TRACK_HOLD, 0u);
    // While the track holds, its frames keep writing the wait key's value and time does not move.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), 100u);
    EXPECT_EQ(t.time, 2u);

    // Root entry 5 with value 1 is what the row of key 1 asks for, so from here on its condition
    // holds.
    ASSERT_NE(top->AddTinyEntry(5, 1, 0, 0), nullptr);
    // The release is requested in this step; the track still holds through it.
    EXPECT_EQ(rig.Step(t, Node()) & QMX_STEP_INTERPOLATED, QMX_STEP_INTERPOLATED);
    EXPECT_EQ(t.flags, QMX_TRACK_HOLD | QMX_TRACK_RELEASE);
    EXPECT_EQ(t.time, 2u);
    // The end of the frame turns the request into the actual release by clearing both bits;
    // without this call the track would stay at time 2.
    QmxKeyTrackEndFrame(&t);
    EXPECT_EQ(t.flags, 0u);
    // The first free frame still samples time 2 and does not hold again, although it stands on the
    // wait key it had already reached. The next samples time 3: 100 + (200 - 100) * 1 / 2 = 150.
    EXPECT_EQ(Frame(), 100u);
    EXPECT_EQ(Frame(), 150u);
}

TEST_F(KeyTrackTest, JumpsRelativeAndAbsoluteWithAndWithoutLoop) {
    // The fields a, b and c are those of the action. With a = 2 the jump goes to key c when b is
    // 0, and to the current key plus c when b is 1.
    struct Case {
        bool loop;
        int32_t from;
        int32_t a, b, c;
        int32_t key;
        uint32_t result;
    };
    // With five keys a relative jump wraps when the track loops and is limited otherwise. From key
    // 1 by 7 the sum is 8: looping gives 8 mod 5 = 3, not looping gives the last key, 4. From key
    // 0 by -1 it is key 4 or key 0. The jump by 0x7FFFFFFF does not fit 32 bits once 3 is added
    // and must still end on the last key, not turn negative and end on key 0.
    const Case cases[] = {
        {true, 0, 2, 1, -1, 4, QMX_STEP_JUMPED},
        {false, 0, 2, 1, -1, 0, QMX_STEP_JUMPED},
        {true, 1, 2, 1, 7, 3, QMX_STEP_JUMPED},
        {false, 1, 2, 1, 7, 4, QMX_STEP_JUMPED},
        {true, 2, 2, 1, -12, 4, QMX_STEP_JUMPED},  // -10: 5 - (10 mod 5) = 5, limited to the last key
        {false, 3, 2, 1, 0x7FFFFFFF, 4, QMX_STEP_JUMPED},
        {true, 3, 2, 0, 2, 2, QMX_STEP_JUMPED},
        {false, 3, 2, 0, 99, 4, QMX_STEP_JUMPED},
        {false, 3, 2, 0, -3, 0, QMX_STEP_JUMPED},
        {true, 3, 3, 0, 0, 0, QMX_STEP_JUMPED | QMX_STEP_REWOUND_HOLD},
        {true, 3, 4, 0, 0, 0, QMX_STEP_JUMPED},
        {true, 3, 1, 0, 0, 3, 0},
        {true, 3, 9, 0, 0, 3, 0},
    };
    for (const Case& k : cases) {
        QmxKeyTrack& t = rig.Track({.kind = 1, .flags = k.loop ? QMX_KEY_PARAM_LOOP : 0u,
                                    .keys = {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}}});
        // The starting state is chosen to show what a jump touches: 33 is no key's time, and the
        // hold bit reveals which actions keep, clear or extend the flags.
        t.current = k.from;
        t.time = 33;
        t.flags = QMX_TRACK_HOLD;
        const QmxTransitionAction action = Action(1, k.a, k.b, k.c);
        QmxKeyFrameContext context{Node(), nullptr, nullptr, nullptr, &rig.set, 0};
        EXPECT_EQ(QmxKeyTrackJump(&t, &action, &context), k.result) << k.a << " " << k.b << " " << k.c;
        EXPECT_EQ(t.current, k.key) << k.a << " " << k.b << " " << k.c << " loop " << k.loop;
        // A jump moves time along with the key, and the keys lie 10 apart, so key 3 means time 30.
        // Leaving the time at 33 would make the next step resume from the wrong place.
        if (k.a == 2) {
            EXPECT_EQ(t.time, uint32_t(k.key) * 10u);
        } else if (k.a == 3) {
            EXPECT_EQ(t.flags, QMX_TRACK_HOLD);
        } else if (k.a == 4) {
            EXPECT_EQ(t.flags, 0u);
        } else if (k.a == 1) {
            // A release is not a jump: key and result stay as they were and only the release bit
            // is added, for the end of the frame to act on.
            EXPECT_EQ(t.flags, QMX_TRACK_HOLD | QMX_TRACK_RELEASE);
        }
    }
}

TEST_F(KeyTrackTest, JumpChainsToTheNextTrackOnlyForALinkedFieldAndOnlyWhenOneFollows) {
    const QmxKeyFrameContext base{Node(), nullptr, nullptr, nullptr, &rig.set, 0};
    const QmxTransitionAction action = Action(1, 2, 0, 2);
    const std::vector<keytest::KeyDef> keys = {{0, 0}, {10, 1}, {20, 2}};
    // Flat unit fields: 5 "ref_handle" moves with the next track, 0 "_fSizeW" does not.
    QmxKeyTrack& handle = rig.Track({.kind = 7, .keys = keys, .target = {RefId(3), 65536}, .fieldIndex = 5});
    // The order of these Track calls is part of the test, because the track that a chained jump
    // moves is the one following in the set.
    QmxKeyTrack& index = rig.Track({.kind = 8, .keys = keys, .target = {RefId(3), 65536}, .fieldIndex = 6});
    QmxKeyTrack& size = rig.Track({.kind = 2, .keys = keys, .target = {RefId(3), 65536}, .fieldIndex = 0});
    QmxKeyTrack& after = rig.Track({.kind = 1, .keys = keys});
    QmxKeyFrameContext context = base;
    // One call moves two tracks: the handle itself and the index track after it. The size track
    // behind them stays at -1, so the chain ends there.
    QmxKeyTrackJump(&handle, &action, &context);
    EXPECT_EQ(handle.current, 2);
    EXPECT_EQ(index.current, 2);
    EXPECT_EQ(size.current, -1);
    // The size field is not linked, so the following track must stay where it was even though one
    // exists.
    QmxKeyTrackJump(&size, &action, &context);
    EXPECT_EQ(after.current, -1);
    // A linked field on the last track has no next track to move.
    QmxKeyTrack& last = rig.Track({.kind = 7, .keys = keys, .target = {RefId(3), 65536}, .fieldIndex = 5});
    EXPECT_EQ(QmxKeyTrackJump(&last, &action, &context), QMX_STEP_JUMPED);
    EXPECT_EQ(last.current, 2);
    // A track without keys is no track.
    QmxKeyTrack unbound;
    // Giving it a valid record shows that the missing keys alone make the jump return 0.
    unbound.record = handle.record;
    EXPECT_EQ(QmxKeyTrackJump(&unbound, &action, &context), 0u);
}

TEST_F(KeyTrackTest, AfterAJumpTheTrackHoldsOnAWaitKeyAndOtherwiseLetsGo) {
    QmxKeyTrack& t = rig.Track({.kind = 1, .flags = QMX_KEY_PARAM_EVENTS,
                                .keys = {{0, 0}, {10, 10, QMX_KEY_MODE_WAIT}, {20, 20}}});
    QmxKeyFrameContext context{Node(), nullptr, nullptr, nullptr, &rig.set, 0};
    // Before and after are the track's hold and release bits around one action. Arriving on the
    // wait key sets hold, arriving on a plain key clears both bits, and the remaining rows show
    // the actions that decide the bits themselves.
    struct Case {
        QmxTransitionAction action;
        uint32_t before;
        uint32_t after;
    };
    const Case cases[] = {
        {Action(1, 2, 0, 1), 0, QMX_TRACK_HOLD},
        {Action(1, 2, 0, 2), QMX_TRACK_HOLD | QMX_TRACK_RELEASE, 0},
        {Action(1, 4), QMX_TRACK_HOLD, 0},
        // Rewind and hold keeps its own bits.
        {Action(1, 3), QMX_TRACK_RELEASE, QMX_TRACK_HOLD},
        // Not a jump: the bits stay.
        {Action(1, 1), QMX_TRACK_HOLD, QMX_TRACK_HOLD | QMX_TRACK_RELEASE},
    };
    for (const Case& k : cases) {
        // Only the flags are reset per case; current and time carry over from the previous one.
        // That does no harm here because the jumps are absolute or go back to the start.
        t.flags = k.before;
        uint32_t flags = 0;
        QmxTransitionRunAction(&t, &k.action, &context, &flags);
        EXPECT_EQ(t.flags, k.after) << k.action.a << " " << k.action.c;
    }

    // Through the step: a jump to a plain key writes that key's value at once.
    t.flags = 0;
    t.current = t.previous = -1;
    t.time = 0;
    // The row of key 0 holds unconditionally and jumps to key 2. The step arrives at key 0, runs
    // the row and writes key 2's 20 instead of key 0's 0, all in one call.
    t.events[0] = rig.Transition({Row(4, 0)}, {{Action(1, 2, 0, 2)}});
    const uint32_t flags = rig.Step(t, Node());
    EXPECT_EQ(flags & (QMX_STEP_JUMPED | QMX_STEP_KEY_VALUE), QMX_STEP_JUMPED | QMX_STEP_KEY_VALUE);
    EXPECT_EQ(*t.target, 20u);
    EXPECT_EQ(t.current, 2);
}

TEST_F(KeyTrackTest, RowModesPickWhenARowIsTested) {
    QmxKeyTrack& t = rig.Track({.kind = 1, .flags = QMX_KEY_PARAM_EVENTS, .keys = {{0, 0}, {100, 100}}});
    QmxKeyFrameContext context{Node(), nullptr, nullptr, nullptr, &rig.set, 0};
    // Each row's action writes a root entry (command 10) with the row's mode as its value.
    std::vector<QmxConditionRow> rows;
    std::vector<std::vector<QmxTransitionAction>> actions;
    // The track flags and step flags are the whole input to the decision. Mode 0 is tested
    // regardless, mode 1 while the track holds and has no release pending yet, mode 2 when the key
    // changed in this step.
    struct Case {
        int32_t mode;
        uint32_t trackFlags;
        uint32_t stepFlags;
        bool runs;
    };
    const Case cases[] = {
        {0, 0, 0, true},
        {1, QMX_TRACK_HOLD, 0, true},
        {1, QMX_TRACK_HOLD | QMX_TRACK_RELEASE, 0, false},
        {1, 0, 0, false},
        {2, 0, QMX_STEP_KEY_CHANGED, true},
        {2, 0, 0, false},
        {3, QMX_TRACK_HOLD, QMX_STEP_KEY_CHANGED, false},
    };
    int32_t n = 0;
    for (const Case& k : cases) {
        ++n;
        // Each case writes its own root entry, 301 for the first, 302 for the second and so on, so
        // an entry left by an earlier case cannot pass for this one.
        QmxTransitionItem* item = rig.Transition({Row(4, k.mode)}, {{Action(13, 300 + n, n, 0, 0)}});
        t.flags = k.trackFlags;
        uint32_t flags = k.stepFlags;
        // Evaluating the item directly, without a step, lets the test choose flag combinations
        // freely.
        QmxTransitionEvaluate(&t, item, &context, &flags);
        int32_t value = 0;
        uint32_t w2 = 0, w3 = 0;
        EXPECT_EQ(top->FindTinyEntryS32(300 + n, &value, &w2, &w3), k.runs ? 1 : 0) << "case " << n;
    }
    // Only the first row that holds runs its actions.
    QmxTransitionItem* item = rig.Transition({Row(7, 0, 999, 1), Row(4, 0), Row(4, 0)},
                                             {{Action(13, 400, 1)}, {Action(13, 401, 1)}, {Action(13, 402, 1)}});
    uint32_t flags = 0;
    // The first row asks for root entry 999, which nobody added, so it fails and is passed over.
    // The second holds and runs its action; the third would hold as well but is not reached.
    QmxTransitionEvaluate(&t, item, &context, &flags);
    int32_t value = 0;
    uint32_t w2 = 0, w3 = 0;
    EXPECT_EQ(top->FindTinyEntryS32(400, &value, &w2, &w3), 0);
    EXPECT_EQ(top->FindTinyEntryS32(401, &value, &w2, &w3), 1);
    EXPECT_EQ(top->FindTinyEntryS32(402, &value, &w2, &w3), 0);
}

TEST_F(KeyTrackTest, ConditionsOnNodeRootScriptParametersSrpaAndLinkedTracks) {
    QmxKeyTrack& linked = rig.Track({.kind = 1, .keys = {{0, 0}, {10, 1}, {20, 2}}});
    // The rows of kind 9 compare this key index with their b value.
    linked.current = 1;
    QmxKeyFrameContext context{Node(), nullptr, nullptr, nullptr, &rig.set, 0};
    const QmxConditionRow always = Row(4, 0);
    const QmxConditionRow finished = Row(5, 0);
    const QmxConditionRow tiny = Row(7, 0, 12, 34);
    const QmxConditionRow script = Row(6, 0, 3, 77);
    const QmxConditionRow srpa = Row(8, 0, 0, 1, 20);
    // For kind 9, a selects the comparison: 0 equal, 1 not equal, 2 at most, 3 at least. Another
    // value, such as 4, makes the row fail.
    const QmxConditionRow equalsOne = Row(9, 0, 0, 1);
    const QmxConditionRow atMostZero = Row(9, 0, 2, 0);
    const QmxConditionRow atLeastOne = Row(9, 0, 3, 1);
    const QmxConditionRow notOne = Row(9, 0, 1, 1);
    const QmxConditionRow badOperator = Row(9, 0, 4, 1);
    const QmxConditionRow unknown = Row(11, 0);
    // A link is found by the address of the row, not by its contents, so the rows must stay in
    // place while the links are in use. The row named unlinked has the same values as equalsOne
    // and still fails.
    rig.set.links = {{&equalsOne, &linked}, {&atMostZero, &linked}, {&atLeastOne, &linked}, {&notOne, &linked},
                     {&badOperator, &linked}};
    const QmxConditionRow unlinked = Row(9, 0, 0, 1);

    EXPECT_EQ(QmxTransitionTest(&context, &always), 1);
    EXPECT_EQ(QmxTransitionTest(&context, &unknown), 0);
    EXPECT_EQ(QmxTransitionTest(&context, &equalsOne), 1);
    EXPECT_EQ(QmxTransitionTest(&context, &atMostZero), 0);
    EXPECT_EQ(QmxTransitionTest(&context, &atLeastOne), 1);
    EXPECT_EQ(QmxTransitionTest(&context, &notOne), 0);
    EXPECT_EQ(QmxTransitionTest(&context, &badOperator), 0);
    EXPECT_EQ(QmxTransitionTest(&context, &unlinked), 0);

    EXPECT_EQ(QmxTransitionTest(&context, &finished), 0);
    // The condition follows this node flag, which is cleared again afterwards so that the node is
    // left as it was.
    Node()->AddFlags(0x10);
    EXPECT_EQ(QmxTransitionTest(&context, &finished), 1);
    Node()->ClearFlags(0x10);

    EXPECT_EQ(QmxTransitionTest(&context, &tiny), 0);
    // The entry must exist and also hold the wanted value: 33 is not enough, and the later 34
    // under the same number is the one found.
    top->AddTinyEntry(12, 33, 0, 0);
    EXPECT_EQ(QmxTransitionTest(&context, &tiny), 0);
    top->AddTinyEntry(12, 34, 0, 0);
    EXPECT_EQ(QmxTransitionTest(&context, &tiny), 1);

    EXPECT_EQ(QmxTransitionTest(&context, &script), 0);  // no script system
    // The script system is shared by the whole process, so it is created here only after the check
    // without it, and destroyed before the test goes on.
    QmxScriptSystem::Create();
    ASSERT_NE(QmxScriptSystem::GetKernel(), nullptr);
    QmVariant value;
    value.SetInt(77);
    QmxScriptSystem::GetKernel()->SetParam(3, value);
    EXPECT_EQ(QmxTransitionTest(&context, &script), 1);
    const QmxConditionRow pastTheParams = Row(6, 0, 0x10003, 77);  // a 16-bit index: parameter 3
    EXPECT_EQ(QmxTransitionTest(&context, &pastTheParams), 1);
    QmxScriptSystem::Destroy();

    EXPECT_EQ(QmxTransitionTest(&context, &srpa), 0);  // no parameter set
    ASSERT_TRUE(LoadParameterSet());
    EXPECT_EQ(QmxTransitionTest(&context, &srpa), 1);
    // Word 2 of the array is 30, so asking it for 20 fails although the word exists.
    const QmxConditionRow srpaOther = Row(8, 0, 0, 2, 20);
    EXPECT_EQ(QmxTransitionTest(&context, &srpaOther), 0);
    QmxFreeSrpa();
}

TEST_F(KeyTrackTest, ActionsCarryOutNodeCommandsAndDriveLinkedTracks) {
    QmxKeyTrack& t = rig.Track({.kind = 1, .keys = {{0, 0}, {10, 1}, {20, 2}}});
    QmxKeyTrack& other = rig.Track({.kind = 1, .keys = {{0, 0}, {10, 1}, {20, 2}}});
    QmxKeyFrameContext context{Node(), nullptr, nullptr, nullptr, &rig.set, 0};
    uint32_t flags = 0;

    // Types 3 to 14 are commands 0 to 11: type 13 is command 10 (a root entry from a, b, c).
    const QmxTransitionAction rootEntry = Action(13, 55, 66, 77, 0);
    // The result carries step flags, and a node command sets none of them, so 0 here does not mean
    // failure.
    EXPECT_EQ(QmxTransitionRunAction(&t, &rootEntry, &context, &flags), 0u);
    int32_t value = 0;
    uint32_t w2 = 0, w3 = 0;
    ASSERT_EQ(top->FindTinyEntryS32(55, &value, &w2, &w3), 1);
    EXPECT_EQ(value, 66);
    EXPECT_EQ(w2, 77u);

    // Type 7 is command 4 (tiny data: index b, integer c) and type 15 its float form (the
    // action's float); target mode 3 is the node itself.
    QmVariant tiny[2];
    // The node outlives the local array, so its own storage is remembered here and put back once
    // the checks are done.
    QmVariant* const held = Node()->GetTinyData();
    const int32_t heldCount = Node()->GetTinyCount();
    TinyStorage::Lend(Node(), tiny, 2);
    // The last argument is the target mode. The integer comes from c and goes to index 0, while
    // the float action takes its number from the value field and goes to index 1.
    const QmxTransitionAction tinyInt = Action(7, 0, 0, 41, 3);
    QmxTransitionAction tinyFloat = Action(15, 0, 1, 0, 3);
    tinyFloat.value = 2.5f;
    QmxTransitionRunAction(&t, &tinyInt, &context, &flags);
    QmxTransitionRunAction(&t, &tinyFloat, &context, &flags);
    EXPECT_EQ(tiny[0].GetInt(), 41);
    EXPECT_FLOAT_EQ(tiny[1].GetFloat(), 2.5f);
    TinyStorage::Lend(Node(), held, heldCount);

    // Type 12 is command 9 (priority: b 0 sets c) and type 14 command 11 (parameter set a, word
    // b := c).
    const QmxTransitionAction priority = Action(12, 0, 0, 7);
    QmxTransitionRunAction(&t, &priority, &context, &flags);
    EXPECT_EQ(Node()->GetPriority(), 7);
    ASSERT_TRUE(LoadParameterSet());
    const QmxTransitionAction shared = Action(14, 0, 2, 99);
    // Overwrites the third word of array 0, which was loaded as 30. The free that follows drops
    // the change with the set.
    QmxTransitionRunAction(&t, &shared, &context, &flags);
    EXPECT_EQ(QmxGetSrpa()->GetInt(0, 2, 0), 99);
    QmxFreeSrpa();

    // Type 2 jumps the linked track; without a link it does nothing.
    const QmxTransitionAction drive = Action(2, 2, 0, 2);
    // A link belongs to the address of the action, so the same object runs first without and then
    // with one.
    EXPECT_EQ(QmxTransitionRunAction(&t, &drive, &context, &flags), 0u);
    EXPECT_EQ(other.current, -1);
    rig.set.links = {{&drive, &other}};
    // The returned flags are also collected in the caller's variable, which had stayed 0 through
    // the node commands. The jump moves the linked track and leaves the track that runs the action
    // at -1.
    EXPECT_EQ(QmxTransitionRunAction(&t, &drive, &context, &flags), QMX_STEP_JUMPED);
    EXPECT_EQ(other.current, 2);
    EXPECT_EQ(t.current, -1);
    EXPECT_EQ(flags, QMX_STEP_JUMPED);
}

// The device conditions need no tracks, so this fixture has no rig and the context below has no
// track set.
class KeyTrackInputTest : public momtest::InputBehaviourTest {
protected:
    void SetUp() override {
        momtest::InputBehaviourTest::SetUp();
        ASSERT_TRUE(Play(testsupport::MomSetDesc{}));
    }
};

TEST_F(KeyTrackInputTest, DeviceConditionsNeedTheirDeviceAndEvent) {
    QmxKeyFrameContext context{Node(), nullptr, nullptr, nullptr, nullptr, 0};
    // Not constant, unlike the other rows, because its button number is known only after the pad
    // has reported its state.
    QmxConditionRow padRow = Row(1, 0, 0, 0);
    const QmxConditionRow key = Row(2, 0, 60);
    const QmxConditionRow mouseLeft = Row(3, 0, 0);
    const QmxConditionRow mouseLeftUp = Row(3, 0, 1);
    const QmxConditionRow mouseRight = Row(3, 0, 2);
    const QmxConditionRow mouseBadEvent = Row(3, 0, 6);
    // No devices yet.
    for (const QmxConditionRow* row : {static_cast<const QmxConditionRow*>(&padRow), &key, &mouseLeft}) EXPECT_EQ(QmxTransitionTest(&context, row), 0);

    StartDevices(true);
    Keys({60});
    EXPECT_EQ(QmxTransitionTest(&context, &key), 1);
    // The key counts for one update only: the next one without new input makes the same row fail.
    QmxInputDevicesUpdate();
    EXPECT_EQ(QmxTransitionTest(&context, &key), 0);

    hub.SetButton(pad, 0, true);
    QmxInputDevicesUpdate();
    const uint32_t bits = QmxGetPad(0)->GetState(0)->bits;
    ASSERT_NE(bits, 0u);
    // The row names a button by bit number, so the lowest set bit is converted to its index; bits
    // of 0x10 would give 4. The check for zero above is required, since the builtin is undefined
    // for 0.
    padRow.b = __builtin_ctz(bits);
    EXPECT_EQ(QmxTransitionTest(&context, &padRow), 1);
    padRow.a = 1;  // no second pad
    EXPECT_EQ(QmxTransitionTest(&context, &padRow), 0);

    // The mouse steps depend on their order: the left-up event at the end of the left pair exists
    // only because the button was down before. Event 6 is outside the known ones and fails even
    // while a button is down.
    MouseAt(0, 0, 1);
    EXPECT_EQ(QmxTransitionTest(&context, &mouseLeft), 1);
    EXPECT_EQ(QmxTransitionTest(&context, &mouseRight), 0);
    EXPECT_EQ(QmxTransitionTest(&context, &mouseBadEvent), 0);
    MouseAt(0, 0, 0);
    EXPECT_EQ(QmxTransitionTest(&context, &mouseLeftUp), 1);
    MouseAt(0, 0, 2);
    EXPECT_EQ(QmxTransitionTest(&context, &mouseRight), 1);
}

}  // namespace
