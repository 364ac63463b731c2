// The compositor manager over fake techniques: shared targets, chaining, the output channel,
// adding, removing, destruction and the free functions.
#include <algorithm>
#include <bit>

#include "compositor_test_rig.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/compositor_query.h"
#include "render/compositor/compositor_script.h"
#include "scenegfx/env/ka_env.h"

namespace compositortest {
namespace {

using Call = testsupport::RecordingRenderChannels::TargetCall;

TEST_F(CompositorTest, CreationMakesTheSharedTargetsWithTheirSettingsOnce) {
    App_ResetDisplayModeForTest();  // 320 x 240
    // Read before the manager exists, because channel 10 is expected to keep whatever clear
    // setting it had, while the other shared channels are given 0 or 1.
    const int32_t clearBefore10 = m_Channels->Env(10)->GetClearTarget();
    CompositorManager* manager = Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(CompositorMgr_Get(), manager);
    EXPECT_TRUE(CompositorMgr_Exists());
    struct Expect {
        int32_t channel, width, height, clearTarget;
    };
    // The rows are also the expected order of the create calls, since call i is compared with row
    // i. Channel 39 alone is half the display size: 160 x 120 against 320 x 240.
    const Expect expected[] = {{10, 320, 240, clearBefore10}, {11, 320, 240, 0}, {14, 320, 240, 1},
                               {15, 320, 240, 1},             {16, 320, 240, 1}, {39, 160, 120, 1},
                               {40, 320, 240, 1},             {41, 320, 240, 1}, {42, 320, 240, 1}};
    // Stops the test on a mismatch, because the loop below indexes the recorded calls by row.
    ASSERT_EQ(m_Channels->targetCalls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Call& call = m_Channels->targetCalls[i];
        EXPECT_EQ(call.op, "create") << i;
        EXPECT_EQ(call.channel, expected[i].channel) << i;
        EXPECT_EQ(call.width, expected[i].width) << expected[i].channel;
        EXPECT_EQ(call.height, expected[i].height) << expected[i].channel;
        EXPECT_EQ(m_Channels->Env(expected[i].channel)->GetClearTarget(), expected[i].clearTarget)
            << expected[i].channel;
    }
    EXPECT_EQ(CompositorMgr_Create(m_Root), manager) << "a second creation keeps the instance";
    EXPECT_EQ(m_Channels->targetCalls.size(), std::size(expected));
    EXPECT_EQ(manager->GetOutputChannel(), -1) << "empty list";
}

TEST_F(CompositorTest, LinkingChainsTheNearestEnabledTechniqueAndLeavesDisabledOnesAlone) {
    // Type n writes to channel 20 + n, so a channel number in a failure points back to its
    // technique.
    for (int32_t type : {1, 2, 3, 4}) UseFake(type, {20 + type});
    CompositorManager* manager = Create();
    Add(manager, {1, 2, 3, 4});
    FakeTechnique* t1 = Fake(manager, 1);
    FakeTechnique* t2 = Fake(manager, 2);
    FakeTechnique* t3 = Fake(manager, 3);
    FakeTechnique* t4 = Fake(manager, 4);
    manager->LinkTechniques();
    EXPECT_EQ(t1->GetPrevious(), nullptr);
    EXPECT_EQ(t2->GetPrevious(), t1);
    EXPECT_EQ(t4->GetPrevious(), t3);

    // With 2 and 3 off, the nearest enabled technique before 4 is 1. The disabled ones are passed
    // over as targets and are not relinked themselves, so 3 still points at 2 from the first call.
    t2->SetEnabled(0);
    t3->SetEnabled(0);
    manager->LinkTechniques();
    EXPECT_EQ(t4->GetPrevious(), t1) << "skips the disabled ones";
    EXPECT_EQ(t2->GetPrevious(), t1) << "a disabled technique keeps its old previous";
    EXPECT_EQ(t3->GetPrevious(), t2);

    // Nothing enabled is left ahead of 4, so its link is cleared, not kept, and its pass falls
    // back to the main scene on channel 11.
    t1->SetEnabled(0);
    manager->LinkTechniques();
    EXPECT_EQ(t4->GetPrevious(), nullptr) << "no enabled technique before it";
    EXPECT_EQ(t4->GetPass(0)->GetInputChannel(), 11);
}

// Enabling only 2 and 4 of the boot list: 4 reads 2's output and presents its own; once 2 is
// disabled, 4 reads the main scene from the next Pre on.
TEST_F(CompositorTest, OutputChannelAndInputFollowTheEnabledTechniques) {
    const int32_t bootOrder[] = {1, 2, 10, 9, 12, 13, 0, 11, 3, 4, 8, 7, 5, 14};
    // Type 2 writes channel 23, type 4 channel 25 and the others 40 + type, so type 5 gives 45.
    for (int32_t type : bootOrder) UseFake(type, {type == 2 ? 23 : type == 4 ? 25 : 40 + type});
    // Replaces the single channel the loop gave type 9. It has to happen before the technique is
    // added, because the fake reads its channels while building its passes.
    UseFake(9, {17, 30});
    CompositorManager* manager = Create();
    for (int32_t type : bootOrder) Add(manager, {type});
    manager->DisableAll();
    EXPECT_EQ(manager->GetOutputChannel(), -1) << "nothing enabled";
    CompositorChannels channels{};
    ASSERT_TRUE(Compositor_QueryChannels(&channels));
    // The manager itself answers -1 when nothing is enabled. The query turns that into channel 11,
    // so the main scene is presented.
    EXPECT_EQ(channels.finalChannel, 11);

    CompositorMgr_EnableTechnique(2);
    CompositorMgr_EnableTechnique(4);
    // The links are renewed in the Pre step. Enabling or disabling a technique does not by itself
    // change what the others read.
    m_Tasks.RunPre();
    EXPECT_EQ(Fake(manager, 4)->GetPass(0)->GetInputChannel(), 23);
    EXPECT_EQ(manager->GetOutputChannel(), 25);
    ASSERT_TRUE(Compositor_QueryChannels(&channels));
    EXPECT_EQ(channels.finalChannel, 25);
    EXPECT_EQ(channels.smaaInputChannel, 11) << "the disabled anti-aliasing technique was never linked";

    CompositorMgr_DisableTechnique(2);
    EXPECT_EQ(Fake(manager, 4)->GetPass(0)->GetInputChannel(), 23) << "until the next Pre";
    m_Tasks.RunPre();
    EXPECT_EQ(Fake(manager, 4)->GetPass(0)->GetInputChannel(), 11);

    // In the list, 9 stands before 4 and 5 after it, whatever the order of enabling. So 4 now
    // reads 30, the second channel of 9, while 5 reads 25 from 4 and supplies the final output 45.
    CompositorMgr_EnableTechnique(9);
    CompositorMgr_EnableTechnique(5, 1);
    m_Tasks.RunPre();
    EXPECT_EQ(manager->GetOutputChannel(), 45) << "the last enabled technique in list order";
    ASSERT_TRUE(Compositor_QueryChannels(&channels));
    EXPECT_EQ(channels.smaaInputChannel, 25) << "the output of the enabled technique before SMAA";
    EXPECT_EQ(Fake(manager, 4)->GetPass(0)->GetInputChannel(), 30) << "the last pass of a two-pass technique";
}

// The output is taken from the last enabled technique alone. When that one has no passes the
// answer is -1, with no step back to type 1 and its channel 23. Disabling it changes the answer at
// once, without a Pre step, because the list is examined at the call.
TEST_F(CompositorTest, ALastEnabledTechniqueWithoutPassesGivesNoOutputChannel) {
    UseFake(1, {23});
    UseFake(2, {});
    CompositorManager* manager = Create();
    Add(manager, {1, 2});
    EXPECT_EQ(manager->GetOutputChannel(), -1);
    CompositorMgr_DisableTechnique(2);
    EXPECT_EQ(manager->GetOutputChannel(), 23);
}

// The list order 3, 1, 2 differs from the numeric order, so the expected events can't come from
// sorting by type.
TEST_F(CompositorTest, MainUpdatesAndDrawDrawsOnlyEnabledTechniquesInListOrder) {
    for (int32_t type : {3, 1, 2}) UseFake(type, {20 + type});
    CompositorManager* manager = Create();
    Add(manager, {3, 1, 2});
    CompositorMgr_DisableTechnique(1);
    // Drops what was logged so far, so the comparison sees only the two task steps that follow.
    Events().clear();
    m_Tasks.RunMain();
    m_Tasks.RunDraw();
    EXPECT_EQ(Events(), (std::vector<std::string>{"update 3", "update 2", "draw 3", "draw 2"}));
}

TEST_F(CompositorTest, AddingInsertsAtThePositionAndATypeOnlyOnce) {
    for (int32_t type : {1, 2, 3, 4}) UseFake(type, {20 + type});
    CompositorManager* manager = Create();
    Add(manager, {1, 2});
    {
        testsupport::PrintCapture quiet;
        // Position 0 turns {1, 2} into {3, 1, 2}, and position 2 then gives {3, 1, 4, 2}: the
        // technique that stood at the position moves back by one.
        manager->AddTechnique(3, 0);
        manager->AddTechnique(4, 2);
    }
    EXPECT_EQ(Types(manager), (std::vector<int32_t>{3, 1, 4, 2}));
    FakeTechnique* listed = Fake(manager, 1);
    testsupport::PrintCapture quiet;
    // The position -1 would append a new type, but a listed one stays where it is.
    EXPECT_EQ(manager->AddTechnique(1, -1), listed) << "the listed technique answers";
    EXPECT_EQ(listed->initCount, 1) << "no second Init";
    EXPECT_EQ(Types(manager), (std::vector<int32_t>{3, 1, 4, 2}));
    EXPECT_EQ(manager->GetTechniqueAt(4), nullptr);
    EXPECT_EQ(manager->GetTechniqueAt(-1), nullptr);
    EXPECT_EQ(manager->FindTechnique(6), nullptr);
}

TEST_F(CompositorTest, ATypeWithoutClassIsSkippedWithOneLine) {
    // Type 0 is a valid number left without a factory, while 15 and -1 lie outside the table.
    // Tear-down puts the saved factory back.
    CompositorFactory_Replace(0, nullptr);
    CompositorManager* manager = Create();
    struct Case {
        int32_t type;
    };
    for (const Case& c : {Case{0}, Case{15}, Case{-1}}) {
        // A fresh capture for each case, so the line printed for one type can't satisfy the check
        // for the next.
        testsupport::PrintCapture capture;
        EXPECT_EQ(manager->AddTechnique(c.type, -1), nullptr) << c.type;
        EXPECT_NE(capture.Text().find("technique type " + std::to_string(c.type) + " has no class"), std::string::npos)
            << capture.Text();
    }
    EXPECT_EQ(manager->GetTechniqueCount(), 0);
}

TEST_F(CompositorTest, RemovingATypeReleasesItAndClosesTheGap) {
    for (int32_t type : {1, 2, 3}) UseFake(type, {20 + type});
    CompositorManager* manager = Create();
    Add(manager, {1, 2, 3});
    // Gives 3 a link to 2, the technique about to be removed. Without it the later check for a
    // null link would prove nothing.
    manager->LinkTechniques();
    Events().clear();
    manager->RemoveTechnique(2);
    EXPECT_EQ(Events(), (std::vector<std::string>{"release 2", "delete 2"}));
    EXPECT_EQ(Types(manager), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(manager->GetTechniqueAt(1)->GetType(), 3);
    EXPECT_EQ(Fake(manager, 3)->GetPrevious(), nullptr) << "no pointer to the deleted technique is kept";
    // The removal only clears the link. Joining 3 to 1 across the gap takes another linking call.
    manager->LinkTechniques();
    EXPECT_EQ(Fake(manager, 3)->GetPrevious(), Fake(manager, 1));
    // Type 7 is not listed, so the list must come out unchanged.
    manager->RemoveTechnique(7);
    EXPECT_EQ(Types(manager), (std::vector<int32_t>{1, 3}));
}

TEST_F(CompositorTest, DestructionReleasesTheTechniquesInOrderThenTheSharedTargets) {
    for (int32_t type : {4, 1, 2}) UseFake(type, {20 + type});
    CompositorManager* manager = Create();
    Add(manager, {4, 1, 2});
    Events().clear();
    m_Channels->targetCalls.clear();
    // Deleting the manager also clears the global instance, which keeps tear-down from deleting it
    // a second time.
    delete manager;
    EXPECT_EQ(CompositorMgr_Get(), nullptr);
    EXPECT_FALSE(CompositorMgr_Exists());
    EXPECT_EQ(Events(), (std::vector<std::string>{"release 4", "delete 4", "release 1", "delete 1", "release 2",
                                                  "delete 2"}));
    // Only neighbouring repeats are merged below, such as 24, 24 into 24. A channel released again
    // later, out of turn, would still show up and fail the comparison.
    std::vector<int32_t> released;
    for (const Call& call : m_Channels->targetCalls)
        if (call.op == "release") released.push_back(call.channel);
    // Each fake pass's own target first (by its Release, again by its deletion), then the shared ones.
    released.erase(std::unique(released.begin(), released.end()), released.end());
    // The techniques' channels follow list order: types 4, 1 and 2 give 24, 21 and 22. Among the
    // shared targets 11 goes before 10, the reverse of their creation.
    EXPECT_EQ(released, (std::vector<int32_t>{24, 21, 22, 11, 10, 14, 15, 16, 39, 40, 41, 42}));
    CompositorChannels channels{};
    EXPECT_FALSE(Compositor_QueryChannels(&channels)) << "nothing is presented without the manager";
}

TEST_F(CompositorTest, FreeFunctionsDoNothingWithoutManagerOrTechnique) {
    // No manager exists yet, so these calls must return without effect. The check after them also
    // makes sure that none of them creates one.
    CompositorMgr_EnableTechnique(7);
    CompositorMgr_DisableTechnique(7);
    CompositorMgr_EnableTechnique(7, 1);
    CompositorMgr_SetConstant(7, "CenterX", std::bit_cast<uint32_t>(0.1f));
    CompositorEnable(7);
    CompositorSetConstant(7, "CenterX", 0.1);
    RadialBlurSetParam(0.1f, 0.2f, 0.3f, 0.4f);
    SepiaSetParam(0.1f, 0.2f, 0.3f);
    CompositorManager_AddTechnique(7, -1);
    CompositorManager_Reset();
    EXPECT_EQ(CompositorMgr_Get(), nullptr);

    UseFake(1, {21});
    UseFake(7, {60});
    CompositorManager* manager = Create();
    Add(manager, {1, 7});
    CompositorMgr_DisableTechnique(3);
    EXPECT_EQ(Fake(manager, 1)->IsEnabled(), 1) << "another type is not touched";
    // With a manager present, this tries a type that is not listed, and the next line a listed
    // type with a null name.
    CompositorMgr_SetConstant(3, "CenterX", 0u);
    CompositorMgr_SetConstant(1, nullptr, 0u);
    // Type 7 is a fake here: its first pass is no radial-blur pass, so the setter leaves it.
    RadialBlurSetParam(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_NE(manager->FindTechnique(7), nullptr);
}

TEST_F(CompositorTest, ScriptConstantsTravelAsFloatBitsToTheFirstPassWithTheName) {
    UseFake(2, {23, 24});
    CompositorManager* manager = Create();
    Add(manager, {2});
    float first = 0.0f, second = 0.0f;
    // Only the second pass knows the name at first, so the search has to go on past the first
    // pass.
    manager->FindTechnique(2)->GetPass(1)->RegisterPixelConstant("GlareBright", &second);
    // The script value is a double and arrives as a float. 0.5 and 0.25 are exact in both formats,
    // so the results can be compared for equality.
    CompositorSetConstant(2, "GlareBright", 0.5);
    EXPECT_EQ(second, 0.5f);
    // Once the first pass has the name too, it takes the value and the second keeps its 0.5.
    manager->FindTechnique(2)->GetPass(0)->RegisterPixelConstant("GlareBright", &first);
    CompositorSetConstant(2, "GlareBright", 0.25);
    EXPECT_EQ(first, 0.25f);
    EXPECT_EQ(second, 0.5f) << "only the first pass with the name";
    CompositorSetConstant(2, "Unknown", 9.0);
    EXPECT_EQ(first, 0.25f);
}

}  // namespace
}  // namespace compositortest
