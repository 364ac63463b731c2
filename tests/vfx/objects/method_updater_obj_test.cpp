// The method updater: its value table, its callback once per frame until it answers true, and an
// empty delegate ending it at once.
#include <gtest/gtest.h>

#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/vfx/effect_rig.h"
#include "vfx/objects/method_updater_obj.h"

namespace {

// Checks an object that calls a delegate once per frame until the delegate answers true, and that
// carries a table of named values between those calls. The callback counts into these file-level
// globals and also writes the count into the updater's table, so a test can compare the two. Both
// globals must be set before an updater gets its first frame.
int g_Calls = 0;
int g_FinishAt = 0;

bool CountingCallback(MethodUpdaterObj* updater) {
    ++g_Calls;
    // SetValue changes only keys that exist, so the count reaches the table only if the test added
    // "calls" beforehand.
    updater->SetValue("calls", g_Calls);
    // The count is raised first, so with g_FinishAt at 3 the answers are false, false, true.
    return g_Calls >= g_FinishAt;
}

class MethodUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        g_Calls = 0;
    }
    void TearDown() override { rig.reset(); }

    std::unique_ptr<testsupport::EffectRig> rig;
};

TEST_F(MethodUpdaterTest, ValuesAddKeepTheFirstSetIgnoresMissingKeysAndGetAnswersZero) {
    // Lives on the stack and is never attached to a node, so only the table is tested and there is
    // nothing to release.
    MethodUpdaterObj updater{MethodUpdaterDelegate()};
    updater.AddValue("PlayerID", 1);
    updater.AddValue("PlayerID", 7);
    EXPECT_EQ(updater.GetValue("PlayerID"), 1) << "a second add keeps the first value";
    updater.SetValue("Missing", 5);
    EXPECT_EQ(updater.GetValueCount(), 1u) << "set inserts nothing";
    EXPECT_EQ(updater.GetValue("Missing"), 0);
    updater.SetValue("PlayerID", 3);
    EXPECT_EQ(updater.GetValue("PlayerID"), 3);
    // Values are wide enough for a pointer.
    const auto wide = static_cast<MethodUpdaterObj::Value>(reinterpret_cast<intptr_t>(&updater));
    updater.AddValue("Self", wide);
    EXPECT_EQ(updater.GetValue("Self"), wide);
}

TEST_F(MethodUpdaterTest, TheCallbackRunsEachFrameUntilItAnswersTrue) {
    struct Case {
        int finishAt;
        int frames;
        int expectedCalls;
    };
    // Each case runs more frames than calls expected, so a callback that went on after answering
    // true would raise the count.
    for (const Case c : {Case{1, 5, 1}, Case{3, 6, 3}}) {
        g_Calls = 0;
        g_FinishAt = c.finishAt;
        MethodUpdaterObj* updater = MethodUpdaterObj_Create(MethodUpdaterDelegate(&CountingCallback));
        ASSERT_NE(updater, nullptr);
        updater->AddValue("calls", 0);
        SceneNode* node = updater->GetNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), SceneMgr_GetRootNode());
        // The node may leave the scene during the frames; this reference keeps it readable
        // afterwards. The updater stays readable through the caller's own reference, released at
        // the end.
        node->Grab();
        rig->Frames(c.frames);
        EXPECT_EQ(g_Calls, c.expectedCalls) << "finish at " << c.finishAt;
        EXPECT_EQ(updater->GetValue("calls"), c.expectedCalls) << "state kept between frames";
        EXPECT_TRUE(node->IsDead() || node->GetParent() == nullptr || node->GetObject() == nullptr);
        node->Release();
        updater->Release();
    }
}

TEST_F(MethodUpdaterTest, AnEmptyDelegateRemovesTheObjectAtItsFirstUpdate) {
    MethodUpdaterObj* updater = MethodUpdaterObj_Create(MethodUpdaterDelegate());
    ASSERT_NE(updater, nullptr);
    SceneNode* node = updater->GetNode();
    node->Grab();
    // The empty delegate is noticed only in the update, so creation still gives a live node.
    EXPECT_FALSE(node->IsDead());
    rig->Frame();
    EXPECT_TRUE(node->IsDead() || node->GetObject() == nullptr);
    node->Release();
    updater->Release();
}

}  // namespace
