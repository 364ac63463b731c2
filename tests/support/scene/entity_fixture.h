// Entities for tests: the three-node cube model, node motions that move one node along x over a
// given length, and a frame timer whose delta is fixed at one 60 Hz frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/scenegfx/layer_fixture.h"
#include "datakit/xw_container_writer.h"

class KaEnv;
class KaModel;
class KaMotion;
class EntityObj;

namespace testsupport {

// A node motion ("XZMO", clamped, frames 0 to length) with one linear translation channel on
// `node`: (0, 0, 0) at frame 0 to `distance` along the axis (0 x, 1 y, 2 z) at the last frame.
std::vector<uint8_t> MakeTranslationMotion(int32_t node, float length, float distance, int32_t axis = 0);

class EntityTest : public LayerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Each later frame steps one 60 Hz frame of real time; the game speed scales game time.
    // Releases the model and the motions (once).
    void ReleaseResources();
    static void SetFrameDelta(float gameSpeed);
    KaMotion* LoadMotion(int32_t node, float length, float distance);
    // Node n's blended translation x (n within the model).
    static float PoseX(const EntityObj& entity, int32_t node);

    KaEnv* m_Env = nullptr;
    std::unique_ptr<XwImage> m_ModelImage;
    KaModel* m_Model = nullptr;
    std::vector<std::unique_ptr<XwImage>> m_MotionImages;
    std::vector<KaMotion*> m_Motions;
};

}  // namespace testsupport
