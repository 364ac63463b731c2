// DPTexRegistry: the entities registered in the texture-variant table with their groups, and the
// current scene. One instance lives with the game manager; the tables it applies are built once
// per process (dp_tex_tables.h).
#pragma once

#include <cstdint>
#include <map>

#include "render/background/dp_tex_tables.h"

class EntityObj;
class KaTexture;

class DPTexRegistry {
public:
    // Registers (or re-registers) the entity and applies its entry for the current scene.
    void Apply(EntityObj* entity, int32_t group);
    void Unregister(EntityObj* entity) { m_Registry.erase(entity); }
    void SetScene(int32_t scene);

    int32_t GetScene() const { return m_Scene; }
    // -1 for an entity that is not registered.
    int32_t GetGroup(EntityObj* entity) const;
    size_t GetCount() const { return m_Registry.size(); }

private:
    std::map<EntityObj*, int32_t> m_Registry;
    int32_t m_Scene = dptex::kNoScene;
};

// The live registry, or null.
DPTexRegistry* DPTex_Get();
// The bank whose models carry the variant textures, model i for name i of the name list.
inline constexpr int32_t DPTEX_TEXTURE_BANK = 122;
// Whether the tables were built in this process; the entry table once built.
bool DPTex_TablesBuilt();
const dptex::EntryTable& DPTex_GetEntryTable();
// The current texture list of a name's model in the bank; null for a name outside the table, a
// bank that is not loaded or a model without textures.
KaTexture* DPTex_GetNameTexture(const std::string& name);
