// MomShotFrame on a node with shot-frame, flat cell-unit, transition, handle-work, work, material
// and matrix essences written with the data-set builder: binding and the restore at deletion,
// unbound tracks and kinds above 9, the frame steps, the attached-state reset, event lists through
// the essences (work values, sub-lists, linked tracks), the work transform and colour, two live
// instances of one record, and damaged copies of the whole set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/behaviour/mom_shot_frame.h"
#include "effect/core/essence/esc_cell.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/qmx_item_value.h"
#include "effect/scene/qmx_quimbel.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::MomBlock;
using testsupport::MomPtr;
using testsupport::SceneEssence;

// The kind sits above the low 18 bits, which leaves them free for a number: transition item i gets
// ShotItemId(11) + i.
constexpr uint32_t ShotItemId(uint32_t kind) {
    return kind << 18;
}
// Flat unit 0, element e.
constexpr int32_t kShotFlat0 = 65536;

// Time and value are raw 32-bit words. The float size track stores both through qmx::key::Bits,
// the colour tracks as plain integers.
struct KeyDesc {
    uint32_t time;
    uint32_t value;
    uint8_t mode = 0;
    int32_t event = -1;  // transition item index
};

// The key values for one field of an element. With an empty key list the record gets an empty
// pointer, and a track that uses it stays unbound.
struct ParamDesc {
    uint32_t field;
    uint32_t flags = 0;
    uint16_t mode = 1;
    std::vector<KeyDesc> keys;
};

// Names one track by the element it writes and the parameter record it plays. Both can be chosen
// not to exist, which is how the unbound cases are made.
struct TrackDesc {
    uint32_t kind;
    int32_t element;  // flat element, -1: an item that does not exist
    int32_t param;    // index into the 28-byte parameter list
};

// One condition row of a transition item: the five numbers and two references state the condition,
// and the actions run when it holds.
struct RowDesc {
    int32_t kind, mode, a, b, c;
    QmxItemRef item{0, 0};
    QmxItemRef parameters{0, 0};
    std::vector<QmxTransitionAction> actions;
};

QmxTransitionAction ActionOf(int32_t type, int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0,
                             QmxItemRef item = {0, 0}, QmxItemRef parameters = {0, 0}) {
    // Value initialisation leaves the float `value` at 0, since no argument sets it.
    QmxTransitionAction action{};
    action.type = type;
    action.a = a, action.b = b, action.c = c, action.d = d;
    action.item = item;
    action.parameters = parameters;
    return action;
}

// The blocks and essences of one shot-frame set.
struct ShotFrameSet {
    // Tests fill in these lists and switches; Blocks then turns them into linked data and Essences
    // names the blocks the node's essences are made from. A reference by index, such as a track's
    // parameter or a key's event, counts in the order of these lists.
    std::vector<TrackDesc> tracks;
    std::vector<ParamDesc> params;
    std::vector<std::vector<RowDesc>> transitions;
    bool attachedState = false;
    bool work = true;
    bool matrix = true;

    // Every pointer is written as a label and resolved to the block of that name, so a label has
    // to be spelled the same in both places. The chains are sf to tracks, shot to p9 to the keys,
    // flat to units to elems, trans to titems to rows to acts, handle to helems, and work to wrec.
    std::vector<MomBlock> Blocks() const {
        std::vector<MomBlock> b;
        MomBlock sf("sf");
        sf.Int(int32_t(tracks.size())).Ptr("tracks");
        b.push_back(sf);
        MomBlock t("tracks");
        for (const TrackDesc& d : tracks) {
            t.Int(int32_t(d.kind));
            // The thirteen words are the record's reserved ones. They start at 0, so a write into
            // the shared record would show.
            for (int w = 0; w < 13; ++w) t.Int(0);
            // Unit 0 has two elements, so index 50 finds nothing.
            t.Int(int32_t(ShotItemId(3))).Int(d.element < 0 ? kShotFlat0 + 50 : kShotFlat0 + d.element);
            t.Int(int32_t(ShotItemId(9))).Int(d.param);
        }
        b.push_back(t);

        MomBlock shot("shot");
        // Of the three lists only the middle one, the parameter records, is filled.
        shot.Ptr("").Int(0).Ptr("p9").Int(int32_t(params.size())).Ptr("").Int(0);
        b.push_back(shot);
        MomBlock p("p9");
        for (size_t i = 0; i < params.size(); ++i) {
            const ParamDesc& d = params[i];
            p.Int(int32_t(ShotItemId(9))).Int(0).Int(0).Int(int32_t(d.field)).Int(0).Int(int32_t(d.flags)).Int(d.mode);
            p.Int(0).Int(0).Ptr(d.keys.empty() ? "" : "k" + std::to_string(i)).Int(int32_t(d.keys.size()));
        }
        b.push_back(p);
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].keys.empty()) continue;
            MomBlock k("k" + std::to_string(i));
            for (const KeyDesc& key : params[i].keys) {
                k.Int(int32_t(key.time)).Int(int32_t(key.value)).Int(key.mode);
                // The id tells a key without an event from one that carries item 0: both have
                // index 0, but only the second has a nonzero id.
                k.Int(key.event < 0 ? 0 : int32_t(ShotItemId(11))).Int(key.event < 0 ? 0 : key.event).Int(0).Int(0);
            }
            b.push_back(k);
        }

        MomBlock flat("flat");
        flat.Ptr("units").Int(1);
        b.push_back(flat);
        MomBlock units("units");
        units.Int(0).Ptr("elems").Int(2);
        b.push_back(units);
        MomBlock elems("elems");
        for (int e = 0; e < 2; ++e) {
            // These six words fill offsets 0 to 23. The floats that follow put 1.0 at 24 and 2.0
            // at 28, and after the state pointer the colour 0x11223344 lands at 48. The tests read
            // those offsets and expect these values back after a restore, so the order must not
            // change.
            elems.Int(int32_t(ShotItemId(3))).Int(10 + e).Int(20 + e).Int(0).Int(0).Int(0);
            elems.Float(1.0f).Float(2.0f).Float(0.5f).Float(0.5f).Int(0);
            // Only element 0 can carry an attached state; element 1 stays without one for
            // comparison.
            elems.Ptr(attachedState && e == 0 ? "state" : "").Int(int32_t(0x11223344u));
        }
        b.push_back(elems);
        MomBlock state("state");
        state.Int(1).Ptr("stwords").Int(0);
        b.push_back(state);
        MomBlock stwords("stwords");
        // Nonzero at the start, so that the reset on the first key can be seen.
        stwords.Int(5).Int(6);
        b.push_back(stwords);

        MomBlock trans("trans");
        trans.Ptr(transitions.empty() ? "" : "titems").Int(int32_t(transitions.size()));
        b.push_back(trans);
        MomBlock items("titems");
        for (size_t i = 0; i < transitions.size(); ++i)
            items.Int(int32_t(ShotItemId(11) + i)).Ptr("rows" + std::to_string(i)).Int(int32_t(transitions[i].size()));
        b.push_back(items);
        for (size_t i = 0; i < transitions.size(); ++i) {
            MomBlock rows("rows" + std::to_string(i));
            for (size_t r = 0; r < transitions[i].size(); ++r) {
                const RowDesc& d = transitions[i][r];
                rows.Int(d.kind).Int(d.mode).Int(d.a).Int(d.b).Int(d.c);
                rows.Int(int32_t(d.item.id)).Int(d.item.index).Int(int32_t(d.parameters.id)).Int(d.parameters.index);
                // The label joins the item and row numbers, and the loop below must build it the
                // same way.
                const std::string label = "acts" + std::to_string(i) + "_" + std::to_string(r);
                rows.Int(0).Ptr(d.actions.empty() ? "" : label).Int(int32_t(d.actions.size()));
            }
            b.push_back(rows);
            for (size_t r = 0; r < transitions[i].size(); ++r) {
                const RowDesc& d = transitions[i][r];
                if (d.actions.empty()) continue;
                MomBlock acts("acts" + std::to_string(i) + "_" + std::to_string(r));
                for (const QmxTransitionAction& a : d.actions) {
                    acts.Int(a.type).Int(a.a).Int(a.b).Int(a.c).Int(a.d);
                    acts.Int(int32_t(a.item.id)).Int(a.item.index).Int(int32_t(a.parameters.id)).Int(a.parameters.index);
                    acts.Float(a.value);
                }
                b.push_back(acts);
            }
        }

        MomBlock handle("handle");
        handle.Int(1).Ptr("helems");
        b.push_back(handle);
        MomBlock helems("helems");
        helems.Int(int32_t(ShotItemId(14))).Int(3).Int(0);
        b.push_back(helems);
        MomBlock workBlock("work");
        workBlock.Int(0).Ptr("wrec");
        b.push_back(workBlock);
        MomBlock wrec("wrec");
        // The colour 0x80FF0000, then the translation (1, 2, 3), the scale 2 on each axis and the
        // angles, with 450 degrees about Z.
        wrec.Int(int32_t(ShotItemId(13))).Int(0).Int(0).Int(int32_t(0x80FF0000u));
        wrec.Float(1.0f).Float(2.0f).Float(3.0f).Int(0);
        wrec.Float(2.0f).Float(2.0f).Float(2.0f).Int(0);
        wrec.Float(0.0f).Float(0.0f).Float(450.0f);
        b.push_back(wrec);
        MomBlock mat("mat");
        // Opaque white, different from the colour of the work record, so the test sees which of
        // the two is in the material.
        mat.Int(int32_t(0xFFFFFFFFu));
        b.push_back(mat);
        return b;
    }

    // Leaving out the work or matrix essence is enough to take it away from the node; the blocks
    // stay the same.
    std::vector<SceneEssence> Essences() const {
        std::vector<SceneEssence> e = {{1013, {}, "shot"}, {1011, {}, "flat"}, {1015, {}, "trans"},
                                       {1019, {}, "handle"}, {101, {}, "mat"}};
        if (work) e.push_back({1017, {}, "work"});
        if (matrix) e.push_back({100, {}, ""});
        return e;
    }
};

// A test builds one set with MakeSet, steps the behaviour by hand and reads the result straight
// from the node's live essence data, not from the blocks it was built from.
class MomShotFrameTest : public testsupport::BehaviourTest {
protected:
    MomPtr MakeSet(const ShotFrameSet& set) { return MakeAlone(MomShotFrame::kTypeId, "sf", set.Blocks(), set.Essences()); }
    // Flat element e of the node (null when the essence has none).
    uint8_t* Element(int32_t e) const {
        QmxEssence* flat = Node()->FindEssence(1011, 0);
        return flat == nullptr ? nullptr : static_cast<uint8_t*>(flat->GetElement(ShotItemId(3), uint32_t(kShotFlat0 + e)));
    }
    // Copies the bytes out, so the field can be read as any plain type whatever the element really
    // is. The element has to exist, as the null from Element is not checked here.
    template <class T>
    T Field(int32_t e, uint32_t offset) const {
        T value;
        std::memcpy(&value, Element(e) + offset, sizeof value);
        return value;
    }
    // Points at the live work item, so a test can also write to it. The handle-work essence has to
    // be on the node.
    QmxWorkItem* WorkItem() const {
        return static_cast<QmxWorkItem*>(Node()->FindEssence(1019, 0)->GetElement(ShotItemId(14), 0));
    }
    bool RootEntry(int32_t key, int32_t* value = nullptr) const {
        int32_t v = 0;
        uint32_t w2 = 0, w3 = 0;
        const bool found = top->FindTinyEntryS32(key, &v, &w2, &w3) == 1;
        if (value != nullptr) *value = v;
        return found;
    }
};

// Field offsets of a flat element: 24 _fSizeW (field 0), 28 _fSizeH (1), 48 _uCol (4).
ShotFrameSet TwoTracksAndTheUnbound() {
    ShotFrameSet s;
    s.params = {
        {0, 0, 1, {{qmx::key::Bits(0.0f), qmx::key::Bits(0.0f)}, {qmx::key::Bits(4.0f), qmx::key::Bits(2.0f)}}},  // additive float size
        {4, 0, 1, {{0, 0x000000FFu}, {4, 0x00FF0000u}}},                    // colour
        {1, 0, 1, {}},                                                      // no keys
        {1, 0, 1, {{0, 7}, {4, 9}}},
    };
    // Tracks 0 and 1 play the size and the colour of element 0. Track 2 has no keys, track 3 no
    // element and track 4 no parameter record. Track 5 has both a target and keys, but its kind is
    // above 9.
    s.tracks = {{2, 0, 0}, {3, 0, 1}, {1, 1, 2}, {1, -1, 3}, {1, 1, 99}, {10, 1, 3}};
    return s;
}

TEST_F(MomShotFrameTest, BindsRunsFromTheFirstKeyAndRestoresTheFieldsWhenDeleted) {
    MomPtr b = MakeSet(TwoTracksAndTheUnbound());
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->IsFailed());
    auto* frame = static_cast<MomShotFrame*>(b.get());
    ASSERT_EQ(frame->GetTrackCount(), 6);
    EXPECT_EQ(frame->GetTrack(0)->target, reinterpret_cast<uint32_t*>(Element(0) + 24));
    EXPECT_EQ(frame->GetTrack(1)->target, reinterpret_cast<uint32_t*>(Element(0) + 48));
    // No keys, no target item, no parameter record: unbound.
    for (int32_t i : {2, 3, 4}) EXPECT_EQ(frame->GetTrack(i)->target, nullptr) << i;
    // Kind 10 is bound like any other track; it is the handler, checked further down, that stays
    // None.
    EXPECT_NE(frame->GetTrack(5)->target, nullptr);

    // Frame steps are 0 in the first frame: the tracks show their first keys twice.
    Step(b.get());
    EXPECT_FLOAT_EQ(Field<float>(0, 24), 1.0f);
    EXPECT_EQ(Field<uint32_t>(0, 48), 0x000000FFu);
    EXPECT_EQ(qmx::key::F32(frame->GetTrack(0)->time), 0.0f);
    EXPECT_EQ(frame->GetTrack(1)->time, 0u);
    Step(b.get());
    // A step writes the field for the present time and only then moves the time on. The third step
    // therefore shows time 1, though the track already stands at 2.
    Step(b.get());
    // Size: saved 1.0 plus 0.5 at time 1 (additive); colour halfway per byte.
    EXPECT_FLOAT_EQ(Field<float>(0, 24), 1.5f);
    // Time 1 lies a quarter of the way to the key at 4, and each byte is cut to a whole number:
    // 255 * 1 / 4 = 63.75 gives 0x3F, 255 * 3 / 4 = 191.25 gives 0xBF.
    EXPECT_EQ(Field<uint32_t>(0, 48), 0x003F00BFu);
    EXPECT_EQ(frame->GetTrack(5)->handler, QmxKeyHandler::None);
    // Element 1 still has the 2.0 of its data, so the track of kind 10 wrote nothing.
    EXPECT_FLOAT_EQ(Field<float>(1, 28), 2.0f);
    for (int32_t i : {2, 3, 4}) EXPECT_EQ(frame->GetTrack(i)->handler, QmxKeyHandler::None) << i;

    // Deleting the behaviour puts back the values that were saved when the tracks were bound.
    b.reset();
    EXPECT_FLOAT_EQ(Field<float>(0, 24), 1.0f);
    EXPECT_EQ(Field<uint32_t>(0, 48), 0x11223344u);
}

TEST_F(MomShotFrameTest, TwoLiveInstancesOfOneRecordKeepTheirOwnTimesAndRestoreTheirOwnValues) {
    MomPtr first = MakeSet(TwoTracksAndTheUnbound());
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 3; ++i) Step(first.get());
    const float afterFirst = Field<float>(0, 24);
    // Built from the same record while the first is alive and has already changed the field, so it
    // saves 1.5 and not the 1.0 of the data.
    MomPtr second = Make(0);
    ASSERT_NE(second, nullptr);
    Step(second.get());
    Step(first.get());
    auto* a = static_cast<MomShotFrame*>(first.get());
    auto* s = static_cast<MomShotFrame*>(second.get());
    // Four steps with a first frame step of 0 give 0 + 1 + 1 + 1 = 3. The second instance has made
    // only its first step and stands at 0.
    EXPECT_FLOAT_EQ(qmx::key::F32(a->GetTrack(0)->time), 3.0f);
    EXPECT_FLOAT_EQ(qmx::key::F32(s->GetTrack(0)->time), 0.0f);
    EXPECT_EQ(a->GetTrack(0)->saved, qmx::key::Bits(1.0f));
    EXPECT_EQ(s->GetTrack(0)->saved, qmx::key::Bits(afterFirst));
    // The records were never written: the reserved words of the track are still zero.
    for (uint32_t w : a->GetTrack(0)->record->reserved) EXPECT_EQ(w, 0u);

    // Last made, first deleted: the second puts back 1.5 and then the first puts back 1.0. In the
    // opposite order the field would end at 1.5.
    second.reset();
    EXPECT_FLOAT_EQ(Field<float>(0, 24), afterFirst);
    first.reset();
    EXPECT_FLOAT_EQ(Field<float>(0, 24), 1.0f);
}

TEST_F(MomShotFrameTest, AttachedStateChoosesTheResetHandlerAndIsClearedOnKeyChanges) {
    ShotFrameSet s;
    s.attachedState = true;
    s.params = {{4, 0, 0, {{0, 1}, {2, 2}}}, {4, QMX_KEY_PARAM_EVENTS, 0, {{0, 1}, {2, 2}}}};
    // The three tracks cover the choice of handler: a state without events, events without a
    // state, and both together.
    s.tracks = {{3, 0, 0}, {3, 1, 1}, {3, 0, 1}};
    MomPtr b = MakeSet(s);
    ASSERT_NE(b, nullptr);
    auto* frame = static_cast<MomShotFrame*>(b.get());
    Step(b.get());
    EXPECT_EQ(frame->GetTrack(0)->handler, QmxKeyHandler::UpdateReset);
    EXPECT_EQ(frame->GetTrack(1)->handler, QmxKeyHandler::UpdateEvents);
    EXPECT_EQ(frame->GetTrack(2)->handler, QmxKeyHandler::UpdateEventsReset);
    auto* state = reinterpret_cast<QmxAttachedState*>(QmxItemGetAttachedState(Element(0)));
    ASSERT_NE(state, nullptr);
    // Showing the first key counts as a key change, so the words 5 and 6 from the data are already
    // cleared.
    EXPECT_EQ(state->words.get()[0], 0u);
    EXPECT_EQ(state->words.get()[1], 0u);
    // A marker: it must outlive the steps between two keys and go away with the next key.
    state->words.get()[0] = 8;
    Step(b.get());  // times 0 and 1: no key change
    Step(b.get());
    EXPECT_EQ(state->words.get()[0], 8u);
    // The fourth step shows time 2, where the second key stands.
    Step(b.get());  // key 1
    EXPECT_EQ(state->words.get()[0], 0u);
}

TEST_F(MomShotFrameTest, EventListsSetWorkValuesRunSubListsAndDriveLinkedTracks) {
    ShotFrameSet s;
    // An event finds a linked track by its pair of target and parameter references, so these two
    // must equal the ones in the record of track 1, element 1 with parameter 1.
    const QmxItemRef track1Target{ShotItemId(3), kShotFlat0 + 1};
    const QmxItemRef track1Params{ShotItemId(9), 1};
    s.params = {
        {4, QMX_KEY_PARAM_EVENTS, 0, {{0, 1, 0, 0}, {10, 2, 0, 2}}},
        {4, 0, 0, {{0, 10}, {5, 50}, {10, 100}}},
    };
    s.tracks = {{1, 0, 0}, {1, 1, 1}};
    // The actions of a row run in order and within the same step. Item 1 tests for key 2, which
    // holds only because the jump comes before the call of the sub-list.
    s.transitions = {
        // Item 0: while work value B is 0, set it to 5, jump track 1 to key 2, run item 1.
        {{10, 0, 1, 0, 0, {ShotItemId(14), 0}, {}, {ActionOf(16, 5, 0, 0, 0, {ShotItemId(14), 0}),
                                              ActionOf(2, 2, 0, 2, 0, track1Target, track1Params),
                                              ActionOf(17, 0, 0, 0, 0, {ShotItemId(11), 1})}}},
        // Item 1: when track 1 stands at key 2, put root entry 900.
        {{9, 0, 0, 2, 0, track1Target, track1Params, {ActionOf(13, 900, 1)}}},
        // Item 2 names itself as its own sub-list.
        {{4, 0, 0, 0, 0, {}, {}, {ActionOf(13, 901, 1), ActionOf(17, 0, 0, 0, 0, {ShotItemId(11), 2})}}},
    };
    MomPtr b = MakeSet(s);
    ASSERT_NE(b, nullptr);
    auto* frame = static_cast<MomShotFrame*>(b.get());
    // One step does it all: key 0 of track 0 fires item 0, which sets B, moves track 1 and runs
    // item 1.
    Step(b.get());
    EXPECT_EQ(WorkItem()->valueB, 5);
    EXPECT_EQ(frame->GetTrack(1)->current, 2);
    EXPECT_EQ(Field<uint32_t>(1, 48), 100u);
    EXPECT_TRUE(RootEntry(900));
    // Condition 10 now fails (B is 5), so nothing runs again.
    WorkItem()->valueB = 7;
    // Thirteen steps in all, and step n shows time n - 2, so the key at time 10 is reached in the
    // twelfth.
    for (int i = 0; i < 12; ++i) Step(b.get());
    EXPECT_EQ(WorkItem()->valueB, 7);
    // Key 1 carries item 2; its self-reference stops at the nesting bound.
    EXPECT_EQ(frame->GetTrack(0)->current, 1);
    EXPECT_TRUE(RootEntry(901));
}

TEST_F(MomShotFrameTest, WorkRecordMovesTheWorkMatrixAndColoursTheMaterial) {
    ShotFrameSet s;
    s.params = {{4, 0, 0, {{0, 1}, {2, 2}}}};
    s.tracks = {{1, 0, 0}};
    for (bool withMatrix : {true, false}) {
        SCOPED_TRACE(withMatrix);
        s.matrix = withMatrix;
        MomPtr b = MakeSet(s);
        ASSERT_NE(b, nullptr);
        // Set to a nonzero word first, so that its clearing by the step shows.
        Node()->SetTranslucentWord(5);
        const testsupport::MomApplied applied = Step(b.get());
        EXPECT_EQ(applied.flag, 1);
        // Translation (1, 2, 3), then Z by 450 degrees (90 after whole turns), then scale 2.
        const float expected[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
        // The result goes into the matrix essence when the node has one, otherwise into the world
        // matrix passed to the step. The output matrix is the same either way.
        const QmxMatrix* work = withMatrix ? reinterpret_cast<QmxMatrix*>(
                                                 static_cast<EscMatrix*>(Node()->FindEssence(100, 0))->GetMatrix())
                                           : &applied.world;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(applied.output.m[r][c], expected[r][c], 1e-5f) << r << c;
                EXPECT_NEAR(work->m[r][c], expected[r][c], 1e-5f) << r << c;
            }
        }
        // With a matrix essence the world matrix has to stay the identity.
        if (withMatrix) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) EXPECT_EQ(applied.world.m[r][c], r == c ? 1.0f : 0.0f);
        }
        EXPECT_EQ(static_cast<EscMaterial*>(Node()->FindEssence(101, 0))->GetColor(), 0x80FF0000u);
        EXPECT_EQ(Node()->GetTranslucentWord(), 0);
    }

    // Without a work essence the tracks still run and the out flag stays clear.
    s.work = false;
    MomPtr b = MakeSet(s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Step(b.get()).flag, 0);
    EXPECT_EQ(Field<uint32_t>(0, 48), 1u);
}

TEST_F(MomShotFrameTest, FailsWithoutItsRecordOrShotFrameEssence) {
    ShotFrameSet s = TwoTracksAndTheUnbound();
    // The record is there, but the only essence is the flat one, so the tracks have no parameter
    // records to look up.
    MomPtr noEssence = MakeAlone(MomShotFrame::kTypeId, "sf", s.Blocks(), {{1011, {}, "flat"}});
    ASSERT_NE(noEssence, nullptr);
    EXPECT_TRUE(noEssence->IsFailed());
    // The opposite case: all the essences, but an empty label in place of the record.
    MomPtr noRecord = MakeAlone(MomShotFrame::kTypeId, "", s.Blocks(), s.Essences());
    ASSERT_NE(noRecord, nullptr);
    EXPECT_TRUE(noRecord->IsFailed());
    // Nothing is compared here; stepping a failed behaviour just has to return.
    Step(noRecord.get());
}

TEST_F(MomShotFrameTest, DamagedCopiesOfTheSetAreRefusedOrPlayedSafely) {
    ShotFrameSet s;
    s.attachedState = true;
    // The set uses many features at once, namely looping, waiting keys, events, linked tracks, an
    // attached state and an item that runs another, so that damage to the bytes reaches many
    // different readers.
    s.params = {{4, QMX_KEY_PARAM_EVENTS | QMX_KEY_PARAM_LOOP, 1, {{0, 1, QMX_KEY_MODE_WAIT, 0}, {2, 2, 0, 1}}},
                {0, 0, 2, {{0, 0}, {3, 0}, {6, 0}}}};
    s.tracks = {{1, 0, 0}, {2, 1, 1}, {3, 0, 1}};
    s.transitions = {
        {{4, 0, 0, 0, 0, {}, {}, {ActionOf(1, 2, 1, -1), ActionOf(16, 2, 0, 0, 0, {ShotItemId(14), 0})}},
         {9, 1, 0, 1, 0, {ShotItemId(3), kShotFlat0 + 1}, {ShotItemId(9), 1}, {ActionOf(1, 1)}}},
        {{10, 0, 0, 3, 0, {ShotItemId(14), 0}, {}, {ActionOf(2, 3, 0, 0, 0, {ShotItemId(3), kShotFlat0 + 1}, {ShotItemId(9), 1}),
                                              ActionOf(17, 0, 0, 0, 0, {ShotItemId(11), 0})}}},
    };
    testsupport::MomSetDesc desc;
    desc.behaviours = {testsupport::MomRef(MomShotFrame::kTypeId, "sf")};
    desc.blocks = s.Blocks();
    desc.essences = s.Essences();
    // Built once, so that the intact run and the damaged copies start from the same bytes.
    const std::vector<uint8_t> valid = testsupport::MomSetBytes(desc);
    // The intact set has to play first; otherwise a refusal of the damaged copies would say
    // nothing about the damage.
    ASSERT_TRUE(PlayBytes(valid));
    Frames(3);
    ASSERT_NE(Main(0), nullptr);
    EXPECT_FALSE(Main(0)->IsFailed());
    EXPECT_GT(PlayDamagedCopies(valid, 0x99), 0);
}

}  // namespace
