// The whole run's check of the defeated types, on log lines made up for each case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/enemy_type.h"
#include "whole_run_checks.h"

namespace {

using namespace entrytest;

// One defeat line for every type the check asks to see defeated, amid other lines of a run.
std::vector<std::string> EveryKillableTypeDefeated() {
    std::vector<std::string> lines = {"enemy created: id 1 type 1 EnemyForm_E01", "enemy removed: id 208 type 36"};
    for (int type = 0; type < ENEMY_FORM_TYPE_COUNT; ++type)
        if (UndefeatableEnemyTypes().count(type) == 0 && HandingOnEnemyTypes().count(type) == 0)
            lines.push_back("[00:01] enemy defeated: id " + std::to_string(100 + type) + " type " + std::to_string(type));
    return lines;
}

TEST(WholeRunChecks, DefeatedTypesAreCountedFromTheDefeatLinesOnly) {
    const std::map<int, int> defeated = DefeatedEnemyTypes(
        {"enemy defeated: id 5 type 2", "enemy defeated: id -3 type 2", "enemy removed: id 6 type 36",
         "stage2: named 25 defeated: id 504", "enemy defeated: id 531 type 23"});
    EXPECT_EQ(defeated, (std::map<int, int>{{2, 2}, {23, 1}}));
    EXPECT_EQ(DefeatedTypesReport(defeated), "E02 (2) x2, TUSKFANG (23) x1");
}

TEST(WholeRunChecks, AKillableTypeLeftStandingOrAnUnkillableOneDefeatedFails) {
    struct Case {
        const char* what;
        std::string dropLine;    // a defeat line taken out
        std::string extraLine;   // a line added
        const char* named;       // what the failure must name; null for success
    };
    const Case cases[] = {
        {"every killable type defeated", "", "", nullptr},
        {"the Tuskfang standing", "type 23", "", "TUSKFANG (23)"},
        {"the decoy standing", "type 25", "", "EVILZEPHYRKIN_DECOY (25)"},
        {"the Thudd tank also defeated", "", "enemy defeated: id 7 type 13", nullptr},
        {"E08P defeated", "", "enemy defeated: id 208 type 36", "E08P (36)"},
        {"a transporter defeated", "", "enemy defeated: id 1314 type 33", "TRANSPORTER (33)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const std::string& line : EveryKillableTypeDefeated())
            if (c.dropLine.empty() || line.size() < c.dropLine.size() ||
                line.compare(line.size() - c.dropLine.size(), c.dropLine.size(), c.dropLine) != 0)
                lines.push_back(line);
        if (!c.extraLine.empty()) lines.push_back(c.extraLine);
        const testing::AssertionResult result = ShowsEveryKillableTypeDefeated(lines);
        EXPECT_EQ(static_cast<bool>(result), c.named == nullptr) << c.what << ": " << result.message();
        if (c.named != nullptr) {
            EXPECT_NE(std::string(result.message()).find(c.named), std::string::npos) << c.what;
        }
    }
}

}  // namespace
