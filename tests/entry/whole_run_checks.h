// What a whole automated run over the sample stages shows in its log, beyond each family's own
// checks: the enemy types it created and the types the players' shots defeated.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace entrytest {

// The form each enemy type was first created with, by type id, from the log's
// "enemy created: id <id> type <type id> <form name>" lines.
std::map<int, std::string> CreatedEnemyTypes(const std::vector<std::string>& lines);

// Success when every type id 0-56 was created; the failure names each missing type.
testing::AssertionResult ShowsEveryEnemyTypeCreated(const std::vector<std::string>& lines);

// How many enemies of each type were defeated, by type id, from the game's
// "enemy defeated: id <id> type <type id>" lines.
std::map<int, int> DefeatedEnemyTypes(const std::vector<std::string>& lines);

// The types that no shot can bring down: their forms clear the killable flag or react to no shot,
// or (the allied unit's car) carry no hit volume a shot can reach.
const std::set<int>& UndefeatableEnemyTypes();

// The killable types that end by handing their fight on to another form, whose defeat ends it.
const std::set<int>& HandingOnEnemyTypes();

// Success when every type in neither set above was defeated at least once and no undefeatable
// type was; the failure names each type that breaks the rule.
testing::AssertionResult ShowsEveryKillableTypeDefeated(const std::vector<std::string>& lines);

// "TYPE (id) xN" for each defeated type, for the run's report.
std::string DefeatedTypesReport(const std::map<int, int>& defeated);

}  // namespace entrytest
