#include "vfx/special_item_spawn.h"

#include "vfx/objects/special_item.h"

namespace {

// Places real items; tests install a recorder in its stead.
class SceneSpecialItemSpawner : public SpecialItemSpawner {
public:
    void Spawn(int32_t kind, const KaVector& position, float lifeFrames, float extra) override {
        SpecialItem_Create(position, kind, lifeFrames, extra);
    }
    // A gift is always an energy item, whatever the carrier's kind.
    void GiveDirect(int32_t player, const KaVector& position, int32_t /*kind*/) override {
        SpecialItem_GiveToPlayer(player, position);
    }
};

SceneSpecialItemSpawner g_SceneSpawner;
SpecialItemSpawner* g_SpecialItemSpawner = &g_SceneSpawner;

}  // namespace

void SpecialItem_SetSpawner(SpecialItemSpawner* spawner) {
    g_SpecialItemSpawner = spawner != nullptr ? spawner : &g_SceneSpawner;
}

void SpecialItem_Spawn(int32_t kind, const KaVector& position, float lifeFrames, float extra) {
    g_SpecialItemSpawner->Spawn(kind, position, lifeFrames, extra);
}

void SpecialItem_GiveDirect(int32_t player, const KaVector& position, int32_t kind) {
    g_SpecialItemSpawner->GiveDirect(player, position, kind);
}
