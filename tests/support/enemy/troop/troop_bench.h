// Form-bench options for the troop forms: the tank model (bank 41, 30 nodes), the robot model and
// its blown-away motion (bank 42, 70 nodes, motion 1 of `blownAwayLength` frames), the tank's
// fragment models (bank 95, entries 0..27) and the seafloor soldier's two models and motions
// (bank 23: models 0 and 1 of 20 nodes, motions 2..13 of `e09MotionLength` frames), a stage floor
// in the ground group 0x800000 at y = 0, and the effects the forms play.
#pragma once

#include <cstdint>

#include "support/enemy/form_bench.h"

namespace testsupport {

inline constexpr uint32_t kTroopGroundGroup = 0x800000u;

struct TroopBankLengths {
    float blownAwayLength = 20.0f;
    float e09MotionLength = 20.0f;
};

FormBenchOptions TroopBenchOptions(int32_t type, const char* script = "", TroopBankLengths lengths = {});

}  // namespace testsupport
