#include "middle_stage_soldiers_checks.h"

#include <iterator>
#include <regex>

#include "program_run.h"

namespace entrytest {

namespace {

struct SoldierFamilyType {
    int id;
    int type;
    const char* wave;  // its name in the wave's lines
    const char* form;
    const char* end;   // "defeated", "removed", or "ended" for either
    bool strikes;      // its attack takes a player's life in its wave
    // Lines its wave prints after "stage2: <wave> " for what the script drove it through.
    std::vector<const char*> milestones = {};
    // Where its wave's "on at" line finds it a frame after it was placed there (null: not read).
    const char* placed = nullptr;
};

// The family's waves (tools/sample_data/sample_family_soldiers_waves.cpp) in their order: the
// diving flyers strike and leave by themselves unless shot while they leave; the withdrawing
// flyer, the escaping flying robot and the special E09 that swims past the camera leave by
// themselves; the allies, the mark carrier and the chainsaws are taken off.
const SoldierFamilyType kSoldierFamilyTypes[] = {
    {201, 2, "E02", "EnemyForm_E02", "defeated", true},
    // The charging and the jumping bikes ride their attack paths into the camera and away.
    {219, 2, "E02 charging", "EnemyForm_E02", "ended", true},
    {224, 2, "E02 jumping", "EnemyForm_E02", "ended", true},
    {202, 4, "E05", "EnemyForm_E05", "defeated", false},
    // The jumping soldier hidden, then shown walking on its reference path.
    {220, 4, "E05 walking", "EnemyForm_E05", "defeated", false, {"hides", "shows itself on its path", "walks to"}},
    // The gunner robot's moves carry it to where its procedures say.
    {203, 5, "E06", "EnemyForm_E06", "defeated", true,
     {"runs from 1.0 0.0 -8.0 to 0.0 0.0 -7.0", "walks round to -0.5 0.0 -6.0"}},
    // The flyers hover where they were placed.
    {204, 6, "E07", "EnemyForm_E07", "defeated", false, {"hovers"}, "0.0 1.0 -6.0"},
    {221, 6, "E07 firing", "EnemyForm_E07", "defeated", true, {}, "0.5 1.0 -6.0"},
    {223, 6, "E07 withdrawing", "EnemyForm_E07", "removed", false, {"withdraws"}, "-0.5 1.0 -6.0"},
    {205, 7, "E08", "EnemyForm_E08", "defeated", true, {"approaches"}},
    {206, 8, "E09", "EnemyForm_E09", "defeated", false},
    {207, 9, "E09_SPECIAL", "EnemyForm_E09_SPECIAL", "defeated", false},
    {211, 6, "E07 diving", "EnemyForm_E07", "ended", true, {}, "0.0 1.0 -6.0"},
    {222, 6, "E07 nib diving", "EnemyForm_E07", "ended", true, {}, "0.0 1.0 -6.0"},
    {212, 8, "E09 diving", "EnemyForm_E09", "ended", true},
    {213, 9, "E09_SPECIAL diving", "EnemyForm_E09_SPECIAL", "ended", true},
    {218, 9, "E09_SPECIAL passing", "EnemyForm_E09_SPECIAL", "removed", false, {"swims past the camera"}},
    {225, 7, "E08 crashing", "EnemyForm_E08", "defeated", true, {"follows the camera from 0.5 0.0 -8.0"}},
    {214, 7, "E08 escaping", "EnemyForm_E08", "removed", false, {"approaches", "escapes"}},
    {208, 36, "E08P", "EnemyForm_E08P", "removed", false, {"on its path to"}},
    {209, 38, "SOLDIER", "EnemyForm_SOLDIER", "removed", false, {"fires a tracer", "on its path to"}},
    {210, 42, "MARK", "EnemyForm_MARK", "removed", false, {"carries marks on its lamps"}},
    {215, 11, "VOIDSHRIEK_CHAINSAW", "EnemyForm_VOIDSHRIEK_CHAINSAW", "removed", false},
    {216, 22, "AEROLIS_CHAINSAW", "EnemyForm_AEROLIS_CHAINSAW", "removed", false},
    {217, 35, "TEMPESTCRASHER_CHAINSAW", "EnemyForm_TEMPESTCRASHER_CHAINSAW", "removed", false, {"carries a mark"}},
};

bool EndsAs(const LoggedEnemy& enemy, const std::string& end) {
    return enemy.ends == 1 && (end == "ended" || enemy.end == end);
}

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
    std::vector<int64_t> starts;
    int64_t at = 0;
    for (const SoldierFamilyType& expected : kSoldierFamilyTypes) {
        at = FindLine(waves, std::string("stage2: ") + expected.wave + " on at ", at);
        starts.push_back(at);
        if (at < 0) break;
    }
    starts.resize(std::size(kSoldierFamilyTypes), -1);
    for (size_t i = 0; i < starts.size(); ++i) {
        const SoldierFamilyType& expected = kSoldierFamilyTypes[i];
        const auto it = enemies.find(expected.id);
        std::string fault;
        if (starts[i] < 0) {
            fault = std::string("its wave's line \"stage2: ") + expected.wave + " on at\" is missing or out of order";
        } else if (it == enemies.end() || it->second.creations != 1) {
            fault = "not created once";
        } else if (it->second.type != expected.type || it->second.form != expected.form) {
            fault = "created as type " + std::to_string(it->second.type) + " " + it->second.form;
        } else if (!EndsAs(it->second, expected.end)) {
            fault = "ended " + std::to_string(it->second.ends) + " times, last \"" + it->second.end + "\"";
        } else {
            // The wave's lines run from the enemy's creation (its drive starts before its "on at"
            // line) to the next wave's.
            const int64_t created = FindLine(waves, "enemy created: id " + std::to_string(expected.id) + " ", 0);
            const int64_t first = created >= 0 ? created : starts[i];
            const int64_t next = i + 1 < starts.size() && starts[i + 1] >= 0 ? starts[i + 1] : waves.size();
            const auto inWave = [&](const std::string& text) {
                const int64_t line = FindLine(waves, text, first);
                return line >= 0 && line < next;
            };
            if (expected.strikes && !inWave("hit (attacker type " + std::to_string(expected.type) + ","))
                fault = "its attack took no player's life in its wave";
            for (const char* milestone : expected.milestones)
                if (fault.empty() && !inWave(std::string("stage2: ") + expected.wave + " " + milestone))
                    fault = std::string("no \"") + milestone + "\" in its wave";
            if (fault.empty() && expected.placed != nullptr &&
                waves[static_cast<size_t>(starts[i])].find(std::string(" on at ") + expected.placed) == std::string::npos)
                fault = std::string("not at ") + expected.placed + " where it was placed: " +
                        waves[static_cast<size_t>(starts[i])];
        }
        if (fault.empty()) continue;
        if (!failed) result = testing::AssertionFailure();
        failed = true;
        result << "enemy " << expected.id << " (" << expected.wave << "): " << fault << "\n";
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
