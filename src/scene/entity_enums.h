// Entity kinds. Stage scripts name them by the enumerators' own names.
#pragma once

namespace scene {

// Entity kinds.
enum EntityType : int {
    Entity_GUN = 0,
    Entity_P1C,
    Entity_P1C_KV,
    Entity_P1R,
    Entity_P2C,
    Entity_P2R,
    Entity_P3R,
    Entity_P3C,
    Entity_Missile,
    Entity_E01,
    Entity_E02,
    Entity_E03,
    Entity_E06,
    Entity_E07,
    Entity_E08,
    Entity_E09L,
    Entity_E09H,
    Entity_C01,
    Entity_C02,
    Entity_M8C,
    Entity_M8R,
    Entity_B5R,
    Entity_B7C,
    Entity_B8C,
    Entity_B11R,
    Entity_B12C,
    Entity_M4R,
    Entity_B9C,
    Entity_B9R,
    Entity_VOIDSHRIEK_TYPE,
    Entity_B10C,
    Entity_B10C_HALF,
    Entity_B10R,
    Entity_C15,
    Entity_F74,
    Entity_Max,
};

}  // namespace scene
