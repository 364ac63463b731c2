#include "vfx/special_item_spawn.h"

namespace {
SpecialItemSpawner* g_SpecialItemSpawner = nullptr;
}  // namespace

void SpecialItem_SetSpawner(SpecialItemSpawner* spawner) {
    g_SpecialItemSpawner = spawner;
}

void SpecialItem_Spawn(int32_t kind, const KaVector& position, float lifeFrames, float extra) {
    if (g_SpecialItemSpawner != nullptr) g_SpecialItemSpawner->Spawn(kind, position, lifeFrames, extra);
}

void SpecialItem_GiveDirect(int32_t player, const KaVector& position, int32_t kind) {
    if (g_SpecialItemSpawner != nullptr) g_SpecialItemSpawner->GiveDirect(player, position, kind);
}
