/*
 * Gathers player 1's weapon events, the picked items and the special attacks in one pass over the
 * log lines. Each line goes to the first branch that fits, and the texts must stand at the very
 * start of the line.
 */
#include "stage_one_weapon_checks.h"

#include <algorithm>
#include <regex>

namespace entrytest {

StageOneWeaponEvents ReadStageOneWeaponEvents(const std::vector<std::string>& lines) {
    static const std::regex kTaken(R"(^player 1: weapon ([A-Z_]+) taken for (\d+) frames)");
    static const std::regex kFired(R"(^player 1: weapon ([A-Z_]+) fired)");
    static const std::regex kPicked(R"(^picked items: (-?\d+))");
    StageOneWeaponEvents events;
    std::smatch match;
    for (const std::string& line : lines) {
        if (std::regex_search(line, match, kTaken)) {
            // Name and frames are joined by a space, as in "GATLING 600"; repeated pickups stay as
            // separate entries in log order.
            events.taken.push_back(match[1].str() + " " + match[2].str());
        } else if (std::regex_search(line, match, kFired)) {
            events.fired.insert(match[1].str());
        } else if (std::regex_search(line, match, kPicked)) {
            events.mostPickedItems = std::max(events.mostPickedItems, std::stoi(match[1].str()));
        } else if (line.rfind("shock wave started", 0) == 0) {
            // Searching backwards from position 0 makes this a test of the line's beginning.
            ++events.shockWaves;
        } else if (line.rfind("energy shield raised", 0) == 0) {
            ++events.shields;
        }
    }
    return events;
}

}  // namespace entrytest
