// The game's global effect player and the effect pools that live outside the task tree, as the
// start-up and shutdown reach them. The global player is not built yet: nothing is made.
#pragma once

bool PlixomenForester_CreateGlobal();  // false: no effect player
void PlixomenForester_DestroyGlobal();
// Deletes the effect-unit pools and the bullet-mark pools; nothing while none exist.
void PlixEffectPools_Destroy();
