// What the enemy script entries share: the four target rules over the manager's registry, the
// checking-mode gate, the main model, the degree conversions and the bank motion lookup.
#pragma once

#include <cstdint>
#include <vector>

class Enemy;
class EntityObj;
class KaMotion;
struct SceneNodeRotation;

namespace enemy_script {

enum class Target {
    First,        // the oldest live enemy of the id
    All,          // every live enemy, in registration order
    AllActive,    // every live enemy not in a dead form state
    FirstActive,  // the first of those
};

// How an entry meets the checking mode.
enum class Check {
    Report,        // report the id and do nothing more
    ReportQuiet,   // the same for queries where "not there" is a normal answer
    ReportAndAct,  // report the id and act all the same
    None,          // act without asking
};

// Empty without a manager.
std::vector<Enemy*> Select(int32_t id, Target target);
// Null without a manager or enemy.
Enemy* First(int32_t id);
// True when the entry must stop because the checking mode took the request.
bool CheckedOut(int32_t id, Check check);

template <typename Op>
void Act(int32_t id, Target target, Op&& op, Check check = Check::Report) {
    if (CheckedOut(id, check)) return;
    for (Enemy* enemy : Select(id, target)) op(*enemy);
}

// The first live enemy's answer, or the fallback.
template <typename R, typename Op>
R Ask(int32_t id, R fallback, Op&& op, Check check = Check::Report) {
    if (CheckedOut(id, check)) return fallback;
    Enemy* enemy = First(id);
    return enemy != nullptr ? op(*enemy) : fallback;
}

// The current form's main model (body part 0); null without form or model.
EntityObj* MainEntity(const Enemy& enemy);

// d × 182.04443 in single precision, truncated (a value out of range gives INT32_MIN, as any
// script integer does).
int32_t DegreesToAngle(float degrees);
float AngleToDegrees(int32_t units);
SceneNodeRotation DegreesToRotation(float rx, float ry, float rz);

// The motion (bank, index); none for -1 in either. A pair naming no motion prints
// "error: [<entry>] Motion(bank,index) is NULL." (nothing for a null entry) and gives none.
KaMotion* BankMotion(const char* entry, int32_t bank, int32_t index);

}  // namespace enemy_script
