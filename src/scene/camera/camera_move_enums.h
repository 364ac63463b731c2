// Camera movement directions. Stage scripts name them by the enumerators' own names.
#pragma once

namespace scene {

// Camera movement directions.
enum CameraMove : int {
    CCM_NONE = 0,
    CCM_FORWARD,
    CCM_BACKWARD,
    CCM_LEFTWARD,
    CCM_RIGHTWARD,
    CCM_MAX,
};

}  // namespace scene
