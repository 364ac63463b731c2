// Stage 1's enemies: three waves of common-form enemies on paths that shoot at the camera and a
// soldier, each carrying an attack mark, with camera moves between the waves; the enemies' tuning.
#include "sample_data/sample_set.h"

namespace sampledata {

std::string StageOneEnemyWavesLua() {
    return R"(
local function EnemyWaves()
  Wave(1, {11, 12, 13}, 2, {-1.5, 0, -4}, 5)
  Wave(2, {21, 22, 23}, 3, {1.5, 0, -6}, 6)
  Wave(3, {31, 32, 33, 34}, 4, {0, 0, -5}, 7)
end
)";
}

std::string EnemyTuningLua() {
    return R"(
-- The soldier: hit points, the score for a kill, frames between hurt motions and between
-- attacks, and its ragdoll's mass and breaking impulse.
ENEMY_E01_HP = 10
ENEMY_E01_SCORE = 100
ENEMY_E01_HURT_MOTION_CD_BASE = 12
ENEMY_E01_ATTACT_CD_TIME = 45
ENEMY_E01_RAGDOLL_MASS = 3
ENEMY_E01_RAGDOLL_BREAKING_IMPULSE_THRESHOLD = 400
)";
}

}  // namespace sampledata
