/*
 * Writes two chunks into one container: the camera with its rest pose, then the motion that
 * animates it. Pointers are written by name and matched with a label placed where their data
 * begins, so a pointer can come before its target.
 */
#include "datakit/camera_motion_writer.h"

#include <string>

#include "datakit/xw_container_writer.h"
#include "xw/camera/xw_camera.h"
#include "xw/motion/xw_motion_data.h"

namespace testsupport {

std::vector<uint8_t> MakeCameraMotion(float endFrame, const std::vector<CamChannel>& channels,
                                      const CamPose& pose, float startFrame) {
    XwContainerWriter w;
    w.BeginChunk("XZCA");
    w.U32(XW_CAMERA_TARGET_UP);
    w.Ptr("camera");
    w.Label("camera");
    w.U32(0);
    w.I32(8191);
    w.F32(16.0f / 9.0f);
    w.F32(1.0f);
    w.F32(10000.0f);
    for (float f : pose.position) w.F32(f);
    for (float f : pose.target) w.F32(f);
    for (float f : pose.up) w.F32(f);
    w.EndChunk();

    w.BeginChunk("XZMC");
    w.U32(XW_MOTION_CAMERA | XW_WRAP_CLAMP);
    w.F32(startFrame);
    w.F32(endFrame);
    w.I32(static_cast<int32_t>(channels.size()));
    w.Ptr("channels");
    w.Label("channels");
    // The channel records lie back to back, so the keys follow in a second loop. The index in the
    // name ties record 1 to "keys1".
    for (size_t i = 0; i < channels.size(); ++i) {
        w.U32(channels[i].target);
        w.U32(XW_KEY_LINEAR | XW_WRAP_CLAMP);
        w.I32(0);
        w.F32(startFrame);
        w.F32(endFrame);
        w.F32(startFrame);
        w.F32(endFrame);
        w.U32(static_cast<uint32_t>(channels[i].keys.size()));
        w.U32(0);
        w.Ptr("keys" + std::to_string(i));
    }
    for (size_t i = 0; i < channels.size(); ++i) {
        w.Label("keys" + std::to_string(i));
        for (const CamKey& key : channels[i].keys) w.Key(kKeyFloat, {key.frame, key.value});
    }
    w.EndChunk();
    return w.Build();
}

std::vector<uint8_t> MakeSlidingCameraMotion(float endFrame, float from, float to) {
    // With an end frame of 60, from 0 and to 5, linear keys give 2.5 at frame 30. The other camera
    // fields keep the default pose.
    return MakeCameraMotion(endFrame, {{kCamChannelPositionX, {{0.0f, from}, {endFrame, to}}}});
}

}  // namespace testsupport
