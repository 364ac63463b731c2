// Kinds and movements of the attack marks. Stage scripts name them by the enumerators' own names.
#pragma once

namespace objects {

// Attack-mark kinds: the shape and effect of a mark that players shoot to stop an attack.
enum AttackMarkType : int {
    ATTACK_MARK_TRIANGLE = 0,
    ATTACK_MARK_AROUND_ONE,
    ATTACK_MARK_AROUND_TWO,
    ATTACK_MARK_AROUND_THREE,
    ATTACK_MARK_AROUND,
    ATTACK_MARK_MOVABLE,
    ATTACK_MARK_HIGHTLIGHT_BORDER,
    ATTACK_MARK_FLASH_ONE,
    ATTACK_MARK_FLASH_TWO,
    ATTACK_MARK_FLASH_THREE,
    ATTACK_MARK_FLASH,
    ATTACK_MARK_INVISIBLE,
    ATTACK_MARK_HIGHLIGHT_BORDER_NO_MARKER,
    ATTACK_MARK_AROUND_ONE_CONTROLLABLE,
    ATTACK_MARK_AROUND_TWO_CONTROLLABLE,
    ATTACK_MARK_AROUND_THREE_CONTROLLABLE,
    ATTACK_MARK_AROUND_CONTROLLABLE,
};

// How an attack mark moves.
enum AttackMarkMove : int {
    ATTACK_MARK_MOVE_NONE = 0,
    ATTACK_MARK_MOVE_JUMP,
    ATTACK_MARK_MOVE_SWEEP,
    ATTACK_MARK_MOVE_SWEEP_LOOP,
};

}  // namespace objects
