// A concrete humanoid form for tests: three body parts (two capsules and a box on raw node ids of
// a model-less entity), part collisions in the physics world, and records of the effects it
// creates and the hooks it gets. RegisterTestHumanoidForm puts it into the factory for a type id.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"

namespace testsupport {

// Part ids of the test table: 0 the body, 1 the chest, 2 the head (the critical part).
inline constexpr int32_t kTestHumanoidBody = 0;
inline constexpr int32_t kTestHumanoidChest = 1;
inline constexpr int32_t kTestHumanoidHead = 2;

class TestHumanoidForm : public EnemyForm_Humanoid {
public:
    explicit TestHumanoidForm(Enemy* owner);

    int32_t GetTypeId() const override { return type; }
    void TransformIn(int32_t) override {}
    void TransformOut(int32_t) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override { explodedKind = kind; }
    void CreateParts() override { ++partsCreated; }
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override { ++behaviourUpdates; }
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
    PlixEffect* CreateCommonEffect(int32_t index, ::SceneNode* node, float delay) override;
    void CallProc(int32_t proc) override { procs.push_back(proc); }
    void PlayHitSound() override {
        ++hitSoundCalls;
        EnemyForm_Humanoid::PlayHitSound();
    }

    // Table of the type, shared by every test form.
    static const EnemyForm_Humanoid_BodyPart& Table();
    using EnemyForm_Humanoid::AddPartBody;
    using EnemyForm::SetShield;

    struct EffectCall {
        int32_t index;
        float delay;
        PlixEffect* effect;  // not held
    };
    std::vector<EffectCall> effects;
    std::vector<int32_t> procs;
    int32_t explodedKind = -1;
    int32_t partsCreated = 0;
    int32_t behaviourUpdates = 0;
    int32_t hitSoundCalls = 0;
    // Starts as the owner's type; tests may change it.
    int32_t type;
};

void RegisterTestHumanoidForm(int32_t type);
void UnregisterTestHumanoidForm(int32_t type);
TestHumanoidForm* LastTestHumanoidForm();

// The player side as the humanoid forms see it: power-up weapons, weapon kinds and weapon objects,
// commands, combo hits and jump bullets recorded.
class HumanoidPlayerSide : public PlayerMgrQueries, public WeaponMgrQueries, public EnemyHitHandler {
public:
    HumanoidPlayerSide();
    ~HumanoidPlayerSide() override;

    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return playingSide; }
    int32_t GetPowerUpWeapon(int32_t player) override { return player == 0 || player == 1 ? powerUp[player] : -1; }
    int32_t GetAllyCannonPlayer() override { return cannonPlayer; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) override {
        commands.push_back(CommandCall{player, command, value, type, index});
    }
    int32_t GetWeaponKind(int32_t player) override { return player == 0 || player == 1 ? weaponKind[player] : 9; }
    KV2Weapon* GetWeapon(int32_t player) override { return player == 0 || player == 1 ? &weapons[player] : nullptr; }
    void AddComboHit(int32_t player) override { comboHits.push_back(player); }
    void SpawnJumpBullet(const JumpBulletSpawn& record) override { jumpBullets.push_back(record); }

    struct CommandCall {
        int32_t player, command, value, type, index;
    };
    class CountingWeapon : public KV2Weapon {
    public:
        CountingWeapon() : KV2Weapon(0, 0, nullptr) {}
        void AddKillCount() override { ++kills; }
        int32_t kills = 0;
    };
    // Commands of one kind for one player.
    int32_t CountCommands(int32_t player, int32_t command) const;
    int32_t ScoreOf(int32_t player) const;

    int32_t playingSide = 2;  // both players
    int32_t powerUp[2] = {-1, -1};
    int32_t weaponKind[2] = {0, 0};
    int32_t cannonPlayer = 2;
    CountingWeapon weapons[2];
    std::vector<CommandCall> commands;
    std::vector<int32_t> comboHits;
    std::vector<JumpBulletSpawn> jumpBullets;
};

// Every achievement event raised while it lives.
class AchievementEvents {
public:
    AchievementEvents();
    ~AchievementEvents();
    int32_t Count(int32_t event) const;
    std::vector<int32_t> events;
};

}  // namespace testsupport
