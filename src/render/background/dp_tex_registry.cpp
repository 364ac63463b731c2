/*
 * Sets the textures of registered entities by group and scene. One table, built once per process,
 * maps a group and scene to slots and texture names, and a second turns each name into a model
 * index of the texture bank. The registry remembers each entity's group, so registering applies
 * the current scene at once and a scene change runs the same ApplyEntry for every registered
 * entity.
 */
#include "render/background/dp_tex_registry.h"

#include <memory>
#include <string>

#include "game/data_mgr.h"
#include "render/background/dp_tex.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"

namespace {

struct Tables {
    dptex::EntryTable entries;
    // Name -> model index in the bank. The texture list is asked of the bank when an entry needs
    // it: one kept from build time would be missing while the bank was not loaded and dangle once
    // it was freed.
    std::map<std::string, int32_t> names;
    bool built = false;
};

Tables& ProcessTables() {
    static Tables tables;
    return tables;
}

std::unique_ptr<DPTexRegistry> g_DPTexRegistry;

KaTexture* BankTextures(int32_t model) {
    KaObject3D* object = DataMgr_GetModel(DPTEX_TEXTURE_BANK, model);
    return object != nullptr ? object->GetTexture() : nullptr;
}

void BuildTables() {
    Tables& t = ProcessTables();
    if (t.built) return;
    t.entries = dptex::BuildEntryTable();
    const std::vector<std::string> names = dptex::BuildNameList();
    for (size_t i = 0; i < names.size(); ++i) {
        // The position in the list is the model index, so the list's order must match the bank's;
        // of two equal names the later index wins.
        t.names[names[i]] = static_cast<int32_t>(i);
    }
    t.built = true;
}

void ApplyEntry(EntityObj* entity, int32_t group, int32_t scene) {
    const dptex::EntryTable& entries = ProcessTables().entries;
    const auto entry = entries.find({group, scene});
    // Without an entry for the pair the entity keeps the textures it has.
    if (entry == entries.end()) return;
    for (const dptex::SlotTexture& pair : entry->second) {
        KaTexture* textures = DPTex_GetNameTexture(pair.name);
        if (textures == nullptr || textures->GetCount() <= 0) return;
        SurfaceRef surface(textures, 0);
        entity->SetTextureSurface(pair.slot, surface);
        surface.Release();
    }
}

}  // namespace

void DPTexRegistry::Apply(EntityObj* entity, int32_t group) {
    if (entity == nullptr) return;
    // The key is a bare pointer that SetScene uses later, so an entity must be unregistered before
    // it is destroyed.
    m_Registry[entity] = group;
    ApplyEntry(entity, group, m_Scene);
}

void DPTexRegistry::SetScene(int32_t scene) {
    m_Scene = scene;
    for (const auto& [entity, group] : m_Registry) ApplyEntry(entity, group, scene);
}

int32_t DPTexRegistry::GetGroup(EntityObj* entity) const {
    const auto it = m_Registry.find(entity);
    return it != m_Registry.end() ? it->second : -1;
}

DPTexRegistry* DPTex_Get() {
    return g_DPTexRegistry.get();
}

bool DPTex_TablesBuilt() {
    return ProcessTables().built;
}

const dptex::EntryTable& DPTex_GetEntryTable() {
    return ProcessTables().entries;
}

KaTexture* DPTex_GetNameTexture(const std::string& name) {
    const auto& names = ProcessTables().names;
    const auto it = names.find(name);
    return it != names.end() ? BankTextures(it->second) : nullptr;
}

void DPTex_Create() {
    // A second call keeps the live registry and its entities; after DPTex_Destroy a new one starts
    // empty, while the tables are still there.
    if (!g_DPTexRegistry) g_DPTexRegistry = std::make_unique<DPTexRegistry>();
    BuildTables();
}

void DPTex_Destroy() {
    g_DPTexRegistry.reset();
}

int32_t DPTex_Apply(EntityObj* entity, int32_t group) {
    if (!g_DPTexRegistry) return 0;
    g_DPTexRegistry->Apply(entity, group);
    // 1 means only that a registry exists; a null entity or a pair without an entry gives 1 as
    // well.
    return 1;
}

void DPTex_Unregister(EntityObj* entity) {
    if (g_DPTexRegistry) g_DPTexRegistry->Unregister(entity);
}

void DPTex_SetScene(int32_t scene) {
    if (g_DPTexRegistry) g_DPTexRegistry->SetScene(scene);
}
