#include "ui2d/sprite/spr_mgr.h"

#include <memory>
#include <vector>

#include "game/memory_category.h"
#include "ui2d/file/file_manager.h"

namespace {

std::vector<std::unique_ptr<SpriteSet>> g_sets;

// The sets' files live as long as the program; the layer's manager must outlive them.
struct FileLayerUse {
    FileLayerUse() { FileManager_Acquire(); }
    ~FileLayerUse() {
        for (auto& set : g_sets) set->Clear();
        FileManager_Release();
    }
} g_fileLayerUse;

SpriteSet* SetOfId(uint32_t setId) {
    const int32_t slot = SpriteDatabase_SlotOfSet(setId);
    return slot < 0 ? nullptr : SprMgr_GetSetBySlot(static_cast<uint32_t>(slot));
}

// The set of a runtime handle when it is loaded.
SpriteSet* LoadedSetOfHandle(int32_t handle) {
    if (handle < 0) return nullptr;
    SpriteSet* set = SprMgr_GetSetBySlot(static_cast<uint32_t>(handle) >> kSpriteIdShift);
    return set != nullptr && set->IsLoaded() ? set : nullptr;
}

uint32_t IndexOf(int32_t handle) {
    return static_cast<uint32_t>(handle) & kSpriteLocalMask;
}

}  // namespace

void SprMgr_LoadDatabase() {
    File file;
    SpriteDatabase& database = SpriteDatabase_Get();
    SpriteDatabase_Clear(&database);
    if (file.RequestPlainLoad(kSpriteDatabasePath, MEMC_TMP)) file.wait();
    if (file.GetData() != nullptr) SpriteDatabase_Parse(file.GetData(), file.GetLoadedSize(), &database);
    file.Release();
    for (auto& set : g_sets) set->Clear();
    g_sets.clear();
    for (size_t slot = 0; slot < database.bySlot.size(); ++slot) {
        g_sets.push_back(std::make_unique<SpriteSet>());
        g_sets.back()->Bind(SpriteDatabase_FindBySlot(static_cast<uint32_t>(slot)));
    }
}

void SprMgr_UnloadAll() {
    for (auto& set : g_sets) set->Clear();
    g_sets.clear();
    SpriteDatabase_Clear(&SpriteDatabase_Get());
}

SpriteSet* SprMgr_GetSetBySlot(uint32_t slot) {
    return slot < g_sets.size() ? g_sets[slot].get() : nullptr;
}

bool SprMgr_RequestSet(uint32_t setId) {
    SpriteSet* set = SetOfId(setId);
    return set != nullptr && set->RequestLoad();
}

bool SprMgr_UpdateSetLoad(uint32_t setId) {
    SpriteSet* set = SetOfId(setId);
    return set != nullptr && set->UpdateLoad();
}

bool SprMgr_IsSetLoaded(uint32_t setId) {
    SpriteSet* set = SetOfId(setId);
    return set != nullptr && set->IsLoaded();
}

void SprMgr_ReleaseSet(uint32_t setId) {
    if (SpriteSet* set = SetOfId(setId)) set->Release();
}

const char* SprMgr_GetSetName(uint32_t setId) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySetId(setId);
    return info == nullptr ? nullptr : info->name.c_str();
}

const char* SprMgr_GetSetFileName(uint32_t setId) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySetId(setId);
    return info == nullptr ? nullptr : info->fileName.c_str();
}

const char* SprMgr_GetSetNameBySlot(uint32_t slot) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySlot(slot);
    return info == nullptr ? nullptr : info->name.c_str();
}

const char* SprMgr_GetSetFileNameBySlot(uint32_t slot) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySlot(slot);
    return info == nullptr ? nullptr : info->fileName.c_str();
}

uint32_t SprMgr_GetSetCount() {
    return static_cast<uint32_t>(SpriteDatabase_Get().bySlot.size());
}

uint32_t SprMgr_GetSpriteCount(uint32_t setId) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySetId(setId);
    return info == nullptr ? 0 : static_cast<uint32_t>(info->sprites.size());
}

uint32_t SprMgr_GetTextureCount(uint32_t setId) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySetId(setId);
    return info == nullptr ? 0 : static_cast<uint32_t>(info->textures.size());
}

const char* SprMgr_GetSpriteName(uint32_t spriteId) {
    return SpriteDatabase_SpriteName(spriteId);
}

const char* SprMgr_GetTextureName(uint32_t textureId) {
    return SpriteDatabase_TextureName(textureId);
}

const SpriteRecord* SprMgr_GetSpriteRecord(uint32_t spriteId) {
    const int32_t handle = SpriteDatabase_SpriteHandle(spriteId);
    SpriteSet* set = LoadedSetOfHandle(handle);
    return set == nullptr ? nullptr : set->GetSpriteRecord(IndexOf(handle));
}

TextureEntry* SprMgr_GetSprite(uint32_t id) {
    if ((id & kTextureIdBit) != 0) {
        const int32_t handle = SpriteDatabase_TextureHandle(id);
        SpriteSet* set = LoadedSetOfHandle(handle);
        return set == nullptr ? nullptr : set->GetTextureEntry(IndexOf(handle));
    }
    const int32_t handle = SpriteDatabase_SpriteHandle(id);
    SpriteSet* set = LoadedSetOfHandle(handle);
    const SpriteRecord* record = set == nullptr ? nullptr : set->GetSpriteRecord(IndexOf(handle));
    return record == nullptr ? nullptr : set->GetTextureEntry(record->textureIndex);
}

bool SprMgr_SetSpriteImage(uint32_t id, KaTexture* image) {
    TextureEntry* entry = SprMgr_GetSprite(id);
    if (entry == nullptr) return false;
    entry->overrideTexture = image;
    entry->overridden = 1;
    return true;
}

void SprMgr_ResetSpriteImage(uint32_t id) {
    if (TextureEntry* entry = SprMgr_GetSprite(id)) entry->overridden = 0;
}

void SprMgr_GetSpriteSize(uint32_t id, uint32_t* width, uint32_t* height) {
    const TextureEntry* entry = SprMgr_GetSprite(id);
    if (entry == nullptr) return;
    if (width != nullptr) *width = entry->displayWidth;
    if (height != nullptr) *height = entry->displayHeight;
}

void SprMgr_SetSpriteSize(uint32_t id, uint32_t width, uint32_t height) {
    if (TextureEntry* entry = SprMgr_GetSprite(id)) {
        entry->displayWidth = width;
        entry->displayHeight = height;
    }
}
