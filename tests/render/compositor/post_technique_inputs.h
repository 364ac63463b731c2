// What the post-processing pass-table tests check of a pass: its target, and the inputs one draw
// gathers (texture, filter; addressing always clamped) against the rig's marker textures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compositor_test_rig.h"
#include "render/compositor/composition_pass.h"
#include "support/framework/print_capture.h"

namespace compositortest {

// Expected values for one input slot; its position in the list passed to ExpectPassInputs is the
// input index.
struct PostInput {
    KaTextureSurface* texture;
    int32_t filter;
};
inline PostInput Colour(int32_t channel, int32_t filter = 2) {
    return {ColourMarker(channel), filter};
}
// Depth inputs are expected with filter 2 only, so unlike Colour there is no filter to choose.
inline PostInput Depth(int32_t channel) {
    return {DepthMarker(channel), 2};
}

// Filled by position, so the three signed ids must stay in this order, ahead of width and height.
struct PostPassTarget {
    int32_t passId, channel, cameraSlot;
    uint32_t width, height;
};

inline void ExpectPassTarget(const CompositionPass* pass, const PostPassTarget& expected, const std::string& what) {
    EXPECT_EQ(pass->GetPassId(), expected.passId) << what;
    EXPECT_EQ(pass->GetOutputChannel(), expected.channel) << what;
    EXPECT_EQ(pass->GetCameraSlot(), expected.cameraSlot) << what;
    EXPECT_EQ(pass->GetWidth(), expected.width) << what;
    EXPECT_EQ(pass->GetHeight(), expected.height) << what;
}

inline void ExpectPassInputs(CompositionPass* pass, const std::vector<PostInput>& expected, const std::string& what) {
    {
        // The capture lasts for the draw alone and ends before the checks below.
        testsupport::PrintCapture quiet;
        pass->Draw();
    }
    // Stops this helper on a count mismatch, since two gathered inputs against one expected would
    // read expected[1] past its end; the calling test still goes on.
    ASSERT_EQ(pass->GetInputCount(), static_cast<int32_t>(expected.size())) << what;
    for (int32_t i = 0; i < pass->GetInputCount(); ++i) {
        // Compares pointers, so the input must be the very marker surface, not one with equal
        // content.
        EXPECT_EQ(pass->GetInput(i).texture, expected[size_t(i)].texture) << what << " input " << i;
        EXPECT_EQ(pass->GetInput(i).addressing, 3) << what << " input " << i;
        EXPECT_EQ(pass->GetInput(i).filter, expected[size_t(i)].filter) << what << " input " << i;
    }
}

}  // namespace compositortest
