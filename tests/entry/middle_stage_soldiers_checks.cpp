#include "middle_stage_soldiers_checks.h"

#include <regex>

#include "program_run.h"

namespace entrytest {

namespace {

struct SoldierFamilyType {
    int id;
    int type;
    const char* form;
    const char* end;
};

// The family's waves (tools/sample_data/sample_family_soldiers_waves.cpp) in their order.
const SoldierFamilyType kSoldierFamilyTypes[] = {
    {201, 2, "EnemyForm_E02", "defeated"},          {202, 4, "EnemyForm_E05", "defeated"},
    {203, 5, "EnemyForm_E06", "defeated"},          {204, 6, "EnemyForm_E07", "defeated"},
    {205, 7, "EnemyForm_E08", "defeated"},          {206, 8, "EnemyForm_E09", "defeated"},
    {207, 9, "EnemyForm_E09_SPECIAL", "defeated"},  {208, 36, "EnemyForm_E08P", "removed"},
    {209, 38, "EnemyForm_SOLDIER", "removed"},    {210, 42, "EnemyForm_MARK", "removed"},
};

}  // namespace

std::map<int, LoggedEnemy> LoggedEnemies(const std::vector<std::string>& lines) {
    static const std::regex kCreated(R"(enemy created: id (-?\d+) type (\d+) (\S+))");
    static const std::regex kEnded(R"(enemy (defeated|removed): id (-?\d+) type (\d+))");
    std::map<int, LoggedEnemy> enemies;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, kCreated)) {
            LoggedEnemy& enemy = enemies[std::stoi(m[1])];
            enemy.type = std::stoi(m[2]);
            enemy.form = m[3].str();
            ++enemy.creations;
        } else if (std::regex_search(line, m, kEnded)) {
            LoggedEnemy& enemy = enemies[std::stoi(m[2])];
            enemy.end = m[1].str();
            ++enemy.ends;
        }
    }
    return enemies;
}

testing::AssertionResult ShowsSoldierFamilyPlayed(const std::vector<std::string>& lines) {
    const int64_t from = FindLine(lines, "stage2: soldiers", 0);
    const int64_t to = FindLine(lines, "stage2: vehicles", from < 0 ? 0 : from);
    if (from < 0 || to < 0) return testing::AssertionFailure() << "no soldiers' waves between their flow lines";
    const std::vector<std::string> waves(lines.begin() + from, lines.begin() + to);
    const std::map<int, LoggedEnemy> enemies = LoggedEnemies(waves);
    testing::AssertionResult result = testing::AssertionSuccess();
    bool failed = false;
    int64_t at = 0;
    for (const SoldierFamilyType& expected : kSoldierFamilyTypes) {
        const std::string on = std::string("stage2: ") + (std::string(expected.form).substr(10)) + " on at ";
        const int64_t next = FindLine(waves, on, at);
        const auto it = enemies.find(expected.id);
        std::string fault;
        if (next < 0) {
            fault = "its wave's line \"" + on + "\" is missing or out of order";
        } else if (it == enemies.end() || it->second.creations != 1) {
            fault = "not created once";
        } else if (it->second.type != expected.type || it->second.form != expected.form) {
            fault = "created as type " + std::to_string(it->second.type) + " " + it->second.form;
        } else if (it->second.ends != 1 || it->second.end != expected.end) {
            fault = "ended " + std::to_string(it->second.ends) + " times, last \"" + it->second.end + "\"";
        }
        if (next >= 0) at = next;
        if (fault.empty()) continue;
        if (!failed) result = testing::AssertionFailure();
        failed = true;
        result << "enemy " << expected.id << " (" << expected.form << "): " << fault << "\n";
    }
    if (failed) {
        result << "the soldiers' waves:\n";
        for (const std::string& line : waves)
            if (line.find("stage2: ") != std::string::npos || line.find("enemy ") != std::string::npos ||
                line.find("Enemy ") != std::string::npos)
                result << line << "\n";
    }
    return result;
}

}  // namespace entrytest
