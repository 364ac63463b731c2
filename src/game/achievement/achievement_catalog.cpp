/*
 * Declares the game's achievements as constant tables, one table per achievement class, and turns
 * them into objects on request. CreateAchievements walks the tables, builds one object per row
 * from that row's numbers and files it in a map under the id the object reports. The tables hold
 * no running state, so each call yields an independent set, and AchievementSystem takes one when
 * it is constructed. A compile-time check ties the number of rows to kAchievementCount, so a row
 * and that constant must change together.
 */
#include "game/achievement/achievement_catalog.h"

#include <iterator>

using namespace game;

namespace {

// Short names for the "nothing here" values, so that empty columns stand out in the zone table. In
// that table a row without an upgrade has no message and no limit either.
constexpr int32_t kCatalogNone = kAchievementNoUpgrade;
constexpr int32_t kCatalogNoMsg = kAchievementNoMsg;
constexpr int32_t kCatalogNoLimit = kAchievementNoLimit;

// One zone clear. The columns follow the argument order of ZoneBreakThrough, and since all five
// are int32_t, two swapped columns would still compile. The same holds for the other row types
// below.
struct ZoneRow {
    int32_t id, upgradeId, countedMsg, grade, limit;
};
// Upgrade constants appear only in the second column. None of them heads a row in any table here,
// so an upgrade creates no object of its own. Grade is 3 except in the two rows whose upgrade is
// not a NOHURT_EXTRA one, where it is 2, and STAGE3_ZONE4_CLEAR is the only row with a limit, 2.
constexpr ZoneRow kCatalogZones[] = {
    {STAGE1_ZONE1_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE1_ZONE2_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE1_ZONE3_CLEAR, STAGE1_KILL_ALL_NORMALENEMY_BEFORE_ZKN, ACHIEVEMENT_MSG_E01_KILLED_BY_NPC, 2, kCatalogNoLimit},
    {STAGE1_ZONE4_CLEAR, STAGE1_ZONE4_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_USE_SHOCKWAVE, 3, kCatalogNoLimit},
    {STAGE1_ZONE5_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE1_ZONE6_CLEAR, STAGE1_ZONE6_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_COBATTLE_NOT_S, 3, kCatalogNoLimit},
    {STAGE1_ZONE7_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE2_ZONE1_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE2_ZONE2_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE2_ZONE3_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE2_ZONE4_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE2_ZONE5_CLEAR, STAGE2_ZONE5_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_USE_SHOCKWAVE, 3, kCatalogNoLimit},
    {STAGE2_ZONE6_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE2_ZONE7_CLEAR, STAGE2_ZONE7_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_COBATTLE_NOT_S, 3, kCatalogNoLimit},
    {STAGE2_ZONE8_CLEAR, STAGE2_ZONE8_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_SHOT_NONE_HEAD_BODY_PART, 3, kCatalogNoLimit},
    {STAGE3_ZONE1_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE3_ZONE2_CLEAR, STAGE3_ZONE2_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_USE_SHOCKWAVE, 3, kCatalogNoLimit},
    {STAGE3_ZONE3_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE3_ZONE4_CLEAR, STAGE3_ZONE3_KILL_BREAKOBJ_BEFORE_CB, ACHIEVEMENT_MSG_DESTROY_ROAD_BLOCK, 2, 2},
    {STAGE3_ZONE5_CLEAR, STAGE3_ZONE5_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_COBATTLE_NOT_S, 3, kCatalogNoLimit},
    {STAGE3_ZONE6_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE3_ZONE7_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE4_ZONE1_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE4_ZONE2_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
    {STAGE4_ZONE3_CLEAR, STAGE4_ZONE3_NOHURT_EXTRA_CLEAR, ACHIEVEMENT_MSG_COBATTLE_NOT_S, 3, kCatalogNoLimit},
    {STAGE4_ZONE4_CLEAR, kCatalogNone, kCatalogNoMsg, 3, kCatalogNoLimit},
};

// A boss clear needs just its own id and the id of its upgrade; BossZoneNew gets no message, grade
// or limit from here.
struct BossRow {
    int32_t id, upgradeId;
};
constexpr BossRow kCatalogBosses[] = {
    {STAGE1_ZONE8_CLEAR, STAGE1_ZONE8_NOHURT_CLEAR},
    {STAGE2_BOSS_CLEAR, STAGE2_BOSS_NOHURT_CLEAR},
    {STAGE3_BOSS_CLEAR, STAGE3_BOSS_NOHURT_CLEAR},
    {STAGE4_BOSS_CLEAR, STAGE4_BOSS_NOHURT_CLEAR},
};

// Here targetKind comes before id, unlike in the other row types, because KillNEnemies takes its
// arguments in that order.
struct KillRow {
    int32_t targetKind, id, countedMsg, defaultTarget;
};
// The id tells rows apart, not the kind: kind 24 stands on eleven rows, each with a default target
// of 1, while the other kinds appear once each. Several rows may count the same message at
// different targets. ACHIEVEMENT_MSG_HEAD_SHOT_KILL feeds three rows with defaults 1, 10 and 50,
// so one raised message reaches each of the three that is open and subscribed to it.
constexpr KillRow kCatalogKills[] = {
    {15, STAGE1_KILL_RUNAWAY_E01_BEFORE_TOWER, ACHIEVEMENT_MSG_KILL_ONE_E01, 3},
    {19, STAGE1_BOSS_BONUS_MARK_DEFEATED, ACHIEVEMENT_MSG_BONUS_ATTACKMARK_DOWN, 3},
    {0, STAGE1_KILL_N_E01, ACHIEVEMENT_MSG_KILL_STAGE1_WINDOW_E01, 3},
    {1, STAGE1_KILL_E08_UNDER_MOTHERSHIP, ACHIEVEMENT_MSG_KILL_ONE_E08, 3},
    {6, STAGE2_KILL_N_E06_BEFORE_VX, ACHIEVEMENT_MSG_KILL_ONE_E06, 2},
    {7, STAGE2_KILL_RIGHT_E01_AFTER_PARACHUTE, ACHIEVEMENT_MSG_KILL_STAGE2_PARA_E01, 2},
    {20, STAGE2_BOSS_BONUS_MARK_DEFEATED, ACHIEVEMENT_MSG_BONUS_ATTACKMARK_DOWN, 3},
    {24, STAGE3_ZONE3_KILL_E01_BEFORE_CB, ACHIEVEMENT_MSG_KILL_ONE_E01, 1},
    {23, STAGE3_BOSS_KILL_E02_INCHASE, ACHIEVEMENT_MSG_KILL_ONE_E02, 5},
    {21, STAGE3_BOSS_BONUS_MARK_DEFEATED, ACHIEVEMENT_MSG_BONUS_ATTACKMARK_DOWN, 3},
    {24, STAGE3_ZONE1_KILL_SHOW_E08, ACHIEVEMENT_MSG_KILL_ONE_SHOW_E08, 1},
    {24, STAGE4_KILL_E08_WITHOUT_ATTACKMARK, ACHIEVEMENT_MSG_KILL_SPECIAL_E08, 1},
    {17, STAGE4_KILL_E08_FROM_MOTHERSHIP, ACHIEVEMENT_MSG_KILL_ONE_E08, 6},
    {22, STAGE4_BOSS_BONUS_MARK_DEFEATED, ACHIEVEMENT_MSG_BONUS_ATTACKMARK_DOWN, 3},
    {18, STAGE4_KILL_E01_IN_MOTHERSHIP, ACHIEVEMENT_MSG_KILL_E01_IN_MOTHERSHIP, 6},
    {11, COMMOM_SHOCKWAVE_KILL_N_ENEMY, ACHIEVEMENT_MSG_KILLED_BY_SHOCKWAVE, 3},
    {8, HEAD_SHOT_KILL_BASIC_N_E01, ACHIEVEMENT_MSG_HEAD_SHOT_KILL, 1},
    {12, COMMON_BASIC_CAR_KILLER, ACHIEVEMENT_MSG_KILL_ONE_CAR, 1},
    {24, FIRST_KILL_BY_GATLING, ACHIEVEMENT_MSG_KILLED_BY_GATLING, 1},
    {24, FIRST_KILL_BY_MACHINE_GUN, ACHIEVEMENT_MSG_KILLED_BY_MACHINE_GUN, 1},
    {24, FIRST_KILL_BY_LASER, ACHIEVEMENT_MSG_KILLED_BY_LASER_GUN, 1},
    {24, FIRST_KILL_BY_MINIMISSILE, ACHIEVEMENT_MSG_KILLED_BY_MISSILE, 1},
    {24, COMMON_BLAST_OILDRUM, ACHIEVEMENT_MSG_KILL_ONE_OILDRUM, 1},
    {9, HEAD_SHOT_KILL_MORE_N_E01, ACHIEVEMENT_MSG_HEAD_SHOT_KILL, 10},
    {13, COMMON_MORE_CAR_KILLER, ACHIEVEMENT_MSG_KILL_ONE_CAR, 5},
    {24, COMMON_OILDRUM_KILL_ENEMY, ACHIEVEMENT_MSG_OILDRUM_KILL_ENEMY, 1},
    {24, COMMON_SHIELD_DEFENSE_SUC, ACHIEVEMENT_MSG_DEFENSE_ENEMY_SHOT, 1},
    {10, HEAD_SHOT_KILL_MOST_N_E01, ACHIEVEMENT_MSG_HEAD_SHOT_KILL, 50},
    {14, COMMON_MOST_CAR_KILLER, ACHIEVEMENT_MSG_KILL_ONE_CAR, 10},
    {24, COMMON_SPEAR_SHIELD, ACHIEVEMENT_MSG_KILL_SHIELD_LIKE_SPEAR, 1},
};

// Pairs an achievement with the message handed to NoVilation as its counted one.
struct NoViolationRow {
    int32_t id, countedMsg;
};
// ACHIEVEMENT_MSG_PLAYER_HURT serves four rows. Dispatch hands a message only to open
// achievements, so a hurt message can reach just those of the four that are open at that moment.
constexpr NoViolationRow kCatalogNoViolations[] = {
    {STAGE1_NOHURT_HITTING_TAIL, ACHIEVEMENT_MSG_PLAYER_HURT},
    {STAGE2_PARACHUTE_NOHURT_CLEAR, ACHIEVEMENT_MSG_PLAYER_HURT},
    {STAGE2_LIMIT_TIME_KILL_BOMBS, ACHIEVEMENT_MSG_EVIL_ZKN_MISSILE_NOT_SHOT},
    {STAGE2_KILL_ALL_SHADOW_BOSS, ACHIEVEMENT_MSG_EVIL_ZKN_NOT_SHOT},
    {STAGE3_BOSS_NOHURT_HIDING_BOX, ACHIEVEMENT_MSG_PLAYER_HURT},
    {STAGE3_BOSS_HIT_GAME_SUCCESS, ACHIEVEMENT_MSG_HITGAME_FAIL},
    {STAGE4_BOSS_BIRD_AND_E01_NO_HURT, ACHIEVEMENT_MSG_PLAYER_HURT},
};

// SmallGame takes nothing but its id, so a plain list of ids is enough and no row type is needed.
constexpr int32_t kCatalogSmallGames[] = {
    STAGE1_BOSS_SMALL_GAME_UPPER, STAGE2_BOSS_SMALL_GAME_UPPER, STAGE4_BOSS_SMALL_GAME_ALL_S};

// Unlike the other row types this one carries two messages, successMsg before countedMsg. Both are
// plain integers, so their order has to be kept by hand.
struct ThroughRow {
    int32_t id, successMsg, countedMsg, limit;
};
// These four are opened in the AchievementSystem constructor, not by a later call, because they
// span a whole stage or the whole game and must be open from the start. The first three count a
// death message of their own stage with limit 1, while the last counts the general
// ACHIEVEMENT_MSG_PLAYER_DIE with limit 3.
constexpr ThroughRow kCatalogThroughStages[] = {
    {STAGE1_ZONE8_NOHURT_EXTRA_CLEAR, ACHIEVEMETN_MSG_STAGE1_BOSS_CLEAR, ACHIEVEMENT_MSG_PLAYER_DIE_IN_STAGE1, 1},
    {STAGE2_BOSS_NOHURT_EXTRA_CLEAR, ACHIEVEMETN_MSG_STAGE2_BOSS_CLEAR, ACHIEVEMENT_MSG_PLAYER_DIE_IN_STAGE2, 1},
    {STAGE3_BOSS_NOHURT_EXTRA_CLEAR, ACHIEVEMETN_MSG_STAGE3_BOSS_CLEAR, ACHIEVEMENT_MSG_PLAYER_DIE_IN_STAGE3, 1},
    {STAGE4_BOSS_NOHURT_EXTRA_CLEAR, ACHIEVEMETN_MSG_STAGE4_BOSS_CLEAR, ACHIEVEMENT_MSG_PLAYER_DIE, 3},
};

// comboMsg is the single message that ContinousCombo is given, a different one for each of the
// three combo levels.
struct ComboRow {
    int32_t id, comboMsg;
};
constexpr ComboRow kCatalogCombos[] = {
    {COMMON_BASIC_COMBO, ACHIEVEMENT_MSG_BASIC_COMBO},
    {COMMON_MORE_COMBO, ACHIEVEMENT_MSG_MORE_COMBO},
    {COMMON_MOST_COMBO, ACHIEVEMENT_MSG_MOST_COMBO},
};

// The sum is 26 + 4 + 30 + 7 + 3 + 4 + 3 = 77. Adding or removing a row without changing
// kAchievementCount stops the build. The check counts rows, not distinct ids, so it does not
// notice an id used twice.
static_assert(std::size(kCatalogZones) + std::size(kCatalogBosses) + std::size(kCatalogKills) +
                  std::size(kCatalogNoViolations) + std::size(kCatalogSmallGames) +
                  std::size(kCatalogThroughStages) + std::size(kCatalogCombos) ==
              kAchievementCount);

// Takes ownership of the object. emplace keeps an existing entry, so a second object with the same
// id would be destroyed on return and the map would end up one short of kAchievementCount.
void AddAchievement(AchievementMap& map, std::unique_ptr<AchievementBase> achievement) {
    // The key is the id the object has at this moment and stays fixed from then on;
    // AchievementSystem::FindAchievement looks achievements up by it.
    const int32_t id = achievement->GetId();
    map.emplace(id, std::move(achievement));
}

}  // namespace

// The order of the loops does not show in the result, since std::map sorts by id; it would matter
// only for a repeated id, where the first one added stays. The objects are held by unique_ptr, so
// the map can be moved to the caller but not copied.
AchievementMap CreateAchievements() {
    AchievementMap map;
    for (const ZoneRow& r : kCatalogZones) {
        AddAchievement(map, std::make_unique<ZoneBreakThrough>(r.id, r.upgradeId, r.countedMsg, r.grade, r.limit));
    }
    for (const BossRow& r : kCatalogBosses) AddAchievement(map, std::make_unique<BossZoneNew>(r.id, r.upgradeId));
    for (const KillRow& r : kCatalogKills) {
        AddAchievement(map, std::make_unique<KillNEnemies>(r.targetKind, r.id, r.countedMsg, r.defaultTarget));
    }
    for (const NoViolationRow& r : kCatalogNoViolations) {
        AddAchievement(map, std::make_unique<NoVilation>(r.id, r.countedMsg));
    }
    for (int32_t id : kCatalogSmallGames) AddAchievement(map, std::make_unique<SmallGame>(id));
    for (const ThroughRow& r : kCatalogThroughStages) {
        AddAchievement(map, std::make_unique<ThroughStage>(r.id, r.successMsg, r.countedMsg, r.limit));
    }
    for (const ComboRow& r : kCatalogCombos) AddAchievement(map, std::make_unique<ContinousCombo>(r.id, r.comboMsg));
    return map;
}
