// The player manager of PlayerTest with what a shot goes through: a real physics world with
// shootable boxes that record their hits, the game camera in camera slot 9 (and the UI camera in
// slot 62) read through a camera control manager, render channel 11 with a screen of its own, the
// guns' records written before every frame, the shell link and the UI's continue widget calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "physics/contact.h"
#include "player/player_fixture.h"
#include "player/shot_hit_info.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/physics/world_rig.h"
#include "support/scenegfx/layer_fixture.h"
#include "ui/ui_game_calls.h"

class CollisionObj;
class RigidBody;
class CCamCtrlMgr;

namespace playertest {

// Shell message codes the players send.
inline constexpr int32_t kShotFired = 13;
inline constexpr int32_t kRecoil = 15;
inline constexpr int32_t kContinueChosen = 23;

struct GunInput {
    uint8_t x = 128;
    uint8_t y = 128;
    bool shot = false;
    bool reload = false;
    bool start = false;
    bool alt = false;
    bool lever1 = false;
    bool lever2 = false;
};

struct RecordedHit {
    E_RAYCAST_TYPE type;
    ShotHitInfo info;
    float pointZ;
};

// A box that records the shots that reach it.
struct Target {
    CollisionObj* object = nullptr;
    std::vector<RecordedHit> hits;
    void OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data);
};

class RecordingContinueUI final : public UIGameCalls {
public:
    RecordingContinueUI() { UIMgr_SetGameCalls(this); }
    ~RecordingContinueUI() override { UIMgr_SetGameCalls(nullptr); }
    void CreateContinueCount(int32_t player) override { log.push_back("create " + std::to_string(player)); }
    void SetContinueCount(float value) override { shown.push_back(value); }
    void RemoveContinueCount() override { log.push_back("remove"); }
    std::vector<std::string> log;
    std::vector<float> shown;
};

class FiringTest : public PlayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The guns' records from m_Gun (presses from the change since the last step), then a frame.
    void Step();
    void Steps(int32_t count);
    // A box of half size 1 in front of the camera (on its axis at distance z) in the groups.
    Target* Box(uint32_t group, float z, float x = 0.0f);
    // The same box owned by the collision object that make builds over its body.
    Target* Hang(uint32_t group, float z, float x, const std::function<CollisionObj*(RigidBody*)>& make);
    // Player 0 in state 3 with the shell's packets of his entry forgotten.
    void Ready();
    // The game camera at eye looking at target, with its fov (1/65536 turns) and aspect.
    void Camera(const KaVector& eye, const KaVector& target, int32_t fov, float aspect);
    // Removes the camera control manager: the camera position cannot be read any more.
    void DropCameraControl();
    // Every shell payload of one code (the link is opened in SetUp).
    std::vector<std::vector<uint8_t>> Payloads(int32_t code);
    // Forgets the shell packets received so far.
    void Drain();

    GunInput m_Gun[2];
    GunInput m_LastGun[2];
    RecordingContinueUI m_ContinueUI;
    std::unique_ptr<testsupport::WorldRig> m_World;
    std::unique_ptr<MlTaskSystem> m_Unwalked;
    CCamCtrlMgr* m_CamCtrl = nullptr;
    std::unique_ptr<testsupport::LayerSession> m_Layer;
    std::unique_ptr<KaEnv> m_Channel11Env;
    std::unique_ptr<KaScreen> m_Channel11Screen;
    std::vector<std::unique_ptr<Target>> m_Targets;
};

}  // namespace playertest
