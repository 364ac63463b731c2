/*
 * Builds the scene an entity test needs and generates small motions in memory for it. SetUp starts
 * the layer, then makes the environment current, builds the cube model and fixes the frame step.
 * Teardown runs the other way: model and motions go first, then the environment, and the layer
 * last. The images behind the model and motions stay in members for the fixture's lifetime.
 */
#include "support/scene/entity_fixture.h"

#include "app/frame_timer.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_pose.h"
#include "xw/instance/xw_node_pose.h"

namespace testsupport {

// The last key carries the distance on one axis: length 10, distance 5, axis 1 gives (0, 5, 0) at
// frame 10. An axis outside 0 to 2 gives a motion that stays at the origin.
std::vector<uint8_t> MakeTranslationMotion(int32_t node, float length, float distance, int32_t axis) {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x1 | 0x20000);
    w.F32(0);
    w.F32(length);
    w.I32(1);
    w.Ptr("mo.channels");
    w.Label("mo.channels");
    w.U32(0x700);
    w.U32(2 | 0x20000);
    w.I32(node);
    w.F32(0);
    w.F32(length);
    w.F32(0);
    w.F32(length);
    w.U32(2);
    w.U32(0);
    w.Ptr("mo.keys");
    w.Label("mo.keys");
    w.Key(kKeyVector, {0, 0, 0, 0});
    w.Key(kKeyVector, {length, axis == 0 ? distance : 0.0f, axis == 1 ? distance : 0.0f, axis == 2 ? distance : 0.0f});
    w.EndChunk();
    return w.Build();
}

void EntityTest::SetUp() {
    LayerTest::SetUp();
    m_Env = new KaEnv(8);
    KaSetCurrentEnv(m_Env);
    m_ModelImage = std::make_unique<XwImage>(MakeCubeModel(0x3));
    m_Model = new KaModel(m_ModelImage->data(), size_t(m_ModelImage->size()), 0);
    FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
    SetFrameDelta(1.0f);
}

// Clearing the list and nulling the model lets a test call this early; the call in TearDown then
// finds nothing left to release.
void EntityTest::ReleaseResources() {
    for (KaMotion* motion : m_Motions) motion->Release();
    m_Motions.clear();
    if (m_Model != nullptr) m_Model->Release();
    m_Model = nullptr;
}

void EntityTest::TearDown() {
    ReleaseResources();
    delete m_Env;
    FrameTimer_Term();
    // The game speed outlives the fixture, so it is put back for the next test.
    GameSpeed = 1.0f;
    LayerTest::TearDown();
}

void EntityTest::SetFrameDelta(float gameSpeed) {
    FrameTimer_SetInvariableRate(60);
    GameSpeed = gameSpeed;
}

KaMotion* EntityTest::LoadMotion(int32_t node, float length, float distance) {
    // Each image sits behind its own pointer, so growth of the vector does not move images that
    // earlier motions were built on.
    m_MotionImages.push_back(std::make_unique<XwImage>(MakeTranslationMotion(node, length, distance)));
    auto* motion = new KaMotion(m_MotionImages.back()->data(), size_t(m_MotionImages.back()->size()));
    m_Motions.push_back(motion);
    return motion;
}

float EntityTest::PoseX(const EntityObj& entity, int32_t node) {
    const KaPoseArray* pose = entity.GetBlendedPose();
    // -1000 stands for "no blended pose yet", apart from a real translation of 0.
    return pose != nullptr ? pose->poses.get()[node].m_Translation[0] : -1000.0f;
}

}  // namespace testsupport
