// SnipeGunCore: what the players' snipe guns share, one instance while any snipe gun exists. It
// owns the snipe camera controller, holds the camera in the snipe control mode and keeps the shot
// flags the stage script polls to learn who fired.
#pragma once

#include <cstdint>
#include <memory>

class SnipeGunCameraCtrl;

class SnipeGunCore {
public:
    static constexpr int32_t kSnipeControlMode = 3;
    static constexpr int32_t kNormalControlMode = 2;
    static constexpr float kControlBlendFrames = 10.0f;

    // Switches the camera control to the snipe mode and makes the controller.
    SnipeGunCore();
    // Back to the normal camera control at the same motion speed; clears the instance.
    virtual ~SnipeGunCore();
    SnipeGunCore(const SnipeGunCore&) = delete;
    SnipeGunCore& operator=(const SnipeGunCore&) = delete;

    void AddRef() { ++m_RefCount; }
    // Deletes the core with the last reference.
    void ReleaseRef();
    int32_t GetRefCount() const { return m_RefCount; }

    // Runs the controller's update unless it already ran in this frame.
    void UpdateCameraOncePerFrame();

    SnipeGunCameraCtrl* GetCameraCtrl() const { return m_CameraCtrl.get(); }

    // Player 0 or 1 fired: the any-player flag and the player's own flag.
    void MarkShot(int32_t player);
    bool IsShot() const { return m_ShotFlag == 1; }
    bool IsShot1P() const { return m_Shot1P == 1; }
    bool IsShot2P() const { return m_Shot2P == 1; }
    void ResetShot() { m_ShotFlag = 0; }
    void ResetShot1P() { m_Shot1P = 0; }
    void ResetShot2P() { m_Shot2P = 0; }

private:
    int32_t m_RefCount = 0;
    int32_t m_ShotFlag = 0;
    std::unique_ptr<SnipeGunCameraCtrl> m_CameraCtrl;
    bool m_CameraRan = false;
    uint64_t m_CameraFrame = 0;
    int32_t m_Shot1P = 0;
    int32_t m_Shot2P = 0;
};

// The instance, or null.
SnipeGunCore* SnipeGunCore_Get();
// Creates the instance when there is none; the instance.
SnipeGunCore* SnipeGunCore_Create();
// Deletes a core left over by a test, with its controller, whatever its references.
void SnipeGunCore_ResetForTest();
