// Fixture writer for camera motions as banks hold them: a position-target-up camera and a camera
// motion of linear float channels over frames 0 to the end frame, clamped outside.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// Channel targets of single camera fields.
inline constexpr uint32_t kCamChannelPositionX = 0x100u;
inline constexpr uint32_t kCamChannelPositionY = 0x200u;
inline constexpr uint32_t kCamChannelPositionZ = 0x400u;
inline constexpr uint32_t kCamChannelTargetX = 0x40000u;
inline constexpr uint32_t kCamChannelUpY = 0x4000000u;
inline constexpr uint32_t kCamChannelUpZ = 0x8000000u;

struct CamKey {
    float frame;
    float value;
};

struct CamChannel {
    uint32_t target;
    std::vector<CamKey> keys;
};

struct CamPose {
    float position[3] = {0.0f, 0.0f, 10.0f};
    float target[3] = {0.0f, 0.0f, 0.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};
};

// The container image of one camera motion (the payload of a "KCAM" bank entry).
std::vector<uint8_t> MakeCameraMotion(float endFrame, const std::vector<CamChannel>& channels,
                                      const CamPose& pose = {}, float startFrame = 0.0f);

// A motion whose position x runs linearly from `from` at frame 0 to `to` at the end frame.
std::vector<uint8_t> MakeSlidingCameraMotion(float endFrame, float from, float to);

}  // namespace testsupport
