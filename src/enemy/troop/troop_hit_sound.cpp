/*
 * Picks one cue of the caller's table at random and plays it.
 */
#include "enemy/troop/troop_hit_sound.h"

#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

void PlayRandomHitSe(const int32_t cues[kRandomHitSeCount], float volume) {
    SoundMgr_PlaySE(cues[KaMathRandInt(kRandomHitSeCount)], volume);
}
