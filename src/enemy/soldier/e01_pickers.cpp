/*
 * Hands out motion indices by turning through short fixed lists. A pick finds the counters of the
 * form type, steps the one for the chosen list and reads the entry there. A falling pick also
 * stores a start frame from the script, which GetLastFallingStartFrame answers until the next pick
 * of that type replaces it, so read it right after the pick. The counters are plain shared state
 * without a lock.
 */
#include "enemy/soldier/e01_pickers.h"

#include <cstdio>

#include "enemy/soldier/e01_form.h"
#include "game/script_globals.h"

namespace e01_pickers {

constexpr int32_t kFallingPickerCount = 5;
constexpr int32_t kHurtPickerCount = 2;
constexpr int32_t kMaxMotions = 5;

struct PickerTable {
    int32_t count;
    int32_t motions[kMaxMotions];
    const char* keyPattern;  // null: no start-frame key
};

// Rows are indexed by the value of E01FallingDownPicker, so their order must follow the enum. The
// count must match the motions listed, because the unused places hold 0.
constexpr PickerTable kFalling[kFallingPickerCount] = {
    {5, {5, 140, 57, 59, 60}, "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_BACK_%d"},
    {4, {61, 62, 56, 58}, "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_CROUCH_FORWARD_%d"},
    {4, {142, 143, 4, 3}, "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_RUN_%d"},
    {4, {4, 144, 68, 69}, "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_STAND_BACK_%d"},
    {3, {3, 70, 71}, "ENEMY_E01_FALLING_DOWN_MOTION_FRAME_STAND_FORWARD_%d"},
};
constexpr PickerTable kHurt[kHurtPickerCount] = {
    {3, {53, 54, 55}, nullptr},
    {3, {64, 63, 67}, nullptr},
};
constexpr int32_t kLaserSightMotions[3] = {144, 3, 5};

struct TypeCounters {
    int32_t falling[kFallingPickerCount] = {};
    int32_t hurt[kHurtPickerCount] = {};
    float lastFallingStartFrame = 0.0f;
};

struct RunCounters {
    TypeCounters e01;
    TypeCounters e03;
    // Starts at -1 so that the first pick is entry 0. The other counters start at 0.
    int32_t laserSight = -1;
};

RunCounters& Counters() {
    static RunCounters counters;
    return counters;
}

TypeCounters* CountersOf(int32_t formType) {
    if (formType == ENEMY_FORM_TYPE_E01) return &Counters().e01;
    if (formType == ENEMY_FORM_TYPE_E03) return &Counters().e03;
    return nullptr;
}

// Steps before it reads, so a fresh counter answers entry 1: the first crouch-back fall plays 140,
// and 5 comes on the fifth pick.
int32_t Advance(int32_t& counter, const PickerTable& table) {
    counter = (counter + 1) % table.count;
    return table.motions[counter];
}

}  // namespace e01_pickers

int32_t PickFallingDownMotion(int32_t formType, E01FallingDownPicker picker) {
    using namespace e01_pickers;
    const int32_t index = static_cast<int32_t>(picker);
    if (index < 0 || index >= kFallingPickerCount) return kFalling[0].motions[0];
    const PickerTable& table = kFalling[index];
    TypeCounters* counters = CountersOf(formType);
    if (counters == nullptr) return table.motions[0];
    int32_t& counter = counters->falling[index];
    const int32_t motion = Advance(counter, table);
    // The longest key takes 53 bytes with its digit and terminator; a longer pattern must still
    // fit in 64.
    char key[64];
    std::snprintf(key, sizeof key, table.keyPattern, counter + 1);
    counters->lastFallingStartFrame = GetScriptGlobalNumber(key);
    return motion;
}

float GetLastFallingStartFrame(int32_t formType) {
    const e01_pickers::TypeCounters* counters = e01_pickers::CountersOf(formType);
    return counters != nullptr ? counters->lastFallingStartFrame : 0.0f;
}

int32_t PickHurtMotion(int32_t formType, E01HurtPicker picker) {
    using namespace e01_pickers;
    const int32_t index = static_cast<int32_t>(picker);
    if (index < 0 || index >= kHurtPickerCount) return kHurt[0].motions[0];
    TypeCounters* counters = CountersOf(formType);
    if (counters == nullptr) return kHurt[index].motions[0];
    return Advance(counters->hurt[index], kHurt[index]);
}

int32_t PickLaserSightFallingMotion() {
    int32_t& counter = e01_pickers::Counters().laserSight;
    counter = (counter + 1) % 3;
    return e01_pickers::kLaserSightMotions[counter];
}

void ResetE01Pickers() {
    e01_pickers::Counters() = e01_pickers::RunCounters{};
}
