// MomMotionSet over recording motion, camera and morph essences (their clips need graphics): entry
// order and random choice, loops and waits, repeats then finished, variants, entry commands,
// the entry matrix and its restore, and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effect/behaviour/mom_motion_set.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_look_blocks.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;

// An essence of the motion kinds with a fixed clip length and item count that records selections.
template <class Base>
class RecordingClip : public Base {
public:
    // Passes null for both base arguments and answers length and item count from its own fields,
    // so that the behaviour can step a clip without any loaded motion data.
    RecordingClip(float frames, uint32_t items) : Base(nullptr, nullptr), m_Frames(frames), m_Items(items) {}
    uint32_t GetItemCount() const override { return m_Items; }
    float GetEndFrame() override { return m_Frames; }
    std::vector<std::pair<int32_t, int32_t>> selects;

private:
    float m_Frames;
    uint32_t m_Items;
};

// The template only holds the list of selections; recording needs a Select override, which this
// class and RecordingMorph have. RecordingCamera is the bare template, so its list stays empty and
// the camera test reads GetCurrentItem instead.
class RecordingMotion : public RecordingClip<EscMotion> {
public:
    using RecordingClip::RecordingClip;
    void Select(int32_t index, int32_t argument) override {
        selects.push_back({index, argument});
        EscMotion::Select(index, argument);
    }
};
class RecordingMorph : public RecordingClip<EscMorphMotion> {
public:
    using RecordingClip::RecordingClip;
    void Select(int32_t index, int32_t argument) override {
        selects.push_back({index, argument});
        // Calls EscMotion::Select by qualified name, so an override in EscMorphMotion would be
        // passed over.
        EscMotion::Select(index, argument);
    }
};
using RecordingCamera = RecordingClip<EscCamera>;

// One entry of the set. The defaults play the clip once from frame 0 at speed 1; an end of -1
// stands for the clip's length when playing forwards and for frame 0 when playing backwards.
struct Entry {
    int32_t item = 0, second = 0;
    float speed = 1.0f, start = 0.0f, end = -1.0f;
    // Counts the extra passes: 0 plays once, 2 plays three times and -1 never ends.
    int32_t loops = 0;
    uint32_t skip = 0;
    float loopWait = 0.0f, endWait = 0.0f;
    uint32_t fromEdge = 0, positionMode = 7;
    float position[3] = {0, 0, 0};
    uint32_t rotationMode = 0;
    float pitch = 0, yaw = 0, roll = 0;
    uint32_t blendKey = 0, runCommands = 0;
    int32_t priorityAdd = 0;  // one command adding this to the node's priority when nonzero
};

// Target 0 is the motion essence, 1 the camera and 2 the morph. Order 0 walks through the entries
// in sequence, 1 chooses at random for each entry and 2 chooses once and then holds.
struct SetParams {
    uint32_t target = 0;
    int32_t order = 0, repeats = 0, randomSource = 0;
    uint32_t blend = 0;
    int32_t blendLength = 4, partIndex = -1;
};

// The recording essences are fixture members shared by all behaviours a test makes. Frames and
// selections therefore carry over from one MakeSet to the next within a test, which is why checks
// look at the end of the selects list.
class MomMotionSetTest : public BehaviourTest {
protected:
    // Plays the record and makes the behaviour over the recording essences.
    MomPtr MakeSet(const SetParams& p, const std::vector<Entry>& entries, int32_t anchor = 0) {
        // Writes the parameter, entry and command blocks, plays them through MakeAlone, and then
        // builds a second behaviour from the same record over the recording essences. Only that
        // second one is returned. The write order is the record layout, so a change here must
        // follow the layout the behaviour reads.
        MomBlock params("ms");
        looktest::Word(params, p.target).Int(p.order).Int(p.repeats).Int(p.randomSource);
        looktest::Word(params, p.blend).Int(p.blendLength).Int(p.partIndex).Int(int32_t(entries.size()));
        params.Ptr(entries.empty() ? "" : "msEntries");
        MomBlock array("msEntries");
        std::vector<MomBlock> blocks = {params};
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            array.Int(e.item).Int(e.second).Float(e.speed).Float(e.start).Float(e.end).Int(e.loops).Int(0);
            looktest::Word(array, e.skip).Float(e.loopWait).Float(e.endWait);
            looktest::Word(looktest::Word(array, e.fromEdge), e.positionMode);
            array.Float(e.position[0]).Float(e.position[1]).Float(e.position[2]);
            looktest::Word(array, e.rotationMode).Float(e.pitch).Float(e.yaw).Float(e.roll);
            looktest::Word(looktest::Word(array, e.blendKey), e.runCommands);
            const std::string commands = "msCommands" + std::to_string(i);
            // An entry without a priority change gets no command pointer and a count of 0, so
            // pointer and count always agree.
            array.Ptr(e.priorityAdd != 0 ? commands : "").Int(e.priorityAdd != 0 ? 1 : 0);
            if (e.priorityAdd != 0) {
                MomBlock c(commands);
                c.Int(9).Int(0).Int(0).Int(0).Int(1).Int(e.priorityAdd).Float(0);
                blocks.push_back(c);
            }
        }
        // The entry block can be inserted only now, because the vector stores a copy and the block
        // was still being filled in the loop.
        blocks.insert(blocks.begin() + 1, array);
        MomPtr data = MakeAlone(MomMotionSet::kTypeId, "ms", blocks, {}, -1, anchor);
        if (data == nullptr) return nullptr;
        // The pointer array is a member so that it outlives this call, since the behaviour is
        // given its address.
        essences = {&motion, &camera, &morph};
        return MomPtr(new MomMotionSet(Node(), data->GetRecord(), essences.data(), int32_t(essences.size())));
    }
    static MomMotionSet* Set(const MomPtr& b) { return static_cast<MomMotionSet*>(b.get()); }
    // Collects the motion's frame after each step; the first value is the entry's start frame.
    // This overload hides the fixture's own Frames.
    std::vector<float> Frames(const MomPtr& b, int count) {
        std::vector<float> out;
        for (int i = 0; i < count; ++i) {
            Step(b.get());
            out.push_back(motion.GetFrame());
        }
        return out;
    }
    static Entry Clip(float start, float end, float speed = 1.0f, int32_t loops = 0) {
        Entry e;
        e.start = start, e.end = end, e.speed = speed, e.loops = loops;
        return e;
    }

    // Three different lengths and item counts, so that a mix-up of targets shows in the numbers.
    // As members these outlive the behaviours, which are locals of the test bodies.
    RecordingMotion motion{20.0f, 4};
    RecordingCamera camera{30.0f, 3};
    RecordingMorph morph{40.0f, 2};
    std::vector<QmxEssence*> essences;
};

// Speed 2 goes from 0 to 10 in six steps, the end wait of 3 holds frame 10 for three more, and the
// next step already shows the second entry's start at 5.
TEST_F(MomMotionSetTest, SpeedEndWaitThenTheNextEntry) {
    Entry first = Clip(0, 10, 2.0f);
    first.endWait = 3.0f;
    MomPtr b = MakeSet({}, {first, Clip(5, 8)});
    ASSERT_FALSE(b->IsFailed());
    const std::vector<float> expected = {0, 2, 4, 6, 8, 10, 10, 10, 10, 5, 6};
    EXPECT_EQ(Frames(b, 11), expected);
    EXPECT_EQ(Set(b)->GetEntryIndex(), 1);
}

// The second entry starts at 7, so a 7 marks the moment the first one ended.
TEST_F(MomMotionSetTest, LoopsLoopWaitsBackwardsAndTheClipEdge) {
    struct Case {
        const char* what;
        Entry entry;
        std::vector<float> frames;
    };
    Entry waits = Clip(0, 3, 1.0f, 1);
    waits.loopWait = 2.0f;
    Entry edge = Clip(2, 4, 1.0f, 1);
    edge.fromEdge = 1;
    const Case cases[] = {
        {"loop count 2 plays three times", Clip(0, 3, 1.0f, 2), {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7}},
        {"the loop wait holds the end frame", waits, {0, 1, 2, 3, 3, 3, 1, 2, 3, 7}},
        {"backwards from the clip's length to 0", Clip(-1, -1, -1.0f), {20, 19, 18}},
        {"loops restart at the clip edge", edge, {2, 3, 4, 1, 2, 3, 4, 7}},
        {"a negative end is the clip's length", Clip(18, -1, 1.0f), {18, 19, 20, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeSet({}, {c.entry, Clip(7, 30)});
        EXPECT_EQ(Frames(b, int(c.frames.size())), c.frames);
    }
    MomPtr back = MakeSet({}, {Clip(2, -1, -1.0f), Clip(7, 30)});
    EXPECT_EQ(Frames(back, 4), (std::vector<float>{2, 1, 0, 7})) << "a negative end is 0 backwards";
    MomPtr forever = MakeSet({}, {Clip(0, 3, 1.0f, -1), Clip(7, 30)});
    // Forty steps are far more than the few passes a small count would allow, so still being on
    // entry 0 shows that the loop does not run out.
    Frames(forever, 40);
    EXPECT_EQ(Set(forever)->GetEntryIndex(), 0) << "loop count -1 loops forever";
    EXPECT_EQ(Set(forever)->GetLoops(), -1);
}

// One repeat plays the list twice. Each entry takes two steps, so eight steps cover both rounds,
// and the ninth finds nothing left and finishes. Both entries use the same x of 3, so the matrix
// check does not depend on which entry was last.
TEST_F(MomMotionSetTest, RepeatsThenFinishedWithTheEntryMatrixStillApplied) {
    SetParams p;
    p.repeats = 1;
    // Position mode 1 (x only); modes 0 and 0 would leave the part matrix as it is.
    Entry a = Clip(0, 1);
    a.positionMode = 1, a.position[0] = 3.0f;
    Entry b2 = Clip(0, 1);
    b2.positionMode = 1, b2.position[0] = 3.0f;
    p.partIndex = 0;
    MomPtr b = MakeSet(p, {a, b2});
    std::vector<int32_t> indices;
    for (int i = 0; i < 8; ++i) {
        Step(b.get());
        indices.push_back(Set(b)->GetEntryIndex());
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_FALSE(b->IsFinished());
    const MomApplied last = Step(b.get());
    EXPECT_TRUE(b->IsFinished());
    EXPECT_TRUE((motion.GetFlags() & QMX_MOM_FLAG_FINISHED) != 0);
    EXPECT_TRUE((camera.GetFlags() & QMX_MOM_FLAG_FINISHED) != 0);
    EXPECT_TRUE((morph.GetFlags() & QMX_MOM_FLAG_FINISHED) != 0);
    const float held = motion.GetFrame();
    const MomApplied after = Step(b.get());
    EXPECT_EQ(motion.GetFrame(), held) << "no clip stepping once finished";
    EXPECT_EQ(after.flag, 1);
    EXPECT_FLOAT_EQ(after.output.m[3][0], 3.0f) << "the entry matrix is still applied";
    EXPECT_FLOAT_EQ(after.world.m[3][0], 3.0f);
    EXPECT_EQ(last.flag, 1);
}

// Both seeds are expected to equal the anchor, 5, so the choice is table byte 5 modulo the three
// entries. The seed does not change between entries, which is why order 1 still shows the same
// index after six more steps.
TEST_F(MomMotionSetTest, EntryChoiceByOrderAndRandomSource) {
    const int32_t anchor = 5;
    struct Case {
        const char* what;
        int32_t order;
        int32_t source;
        int32_t expected;
    };
    const Case cases[] = {
        {"table byte of seed A", 1, 0, QmxTableByte(anchor) % 3},
        {"table byte of seed B", 1, 1, QmxTableByte(anchor) % 3},
        {"an unknown source chooses nothing", 1, 7, 0},
        {"order 2 chooses once", 2, 0, QmxTableByte(anchor) % 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetParams p;
        p.order = c.order, p.randomSource = c.source;
        MomPtr b = MakeSet(p, {Clip(0, 1), Clip(0, 1), Clip(0, 1)}, anchor);
        Step(b.get());
        EXPECT_EQ(Set(b)->GetEntryIndex(), c.expected);
        Frames(b, 6);
        EXPECT_EQ(Set(b)->GetEntryIndex(), c.expected);
        if (c.order == 2) {
            EXPECT_FLOAT_EQ(motion.GetFrame(), 1.0f) << "order 2 holds its last frame";
        }
    }
    // Seeding makes the sequence repeatable. Entries from 0 to 0 last one step, so the 60 steps
    // give the generator many choices among three entries.
    QmxSeedRandom(11);
    SetParams generator;
    generator.order = 1, generator.randomSource = 2;
    MomPtr g = MakeSet(generator, {Clip(0, 0), Clip(0, 0), Clip(0, 0)});
    std::vector<int32_t> seen(3, 0);
    for (int i = 0; i < 60; ++i) {
        Step(g.get());
        ++seen[size_t(Set(g)->GetEntryIndex())];
    }
    for (int n : seen) EXPECT_GT(n, 0) << "the generator reaches every entry";
}

TEST_F(MomMotionSetTest, VariantsOverrideTheEntryAndTheSpeedIsRewritten) {
    Entry e = Clip(0, 10);
    e.item = 1, e.second = 9;
    MomPtr b = MakeSet({}, {e, Clip(0, 10)});
    Step(b.get());
    EXPECT_EQ(motion.selects.back(), std::make_pair(1, 9));

    MomPtr o = MakeSet({}, {e, Clip(0, 10)});
    // The slots are 0 item, 1 second, 2 speed, 3 start and 4 end. An accepted slot returns 0,
    // while slot 5 hands back 5. Variants replace the values of every entry, so the second one
    // also starts at 4.
    EXPECT_EQ(o->SetParamInt(0, 3), 0);
    EXPECT_EQ(o->SetParamInt(1, 2), 0);
    EXPECT_EQ(o->SetParamFloat(3, 4.0f), 0);
    EXPECT_EQ(o->SetParamFloat(4, 6.0f), 0);
    EXPECT_EQ(o->SetParamInt(5, 0), 5);
    EXPECT_EQ(Frames(o, 4), (std::vector<float>{4, 5, 6, 4})) << "start 4, end 6, then the next entry, steered alike";
    // The four steps made two selections, one per entry, so the first of them is second from the
    // end. The entry's own 1 and 9 have become 3 and 2.
    EXPECT_EQ(motion.selects[motion.selects.size() - 2], std::make_pair(3, 2));

    MomPtr s = MakeSet({}, {Clip(0, 100), Clip(0, 100)});
    Step(s.get());
    EXPECT_EQ(s->SetParamFloat(2, 5.0f), 0);
    EXPECT_EQ(Frames(s, 2), (std::vector<float>{5, 10})) << "the speed variant steers the clip";

    Entry random = Clip(0, 10);
    // Item -1 asks for a random item, which must lie within the motion's four, 0 to 3.
    random.item = -1;
    QmxSeedRandom(3);
    MomPtr r = MakeSet({}, {random});
    Step(r.get());
    EXPECT_GE(motion.selects.back().first, 0);
    EXPECT_LE(motion.selects.back().first, 3);
}

TEST_F(MomMotionSetTest, TargetsCameraAndMorph) {
    SetParams cam;
    cam.target = 1;
    Entry e = Clip(0, -1);
    e.item = 2, e.second = 7;
    MomPtr c = MakeSet(cam, {e});
    Step(c.get());
    Step(c.get());
    EXPECT_EQ(camera.GetCurrentItem(), 2u);
    EXPECT_FLOAT_EQ(camera.GetFrame(), 1.0f);
    EXPECT_FLOAT_EQ(motion.GetFrame(), 0.0f) << "only the target essence moves";

    SetParams m;
    m.target = 2;
    e.item = 1;
    MomPtr mo = MakeSet(m, {e});
    Step(mo.get());
    // The morph gets -1 as its second argument although the entry still says 7.
    EXPECT_EQ(morph.selects.back(), std::make_pair(1, -1));
}

// Entry a fills two steps, and its command runs on the third, when the set moves on. Two more
// steps end the quiet entry, whose command must not run because runCommands is 0.
TEST_F(MomMotionSetTest, EntryCommandsRunWhenTheEntryEnds) {
    Entry a = Clip(0, 1);
    a.runCommands = 1, a.priorityAdd = 5;
    Entry quiet = Clip(0, 1);
    quiet.priorityAdd = 3;  // present but not asked for
    MomPtr b = MakeSet({}, {a, quiet, Clip(0, 1)});
    const int32_t before = Node()->GetPriority();
    Frames(b, 2);
    EXPECT_EQ(Node()->GetPriority(), before);
    Frames(b, 1);
    EXPECT_EQ(Node()->GetPriority(), before + 5);
    Frames(b, 2);
    EXPECT_EQ(Node()->GetPriority(), before + 5);
}

// An entry's matrix takes effect when that entry ends. While a plays the output is the identity;
// on the third step b2 begins and a's x of 7 appears, with its y of 8 ignored by mode 1.
TEST_F(MomMotionSetTest, EntryMatrixByModesAndItsRestoreOnDeletion) {
    SetParams p;
    p.partIndex = 0;
    Entry a = Clip(0, 1);
    a.rotationMode = 4, a.yaw = 90.0f, a.positionMode = 1, a.position[0] = 7.0f, a.position[1] = 8.0f;
    Entry b2 = Clip(0, 50);
    b2.positionMode = 3, b2.position[2] = 4.0f;
    MomPtr b = MakeSet(p, {a, b2});
    const MomApplied first = Step(b.get());
    EXPECT_FLOAT_EQ(first.output.m[3][0], 0.0f) << "identity at the first start";
    Step(b.get());
    const MomApplied second = Step(b.get());
    ASSERT_EQ(Set(b)->GetEntryIndex(), 1);
    EXPECT_FLOAT_EQ(second.output.m[3][0], 7.0f) << "position mode 1 sets x only";
    EXPECT_FLOAT_EQ(second.output.m[3][1], 0.0f);
    // 90 degrees by the entry factor 182 is 16380 units, a little short of a quarter turn.
    EXPECT_NEAR(second.output.m[0][0], std::cos(16380.0 * 2.0 * 3.14159265358979 / 65536.0), 1e-4);
    // Four units short of a quarter turn leave a cosine of about 0.00038, so this check would fail
    // for an exact 90 degrees, which the tolerance above could hardly tell apart.
    EXPECT_GT(second.output.m[0][0], 1e-4f);
    EXPECT_FLOAT_EQ(second.world.m[3][0], 7.0f) << "the world matrix gets the entry matrix too";

    *Node()->GetWorldMatrix() = MomIdentity();
    // Destroying the behaviour writes the current entry's matrix into the world. The world was
    // reset just before, so z = 4 comes from b2 alone, and x = 0 shows that a's matrix is not
    // applied again.
    b.reset();
    EXPECT_FLOAT_EQ(Node()->GetWorldMatrix()->m[3][2], 4.0f) << "the current entry's matrix restores";
    EXPECT_FLOAT_EQ(Node()->GetWorldMatrix()->m[3][0], 0.0f);
}

// With length 4 the weight rises by a quarter per step and reaches 1 on the fifth, after which the
// blend is off. A length of 0 or below shows weight 0 for one step and is over in that same step.
TEST_F(MomMotionSetTest, BlendWeightsAndLengthsOfZeroOrBelow) {
    struct Case {
        int32_t length;
        std::vector<float> weights;
    };
    const Case cases[] = {{4, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}}, {0, {0.0f}}, {-3, {0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        SetParams p;
        p.blend = 1, p.blendLength = c.length;
        Entry a = Clip(0, 10);
        a.blendKey = 0x1234u;
        MomPtr b = MakeSet(p, {a, Clip(0, 50)});
        for (size_t i = 0; i < c.weights.size(); ++i) {
            Step(b.get());
            EXPECT_FLOAT_EQ(motion.GetBlendWeight(), c.weights[i]) << i;
            if (i == 0) {
                EXPECT_EQ(motion.GetBlendSource(), 0xBF800000u) << "-1.0 before any entry ended";
            }
        }
        EXPECT_EQ(motion.GetBlendOn(), 0u) << "the blend has ended";
        EXPECT_FALSE(Set(b)->IsBlending());
    }
    SetParams p;
    p.blend = 1;
    Entry keyed = Clip(0, 1);
    keyed.blendKey = 0x1234u;
    MomPtr k = MakeSet(p, {keyed, Clip(0, 50)});
    Step(k.get());
    EXPECT_EQ(motion.GetBlendOn(), 1u);
    // The keyed entry lasts two steps, so the second of these calls enters the next entry and
    // starts a new blend.
    Step(k.get());
    Step(k.get());
    EXPECT_EQ(motion.GetBlendSource(), 0x1234u) << "the ended entry's key";
    EXPECT_FLOAT_EQ(motion.GetBlendWeight(), 0.0f) << "the new entry blends from 0";
}

TEST_F(MomMotionSetTest, WholeLoopSkipAndRefusals) {
    Entry forever = Clip(4, 10, 1.0f, -1);
    // Skip together with endless looping drops the loop: the count reads 0 and the motion stays at
    // frame 0 instead of the entry's start of 4. With a finite count, as in the second set, the
    // loops stay at 2.
    forever.skip = 1;
    MomPtr b = MakeSet({}, {forever});
    Step(b.get());
    EXPECT_EQ(Set(b)->GetLoops(), 0);
    EXPECT_FLOAT_EQ(motion.GetFrame(), 0.0f);
    Entry counted = Clip(0, 10, 1.0f, 2);
    counted.skip = 1;
    MomPtr c = MakeSet({}, {counted});
    Step(c.get());
    EXPECT_EQ(Set(c)->GetLoops(), 2);

    // A set with no entries still yields an object, marked as failed, and the reason is logged.
    MomPtr none = MakeSet({}, {});
    EXPECT_TRUE(none->IsFailed());
    EXPECT_NE(Logged().find("entry count"), std::string::npos);
}

}  // namespace
