// Random cue players of the props and the shootable scenery: one cue of a four- or seven-entry
// array, chosen by the scene graphics' integer generator.
#pragma once

#include <cstdint>

void PlaySoundRandomOf4(const int32_t cues[4], float volume);
void PlaySoundRandomOf7(const int32_t cues[7], float volume);
