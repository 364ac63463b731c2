// Camera motions (the payload of a bank's "KCAM" entry): the checked construction the bank loader
// uses, then, when it is accepted, the camera sampled over the motion's whole length, directly
// and through the camera control manager (as the playing motion, and as the looping offset
// motion on top).
#include <cmath>
#include <string>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "datakit/camera_motion_writer.h"
#include "datakit/xw_container_writer.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "fuzz_arena.h"
#include "fuzz_target.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/container/ka_container.h"
#include "xw/camera/xw_camera.h"
#include "xw/motion/xw_motion_data.h"

namespace fuzz_camera_motion {

using testsupport::CamChannel;
using testsupport::CamPose;
using testsupport::MakeCameraMotion;
using testsupport::XwContainerWriter;

// Samples over a motion's length; the motion's own frames are floats of any size.
constexpr int kSamples = 24;

// One channel for KeyedCameraMotion. A key is a list of 2, 4 or 6 numbers, starting with frame and
// value, with curve data after them. The layout must match both the kind and the length of the
// keys, because nothing here checks it.
struct KeyedChannel {
    uint32_t target;
    uint32_t kind;
    const char* layout;
    std::vector<std::vector<double>> keys;
};

// A camera of the given type and data words (after the 32 common bytes) with a clamped camera
// motion of channels whose keys are of any kind.
std::vector<uint8_t> KeyedCameraMotion(uint32_t type, const std::vector<float>& data, float end,
                                       const std::vector<KeyedChannel>& channels, uint32_t wrap) {
    // Writes two chunks, the camera and then its motion. Ptr refers to a label by name, and the
    // label is placed later in the same chunk, once the data it stands for is written.
    XwContainerWriter w;
    w.BeginChunk("XZCA");
    w.U32(type);
    w.Ptr("camera");
    w.Label("camera");
    w.U32(0);
    w.I32(8191);
    w.F32(1.5f);
    w.F32(1.0f);
    w.F32(5000.0f);
    // Written as given, so the caller must supply the number of words the camera type needs: nine
    // in the target-up seeds, seven in the rotation seed.
    for (float f : data) w.F32(f);
    w.EndChunk();
    w.BeginChunk("XZMC");
    w.U32(XW_MOTION_CAMERA | wrap);
    w.F32(0.0f);
    w.F32(end);
    w.I32(static_cast<int32_t>(channels.size()));
    w.Ptr("channels");
    w.Label("channels");
    for (size_t i = 0; i < channels.size(); ++i) {
        w.U32(channels[i].target);
        w.U32(channels[i].kind | wrap);
        w.I32(0);
        w.F32(0.0f);
        w.F32(end);
        w.F32(0.0f);
        w.F32(end);
        w.U32(static_cast<uint32_t>(channels[i].keys.size()));
        w.U32(0);
        // The index makes the label unique: channel 0 points to keys0, channel 1 to keys1.
        w.Ptr("keys" + std::to_string(i));
    }
    // Keys go out in a second pass, so that the channel records stay next to each other as one
    // array.
    for (size_t i = 0; i < channels.size(); ++i) {
        w.Label("keys" + std::to_string(i));
        for (const std::vector<double>& key : channels[i].keys) {
            switch (key.size()) {
                case 2: w.Key(channels[i].layout, {key[0], key[1]}); break;
                case 4: w.Key(channels[i].layout, {key[0], key[1], key[2], key[3]}); break;
                // Takes in any length other than 2 and 4 and reads six numbers, so a key that
                // lands here must have at least six.
                default: w.Key(channels[i].layout, {key[0], key[1], key[2], key[3], key[4], key[5]}); break;
            }
        }
    }
    w.EndChunk();
    return w.Build();
}

std::vector<FuzzSeed> Seeds() {
    using testsupport::kCamChannelPositionX;
    using testsupport::kCamChannelPositionY;
    using testsupport::kCamChannelTargetX;
    using testsupport::kCamChannelUpY;
    using testsupport::kCamChannelUpZ;
    CamPose pose;
    pose.position[1] = 5.0f;
    const std::vector<float> targetUp = {1, 2, 3, 1, 2, 13, 0, 1, 0};
    return {
        {"sliding.bin", testsupport::MakeSlidingCameraMotion(30.0f, 0.0f, 30.0f)},
        {"channels.bin", MakeCameraMotion(60.0f,
                                          {{kCamChannelPositionX, {{0, 0}, {20, 5}, {60, -3}}},
                                           {kCamChannelPositionY, {{0, 1}, {60, 2}}},
                                           {kCamChannelTargetX, {{10, 4}}},
                                           {kCamChannelUpY, {{0, 1}, {30, -1}, {60, 1}}},
                                           {kCamChannelUpZ, {{0, 0}, {30, 1}}}},
                                          pose)},
        {"late_start.bin", MakeCameraMotion(40.0f, {{kCamChannelPositionX, {{10, 1}, {40, 2}}}}, pose, 10.0f)},
        {"still.bin", MakeCameraMotion(0.0f, {}, pose)},
        {"curves.bin",
         KeyedCameraMotion(XW_CAMERA_TARGET_UP, targetUp, 20.0f,
                           {{kCamChannelPositionX, XW_KEY_HERMITE, testsupport::kKeyFloatHermite,
                             {{0, 0, 1, 1}, {10, 4, 0, 0}, {20, 2, -1, 1}}},
                            {kCamChannelTargetX, XW_KEY_BEZIER, testsupport::kKeyFloatBezier,
                             {{0, 0, 1, 1, 2, 2}, {20, 3, 1, 1, 2, 2}}},
                            {kCamChannelPositionY, XW_KEY_CONSTANT, testsupport::kKeyFloat, {{0, 1}, {5, 2}, {15, 3}}}},
                           XW_WRAP_CLAMP)},
        {"repeating.bin",
         KeyedCameraMotion(XW_CAMERA_TARGET_UP, targetUp, 12.0f,
                           {{kCamChannelPositionX, XW_KEY_LINEAR, testsupport::kKeyFloat, {{0, 0}, {6, 6}, {12, 0}}}},
                           XW_WRAP_REPEAT)},
        {"rotation.bin", KeyedCameraMotion(XW_CAMERA_ROTATION, {0, 0, 3, 0, 0, 0, 0}, 10.0f,
                                           {{kCamChannelPositionX, XW_KEY_LINEAR, testsupport::kKeyFloat,
                                             {{0, 0}, {10, 5}}}},
                                           XW_WRAP_PINGPONG)},
    };
}

// 8 << 20 is 8388608 bytes, or 8 MiB.
constexpr uint32_t kObjectHeapSize = 8u << 20;

// Engine state that the inputs share, built once. The order matters: the object manager needs its
// heap, and the heap needs its memory. The control manager is created after the camera table and
// pause manager are set up.
struct Rig {
    Rig() {
        FuzzQuietEngineOutput();
        ready = FuzzArenaReady();
        objectArea = VoMemAlloc(kObjectHeapSize);
        objectHeap = new VoHeap(objectArea, kObjectHeapSize, 64);
        KaObjectManagerCreate(objectHeap);
        CameraTable_Create();
        g_CPauseMgr.Init();
        FrameTimer_Init({0, 1, 5, 20, 5});
        root = new MlTask(&tasks);
        CamCtrlMgr_Create(root);
        // Checked last because ResetManager uses the manager and camera 9 without testing them for
        // null.
        ready = ready && g_CamCtrlMgr != nullptr && CameraTable_GetCamera(9) != nullptr;
    }
    bool ready = false;
    void* objectArea = nullptr;
    VoHeap* objectHeap = nullptr;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
};

Rig& TheRig() {
    // A local static is built on the first call, so the engine is set up only when an input is
    // run.
    static Rig rig;
    return rig;
}

// Frames from a little before the start to a little past the end; a non-finite span gives the
// ends alone.
std::vector<float> SampleFrames(float start, float end) {
    // The negated start and zero add frames that may lie well outside the motion.
    std::vector<float> frames = {start - 1.0f, start, end, end + 1.0f, -start, 0.0f};
    if (std::isfinite(start) && std::isfinite(end)) {
        // Starts at 1 because both ends are already listed. A motion from 0 to 48 gets 2, 4 and so
        // on up to 46, which with the six above makes 29 frames.
        for (int i = 1; i < kSamples; ++i) frames.push_back(start + (end - start) * static_cast<float>(i) / kSamples);
    }
    return frames;
}

// Uses a camera of its own, so the manager's camera is not disturbed. The frame is set before the
// motion is applied, and the same motion is then multiplied in at weight 0.5 on top of that
// result.
void SampleDirectly(KaCameraMotion* motion, const std::vector<float>& frames) {
    KaCamera* camera = new KaCamera();
    volatile float sink = 0.0f;
    for (float frame : frames) {
        motion->SetFrame(frame);
        camera->ApplyMotion(motion, 0);
        sink = sink + camera->GetViewMatrixPtr()->m[0];
        camera->MultiplyMotion(motion, 0.5f);
        sink = sink + camera->GetViewMatrixPtr()->m[5];
    }
    camera->Release();
}

// Drives the motion in two ways: first by setting listed frames one at a time, then by letting the
// manager advance it. It changes the shared context, so it has to undo its hold on the motion
// before returning.
void SampleThroughManager(KaCameraMotion* motion, const std::vector<float>& frames) {
    CCamCtrlMgr* mgr = g_CamCtrlMgr;
    CamCtrlContext* context = mgr->GetContext();
    mgr->SetMotionInstance(motion);
    for (float frame : frames) {
        mgr->SetMotionFrame(frame, 0, 0.0f);
        mgr->Main();
    }
    // Played from its start with a blend into it, and as the looping offset motion on top.
    mgr->SetMotionFrame(motion->GetStartFrame(), 1, 5.0f);
    context->offsetMotion = motion;
    context->offsetMotionLoop = 1;
    context->offsetMotionSpeed = 3.0f;
    context->offsetMotionScale = 1.0f;
    // A set step of one frame makes the eight advances below the same on each run, whatever the
    // real time between them.
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    for (int frame = 0; frame < 8; ++frame) {
        mgr->AdvanceMotion();
        mgr->Main();
    }
    // Both slots are cleared while the motion is still alive, because Run releases it next and the
    // manager outlives it.
    context->offsetMotion = nullptr;
    context->motion = nullptr;
    mgr->SetControlMode(kCamCtrlModeFixed, 0, 0.0f);
}

// Each input starts from the same manager and camera, so that a finding replays by itself.
void ResetManager() {
    CCamCtrlMgr* mgr = g_CamCtrlMgr;
    *mgr->GetContext() = CamCtrlContext();
    // Held by the manager itself, so the fresh context does not reset it.
    mgr->m_PreviousUp = {0.0f, 1.0f, 0.0f, 0.0f};
    KaCamera* camera = CameraTable_GetCamera(9);
    // Position and target differ and the up vector is at right angles to the view, so the starting
    // camera has a well-defined view.
    camera->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    camera->SetTargetXYZ(0.0f, 0.0f, 1.0f);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
}

void Run(const uint8_t* data, size_t size) {
    Rig& rig = TheRig();
    // Tested before ResetManager, which would otherwise follow pointers that a failed setup left
    // null.
    if (!rig.ready || size == 0) return;
    ResetManager();
    FuzzArenaCopy image(data, size, 16);
    if (!image.ok()) return;
    // The motion is built on the copy's bytes, and the copy stays in scope until after the release
    // and the sweeps below.
    KaCameraMotion* motion = new KaCameraMotion(image.data(), size);
    if (motion->IsReady()) {
        const std::vector<float> frames = SampleFrames(motion->GetStartFrame(), motion->GetEndFrame());
        SampleDirectly(motion, frames);
        SampleThroughManager(motion, frames);
    }
    // Outside the test, so that a refused motion is released as well.
    motion->Release();
    // Released objects stay counted until the object manager's frames clear them. The loop runs up
    // to eight frames while any remain, so that leftovers do not pile up from one input to the
    // next.
    for (int sweep = 0; sweep < 8 && KaObjectManagerCountReleased() > 0; ++sweep) KaObjectManagerFrame();
}

}  // namespace fuzz_camera_motion

VO_FUZZ_TARGET(camera_motion)
