// What stage 1's enemies did, read from a run's log: the enemy shots that reached a player with
// the life they took, the soldiers that fired, the common-form enemies that fired, the windows in
// which an enemy took no damage and the banks loaded.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace entrytest {

// "player P hit (attacker type T, damage D): life B -> A", one line for each hit the player manager takes.
struct EnemyShotHit {
    int type = -1;
    int damage = 0;
    std::string player;
    int before = 0;
    int after = 0;
};
std::vector<EnemyShotHit> EnemyShotHits(const std::vector<std::string>& lines);

// The form names of the soldiers that fired ("stage1: soldier N (FORM) fires after F frames").
std::set<std::string> SoldierFormsThatFired(const std::vector<std::string>& lines);

// The ids of the common-form enemies that fired a bullet.
std::set<int> CommonFormShooters(const std::vector<std::string>& lines);

// The enemies given a window without damage ("EnemyIgnoreDamage: enemy N takes no damage ...").
std::set<int> EnemiesIgnoringDamage(const std::vector<std::string>& lines);

// Player 1's life in the state digests of stage 1's play (from "stage1: start" to
// "stage1: result"): the first digest's and the least; -1 each without a digest.
struct StageOneLife {
    int first = -1;
    int least = -1;
};
StageOneLife PlayerOneLifeInStageOne(const std::vector<std::string>& lines);

// The index of the line that loads bank `name` ("entry : NAME") at or after `from`, -1 if none.
int64_t FindBankLoad(const std::vector<std::string>& lines, const std::string& name, int64_t from);

}  // namespace entrytest
