/*
 * Holds one set's image in memory from the first request to the last release. RequestLoad starts
 * the read, UpdateLoad has to be polled until it returns false, and IsLoaded then tells whether
 * GetScene can hand out scenes. Scene pointers lead into the image and end with Unload.
 */
#include <cstring>
#include <string>

#include "framework/base/vo_debug.h"
#include "game/memory_category.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/anim/aet_relocate.h"

namespace a2d {

Dataset::~Dataset() {
    Unload();
}

// Resets the fields without freeing anything, so it belongs before the first load.
void Dataset::Init(const AetSetInfo* info) {
    m_Info = info;
    m_Data = nullptr;
    m_Loaded = false;
    m_RefCount = 0;
}

void Dataset::Unload() {
    if (m_Data != nullptr) {
        MemCat_Free(MEMC_SYS, m_Data);
        m_Data = nullptr;
    }
    m_File.Release();
    m_Loaded = false;
    m_RefCount = 0;
}

void Dataset::RequestLoad() {
    // Further requests only raise the count, even after a failed load; a new read needs a Release
    // down to zero first.
    if (m_RefCount > 0) {
        ++m_RefCount;
        return;
    }
    if (m_Info != nullptr && !m_Info->scenes.empty()) {
        const std::string archive = kAetSetFolder + m_Info->fileName;
        m_File.RequestLoad(archive.c_str(), "aet.bin", MEMC_SYS, true);
        m_Loaded = false;
    }
    m_RefCount = 1;
}

bool Dataset::UpdateLoad() {
    if (m_Loaded) return false;
    if (m_File.IsBusy()) return true;
    const uint8_t* loaded = m_File.GetData();
    const uint32_t size = m_File.GetLoadedSize();
    const char* label = m_Info != nullptr ? m_Info->name.c_str() : "?";
    if (loaded == nullptr) {
        m_File.Release();
        return false;
    }
    if (size < 8) {
        VoPrintError("a2d: set %s is refused: aet.bin of %u bytes has no header\n", label, size);
        m_File.Release();
        return false;
    }
    auto* block = static_cast<uint8_t*>(MemCat_Alloc(MEMC_SYS, size, label));
    if (block == nullptr) {
        VoPrintError("a2d: set %s: no memory for aet.bin of %u bytes\n", label, size);
        m_File.Release();
        return false;
    }
    // The image moves into a block owned by this dataset, since the file buffer is released before
    // relocation.
    std::memcpy(block, loaded, size);
    m_File.Release();
    if (!AetImage_Relocate(block, size, label)) {
        MemCat_Free(MEMC_SYS, block);
        return false;
    }
    m_Data = block;
    m_Loaded = true;
    return false;
}

// A count of 1 or 0 unloads at once.
void Dataset::Release() {
    if (m_RefCount > 1) {
        --m_RefCount;
        return;
    }
    Unload();
}

bool Dataset::IsLoaded() const {
    return m_Loaded;
}

AetScene* Dataset::GetScene(uint32_t ordinal) const {
    if (!IsLoaded()) return nullptr;
    uint32_t count;
    uint32_t table;
    std::memcpy(&count, m_Data, 4);
    std::memcpy(&table, m_Data + 4, 4);
    if (ordinal >= count) return nullptr;
    // The table word is an arena offset, not an offset from m_Data.
    const auto* entries = static_cast<const Ptr32<AetScene>*>(arena::AtOffset(table));
    return entries[ordinal].get();
}

}  // namespace a2d
