// The camera control manager: the task that poses the game camera (slot 9) every frame from its
// control mode (free, fixed pose, camera motion, external), blends between poses, and layers the
// forced planes, the entire offset, target tracing, shakes, the offset motion, the sky camera,
// the corner rotation and the vibrate on top. One exists while a game runs; the free functions
// of cam_ctrl_services.h reach it through g_CamCtrlMgr.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "scenegfx/math/ka_math_types.h"

class KaCamera;
class KaCameraMotion;

inline constexpr int32_t kCamCtrlModeFree = 0;
inline constexpr int32_t kCamCtrlModeFixed = 1;
inline constexpr int32_t kCamCtrlModeMotion = 2;
inline constexpr int32_t kCamCtrlModeExternal = 3;
inline constexpr int32_t kCamCtrlCutFrameCapacity = 32;

// A six-frame pitch and yaw jolt that fades out.
struct CamCtrlKick {
    int32_t active = 0;
    int32_t pitch = 0;  // 16-bit angle units
    int32_t yaw = 0;
    float time = 0.0f;  // frames since the start
};

struct CamCtrlShake {
    int32_t active = 0;
    int32_t enabled = 1;
    int32_t kind = 0;  // waveform 0..8
    KaVector amplitude{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t parameter = 0;  // roll amplitude in 16-bit angle units
    float elapsed = 0.0f;
    float duration = 0.0f;  // frames; -1 endless
    float delay = 0.0f;
    float scheduleAmplitude[3] = {};
    uint32_t scheduleDuration = 0;
    std::vector<int32_t> schedule;  // start frames of scheduled shakes, ascending
    int32_t frameCounter = 0;
};

struct CameraTarget {
    float x, y, z, w;
    int32_t priority;
};

struct TimedCameraTarget {
    CameraTarget target;
    float life;  // frames
};

struct CamCtrlTrace {
    std::vector<CameraTarget> targets;  // named this frame
    int32_t enabled = 0;
    int32_t moving = 0;  // the spring has not settled yet
    KaVector look{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector desired{0.0f, 0.0f, 0.0f, 1.0f};
    float stiffness = 25.0f;
    float damping = 16.0f;
    float tolerance = 0.1f;
    float verticalFactor = 0.5625f;
    uint64_t now = 0;  // timer channel 1 ticks
    uint64_t last = 0;
    std::vector<TimedCameraTarget> timed;
};

struct CamCtrlContext {
    CamCtrlContext();

    int32_t mode = kCamCtrlModeFixed;
    int32_t previousMode = kCamCtrlModeFixed;
    int32_t blendActive = 0;
    float blendTime = 0.0f;
    float blendLength = 0.0f;
    KaVector blendStartPosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaQuaternion blendStartRotation{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector blendTargetPosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaQuaternion blendTargetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector fixedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaQuaternion fixedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    KaCameraMotion* motion = nullptr;  // owned by its resource bank
    float motionSpeed = 1.0f;
    int32_t applyFlag = 0;
    float cutFrames[kCamCtrlCutFrameCapacity] = {};
    int32_t cutFrameCount = 0;
    // How far the motion ran past its end in the frame it ended; the next motion starts there.
    float motionOvershoot = 0.0f;
    KaMatrix motionMatrix{};
    int32_t bankNo = 0;
    int32_t dataNo = 0;
    CamCtrlKick kick;
    CamCtrlShake shake;
    KaVector pausePosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector pauseTarget{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector pauseUp{0.0f, 1.0f, 0.0f, 1.0f};
    KaVector shakeUndoOffset{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector shakeSavedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector shakeSavedTarget{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector shakeSavedUp{0.0f, 1.0f, 0.0f, 1.0f};
    KaCameraMotion* offsetMotion = nullptr;  // owned by its resource bank
    float offsetMotionSpeed = 1.0f;
    int32_t offsetMotionIgnoresGameSpeed = 0;
    int32_t offsetMotionLoop = 0;
    float offsetMotionScale = 1.0f;
    CamCtrlTrace trace;
    // While non-zero a hit aimed at both players is ignored. Nothing in the game sets it yet.
    int32_t busy = 0;
};

struct CamCtrlVibrate {
    int32_t enabled = 0;
    float timer = 0.0f;
    float elapsed = 0.0f;
    float frequency = 0.0f;
    float amplitude = 0.0f;
    float attenuation = 0.0f;
    KaVector startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector startTarget{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector startUp{0.0f, 0.0f, 0.0f, 1.0f};
};

class CCamCtrlMgr : public MlTask {
public:
    explicit CCamCtrlMgr(MlTask* parent);
    ~CCamCtrlMgr() override;

    void Main() override;
    void Draw() override {}
    void DrawAfterChildren() override {}

    // Poses the current context's camera: the pose, then the layers on top.
    void Update();
    // 1 changed, 0 already in that mode (the motion speed is reset either way).
    int32_t SetControlMode(int32_t mode, int32_t blend, float frames);
    int32_t SetMotion(int32_t bank, int32_t data, int32_t blend, float frames, const KaMatrix* matrix);
    int32_t SetMotionInstance(KaCameraMotion* motion);
    int32_t SetMotionFrame(float frame, int32_t blend, float frames);
    int32_t SetOffsetMotion(int32_t bank, int32_t data, float scale, float speed, int32_t loop);
    int32_t SetFixedCamera(const KaVector* position, const KaVector* target, const KaVector* up);
    // Advances the motion and the offset motion of the current context by one frame.
    void AdvanceMotion();
    // 1, or 0 without a camera (then the outputs are left alone).
    int32_t CaptureCameraPose(KaVector* position, KaQuaternion* rotation);
    void SetCameraFromPose(const KaVector* position, const KaQuaternion* rotation);
    void StartBlend(float frames);
    void StepBlend();
    void RefreshBlendTarget();
    int32_t SelectContext(int32_t game);
    void StartSecondContext();
    void StopSecondContext() { m_DriveSecondContext = 0; }

    // Duration 0 stops the running shake; otherwise a start while shakes are enabled.
    int32_t StartShake(const KaVector& amplitude, float duration, int32_t parameter, int32_t kind,
                       float delay);
    // n kind-5 shakes of d frames at random, non-overlapping starts within a window of w frames.
    void ScheduleRandomShakes(float x, float y, float z, int32_t d, int32_t n, int32_t w);
    void StartKick(float strength);
    // Only while the vibrate is enabled; reads its tuning globals and keeps the camera's pose.
    void StartVibrate();
    void SetTraceParams(int32_t enable, int32_t reset, float stiffness, float damping, float tolerance,
                        float verticalFactor);
    // Targets of negative priority are dropped.
    void AddTarget(const CameraTarget& target);
    void AddTimedTarget(const CameraTarget& target, float life);

    void UpdateKick();
    void UpdateTrace();
    void UpdateShake();
    void UpdateVibrate();
    void ApplyCornerOffsetRotate();

    CamCtrlContext* GetContext() { return m_Context; }
    CamCtrlContext* GetGameContext() { return &m_GameContext; }
    CamCtrlContext* GetSecondContext() { return &m_SecondContext; }
    KaCamera* GetCamera() { return m_Camera; }
    KaCamera* GetGameCamera() { return m_GameCamera; }

    float m_FixedNear = 0.0f;
    float m_FixedFar = 0.0f;
    int32_t m_ShakeIgnoresGameSpeed = 0;
    float m_ShakePhases[3] = {};
    KaVector m_PreviousUp{0.0f, 1.0f, 0.0f, 0.0f};
    CamCtrlVibrate m_Vibrate;
    int32_t m_EntireOffsetEnabled = 0;
    float m_EntireOffset[3] = {};

private:
    void EvaluateMotion();
    void ApplyMotionToCamera(CamCtrlContext* context);
    void ApplyEntireOffset();
    void StorePauseTime();
    void RestoreShakePose();
    void RunShakeSchedule();
    void EndShakeFrame();
    void ApplyShakeWave(float fade);
    void ShakeRandom(float strength);
    void DrawShakePhases(float fade);
    void ShakeWobble(float fade);
    void ShakePush(float fade);

    CamCtrlContext* m_Context = nullptr;
    CamCtrlContext m_GameContext;
    CamCtrlContext m_SecondContext;
    KaCamera* m_Camera = nullptr;
    KaCamera* m_GameCamera = nullptr;
    KaCamera* m_SecondCamera = nullptr;
    int32_t m_DriveSecondContext = 0;
};

extern CCamCtrlMgr* g_CamCtrlMgr;

// Position and target as points, the up vector as a direction; then set back on the camera.
void ApplyMatrixToCamera(KaCamera* camera, const KaMatrix* matrix);
// The up vector of a view from eye to target that keeps the horizontal heading.
void MakeUpVector(KaVector* out, const KaVector* eye, const KaVector* target);
