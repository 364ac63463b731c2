// A motion effect plays its motion, then fades out and leaves the scene.
#include <gtest/gtest.h>

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/scene/entity_fixture.h"
#include "vfx/objects/motion_effect.h"

namespace {

// Steps a motion effect by hand through its two phases, playing and then fading, until it marks
// its node dead. The node has no parent and no scene loop runs it, so each call to Main is one
// update and the tests can count them exactly. RunMotion covers the playing phase, and the tests
// go on from there.
class MotionEffectTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Node = new SceneNode(nullptr, identity);
    }
    void TearDown() override {
        m_Node->Release();
        EntityTest::TearDown();
    }
    // The caller gets a reference to release besides the one held by the node, so the effect can
    // still be read after it has left.
    MotionEffect* Play(float length) {
        auto* effect = new MotionEffect(new KaObject3D(m_Model), LoadMotion(0, length, 4.0f));
        m_Node->Attach(effect);
        return effect;
    }
    SceneNode* m_Node = nullptr;
};

// Updates until the motion has finished; the count of updates.
int32_t RunMotion(MotionEffect* effect) {
    int32_t updates = 0;
    // The limit of 100 ends the loop if the motion never finishes.
    while (!effect->IsMotionFinished() && updates < 100) {
        EXPECT_FLOAT_EQ(effect->GetAlpha(), 1.0f) << "not fading while the motion plays";
        effect->Main();
        ++updates;
    }
    return updates;
}

TEST_F(MotionEffectTest, FadesAfterItsMotionAndLeavesAtTheEndOfTheFade) {
    MotionEffect* effect = Play(3.0f);
    effect->SetFadeTime(4.0f);
    const int32_t updates = RunMotion(effect);
    EXPECT_GE(updates, 3);
    EXPECT_LE(updates, 4);
    // The update that ends the motion counts the first fade frame.
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 0.75f);
    // With a fade time of 4 each update takes off 1/4. The first was spent in RunMotion, two
    // follow here, and the fourth reaches 0 and removes the effect.
    for (float alpha : {0.5f, 0.25f}) {
        effect->Main();
        EXPECT_FLOAT_EQ(effect->GetAlpha(), alpha);
        EXPECT_FALSE(m_Node->IsDead());
    }
    effect->Main();
    EXPECT_TRUE(m_Node->IsDead()) << "removed at the end of the fade";
    effect->Release();
}

TEST_F(MotionEffectTest, WithoutAFadeTimeItLeavesOnTheUpdateThatEndsItsMotion) {
    MotionEffect* effect = Play(2.0f);
    effect->SetFadeTime(5.0f);
    // The last value set wins, so 0 cancels the fade of 5.
    effect->SetFadeTime(0.0f);
    effect->Main();
    EXPECT_FALSE(m_Node->IsDead());
    RunMotion(effect);
    EXPECT_TRUE(m_Node->IsDead());
    EXPECT_FLOAT_EQ(effect->GetAlpha(), 1.0f) << "gone without a fade";
    effect->Release();
}

}  // namespace
