// What the players' weapons and special attacks did in a run, read from the lines the game writes
// in the automated-test mode.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace entrytest {

struct StageOneWeaponEvents {
    // Player 1's weapons taken ("GATLING" with the frames it was given for) and fired, by name.
    std::vector<std::string> taken;
    std::set<std::string> fired;
    // The most picked items held at once, and the special attacks started.
    int mostPickedItems = 0;
    int shockWaves = 0;
    int shields = 0;
};

StageOneWeaponEvents ReadStageOneWeaponEvents(const std::vector<std::string>& lines);

}  // namespace entrytest
