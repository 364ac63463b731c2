/*
 * Loads motion containers built in memory and checks which chunk each motion class picks, where
 * the motion ends and what a camera motion writes into a camera. A load returns 1 when it finds
 * something to use. A result of 0 alone does not mean damage, since IsFailed() tells a container
 * without the wanted chunk from a broken one. Evaluating a camera motion comes after loading and
 * needs a camera from the container, otherwise it returns 0.
 */
#include "effect/core/model/qm_motion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "effect/core/qmx_camera.h"
#include "support/framework/print_capture.h"
#include "datakit/camera_motion_writer.h"
#include "datakit/xw_container_writer.h"
#include "xw/motion/xw_motion_data.h"

namespace {

using testsupport::XwContainerWriter;
using testsupport::XwImage;

struct EndFrameCase {
    uint32_t flags;
    float count;
    float end;
};

TEST(QmMotionEndFrame, FollowsTheFlagWord) {
    // Only 4 in the bits under 0x70000 keeps the count as the end; the other values end one frame
    // earlier. 0x70000 contains the 0x40000 bit and still gives 12.5 - 1 = 11.5, so testing that
    // single bit would be wrong.
    const EndFrameCase cases[] = {
        {0x40000, 30.0f, 30.0f}, {0x40001, 30.0f, 30.0f}, {0x50000, 30.0f, 29.0f},
        {0x60000, 30.0f, 29.0f}, {0x00000, 30.0f, 29.0f}, {0x70000, 12.5f, 11.5f},
    };
    for (const EndFrameCase& c : cases) {
        uint32_t chunk[3] = {c.flags, 0, 0};
        // The count is a float in the third word, so its bits are copied instead of its value
        // being converted.
        std::memcpy(&chunk[2], &c.count, 4);
        EXPECT_EQ(QmMotionEndFrame(chunk), c.end) << std::hex << c.flags;
    }
}

TEST(QmMotion, EachClassTakesTheLastChunkOfItsKind) {
    // Two node motions (the second ends at its count), a morph and a material motion.
    XwContainerWriter w;
    // Writes a motion with no channels: a count of 0 and a null reference.
    const auto motion = [&](const char* tag, uint32_t word, float end) {
        w.BeginChunk(tag);
        w.U32(word);
        w.F32(0.0f);
        w.F32(end);
        w.I32(0);
        w.Null();
        w.EndChunk();
    };
    motion("XZMC", XW_MOTION_NODE, 10.0f);
    motion("XZMO", XW_MOTION_NODE | 0x40000, 20.0f);
    motion("XZMM", 0x40000, 5.0f);
    motion("XZMA", 0x20000, 8.0f);
    XwImage image(w.Build());

    QmMotion node;
    QmMorphMotion morph;
    QmMaterialMotion material;
    EXPECT_EQ(node.LoadFromData(image.data(), image.size()), 1);
    EXPECT_EQ(morph.LoadFromData(image.data(), image.size()), 1);
    EXPECT_EQ(material.LoadFromData(image.data(), image.size()), 1);
    // The later node chunk wins. The first one would have given 10 - 1 = 9.
    EXPECT_EQ(node.GetEndFrame(), 20.0f);
    EXPECT_EQ(morph.GetEndFrame(), 5.0f);
    EXPECT_EQ(material.GetEndFrame(), 7.0f);
    ASSERT_NE(node.GetMotion(), nullptr);
    EXPECT_EQ(node.GetMotion()->m_End, 20.0f);
    EXPECT_FALSE(node.IsFailed() || morph.IsFailed() || material.IsFailed());
}

TEST(QmMotion, AContainerWithoutTheChunkLoadsNothingButIsNotFailed) {
    XwImage image(testsupport::MakeCubeModel());
    QmMorphMotion morph;
    EXPECT_EQ(morph.LoadFromData(image.data(), image.size()), 0);
    EXPECT_EQ(morph.GetMotion(), nullptr);
    EXPECT_EQ(morph.GetEndFrame(), 0.0f);
    EXPECT_FALSE(morph.IsFailed());

    // Another container is no motion but not damage; a cut "XZIF" image is.
    XwImage other(std::vector<uint8_t>(64, 0));
    QmMotion node;
    EXPECT_EQ(node.LoadFromData(other.data(), other.size()), 0);
    EXPECT_FALSE(node.IsFailed());
    std::vector<uint8_t> cut = testsupport::MakeNodeMotion();
    cut.resize(40);
    XwImage damaged(cut);
    testsupport::PrintCapture quiet;
    // The same object loaded without failing just above, so the failed state comes from this load.
    EXPECT_EQ(node.LoadFromData(damaged.data(), damaged.size()), 0);
    EXPECT_TRUE(node.IsFailed());
    EXPECT_EQ(node.GetMotion(), nullptr);
}

TEST(QmCameraMotion, CameraAndMotionEvaluateIntoTheRuntimeCamera) {
    XwImage image(testsupport::MakeSlidingCameraMotion(20.0f, 0.0f, 100.0f));
    QmCameraMotion motion;
    ASSERT_EQ(motion.LoadFromData(image.data(), image.size()), 1);
    ASSERT_NE(motion.GetCamera(), nullptr);
    ASSERT_NE(motion.GetMotion(), nullptr);
    EXPECT_EQ(motion.GetEndFrame(), 19.0f) << "a clamped motion ends one frame before its count";

    QmxCamera camera;
    // Both marks are cleared first, so the 1s checked at the end can only come from Evaluate().
    camera.m_Changed = 0;
    camera.m_ProjectionDirty = 0;
    // Calling through the base shows that the call reaches the derived class. A plain base object
    // returns 0, as the next test shows.
    QmCameraMotionBase& base = motion;
    ASSERT_EQ(base.Evaluate(&camera, 10.0f), 1);
    QmxVector position, target, up;
    camera.GetPosition(&position);
    camera.GetTarget(&target);
    camera.GetRotation(&up);
    // The slide covers 0 to 100 over 20 frames, so frame 10 gives 50.
    EXPECT_FLOAT_EQ(position.x, 50.0f);
    EXPECT_FLOAT_EQ(position.z, 10.0f);
    EXPECT_FLOAT_EQ(target.x, 0.0f);
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    EXPECT_EQ(camera.m_FieldOfView, 8191);
    EXPECT_FLOAT_EQ(camera.m_Aspect, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(camera.m_Near, 1.0f);
    EXPECT_FLOAT_EQ(camera.m_Far, 10000.0f);
    EXPECT_EQ(camera.m_ProjectionDirty, 1);
    EXPECT_EQ(camera.m_Changed, 1);
}

TEST(QmCameraMotion, AMotionOnlyContainerHasNoCameraToEvaluate) {
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(XW_MOTION_CAMERA | 0x40000);
    w.F32(0.0f);
    w.F32(12.0f);
    w.I32(0);
    w.Null();
    w.EndChunk();
    // The camera chunk has a null reference, so it yields no camera, and the load still succeeds
    // on the motion alone.
    w.BeginChunk("XZCA");
    w.U32(0);
    w.Null();
    w.EndChunk();
    XwImage image(w.Build());
    QmCameraMotion motion;
    ASSERT_EQ(motion.LoadFromData(image.data(), image.size()), 1);
    EXPECT_EQ(motion.GetCamera(), nullptr);
    ASSERT_NE(motion.GetMotion(), nullptr);
    EXPECT_EQ(motion.GetEndFrame(), 12.0f);
    QmxCamera camera;
    EXPECT_EQ(motion.Evaluate(&camera, 3.0f), 0);

    QmCameraMotionBase plain;
    EXPECT_EQ(plain.LoadFromData(image.data(), image.size()), 0);
    EXPECT_EQ(plain.GetEndFrame(), 0.0f);
    EXPECT_EQ(plain.Evaluate(&camera, 0.0f), 0);
}

TEST(QmCameraMotion, DamagedContainersAreRefusedOrEvaluateSafely) {
    const std::vector<uint8_t> good = testsupport::MakeSlidingCameraMotion(20.0f, 0.0f, 100.0f);
    std::mt19937 random(6302);
    testsupport::PrintCapture quiet;
    for (int round = 0; round < 500; ++round) {
        XwImage image(testsupport::DamagedImage(good, random, round % 3 == 0));
        QmCameraMotion motion;
        // The result is ignored because either outcome is acceptable. The failed state decides
        // whether to evaluate.
        motion.LoadFromData(image.data(), image.size());
        QmxCamera camera;
        if (!motion.IsFailed()) motion.Evaluate(&camera, 5.0f);
        // The same bytes also go through the node loader, which looks for a different kind of
        // motion.
        QmMotion node;
        node.LoadFromData(image.data(), image.size());
    }
}

}  // namespace
