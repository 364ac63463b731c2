/*
 * Checks that the three camera getters return the eye, target and up vectors in that order, each
 * writing to the caller's buffer and returning that same buffer.
 */
#include "game/game_camera_matrix.h"

#include <gtest/gtest.h>

#include "scenegfx/camera/ka_camera.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

class GameCameraMatrixTest : public testsupport::LayerTest {};

TEST_F(GameCameraMatrixTest, TheThreeVectorsAreTheEyeTargetAndUp) {
    KaCamera* camera = new KaCamera();
    const KaVector eye{1, 2, 3, 1}, target{4, 5, 6, 1}, up{0, 0, 1, 1};
    camera->SetPosition(&eye);
    camera->SetTarget(&target);
    camera->SetUpVector(&up);
    struct Case {
        float* (*get)(float*, KaCamera*);
        KaVector expected;
    };
    for (const Case& c : {Case{CameraGetVectorA, eye}, Case{CameraGetVectorB, target}, Case{CameraGetVectorC, up}}) {
        // The 99 is a marker in the fourth float: the source vectors hold 1 there, so copying all
        // four components would be noticed.
        float out[4] = {-1, -1, -1, 99};
        EXPECT_EQ(c.get(out, camera), out);
        EXPECT_FLOAT_EQ(out[0], c.expected.x);
        EXPECT_FLOAT_EQ(out[1], c.expected.y);
        EXPECT_FLOAT_EQ(out[2], c.expected.z);
        EXPECT_FLOAT_EQ(out[3], 99) << "three floats only";
    }
    camera->Release();
}

}  // namespace
