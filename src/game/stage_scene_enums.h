// Scene numbers of the stages. Stage scripts name them by the enumerators' own names.
#pragma once

namespace game {

// Scene numbers of the four stages.
enum StageScene : int {
    Stage1_TOWN = 0,
    Stage1_HILL,
    Stage2_C1,
    Stage2_C2,
    Stage2_SKY,
    Stage3_C1,
    Stage3_C2,
    Stage3_C3,
    Stage3_C4,
    Stage4_C1,
    Stage4_C2,
    Stage4_C4,
    Stage4_C5,
    Scene_Max,
};

}  // namespace game
