// MomTimeRate, MomChangeState and MomRandomSeed on a played node: the scaled step seen by the
// following behaviours and the children, each condition of a state change with its trigger
// limit, and the seed sources with their restoring.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effect/behaviour/mom_send_param.h"
#include "effect/behaviour/mom_time_state.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "mom_steer_fixture.h"

namespace mom_time_state_tests {

using testsupport::LoggingNode;
using testsupport::MomBlock;
using testsupport::MomPtr;
using testsupport::MomRef;
using testsupport::MomSetDesc;

// The tests here run a behaviour in one of two ways: alone, with Step and a hook that prepares the
// input of each frame, or inside a played set, where its effect on its neighbours shows. Results
// come back as notices 7 and 8, node time scales, tiny data or the generator's state word. The
// constant marks a seed case in which that state word has to stay as it was.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// The record holds the trigger limit, the condition, its three parameters, and the command list
// with its count. The list is looked up under the label plus "Commands", so a caller with label
// "state" must also supply a block "stateCommands". The parameters are unsigned and cast bit for
// bit, which lets a case pass -1 as well as a key code.
MomBlock StateBlock(const std::string& label, int32_t limit, uint32_t condition, uint32_t p1, uint32_t p2 = 0,
                    uint32_t p3 = 0, int32_t commands = 2) {
    return MomBlock(label)
        .Int(limit)
        .Int(static_cast<int32_t>(condition))
        .Int(static_cast<int32_t>(p1))
        .Int(static_cast<int32_t>(p2))
        .Int(static_cast<int32_t>(p3))
        .Ptr(label + "Commands")
        .Int(commands);
}

class MomTimeStateTest : public momtest::SteerBehaviourTest {
protected:
    MomPtr MakeState(int32_t limit, uint32_t condition, uint32_t p1, uint32_t p2 = 0, uint32_t p3 = 0) {
        return MakeAlone(MomChangeState::kTypeId, "s",
                         {StateBlock("s", limit, condition, p1, p2, p3), momtest::Notices("sCommands", {7, 8})});
    }
    // Frames (of Step) in which the behaviour carried out its commands, 0 first.
    std::vector<int> FiringFrames(QmxMomentum* b, int frames, const std::function<void(int)>& before = {}) {
        std::vector<int> fired;
        for (int f = 0; f < frames; ++f) {
            // The hook runs before the Step of the same frame, so input set for frame 2 can fire
            // in frame 2.
            if (before) before(f);
            Step(b);
            const std::vector<int32_t> sent = Sent();
            if (!sent.empty()) {
                // Comparing the whole list also shows that the commands run just once in a frame.
                EXPECT_EQ(sent, (std::vector<int32_t>{7, 8})) << "the commands in order, frame " << f;
                fired.push_back(f);
            }
        }
        return fired;
    }
};

TEST_F(MomTimeStateTest, TimeRateScalesTheFollowingBehavioursAndTheChildrenForItsFrames) {
    MomSetDesc desc;
    desc.behaviours = {MomRef(MomTimeRate::kTypeId, "rate", 1), MomRef(MomChangeState::kTypeId, "state", 2)};
    // Without the rate the clock would read 3 in frame 2 already; the four half steps delay it to
    // frame 4.
    desc.blocks = {MomBlock("rate").Float(0.5f).Int(4), StateBlock("state", 1, 0, 3),
                   momtest::Notices("stateCommands", {7, 8})};
    ASSERT_TRUE(Play(desc));
    // Drops whatever the frame applied by Play has posted, so the loop sees its own frames only.
    Sent();
    LoggingNode child(Node(), 99);
    std::vector<float> childSteps;
    int firedAt = -1;
    for (int f = 0; f < 8; ++f) {
        Frame();
        childSteps.push_back(child.GetTimeScale());
        // Sent is called first and so empties the queue in each frame; firedAt keeps the first
        // hit.
        if (!Sent().empty() && firedAt < 0) firedAt = f;
    }
    // The first frame already applied both: the state change's clock reads 0.5, 1, 1.5, 2 after
    // the four scaled frames (the rate's limit), then 3.
    EXPECT_EQ(childSteps, (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(firedAt, 4);
    EXPECT_TRUE(Main(0)->IsFinished());
}

TEST_F(MomTimeStateTest, TimeRateVariantsSteerIt) {
    MomPtr b = MakeAlone(MomTimeRate::kTypeId, "r", {MomBlock("r").Float(2.0f).Int(0)});
    ASSERT_EQ(b->GetParamCount(), 2);
    for (int f = 0; f < 3; ++f) {
        // The rate multiplies the node's scale, so the scale is set back to 1 each time; otherwise
        // it would grow to 2, 4 and 8.
        Node()->SetTimeScale(1.0f);
        Step(b.get());
        EXPECT_EQ(Node()->GetTimeScale(), 2.0f) << "a frame count of 0 acts forever";
    }
    EXPECT_EQ(b->SetParamFloat(0, 0.25f), 0);
    // Variant 1 is the frame count. The three frames run with a count of 0 do not use up the new
    // count of 1: the next Step still acts, 2 * 0.25 = 0.5, and then the behaviour is finished.
    EXPECT_EQ(b->SetParamInt(1, 1), 0);
    Node()->SetTimeScale(2.0f);
    Step(b.get());
    EXPECT_EQ(Node()->GetTimeScale(), 0.5f);
    EXPECT_TRUE(b->IsFinished());
    Step(b.get());
    EXPECT_EQ(Node()->GetTimeScale(), 0.5f) << "finished: unchanged";
}

TEST_F(MomTimeStateTest, EachConditionAndItsTriggers) {
    StartDevices(true);
    QmxScriptSystem::Create();
    ASSERT_NE(QmxScriptSystem::GetKernel(), nullptr);
    struct Case {
        const char* what;
        uint32_t condition, p1, p2;
        std::function<void(int)> before;  // input of frame f
        std::vector<int> fired;
    };
    // The lambda hides the fixture's member of the same name, hence this->pad inside it. The
    // button is down in frame 2 only, and the device update makes the change visible to the
    // behaviour.
    auto pad = [&](int f) {
        hub.SetButton(this->pad, 0, f == 2);
        QmxInputDevicesUpdate();
    };
    // The buttons are held in frame 2 only, so a press fires in frame 2 and a release in frame 3.
    // The inner lambda captures the mask by value because it outlives this call.
    auto mouse = [](int32_t buttons) { return [buttons](int f) { MouseAt(1, 1, f == 2 ? buttons : 0); }; };
    auto key = [&](int f) {
        if (f == 3) {
            Keys({QMX_KEY_A});
        } else {
            QmxInputDevicesUpdate();
        }
    };
    auto kernel = [](int f) { QmxScriptSystem::GetKernel()->GetParam(3)->SetInt(f == 1 ? 42 : 0); };
    // The entry stays on the root with its last value, so the condition holds in frame 2 and ends
    // when 6 replaces 5 in frame 3.
    auto rootEntry = [&](int f) {
        if (f == 2) top->AddTinyEntry(77, 5, 0, 0);
        if (f == 3) top->AddTinyEntry(77, 6, 0, 0);
    };
    auto finished = [&](int f) {
        if (f == 1) Node()->AddFlags(QMX_MOM_FLAG_FINISHED);
    };
    // The limit is 0 throughout, so fired lists each frame in which the condition holds. Mouse
    // selectors come in pairs, twice the button for a press and one more for a release: 4 is
    // button 2 pressed (mask 4), 3 is button 1 released (mask 2). Selector 6 stays silent even
    // with seven mask bits set.
    const Case cases[] = {
        {"time from variant 0", 0, 2, 0, {}, {2, 3, 4}},
        {"a negative time never", 0, static_cast<uint32_t>(-1), 0, {}, {}},
        {"the node's finished flag", 1, 0, 0, finished, {1, 2, 3, 4}},
        {"pad 0 button 0 pressed", 2, 7, 0, pad, {2}},
        {"pad 1 is missing", 2, 7, 1, pad, {}},
        {"mouse button 0 pressed", 3, 0, 0, mouse(1), {2}},
        {"mouse button 0 released", 3, 1, 0, mouse(1), {3}},
        {"mouse button 2 pressed", 3, 4, 0, mouse(4), {2}},
        {"mouse button 1 released", 3, 3, 0, mouse(2), {3}},
        {"mouse selector 6 never", 3, 6, 0, mouse(0x7F), {}},
        {"key went down", 4, QMX_KEY_A, 0, key, {3}},
        {"shared kernel variable", 5, 3, 42, kernel, {1}},
        {"root tiny entry value", 7, 77, 5, rootEntry, {2}},
        {"stage parameter without a table reads 0", 8, 1, 2, {}, {0, 1, 2, 3, 4}},
        {"unknown condition", 9, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeState(0, c.condition, c.p1, c.p2, c.condition == 8 ? 0 : 0);
        ASSERT_FALSE(b->IsFailed());
        EXPECT_EQ(FiringFrames(b.get(), 5, c.before), c.fired);
    }
    QmxScriptSystem::Destroy();
}

TEST_F(MomTimeStateTest, ANodeThatDisappears) {
    // Condition 6 (and 5 without a kernel) from the tree's root node: node 2 is found, then gone.
    for (uint32_t condition : {6u, 5u}) {
        SCOPED_TRACE(condition);
        MomPtr b = MakeState(0, condition, 2);
        // The behaviour is applied by hand to the tree's root, because the node it watches is
        // erased between the two calls.
        QmxQuimbel* tree = top->GetFirstChild();
        QmxMatrix m{};
        int32_t flag = 0;
        // This first call lets the behaviour see node 2. Absence alone does not fire, as the check
        // with id 55 at the end shows.
        b->ApplyIfValid(tree, &m, &flag);
        EXPECT_TRUE(Sent().empty()) << "present";
        Node()->Erase();
        b->ApplyIfValid(tree, &m, &flag);
        EXPECT_EQ(Sent(), (std::vector<int32_t>{7, 8}));
    }
    MomPtr never = MakeState(0, 6, 55);
    EXPECT_TRUE(FiringFrames(never.get(), 3).empty()) << "a node never found never disappears";
}

TEST_F(MomTimeStateTest, TriggerLimitsWithAHeldCondition) {
    // Time 0 is reached at once, so the condition holds in every frame and only the limit decides.
    // A limit of 0 or less sets no bound, and such a behaviour does not finish.
    const struct {
        int32_t limit;
        std::vector<int> fired;
    } cases[] = {{1, {0}}, {3, {0, 1, 2}}, {0, {0, 1, 2, 3, 4, 5}}, {-2, {0, 1, 2, 3, 4, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        MomPtr b = MakeState(c.limit, 0, 0);
        EXPECT_EQ(FiringFrames(b.get(), 6), c.fired);
        EXPECT_EQ(b->IsFinished(), c.limit > 0);
    }
    // The record's time of 100 would not be reached in three frames; firing from frame 1 on proves
    // that the variant is read instead.
    MomPtr b = MakeState(0, 0, 100);
    EXPECT_EQ(b->SetParamInt(0, 1), 0) << "variant 0 steers the time";
    EXPECT_EQ(FiringFrames(b.get(), 3), (std::vector<int>{1, 2}));
}

// Seeds, then a parameter sender whose random segment draws at construction sends to slot 0.
MomSetDesc SeededSet(uint32_t source, uint32_t seed, int32_t restore, bool withSeed = true) {
    MomSetDesc desc;
    // Without the seed behaviour its block stays in the set unused, and the sender becomes
    // behaviour 0.
    if (withSeed) desc.behaviours.push_back(MomRef(MomRandomSeed::kTypeId, "seed", 1));
    desc.behaviours.push_back(MomRef(MomSendParam::kTypeId, "send", 2));
    // back() is the sender whether or not the seed was added. Its start of 1 lies after the
    // seed's, and the two frames the tests run are enough to reach it.
    desc.behaviours.back().start = 1.0f;
    // Seed sources 2 and 3 add this number, which is where the 500 in their expected values comes
    // from.
    desc.anchorArgument = 500;
    desc.blocks = {MomBlock("seed").Int(static_cast<int32_t>(source)).Int(static_cast<int32_t>(seed)).Int(restore),
                   MomBlock("send").Int(0).Float(0).Float(-1).Int(0).Int(1).Ptr("sendSegments").Int(3).Int(-1)
                       .Int(0).Int(0).Int(0).Int(1).Int(0).Int(0).Int(0).Float(0).Float(0),
                   MomBlock("sendSegments").Int(4).Float(1000.0f).Float(0.0f).Float(-1.0f).Float(0).Float(-1)};
    return desc;
}

TEST_F(MomTimeStateTest, ASeedMakesTheFollowingDrawsReproducible) {
    std::vector<float> sent;
    // Each round leaves the generator in another state before Play, so equal results can only come
    // from the seed behaviour.
    for (uint32_t noise : {1u, 999u, 31337u}) {
        QmxSetRandSeed(noise);
        ASSERT_TRUE(Play(SeededSet(0, 1234, 0)));
        Frames(2);
        sent.push_back(Tiny(0));
    }
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(sent[0], sent[2]);
    // The sender draws the last segment's start value, then the current one's.
    QmxSetRandSeed(1234);
    // This draw is thrown away: it stands for the last segment's start value, and the second one
    // is the value that reached slot 0.
    QmxRandFloatRange(0.0f, 1000.0f);
    EXPECT_EQ(QmxRandFloatRange(0.0f, 1000.0f), sent[0]) << "the generator seeded with 1234";

    // The counter-check: with no seed behaviour the earlier generator state shows through, so the
    // equal values above are not just a constant.
    std::vector<float> unseeded;
    for (uint32_t noise : {1u, 999u}) {
        QmxSetRandSeed(noise);
        ASSERT_TRUE(Play(SeededSet(0, 1234, 0, false)));
        Frames(2);
        unseeded.push_back(Tiny(0));
    }
    EXPECT_NE(unseeded[0], unseeded[1]);
}

TEST_F(MomTimeStateTest, SeedSourcesAndRestoring) {
    struct Case {
        const char* what;
        uint32_t source;
        int32_t restore;
        uint32_t seeded;  // the state word after construction; kNone: unchanged
    };
    const Case cases[] = {
        {"the record's value", 0, 1, 1234},
        {"keeps the current state", 1, 1, kNone},
        {"seed A: sibling number + anchor argument", 2, 1, 500},
        {"seed B: birth time + anchor argument", 3, 0, 0},
        {"other sources seed 0", 7, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomSetDesc desc = SeededSet(c.source, 1234, c.restore);
        // A start this late keeps the played set from seeding on its own; the behaviour is made by
        // hand with Make below.
        desc.behaviours[0].start = 1e9f;
        ASSERT_TRUE(Play(desc));
        QmxSetRandSeed(4321);
        // One draw moves the state away from the seed 4321, so a restored state is told apart from
        // a fresh seeding.
        QmxRandInt(100);
        const uint32_t before = QmxGetRandState();
        MomPtr b = Make(0);
        ASSERT_FALSE(b->IsFailed());
        uint32_t expected = c.seeded == kNone ? before : c.seeded;
        // The birth time is known only once the node exists, so the table's 0 for this source is
        // replaced here: the time cut to a whole number, plus 500.
        if (c.source == 3) expected = static_cast<uint32_t>(static_cast<int32_t>(Node()->GetBirthTime()) + 500);
        EXPECT_EQ(QmxGetRandState(), expected);
        // Moves the state on before the deletion. Without it the source that keeps the current
        // state would pass the restore check even if nothing were restored.
        QmxRandInt(100);
        b.reset();
        if (c.restore == 1) {
            EXPECT_EQ(QmxGetRandState(), before) << "restored on deletion";
        } else {
            EXPECT_NE(QmxGetRandState(), before);
        }
    }
}

}  // namespace mom_time_state_tests
