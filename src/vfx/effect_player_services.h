// The game's global effect player and the effect pools that live outside the task tree, as the
// start-up and shutdown reach them.
#pragma once

class PlixomenForester;

// Builds the global player over the effect host's resource server; false (nothing made) while
// the host is not started.
bool PlixomenForester_CreateGlobal();
void PlixomenForester_DestroyGlobal();
// The global player; null before its creation and after its destruction.
PlixomenForester* PlixomenForester_GetGlobal();
// Deletes the effect-unit pools and the bullet-mark pools; nothing while none exist.
void PlixEffectPools_Destroy();
