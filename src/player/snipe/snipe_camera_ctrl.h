// SnipeGunCameraCtrl: steers the game camera while the players hold snipe guns. The stage script
// starts its moves: a turn towards the listed target enemies, an eased zoom towards them with a
// small rise and fall, the zoom back, and the scope sway, random elliptical arcs around a point
// ahead with a decaying shake when a player is hurt. It also plays the camera mask's ranges that
// match each move. Owned by the snipe gun core and advanced once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"

class SnipeGunCameraCtrl {
public:
    enum Mode : int32_t {
        kIdle = 0,
        kFadeIn = 1,
        kRotate = 2,
        kZoomIn = 3,
        kZoomOut = 4,
        kSwayStart = 5,
        kSwayLoop = 6,
    };
    static constexpr float kMaskFadeInFrames = 30.0f;
    static constexpr float kMaskMoveFrames = 60.0f;
    static constexpr float kMaskZoomInStart = 30.0f;
    static constexpr float kMaskZoomOutStart = 210.0f;
    static constexpr float kMaskRotateStart = 270.0f;
    static constexpr float kMaskLoopStart = 150.0f;
    static constexpr float kMaskLoopEnd = 210.0f;

    // Creates the camera mask paused at frame 0 and starts its fade-in.
    SnipeGunCameraCtrl();
    // Releases the camera mask.
    virtual ~SnipeGunCameraCtrl();
    SnipeGunCameraCtrl(const SnipeGunCameraCtrl&) = delete;
    SnipeGunCameraCtrl& operator=(const SnipeGunCameraCtrl&) = delete;

    void Update();

    void AddEnemy(int32_t id) { m_Targets.push_back(id); }
    void ClearEnemies() { m_Targets.clear(); }
    bool IsTargetListed(int32_t id) const;
    void StartRotate(float length, float side, float up);
    void StartZoomIn(float stopDistance, float length);
    void StartZoomOut(float length);
    void StartSway(float distance, float startLength, float arcLength, float maxWidth, float minWidth,
                   float maxHeight, float minHeight);
    void StopSway() { m_Mode = kIdle; }
    // Only in the sway loop.
    void StartHitShake();

    // Whether any listed enemy is live; the mean of the live targets' body part 0, or the origin.
    bool HasLiveTarget() const;
    D3DXVECTOR3 TargetCentre() const;
    // The centre moved sideways across the line of sight and up by the stored offsets.
    D3DXVECTOR3 AimPoint() const;
    // The height the zoom adds to the eye at the zoom-in's time.
    float ZoomRise() const;

    int32_t GetMode() const { return m_Mode; }
    const std::vector<int32_t>& GetTargets() const { return m_Targets; }
    int32_t GetArcIndex() const { return m_ArcIndex; }
    float GetRadiusX() const { return m_RadiusX; }
    float GetRadiusY() const { return m_RadiusY; }
    float GetAngle() const { return m_Angle; }
    float GetMaskCounter() const { return m_MaskCounter; }
    bool IsHitShaking() const { return m_ShakeElapsed < m_ShakeLength; }
    float GetShakePitchAmplitude() const { return m_ShakePitch; }

private:
    void UpdateFadeIn(float delta);
    void UpdateRotate(float delta);
    void UpdateZoomIn(float delta);
    void UpdateZoomOut(float delta);
    void UpdateSwayStart(float delta);
    void UpdateSwayLoop(float delta);
    void ApplyHitShake(float delta);
    void AdvanceMaskCounter(float delta);
    // The point ahead of the sway's eye at the sway's (x, y), the centre raised by `lift`.
    D3DXVECTOR3 SwayPoint(float x, float y, float lift) const;

    int32_t m_Mode = kIdle;
    std::vector<int32_t> m_Targets;
    float m_SideOffset = 0.0f;
    float m_UpOffset = 0.0f;

    float m_FadeInLength = 0.0f;
    float m_FadeInTime = 0.0f;

    D3DXVECTOR3 m_SwayForward{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 m_SwayEye{0.0f, 0.0f, 0.0f};
    float m_SwayDistance = 0.0f;
    float m_SwayStartLength = 0.0f;
    float m_SwayStartElapsed = 0.0f;
    float m_ArcLength = 0.0f;
    float m_ArcElapsed = 0.0f;
    float m_MaxWidth = 0.0f;
    float m_MinWidth = 0.0f;
    float m_MaxHeight = 0.0f;
    float m_MinHeight = 0.0f;
    float m_StartFrom = 270.0f;
    float m_StartTo = 90.0f;
    float m_ArcFrom = 90.0f;
    float m_ArcTo = 0.0f;
    float m_Angle = 0.0f;
    float m_RadiusX = 0.0f;
    float m_RadiusY = 0.0f;
    int32_t m_ArcIndex = 0;
    float m_MaskCounter = kMaskLoopStart;

    float m_ShakeLength = 0.0f;
    float m_ShakeElapsed = 0.0f;
    float m_ShakePitch = 0.0f;
    float m_ShakeYaw = 0.0f;
    float m_ShakeAttenuation = 0.0f;

    D3DXVECTOR3 m_RotateFrom{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 m_RotateTo{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 m_RotateEye{0.0f, 0.0f, 0.0f};
    float m_RotateLength = 0.0f;
    float m_RotateElapsed = 0.0f;

    D3DXVECTOR3 m_ZoomInEye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_ZoomInAim{0.0f, 0.0f, 0.0f};
    float m_ZoomInStop = 0.0f;
    float m_ZoomInLength = 0.0f;
    float m_ZoomInElapsed = 0.0f;

    D3DXVECTOR3 m_ZoomOutFrom{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_ZoomOutTo{0.0f, 0.0f, 0.0f};
    float m_ZoomOutLength = 0.0f;
    float m_ZoomOutElapsed = 0.0f;
};

// a + (b - a) sin(pi/2 t / T), with T taken as 1 when |T| < 0.001.
float SnipeSineEase(float a, float b, float length, float t);
D3DXVECTOR3 SnipeSineEase(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float length, float t);
