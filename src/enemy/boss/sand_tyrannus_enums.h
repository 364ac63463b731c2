// Phase states and attack-phase slots of the SandTyrannus form. Stage scripts name them by the enumerators' own names.
#pragma once

namespace enemy {

// Phase states of the SandTyrannus form.
enum SandTyrannusPhaseState : int {
    PS_UNDEFINED = 0,
    PS_TAIL1,
    PS_SIDE,
    PS_PINCER,
    PS_TAIL2,
    PS_MORTAL,
    PS_MAX,
};

// Attack-phase slots of the SandTyrannus form.
enum SandTyrannusAttackPhase : int {
    AP_UNDEFINED = 0,
    AP_INVISIBLE,
    AP_STATIC,
    AP_WALK_NORMAL,
    AP_TAIL1_STAGE1_READY1,
    AP_TAIL1_STAGE1_READY2,
    AP_TAIL1_STAGE1_ATTACK,
    AP_TAIL1_STAGE1_INJURE,
    AP_DESERT_IN1,
    AP_DESERT_OUT1,
    AP_DESERT_IN2,
    AP_DESERT_OUT2,
    AP_SIDE_RIGHT,
    AP_SIDE_RIGHT_INJURE,
    AP_SIDE_LEFT,
    AP_SIDE_LEFT_INJURE,
    AP_PINCER_STAGE1_READY1,
    AP_PINCER_STAGE1_READY2,
    AP_PINCER_STAGE1_ATTACK,
    AP_PINCER_STAGE1_INJURE,
    AP_PINCER_STAGE2_READY1,
    AP_PINCER_STAGE2_READY2,
    AP_PINCER_STAGE2_ATTACK,
    AP_PINCER_STAGE2_INJURE,
    AP_WALK_BACK,
    AP_TAIL2_STAGE1_READY1,
    AP_TAIL2_STAGE1_READY2,
    AP_TAIL2_STAGE1_ATTACK,
    AP_TAIL2_STAGE1_INJURE,
    AP_MORTAL_BLOW,
    AP_MORTAL_BLOW_ATTACK,
    AP_MAX,
};

}  // namespace enemy
