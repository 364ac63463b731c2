// The boss's custom missile: one step ahead, one toward the camera, one ahead, then hidden,
// counted per update whatever the frame delta.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/articles/custom_missile.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "support/objects/article_rig.h"

namespace {

// The world matrix is brought up to date first, so a position set since the last scene update is
// not missed.
KaVector At(SceneNode* node) {
    node->UpdateWorldMatrix();
    const KaMatrix& m = node->GetWorldMatrix();
    return KaVector{m.m[12], m.m[13], m.m[14], 1.0f};
}

float Distance(const KaVector& a, const KaVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Running the same checks with a delta of 1 and of 3 proves the step stays 0.1 per update and is
// not scaled by time.
TEST(CustomMissile, StepsAheadTowardTheCameraAheadThenHides) {
    for (const float delta : {1.0f, 3.0f}) {
        testsupport::ArticleRig rig;
        rig.SetDelta(delta);
        SceneNode* cameraNode = SceneMgr_GetCameraNode();
        ASSERT_NE(cameraNode, nullptr);
        cameraNode->SetPosition(KaVector{0.0f, 0.0f, 20.0f, 1.0f});
        // Turned 90 degrees about Y: local +Z is world +X.
        CustomMissileLaunch launch{};
        KaMatrixIdentity(&launch.start);
        // With this turn the first step must go from x = 1 to 1.1; a missile moving along the
        // world's z would fail.
        KaMatrixRotateYAng(&launch.start, &launch.start, 16384);
        launch.start.m[12] = 1.0f;
        launch.start.m[13] = 2.0f;
        launch.start.m[14] = 3.0f;
        for (uint32_t& value : launch.unused) value = 0xDEADBEEFu;  // not read
        auto* missile = new CustomMissile(launch);
        SceneNode* node = missile->GetNode();
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(missile->IsVisible());
        const KaVector start = At(node);
        KaVector ahead;
        const KaVector z{0.0f, 0.0f, 1.0f, 0.0f};
        // Transformed as a direction, so the start position does not get into it.
        KaVecTransformNormal(&ahead, &launch.start, &z);

        rig.Frame();
        KaVector now = At(node);
        EXPECT_NEAR(now.x, start.x + 0.1f * ahead.x, 1e-4f);
        EXPECT_NEAR(now.y, start.y + 0.1f * ahead.y, 1e-4f);
        EXPECT_NEAR(now.z, start.z + 0.1f * ahead.z, 1e-4f);
        // The phase names what the next update will do, so it has already moved on after the first
        // step.
        EXPECT_EQ(missile->GetPhase(), CustomMissile::kTowardCamera);

        const KaVector eye = At(cameraNode);
        const float before = Distance(now, eye);
        rig.Frame();
        const KaVector closer = At(node);
        // Being 0.1 nearer after moving 0.1 is only possible on the straight line to the camera,
        // so these two checks fix the direction as well.
        EXPECT_NEAR(Distance(closer, eye), before - 0.1f, 1e-4f);
        EXPECT_NEAR(Distance(closer, now), 0.1f, 1e-4f);

        rig.Frame();
        const KaVector third = At(node);
        EXPECT_NEAR(third.x - closer.x, 0.1f * ahead.x, 1e-4f);
        EXPECT_NEAR(third.z - closer.z, 0.1f * ahead.z, 1e-4f);
        EXPECT_EQ(missile->GetPhase(), CustomMissile::kHidden);
        // The phase already says hidden, but the missile is only hidden by the update after this
        // one.
        EXPECT_TRUE(missile->IsVisible());

        // The first of these frames hides it; the others show that it neither moves nor comes
        // back.
        rig.Frames(3);
        EXPECT_FALSE(missile->IsVisible());
        EXPECT_NEAR(Distance(At(node), third), 0.0f, 1e-6f);
        missile->Release();  // the creator's reference
    }
}

}  // namespace
