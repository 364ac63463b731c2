#include "middle_stage_bosses_checks.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "program_run.h"

namespace entrytest {

namespace {

// A step of a boss's wave; a step with a ceiling reports the boss's life ("life N%") at it, which
// the shots must have brought down to the ceiling.
struct BossStep {
    const char* what;
    int ceiling = -1;
};

struct BossMilestones {
    const char* boss;
    std::vector<BossStep> phases;  // after "created", before "defeated"
};

const BossMilestones kBosses[] = {
    {"mothership", {{"shows itself"}, {"core 1 broken"}, {"core 2 broken"}}},
    {"tower",
     {{"phase 1"}, {"mark 419 down"}, {"mark 422 down"}, {"phase 2"}, {"mark 423 down"}, {"mark 426 down"},
      {"phase 3"}, {"mark 427 down"}, {"mark 428 down"}}},
    {"joltcrest",
     {{"phase 1"}, {"mark 269 down"}, {"phase 2"}, {"mark 270 down"}, {"mark 272 down"}, {"phase 3"},
      {"mark 2 down"}}},
    {"echopulse",
     {{"phase pulse"}, {"phase vehicle CAR_ECHOPULSE"}, {"phase tentacles"}, {"mark 374 down"},
      {"mark 375 down"}, {"mark 376 down"}, {"mark 377 down"}, {"mark 378 down"}, {"phase wounded"}}},
    {"thudd",
     {{"phase tank"}, {"robot created"}, {"phase robot", 50}, {"launcher 153 down", 40},
      {"launcher 159 down", 30}, {"phase arm"}, {"arm down", 20}, {"phase fall, ended true"},
      {"phase camera, ended true"}, {"head down"}}},
    {"sandtyrannus",
     {{"phase 2"}, {"phase 12"}, {"part 209 broken", 80}, {"phase 14"}, {"part 215 broken", 60}, {"phase 8"},
      {"part 247 broken", 40}, {"part 2 broken", 0}}},
    {"tyrantor",
     {{"tank phase 2"}, {"tank phase 3"}, {"tank part 325 off", 70}, {"tank phase 4"},
      {"stone dropped, object broken false"}, {"tank part 326 off", 50}, {"tank part 327 off", 30},
      {"tank phase 6"}, {"tank part 317 off", 0}}},
    {"tyrantor robot", {{"part 2 hurt", 67}, {"part 11 hurt", 33}, {"part 12 hurt", 0}}},
    {"tyrantor broken robot", {{"part 2 hurt", 0}}},
};

// The bosses' enemy ids and what the state digests must show of their life: how many times it
// falls from one digest to a later one at least, and whether it reaches 0. Those whose shots take
// their life fall step by step; the tower's marks and the mothership's cores take it in shares;
// JoltCrest's is taken by the script at once; the tank hands its life to the robot half way.
struct BossLife {
    int id;
    const char* boss;
    int falls;
    bool toZero;
};

const BossLife kBossLives[] = {
    {301, "mothership", 1, true},      {302, "tower", 3, true},         {303, "joltcrest", 1, true},
    {304, "echopulse", 3, true},       {305, "thudd tank", 3, false},   {306, "thudd robot", 3, true},
    {307, "sandtyrannus", 3, true},    {308, "tyrantor", 3, true},      {309, "tyrantor robot", 3, true},
    {310, "tyrantor broken robot", 3, true},
};

std::string StageLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        if (line.find("stage3: ") != std::string::npos || line.find("Error") != std::string::npos)
            text += line + "\n";
    return text;
}

// The life in percent a step's line reports (", life N%"), or -1.
int ReportedLife(const std::string& line) {
    const size_t at = line.rfind(", life ");
    if (at == std::string::npos || line.back() != '%') return -1;
    return std::atoi(line.c_str() + at + 7);
}

// Hit points by enemy id from a digest line's "hp" part.
std::map<int, double> DigestHitPoints(const std::string& line) {
    std::map<int, double> health;
    const size_t at = line.find(" hp ");
    if (at == std::string::npos) return health;
    std::istringstream words(line.substr(at + 4));
    for (std::string word; words >> word;) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) break;
        health[std::atoi(word.substr(0, colon).c_str())] = std::strtod(word.c_str() + colon + 1, nullptr);
    }
    return health;
}

// The digests from the bosses' waves to the stage's end only: other stages' enemies may use the ids.
testing::AssertionResult ShowsBossLivesFalling(const std::vector<std::string>& lines, int64_t from) {
    std::map<int, std::vector<double>> lives;
    int64_t end = FindLine(lines, "stage3: end", from);
    if (end < 0) end = static_cast<int64_t>(lines.size());
    for (int64_t i = from; i < end; ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        if (line.rfind("digest: ", 0) != 0) continue;
        for (const auto& [id, hp] : DigestHitPoints(line)) lives[id].push_back(hp);
    }
    for (const BossLife& boss : kBossLives) {
        const std::vector<double>& seen = lives[boss.id];
        int falls = 0;
        for (size_t i = 1; i < seen.size(); ++i) falls += seen[i] < seen[i - 1] ? 1 : 0;
        std::ostringstream shown;
        for (double hp : seen) shown << " " << hp;
        if (falls < boss.falls || (boss.toZero && (seen.empty() || seen.back() > 0.0)))
            return testing::AssertionFailure() << boss.boss << " (enemy " << boss.id << "): its life in the digests"
                                               << (shown.str().empty() ? " (none)" : shown.str()) << " falls "
                                               << falls << " times, " << boss.falls << " wanted"
                                               << (boss.toZero ? ", down to 0" : "");
    }
    return testing::AssertionSuccess();
}

}  // namespace

testing::AssertionResult ShowsBossesThroughTheirPhases(const std::vector<std::string>& lines) {
    int64_t at = FindLine(lines, "stage3: bosses", 0);
    if (at < 0) return testing::AssertionFailure() << "no \"stage3: bosses\" line\n" << StageLines(lines);
    const int64_t bosses = at;
    for (const BossMilestones& boss : kBosses) {
        std::vector<BossStep> steps = {{"created"}};
        steps.insert(steps.end(), boss.phases.begin(), boss.phases.end());
        steps.push_back({"defeated"});
        for (const BossStep& step : steps) {
            const std::string line = std::string("stage3: ") + boss.boss + " " + step.what;
            const int64_t next = FindLine(lines, line, at + 1);
            if (next < 0)
                return testing::AssertionFailure()
                       << "\"" << line << "\" missing or out of order; stage 3 shows:\n"
                       << StageLines(lines);
            at = next;
            if (step.ceiling < 0) continue;
            const int life = ReportedLife(lines[static_cast<size_t>(at)]);
            if (life < 0 || life > step.ceiling)
                return testing::AssertionFailure() << "\"" << lines[static_cast<size_t>(at)] << "\": the phase came at "
                                                   << life << "%, not at " << step.ceiling << "% or below";
        }
    }
    return ShowsBossLivesFalling(lines, bosses);
}

}  // namespace entrytest
