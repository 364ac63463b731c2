/*
 * Loads a sprite set's records and textures from its archive and shares them by reference count.
 * The first request starts two file reads, and UpdateLoad must then be called until it answers
 * false. Each file is taken once when its read ends, and its half is marked loaded even on
 * failure, so waiting always has an end once the reads do. The getters answer null until the set
 * is loaded, and the last release frees everything.
 */
#include "ui2d/sprite/sprite_set.h"

#include <cstring>
#include <string>

#include "framework/base/vo_debug.h"
#include "game/memory_category.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "ui2d/file/farc_index.h"
#include "ui2d/sprite/texture_cache.h"

namespace {

uint32_t ReadLe32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

}  // namespace

// Offsets count from the start of the data. Records are gathered in a temporary vector, so a bad
// offset halfway leaves the caller's list empty and not partly filled.
bool SpriteSet_ParseSprites(const uint8_t* data, uint64_t size, std::vector<SpriteRecord>* records) {
    records->clear();
    if (data == nullptr || size < 12) {
        VoPrintError("SpriteSet: sprite.bin of %llu bytes has no header\n",
                     static_cast<unsigned long long>(size));
        return false;
    }
    const uint32_t count = ReadLe32(data + 4);
    const uint32_t table = ReadLe32(data + 8);
    // Checked in 64 bits so the sum cannot wrap, and before the vector is sized from the file's
    // own count.
    if (uint64_t{table} + 4 * uint64_t{count} > size) {
        VoPrintError("SpriteSet: table of %u sprites at %u runs past sprite.bin\n", count, table);
        return false;
    }
    std::vector<SpriteRecord> read(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = ReadLe32(data + table + 4 * uint64_t{i});
        if (uint64_t{at} + sizeof(SpriteRecord) > size) {
            VoPrintError("SpriteSet: sprite record %u at %u runs past sprite.bin\n", i, at);
            return false;
        }
        std::memcpy(&read[i], data + at, sizeof(SpriteRecord));
    }
    *records = std::move(read);
    return true;
}

// True only for the caller that takes the first reference; later ones join the load already made
// or under way.
bool SpriteSet::RequestLoad() {
    if (m_RefCount != 0) {
        ++m_RefCount;
        return false;
    }
    m_RefCount = 1;
    if (m_Info == nullptr || m_Info->sprites.empty()) {
        // Nothing to load: the set counts as loaded and empty, so that waiting for it ends.
        m_SpritesLoaded = m_TexturesLoaded = true;
        return true;
    }
    const std::string archive = kSpriteFolder + m_Info->fileName;
    m_SpriteFile.RequestLoad(archive.c_str(), "sprite.bin", MEMC_SYS, true);
    m_TextureFile.RequestLoad(archive.c_str(), "texture.farc", MEMC_SYS, true);
    m_SpritesLoaded = m_TexturesLoaded = false;
    return true;
}

void SpriteSet::TakeSprites() {
    if (m_SpriteFile.GetState() == kFileFailed) {
        VoPrintError("SpriteSet: sprite.bin of %s did not load; the set has no sprites\n",
                     m_Info->fileName.c_str());
    } else {
        SpriteSet_ParseSprites(m_SpriteFile.GetData(), m_SpriteFile.GetLoadedSize(), &m_Sprites);
    }
    // The records are copies by now, so the file's buffer can go.
    m_SpriteFile.Release();
    m_SpritesLoaded = true;
}

void SpriteSet::TakeTextures() {
    if (m_TextureFile.GetState() == kFileFailed) {
        VoPrintError("SpriteSet: texture.farc of %s did not load; the set has no textures\n",
                     m_Info->fileName.c_str());
        m_TextureFile.Release();
        m_TexturesLoaded = true;
        return;
    }
    FarcIndex index;
    const uint64_t size = m_TextureFile.GetLoadedSize();
    index.Parse(m_TextureFile.GetData(), size, size);
    // The info must come from the by-slot table, where the first word is the set id and an item's
    // second word its local id.
    const uint32_t setId = m_Info->first;
    std::vector<uint32_t> keys;
    for (const SpriteItem& item : m_Info->textures) {
        // Bit 28 lies just above the 28 bits of a database id, so these keys never equal a plain
        // id: set 3 with local id 0x10001 gives 0x10070001.
        keys.push_back((1u << 28) | (setId << kSpriteIdShift) | item.second);
    }
    const std::vector<FarcEntry>& members = index.Entries();
    // Images and textures are paired by position alone, so the counts must agree before any image
    // is loaded.
    if (m_Textures.empty() && keys.size() == members.size()) {
        // Filling with null keeps the positions right when an image is skipped; GetTextureEntry
        // then answers null for that index.
        m_Textures.assign(keys.size(), nullptr);
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].inflatedSize != 0) continue;  // a compressed image makes no texture
            const std::string source = m_Info->fileName + " image " + members[i].name;
            const d3d9::TextureSourceScope named(source.c_str());
            m_Textures[i] =
                TextureCache_LoadImage(keys[i], index.Data() + members[i].offset, members[i].storedSize);
        }
    } else if (keys.size() != members.size()) {
        VoPrintError("SpriteSet: texture.farc of %s holds %zu images for %zu textures\n",
                     m_Info->fileName.c_str(), members.size(), keys.size());
    }
    index.Reset();
    m_TextureFile.Release();
    m_TexturesLoaded = true;
}

// A file neither busy nor idle has finished or failed, and either way it is taken. True means the
// set is still not loaded.
bool SpriteSet::UpdateLoad() {
    if (!m_SpritesLoaded && !m_SpriteFile.IsBusy() && !m_SpriteFile.IsIdle()) TakeSprites();
    if (!m_TexturesLoaded && !m_TextureFile.IsBusy() && !m_TextureFile.IsIdle()) TakeTextures();
    return !IsLoaded();
}

void SpriteSet::Release() {
    // A release without a reference is ignored, so the count cannot pass below zero.
    if (m_RefCount == 0) return;
    if (--m_RefCount == 0) Clear();
}

// Drops the set whatever the count, so calling it directly also ends the references others hold.
void SpriteSet::Clear() {
    m_Sprites.clear();
    m_SpriteFile.Release();
    for (TextureEntry* entry : m_Textures) TextureCache_Release(entry);
    m_Textures.clear();
    m_TextureFile.Release();
    m_SpritesLoaded = m_TexturesLoaded = false;
    m_RefCount = 0;
}

const SpriteRecord* SpriteSet::GetSpriteRecord(uint32_t index) const {
    if (!IsLoaded() || index >= m_Sprites.size()) return nullptr;
    // Points into the set's own vector, so it is good only until the set is cleared.
    return &m_Sprites[index];
}

TextureEntry* SpriteSet::GetTextureEntry(uint32_t index) const {
    if (!IsLoaded() || index >= m_Textures.size()) return nullptr;
    return m_Textures[index];
}
