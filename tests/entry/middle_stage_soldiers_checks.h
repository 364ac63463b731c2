// What stage 2's soldiers' family did, read from a run's log: the enemies the automated-test mode
// logs as created, defeated and removed, and each of the family's types brought on and ended.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace entrytest {

// One enemy of a run by its id: its type and form from "enemy created: id I type T FORM", and how
// it ended ("enemy defeated: id I type T" or "enemy removed: id I type T"; empty while it lives).
struct LoggedEnemy {
    int type = -1;
    std::string form;
    int creations = 0;
    std::string end;  // "defeated" or "removed"
    int ends = 0;
};
std::map<int, LoggedEnemy> LoggedEnemies(const std::vector<std::string>& lines);

// Each soldier type of stage 2 created once under its id with its own form and ended once: shot
// down by the players, left by itself after its strike (the diving flyers, unless shot first), or
// taken off by the script (the allies, the mark carrier and the chainsaws, which cannot be hurt);
// the attackers' strikes taking a player's life in their waves, and the waves in order between
// "stage2: soldiers" and "stage2: vehicles".
testing::AssertionResult ShowsSoldierFamilyPlayed(const std::vector<std::string>& lines);

}  // namespace entrytest
