#include "sound/throttle_timer.h"

#include "app/frame_timer.h"
#include "sound/sound_mgr.h"
#include "vfx/timer_obj.h"

namespace {
constexpr float kThrottleTimerFrames = 30.0f;
}  // namespace

void SoundMgr_StartThrottleTimer() {
    TimerObj* timer = nullptr;
    CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(SoundMgr_LowerThrottleCounts), kThrottleTimerFrames,
                   1.0f, SpeederNOGS::GetInstance());
    // The scene keeps the timer until it has fired.
    if (timer != nullptr) timer->Release();
}
