// What a whole automated run over the sample stages shows in its log, beyond each family's own
// checks: the enemy types it created.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace entrytest {

// The form each enemy type was first created with, by type id, from the log's
// "enemy created: id <id> type <type id> <form name>" lines.
std::map<int, std::string> CreatedEnemyTypes(const std::vector<std::string>& lines);

// Success when every type id 0-56 was created; the failure names each missing type.
testing::AssertionResult ShowsEveryEnemyTypeCreated(const std::vector<std::string>& lines);

}  // namespace entrytest
