#include "whole_run_checks.h"

#include <regex>

#include "enemy/enemy_type.h"

namespace entrytest {

namespace {

std::string TypeLabel(int type) { return std::string(EnemyTypeName(type)) + " (" + std::to_string(type) + ")"; }

}  // namespace

std::map<int, std::string> CreatedEnemyTypes(const std::vector<std::string>& lines) {
    static const std::regex kCreated(R"(enemy created: id -?\d+ type (\d+) (\S+))");
    std::map<int, std::string> types;
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, kCreated)) types.emplace(std::stoi(match[1]), match[2].str());
    }
    return types;
}

testing::AssertionResult ShowsEveryEnemyTypeCreated(const std::vector<std::string>& lines) {
    const std::map<int, std::string> created = CreatedEnemyTypes(lines);
    std::string missing;
    int missingCount = 0;
    for (int type = 0; type < ENEMY_FORM_TYPE_COUNT; ++type) {
        if (created.count(type) != 0) continue;
        missing += " " + TypeLabel(type);
        ++missingCount;
    }
    if (missingCount == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << missingCount << " of " << ENEMY_FORM_TYPE_COUNT
                                       << " enemy types never created:" << missing;
}

std::map<int, int> DefeatedEnemyTypes(const std::vector<std::string>& lines) {
    static const std::regex kDefeated(R"(enemy defeated: id -?\d+ type (\d+))");
    std::map<int, int> types;
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, kDefeated)) ++types[std::stoi(match[1])];
    }
    return types;
}

const std::set<int>& UndefeatableEnemyTypes() {
    static const std::set<int> kTypes = {
        0,               // the common form, which has no reaction to shots
        21, 34,          // the flyers but the VoidShriek: their attack marks are shot, and the script breaks them
        11, 22, 35,      // the chainsaws
        28,              // the evil Valorin: its marks take the shots
        30, 31, 32,      // the props
        33,              // the transporter, which the script blows up
        36, 38,          // E08P and the soldier, on the players' side
        37,              // the pteranodon, which shows the ally warning
        39, 40, 41,      // the partner robots as actors
        42,              // the mark carrier
        46,              // C04
        50,              // the allied unit's car: killable, but with no hit volume
        51, 52, 53, 54, 55,  // the partner robots' and their copies' cars
    };
    return kTypes;
}

const std::set<int>& HandingOnEnemyTypes() {
    static const std::set<int> kTypes = {
        13,  // the Thudd tank, whose life goes on in the Thudd robot
        19,  // the EchoPulse, which fights on as its car
    };
    return kTypes;
}

testing::AssertionResult ShowsEveryKillableTypeDefeated(const std::vector<std::string>& lines) {
    const std::map<int, int> defeated = DefeatedEnemyTypes(lines);
    const std::set<int>& undefeatable = UndefeatableEnemyTypes();
    std::string standing, wronglyDefeated;
    for (int type = 0; type < ENEMY_FORM_TYPE_COUNT; ++type) {
        const bool wasDefeated = defeated.count(type) != 0;
        if (undefeatable.count(type) != 0) {
            if (wasDefeated) wronglyDefeated += " " + TypeLabel(type);
        } else if (!wasDefeated && HandingOnEnemyTypes().count(type) == 0) {
            standing += " " + TypeLabel(type);
        }
    }
    if (standing.empty() && wronglyDefeated.empty()) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    if (!standing.empty()) failure << "killable types never defeated:" << standing << "\n";
    if (!wronglyDefeated.empty()) failure << "types that cannot be killed, yet defeated:" << wronglyDefeated << "\n";
    return failure << "defeated: " << DefeatedTypesReport(defeated);
}

std::string DefeatedTypesReport(const std::map<int, int>& defeated) {
    std::string report;
    for (const auto& [type, count] : defeated)
        report += (report.empty() ? "" : ", ") + TypeLabel(type) + " x" + std::to_string(count);
    return report;
}

}  // namespace entrytest
