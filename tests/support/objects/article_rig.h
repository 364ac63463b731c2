// A scene for the article tests: the effect rig (scene manager with its article manager, bank 2
// with every common effect the articles play), a physics world with the shape library, the game
// camera (slot 9) at a known pose on a screen of the scene layer's size, banks holding the path
// carrier, the drum can, truck, missile, torpedo, stone, rubble and core models and a path motion,
// the player seam, sounds, special items and statistics recorded, and both random streams seeded.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "objects/articles/article_object.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "sound/sound_mgr_services.h"
#include "support/objects/attack_mark_fakes.h"
#include "support/physics/world_rig.h"
#include "support/vfx/effect_rig.h"
#include "vfx/special_item_spawn.h"

class KaMotion;
class MlTaskSystem;
class PlixEffect;
class RigidBody;
class SceneNode;

namespace testsupport {

// Bank of the path motions: motion 0 moves node 0 10 units along x over kArticlePathFrames frames.
inline constexpr int32_t kArticlePathBank = 40;
inline constexpr float kArticlePathFrames = 30.0f;
// Model banks of the missiles (models 0-3), the partner robot (0-8), the torpedo (0) and the
// stones (0-18).
inline constexpr int32_t kArticleMissileBank = 14;
inline constexpr int32_t kArticleAllyRobotBank = 5;
inline constexpr int32_t kArticleTorpedoBank = 142;
inline constexpr int32_t kArticleStoneBank = 121;
// The rubble (model 0), the mothership's cores (models 2 and 3) and the sword (model 15; its bank
// is loaded on request, as the breakable props' rig fills that bank with their own).
inline constexpr int32_t kArticleRubbleBank = 27;
inline constexpr int32_t kArticleCoreBank = 100;
inline constexpr int32_t kArticleSwordBank = 147;
// The meteors and fragments (bank 53) and the crates (bank 86, models 20 to 22), loaded on request.
inline constexpr int32_t kArticleMeteorBank = 53;
inline constexpr int32_t kArticleCrateBank = 86;

struct ArticlePlayerDamage {
    int32_t player, attacker, source, damage;
    float position[2];
};

// Commands, combo hits and player damage, with a settable side and
// ally-cannon player.
class ArticlePlayers : public PlayerMgrQueries, public EnemyHitHandler {
public:
    ArticlePlayers();
    ~ArticlePlayers() override;
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return side; }
    int32_t GetAllyCannonPlayer() override { return allyCannonPlayer; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) override {
        commands.push_back(PlayerCommand{player, command, value, type, index});
    }
    int32_t DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage, int32_t,
                         const float position[4], int32_t, float) override {
        damages.push_back(ArticlePlayerDamage{player, attacker, source, damage, {position[0], position[1]}});
        return damageAnswer;
    }
    void AddComboHit(int32_t player) override { combos.push_back(player); }
    void Clear();

    int32_t side = 0;
    int32_t allyCannonPlayer = 2;
    // What DamagePlayer answers (0: no damage dealt).
    int32_t damageAnswer = 1;
    std::vector<PlayerCommand> commands;
    std::vector<ArticlePlayerDamage> damages;
    std::vector<int32_t> combos;
};

class ArticleSounds : public SoundMgrCalls {
public:
    ArticleSounds() { SoundMgr_SetCalls(this); }
    ~ArticleSounds() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t) override { return -1; }
    void PlaySEOnPort(int32_t, int32_t sound, float volume) override { plays.emplace_back(sound, volume); }
    void PlayEntrySE() override {}
    std::vector<std::pair<int32_t, float>> plays;
};

class ArticleItems : public SpecialItemSpawner {
public:
    ArticleItems() { SpecialItem_SetSpawner(this); }
    ~ArticleItems() override { SpecialItem_SetSpawner(nullptr); }
    void Spawn(int32_t kind, const KaVector& position, float, float) override {
        spawns.push_back({kind, position});
    }
    void GiveDirect(int32_t player, const KaVector&, int32_t) override { given.push_back(player); }
    std::vector<std::pair<int32_t, KaVector>> spawns;
    std::vector<int32_t> given;
};

// An article of a settable type under its own node below the scene root, shootable through a
// sphere body of radius 1 at its node: it counts its explosions and attacks.
class TestArticle : public ArticleObject {
public:
    TestArticle(int32_t scriptId, int32_t type, int32_t marksHitThrough = 0,
                const KaVector& at = {0, 0, 0, 1});
    ~TestArticle() override;
    int32_t GetArticleType() const override { return m_Type; }
    void Explode() override;
    void AttackPlayer() override { ++attacks; }
    void OnHitReaction(const Contact&) override { ++reactions; }
    bool IsCoreAppear() const override { return coreAppear; }
    bool IsCoreBroken() const override { return coreBroken; }
    void OnAttackMarkDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) override {
        SetRemainingMarkCount(GetRemainingMarkCount() - 1);
    }
    ArticleCollision* GetCollision() const { return m_Collision; }

    int32_t explosions = 0;
    int32_t attacks = 0;
    int32_t reactions = 0;
    bool coreAppear = false;
    bool coreBroken = false;

private:
    int32_t m_Type;
    ArticleCollision* m_Collision = nullptr;
};

class ArticleRig {
public:
    // The game camera at `eye` looking down -z (60 degrees, 16:9); the common bank also holds
    // the extra effect items.
    explicit ArticleRig(const KaVector& eye = KaVector{0.0f, 0.0f, 20.0f, 1.0f},
                        const std::vector<int32_t>& extraEffects = {});
    ~ArticleRig();
    ArticleRig(const ArticleRig&) = delete;
    ArticleRig& operator=(const ArticleRig&) = delete;

    // Lua globals ("NAME = value ...").
    void Script(const char* text);
    void Seed(uint32_t seed);
    // One frame of the task tree and one physics step.
    void Frame();
    void Frames(int32_t count);
    void SetDelta(float frames) { m_Effects.SetDelta(frames); }
    // A test article added to the manager (the manager's reference only), after one frame.
    TestArticle* AddTestArticle(int32_t scriptId, int32_t type, int32_t marksHitThrough = 0,
                                const KaVector& at = {0, 0, 0, 1});
    KaMotion* PathMotion() const;
    // Bank kArticleSwordBank with the sword's model.
    void LoadSwordBank();
    // The crate bank and a meteor bank of models 0 to meteorModels - 1 (a short bank shows which
    // model numbers were asked for: the later ones come out empty).
    void LoadFlyingRockBanks(int32_t meteorModels = 42);
    // A player ray from the camera side along -z through (x, y) to the first collision, handed to
    // its listeners; false when it hits nothing. *reached (when given) is the body the ray reached.
    bool Shoot(float x, float y, int32_t player, float damage, E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER,
               float fromZ = 20.0f, RigidBody** reached = nullptr);
    // The same shot (along -z) given as a contact (point and normal) on the article's collision.
    static void ShootAt(CollisionObj* collision, const D3DXVECTOR3& point, const D3DXVECTOR3& normal,
                        int32_t player, float damage, E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER);
    // An effect of the common bank's item has started since the rig (or the log) began.
    bool EffectStarted(int32_t item) const;
    int32_t CountSounds(int32_t sound) const;
    EffectRig& Effects() { return m_Effects; }

    WorldRig world;
    ArticlePlayers players;
    ArticleSounds sounds;
    ArticleItems items;

private:
    EffectRig m_Effects;
    std::unique_ptr<MlTaskSystem> m_CameraTasks;
};

}  // namespace testsupport
