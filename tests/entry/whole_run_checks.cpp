#include "whole_run_checks.h"

#include <regex>

#include "enemy/enemy_type.h"

namespace entrytest {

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
        missing += " " + std::to_string(type) + " (" + EnemyTypeName(type) + ")";
        ++missingCount;
    }
    if (missingCount == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << missingCount << " of " << ENEMY_FORM_TYPE_COUNT
                                       << " enemy types never created:" << missing;
}

}  // namespace entrytest
