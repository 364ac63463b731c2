// The layer-draw state the effect sort manager captures with each item it is handed and puts back
// before the item is drawn: the environment being drawn, the attribute block, light set and user
// parameters of the entry being submitted, and the forester flag.
#pragma once

#include <cstdint>

struct KaLayerDrawState {
    void* environment;
    void* attributes;
    void* lightSet;
    void* userParams;
    int32_t forester;
};

// Copies the current state into *out (all zero until the render environments fill it).
void KaGetLayerDrawState(KaLayerDrawState* out);
// Makes a captured state current again before its item is drawn; a null state does nothing.
void KaSetLayerDrawState(const KaLayerDrawState* state);

// The render environments publish the state of the entry being submitted (null clears it).
void KaPublishLayerDrawState(const KaLayerDrawState* state);
void KaSetLayerDrawForester(int32_t flag);
// The graphics library's per-layer state back to its start: no UV-offset or level-of-detail
// overrides, depth test less-or-equal with writes, colour writes red, green and blue.
void KaResetLayerGraphicsState();
