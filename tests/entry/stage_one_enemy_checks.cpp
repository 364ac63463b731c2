/*
 * Turns the text lines of a run's log into facts about stage 1's enemies. Most readers pair one
 * regular expression with EachMatch and gather the captures, in log order for the hits and as sets
 * without duplicates for forms and ids. PlayerOneLifeInStageOne and FindBankLoad walk the lines
 * themselves, because their answers depend on where a line stands.
 */
#include "stage_one_enemy_checks.h"

#include <algorithm>
#include <regex>

namespace entrytest {

namespace {

// The first capture of `pattern` on every line that holds it.
template <class Add>
void EachMatch(const std::vector<std::string>& lines, const std::regex& pattern, Add add) {
    for (const std::string& line : lines) {
        // The match points into the line rather than holding a copy, so a callback has to copy out
        // what it keeps.
        std::smatch match;
        if (std::regex_search(line, match, pattern)) add(match);
    }
}

}  // namespace

std::vector<EnemyShotHit> EnemyShotHits(const std::vector<std::string>& lines) {
    static const std::regex kHit(
        R"(player ([12](?: and 2)?) hit \(attacker type (-?\d+), damage (-?\d+)\): life (-?\d+) -> (-?\d+))");
    std::vector<EnemyShotHit> hits;
    EachMatch(lines, kHit, [&](const std::smatch& m) {
        // The captures are reordered for the struct: "player 1 hit (attacker type 5, damage 10):
        // life 100 -> 90" gives type 5, damage 10, player "1", before 100, after 90.
        hits.push_back({std::stoi(m[2]), std::stoi(m[3]), m[1].str(), std::stoi(m[4]), std::stoi(m[5])});
    });
    return hits;
}

std::set<std::string> SoldierFormsThatFired(const std::vector<std::string>& lines) {
    static const std::regex kFired(R"(stage1: soldier \d+ \((\w+)\) fires after \d+ frames)");
    std::set<std::string> forms;
    EachMatch(lines, kFired, [&](const std::smatch& m) { forms.insert(m[1].str()); });
    return forms;
}

std::set<int> CommonFormShooters(const std::vector<std::string>& lines) {
    static const std::regex kFired(R"(enemy (\d+) \(common form\) fires a bullet)");
    std::set<int> ids;
    EachMatch(lines, kFired, [&](const std::smatch& m) { ids.insert(std::stoi(m[1])); });
    return ids;
}

std::set<int> EnemiesIgnoringDamage(const std::vector<std::string>& lines) {
    // The frame count has to begin with 1 to 9, so a window of 0 frames is not counted.
    static const std::regex kWindow(R"(EnemyIgnoreDamage: enemy (\d+) takes no damage for [1-9]\d* frames)");
    std::set<int> ids;
    EachMatch(lines, kWindow, [&](const std::smatch& m) { ids.insert(std::stoi(m[1])); });
    return ids;
}

StageOneLife PlayerOneLifeInStageOne(const std::vector<std::string>& lines) {
    static const std::regex kLife(R"(digest: frame \d+ mode -?\d+ state \d+ p1 -?\d+/(-?\d+)/)");
    StageOneLife life;
    bool inStage = false;
    for (const std::string& line : lines) {
        if (line.find("stage1: start") != std::string::npos) inStage = true;
        // Leaving here keeps the digests after the result out of the least value.
        if (line.find("stage1: result") != std::string::npos) break;
        std::smatch match;
        if (!inStage || !std::regex_search(line, match, kLife)) continue;
        const int value = std::stoi(match[1]);
        if (life.first < 0) life.first = value;
        // The first digest replaces the -1 that stands for no value; without that case the minimum
        // would stay at -1.
        life.least = life.least < 0 ? value : std::min(life.least, value);
    }
    return life;
}

int64_t FindBankLoad(const std::vector<std::string>& lines, const std::string& name, int64_t from) {
    // A negative start counts as 0. To find the next load of the same bank, pass the index found
    // plus 1.
    for (int64_t i = from < 0 ? 0 : from; i < static_cast<int64_t>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        const std::string entry = "entry : " + name;
        const size_t at = line.find(entry);
        // The whole name: "entry : E0" must not match "entry : E05".
        if (at != std::string::npos && (at + entry.size() == line.size() || line[at + entry.size()] == ' '))
            return i;
    }
    return -1;
}

}  // namespace entrytest
