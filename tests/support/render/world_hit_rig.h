// A scene for shots on the world: the effect rig (scene root, channels, script manager, bank 2
// of tagged effect sets), a physics world stepped by the task tree, the camera control manager on
// the game camera, a current folder whose fs/collision/ holds the test's collision files, the
// game manager's stage and scene, players whose power-up weapon and weapon kind the test sets,
// and the sound-effect plays recorded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "physics/contact.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "support/game/fake_managers.h"
#include "datakit/col_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "support/sound/se_call_recorder.h"
#include "support/vfx/effect_rig.h"

class CCamCtrlMgr;
class PlixEffect;
class SceneNode;
class TimerObj;

namespace testsupport {

// Players 0 and 1 with a power-up weapon kind and a weapon kind each; every question is logged.
class FakeShooters : public PlayerMgrQueries, public WeaponMgrQueries {
public:
    FakeShooters();
    ~FakeShooters() override;
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 2; }
    int32_t GetPowerUpWeapon(int32_t player) override;
    int32_t GetWeaponKind(int32_t player) override;
    KV2Weapon* GetWeapon(int32_t) override { return nullptr; }

    int32_t powerUp[2] = {-1, -1};
    int32_t weaponKind[2] = {9, 9};
    std::vector<int32_t> asked;
};

// A 20 x 20 floor at y = 0 in two groups of triangles (x + z < 0 first).
ColFileDesc FloorCol(uint32_t firstAttribute, uint32_t secondAttribute);
// The five faces (no bottom) of a box of half size `half` on the floor, centred on the y axis.
ColFileDesc BoxCol(uint32_t attribute, float half);

class WorldHitRig {
public:
    // Bank 2 holds a logging set at each entry.
    explicit WorldHitRig(const std::vector<int32_t>& effectEntries);
    ~WorldHitRig();
    WorldHitRig(const WorldHitRig&) = delete;
    WorldHitRig& operator=(const WorldHitRig&) = delete;

    // Bank 125 with a small textured cube at each of `models` model indices.
    void LoadMarkBank(int32_t models = 32);
    // Writes fs/collision/<name> in the rig's current folder.
    void WriteCol(const std::string& name, const ColFileDesc& layout);
    void Look(const KaVector& eye, const KaVector& target);
    // The first hit of a ray from `from` along `along` (any body); false when nothing is hit.
    static bool Ray(const KaVector& from, const KaVector& along, Contact* hit);
    // Frames of the task tree (the physics world steps in it).
    void Frames(int32_t count) { m_Effects->Frames(count); }

    // The effects on nodes directly under the scene root, in creation order.
    static std::vector<PlixEffect*> RootEffects();
    // The start timer of an effect placed with a delay, or null.
    static TimerObj* StartTimerOf(PlixEffect* effect);
    int32_t CountLog(const std::string& line) const;

    EffectRig& Effects() { return *m_Effects; }
    SECallRecorder& Sounds() { return m_Sounds; }
    FakeShooters& Shooters() { return m_Shooters; }
    FakeGameMgr& Game() { return m_Game; }

private:
    TempDir m_Dir;
    std::string m_SavedFolder;
    std::unique_ptr<EffectRig> m_Effects;
    CCamCtrlMgr* m_Cameras = nullptr;
    SECallRecorder m_Sounds;
    FakeShooters m_Shooters;
    FakeGameMgr m_Game;
};

}  // namespace testsupport
