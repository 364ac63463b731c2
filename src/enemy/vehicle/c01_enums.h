// The C01 form's track-mark sub-states. Stage scripts name them by the enumerators' own names.
#pragma once

namespace enemy {

// Track-mark sub-states of the C01 form.
enum C01SubState : int {
    C01_SUBSTATE_ENABLE_TRACK_ON_ROAD = 0,
    C01_SUBSTATE_ENABLE_TRACK_ON_GRASS,
    C01_SUBSTATE_DISABLE_TRACK,
    C01_SUBSTATE_CLEAR_TRACK,
};

}  // namespace enemy
