// The timer of the throttled sound effects: 30 real-time frames after a throttled play it lowers
// every throttle group's counter by one (SoundMgr_LowerThrottleCounts).
#pragma once

void SoundMgr_StartThrottleTimer();
