#include "sound/throttle_timer.h"

#include "sound/sound_mgr.h"

void SoundMgr_StartThrottleTimer() {}
