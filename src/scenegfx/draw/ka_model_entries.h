// The draw-list callback of 3D-object entries: filters each draw record's material kinds by pass,
// then poses and draws its model by the path its references choose.
#pragma once

#include <cstdint>

class KaEnv;
class KaQmxEnvEntry;

int32_t KaDrawModelEntries(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);
