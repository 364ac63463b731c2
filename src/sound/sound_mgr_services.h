// The game's sound manager and movie server as the start-up, the pump, the frame and the shutdown
// reach them. Not built yet: without them every step does nothing.
#pragma once

#include <cstdint>

void SoundMgr_Init();
// The 8 ms update run by the system pump.
void SoundMgr_Update();
void SoundMgr_Shutdown();

bool MlSfdServer_Create(float rate, int32_t cycle);  // false: no movie server
void MlSfdServer_Frame();
void MlSfdServer_Destroy();
