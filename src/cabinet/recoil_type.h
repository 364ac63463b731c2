// Gun recoil kinds. Stage scripts name them by the enumerators' own names.
#pragma once

namespace cabinet {

// Gun recoil kinds; 7 and 8 are unnamed, so the count is 9.
enum RecoilType : int {
    RECOIL_TYPE_NONE = 0,
    RECOIL_TYPE_STANDARD,
    RECOIL_TYPE_SNIPE,
    RECOIL_TYPE_GATLING,
    RECOIL_TYPE_MINI_MISSILE,
    RECOIL_TYPE_LASER_SIGHT,
    RECOIL_TYPE_MACHINE_GUN,
    RECOIL_TYPE_MAX = 9,
};

}  // namespace cabinet
