// The B2C form's sub-states. Stage scripts name them by the enumerators' own names.
#pragma once

namespace enemy {

// Sub-states of the B2C form.
enum B2CSubState : int {
    B2C_SUBSTATE_CANNON_ROTATE_BEGIN = 0,
    B2C_SUBSTATE_CANNON_ANGLE,
    B2C_SUBSTATE_CANNON_ROTATE_FRAME,
    B2C_SUBSTATE_ENABLE_TRACK,
    B2C_SUBSTATE_ENABLE_TRACK_LEFT,
    B2C_SUBSTATE_ENABLE_TRACK_RIGHT,
    B2C_SUBSTATE_DISABLE_TRACK,
    B2C_SUBSTATE_CLEAR_TRACK,
    B2C_SUBSTATE_EMIT_BULLET_EFFECT,
    B2C_SUBSTATE_IS_KILLED_BY_MISSILE,
};

}  // namespace enemy
