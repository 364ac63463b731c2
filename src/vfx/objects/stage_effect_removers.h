// The stage effect singletons that a game's end removes.
#pragma once

// Paper, fly dust, volume-light mask, jump-sea, follow-camera light, sea light and battlefield
// explosions, in this order; each remover does nothing without its instance.
void StageEffects_RemoveAll();
