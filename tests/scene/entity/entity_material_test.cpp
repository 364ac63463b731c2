// The entity's material motion: the per-entity model instance it creates and swaps, the frame it
// poses, how the frame advances with speed, game speed and loop, and what a replaced or dying
// instance leaves on the object.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "scene/entity/entity_obj.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/framework/print_capture.h"
#include "support/scene/entity_fixture.h"
#include "xw/object/xw_object.h"

namespace {

using testsupport::kKeyFloat;
using testsupport::XwContainerWriter;
using testsupport::XwImage;

// Material 0's diffuse red from 0 at frame 0 to 1 at frame 10, clamped.
std::vector<uint8_t> MakeRedMaterialMotion(uint32_t word) {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    // The caller's word decides which kind of motion the bytes describe: with 0x10 an entity
    // accepts it as a material motion, while the same bytes with 0x1 are refused.
    w.U32(word);
    w.F32(0);
    w.F32(10);
    w.I32(1);
    w.Ptr("mm.channels");
    w.Label("mm.channels");
    w.U32(0x200);
    w.U32(2 | 0x20000);
    w.I32(0);
    w.F32(0);
    w.F32(10);
    w.F32(0);
    w.F32(10);
    w.U32(2);
    w.U32(0);
    w.Ptr("mm.keys");
    w.Label("mm.keys");
    // Each key pairs a frame with a value, so red is frame / 10 between the two: frame 5 gives
    // 0.5. The checks below rest on this slope.
    w.Key(kKeyFloat, {0, 0});
    w.Key(kKeyFloat, {10, 1});
    w.EndChunk();
    return w.Build();
}

class EntityMaterialTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The image stays a member so that its bytes outlast the motion built over them, which
        // TearDown releases first.
        m_Image = std::make_unique<XwImage>(MakeRedMaterialMotion(0x10 | 0x20000));
        m_Motion = new KaMotion(m_Image->data(), size_t(m_Image->size()));
        m_Object = new KaObject3D(m_Model);
        // The 0 leaves ownership of the object with the fixture, so TearDown must release it
        // separately and a test may still read it after the entity has died.
        m_Entity = new EntityObj(m_Object, 0, "");
    }
    void TearDown() override {
        // A test may release the entity early and null the pointer, hence the guard. The entity
        // goes first because it still points at the object and the motion.
        if (m_Entity != nullptr) m_Entity->Release();
        m_Object->Release();
        m_Motion->Release();
        EntityTest::TearDown();
    }
    static float Red(const KaModel* model) {
        return xwObjectMaterial(model->GetObject(), 0)->m_Colors.get()->m_Diffuse[0];
    }

    std::unique_ptr<XwImage> m_Image;
    KaMotion* m_Motion = nullptr;
    KaObject3D* m_Object = nullptr;
    EntityObj* m_Entity = nullptr;
};

TEST_F(EntityMaterialTest, InstancePosesItsOwnMaterialsOnly) {
    // With no motion set the frame is merely stored. Setting a motion then resets it to that
    // motion's start, so the 4 is not carried over.
    m_Entity->SetMaterialMotionFrame(4.0f);
    EXPECT_FLOAT_EQ(m_Entity->GetMaterialMotionFrame(), 4.0f) << "stored without a motion";
    m_Entity->SetMaterialMotion(m_Motion);
    KaModel* instance = m_Entity->GetMaterialModel();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->IsUsable());
    EXPECT_EQ(m_Object->GetModel(), instance);
    EXPECT_FLOAT_EQ(m_Entity->GetMaterialMotionFrame(), 0.0f) << "the motion's start";
    m_Entity->SetMaterialMotionFrame(5.0f);
    // Halfway through ten frames gives 0.5. The shared model's 0.8 is a value the motion would not
    // give at this frame, so a write to the wrong model would show.
    EXPECT_FLOAT_EQ(Red(instance), 0.5f);
    EXPECT_FLOAT_EQ(Red(m_Model), 0.8f) << "the shared model keeps its colour";
    EXPECT_EQ(instance->GetObject()->m_Nodes.get(), m_Model->GetObject()->m_Nodes.get()) << "nodes stay shared";
    EXPECT_EQ(instance->ApplyMotion(nullptr, 1.0f), 0);
    EXPECT_EQ(m_Model->ApplyMotion(m_Motion, 1.0f), 0) << "a model from a file has no working object";
}

TEST_F(EntityMaterialTest, FrameAdvancesBySpeedAndGameSpeedThenLoopsOrStops) {
    struct Case {
        float start, speed, gameSpeed;
        int32_t loop;
        float frame;
    };
    // The step is speed times game speed: 2 * 0.5 moves one frame. From 9 a step of 2 reaches 11,
    // which wraps to 1 with loop and stops at 10 without. Landing exactly on 10 with loop already
    // wraps to 0.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0, 1.0f}, {0.0f, 2.0f, 1.0f, 0, 2.0f},  {0.0f, 2.0f, 0.5f, 0, 1.0f},
        {9.0f, 2.0f, 1.0f, 1, 1.0f}, {9.0f, 2.0f, 1.0f, 0, 10.0f}, {9.0f, 1.0f, 1.0f, 1, 0.0f},
    };
    m_Entity->SetMaterialMotion(m_Motion);
    for (const Case& c : cases) {
        SetFrameDelta(c.gameSpeed);
        m_Entity->SetMaterialMotionSpeed(c.speed);
        m_Entity->SetMaterialMotionLoop(c.loop);
        // Setting the start here overwrites the frame the previous case ended on, which keeps the
        // cases independent.
        m_Entity->SetMaterialMotionFrame(c.start);
        m_Entity->AdvanceMotions();
        EXPECT_NEAR(m_Entity->GetMaterialMotionFrame(), c.frame, 1e-4f) << c.start << " " << c.speed << " " << c.loop;
        EXPECT_NEAR(Red(m_Entity->GetMaterialModel()), c.frame / 10.0f, 1e-4f) << "posed at the new frame";
    }
}

TEST_F(EntityMaterialTest, ReplacedAndDyingInstancesLeaveTheObjectOnTheSharedModel) {
    m_Entity->SetMaterialMotion(m_Motion);
    KaModel* first = m_Entity->GetMaterialModel();
    ASSERT_NE(first, nullptr);
    // Setting the same motion again still builds a new instance. From here on the first pointer is
    // compared by address and not read.
    m_Entity->SetMaterialMotion(m_Motion);
    KaModel* second = m_Entity->GetMaterialModel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_Object->GetModel(), second);
    // Built from the shared model, not from the instance it replaced.
    second->ApplyMotion(m_Motion, 10.0f);
    EXPECT_FLOAT_EQ(Red(second), 1.0f);
    EXPECT_FLOAT_EQ(Red(m_Model), 0.8f);
    // A null motion drops the instance; the object shows the shared model again.
    m_Entity->SetMaterialMotion(nullptr);
    EXPECT_EQ(m_Entity->GetMaterialModel(), nullptr);
    EXPECT_EQ(m_Object->GetModel(), m_Model);
    // An instance is put back so that the entity dies while the object is showing it.
    m_Entity->SetMaterialMotion(m_Motion);
    m_Entity->Release();
    m_Entity = nullptr;
    EXPECT_EQ(m_Object->GetModel(), m_Model) << "the object outlives the entity that did not own it";
}

TEST_F(EntityMaterialTest, MotionOfAnotherKindMakesNoInstance) {
    auto image = std::make_unique<XwImage>(MakeRedMaterialMotion(0x1 | 0x20000));
    auto* nodeMotion = new KaMotion(image->data(), size_t(image->size()));
    // The constructor reports a motion of the wrong kind through IsUsable; the unusable model
    // still has to be released.
    auto* model = new KaModel(m_Model, nodeMotion);
    EXPECT_FALSE(model->IsUsable());
    model->Release();
    m_Entity->SetMaterialMotion(nodeMotion);
    EXPECT_EQ(m_Entity->GetMaterialModel(), nullptr);
    EXPECT_EQ(m_Entity->GetMaterialMotion(), nullptr);
    EXPECT_EQ(m_Object->GetModel(), m_Model);
    // Nothing is checked here but that advancing copes with having neither a material motion nor
    // an instance.
    m_Entity->AdvanceMotions();
    nodeMotion->Release();
}

// Damaged and truncated copies of a valid material motion file: refused when loaded, or posing the
// entity's instance without harm at any frame.
TEST_F(EntityMaterialTest, DamagedMotionFilesAreRefusedOrPoseWithoutHarm) {
    const std::vector<uint8_t> good = MakeRedMaterialMotion(0x10 | 0x20000);
    // The fixed seed repeats the same random sequence in each run, so a failing round number can
    // be reproduced.
    std::mt19937 random(51);
    testsupport::PrintCapture quiet;
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        // Rounds 0, 3, 6 and so on truncate, which makes 100 of the 300.
        const bool truncate = round % 3 == 0;
        const std::vector<uint8_t> bytes = testsupport::DamagedImage(good, random, truncate);
        auto image = std::make_unique<XwImage>(bytes);
        auto* motion = new KaMotion(image->data(), size_t(image->size()));
        if (truncate) {
            EXPECT_EQ(motion->GetMotion(), nullptr) << round;
        }
        if (motion->GetMotion() == nullptr) {
            ++refused;
        } else {
            m_Entity->SetMaterialMotion(motion);
            m_Entity->SetMaterialMotionLoop(round & 1);
            // The frames lie before the start, at the start, inside, at the end and far past it.
            // No colour is checked, since damage may have changed the keys; the calls just have to
            // return.
            for (float frame : {-5.0f, 0.0f, 5.0f, 10.0f, 1e9f}) m_Entity->SetMaterialMotionFrame(frame);
            m_Entity->AdvanceMotions();
            // The entity must let go of the motion before the round ends, because the image with
            // its bytes is destroyed there.
            m_Entity->SetMaterialMotion(nullptr);
        }
        motion->Release();
    }
    // The 100 truncated rounds must all be refused, so they alone pass this bound.
    EXPECT_GT(refused, 90);
    EXPECT_EQ(m_Object->GetModel(), m_Model);
}

}  // namespace
