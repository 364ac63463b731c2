// Phase states of the final boss and attack-phase slots of its tank form. Stage scripts name them by the enumerators' own names.
#pragma once

namespace enemy {

// Phase states of the final boss.
enum TyrantorPhaseState : int {
    MPS_UNDEFINED = 0,
    MPS_PLANE,
    MPS_TANK,
    MPS_ZAKO,
    MPS_ROBOT,
    MPS_COBATTLE,
    MPS_MAX,
};

// Attack-phase slots of the Tyrantor tank form.
enum TyrantorAttackPhase : int {
    MAP_UNDEFINED = 0,
    MAP_INVISIBLE,
    MAP_STATIC,
    MAP_PLANE,
    MAP_PLANE_CRASH,
    MAP_TANK_MOVE,
    MAP_TANK_CRASH,
    MAP_MAX,
};

}  // namespace enemy
