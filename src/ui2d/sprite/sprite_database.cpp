/*
 * Parses the sprite database file and answers lookups between ids, runtime handles and names. Each
 * set is stored twice, in a table sorted by set id and in one sorted by slot, with its item pairs
 * mirrored to match. Once both tables are sorted, a flat index from id to handle is built from the
 * first. The lookups are binary searches over these arrays in the one global database, so they
 * depend on the order the parse leaves. Any fault in the file abandons the parse and empties the
 * database.
 */
#include "ui2d/sprite/sprite_database.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "framework/base/vo_debug.h"

namespace {

// The lookups below read only this instance, while the parse fills whichever database it is given.
SpriteDatabase g_database;

// Bounds-checked reads of the database file.
class DbReader {
public:
    // Keeps only a pointer to the bytes; names are copied out as strings, so the buffer need last
    // no longer than the parse.
    DbReader(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}

    bool Word(uint64_t offset, uint32_t* value) const {
        // Offsets derive from 32-bit fields, so this 64-bit sum cannot wrap. The copy allows for
        // unaligned offsets but keeps the host's byte order, which must be little-endian like the
        // file.
        if (offset + 4 > m_Size) return false;
        std::memcpy(value, m_Data + offset, 4);
        return true;
    }
    uint64_t Size() const { return m_Size; }
    // Subtracting avoids a sum that could wrap. An empty range exactly at the end of the file
    // passes, so a list of no items may point there.
    bool Range(uint64_t offset, uint64_t bytes) const { return offset <= m_Size && bytes <= m_Size - offset; }
    bool String(uint64_t offset, std::string* text) const {
        // Even an empty name needs its NUL byte inside the file, so an offset equal to the size
        // fails; the search for the NUL stops at the last byte.
        if (offset >= m_Size) return false;
        const char* start = reinterpret_cast<const char*>(m_Data + offset);
        const void* nul = std::memchr(start, '\0', static_cast<size_t>(m_Size - offset));
        if (nul == nullptr) return false;
        text->assign(start, static_cast<const char*>(nul));
        return true;
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
};

// Returns false so that a caller can report and fail in one statement. Each format must take
// exactly two 32-bit values.
bool Fail(const char* format, uint32_t a, uint32_t b) {
    VoPrintError(format, a, b);
    return false;
}

// Reads one list into both copies; textures carry bit 16 in their local ids, sprites do not.
// itemTotal counts the items of every list read so far: lists of their own hold at most one item
// per 8 bytes of the file, and sets sharing one list could otherwise ask for far more.
bool ReadList(const DbReader& file, uint32_t listOffset, bool textures, uint32_t setId, SpriteSetInfo* byId,
              SpriteSetInfo* bySlot, uint64_t* itemTotal) {
    uint32_t count = 0;
    uint32_t items = 0;
    if (!file.Word(listOffset, &count) || !file.Word(uint64_t{listOffset} + 4, &items)) {
        return Fail("SpriteDatabase: list of set %u at %u lies outside the file\n", setId, listOffset);
    }
    if (!file.Range(items, uint64_t{count} * 8)) {
        return Fail("SpriteDatabase: %u items of set %u run past the file\n", count, setId);
    }
    *itemTotal += count;
    // An 800-byte file allows 100 items in all: three lists pointing at the same 40 items pass at
    // 40 and 80 and fail at 120.
    if (*itemTotal > file.Size() / 8) {
        return Fail("SpriteDatabase: the lists hold more items than the file (%u more in set %u)\n", count, setId);
    }
    std::vector<SpriteItem>& idList = textures ? byId->textures : byId->sprites;
    std::vector<SpriteItem>& slotList = textures ? bySlot->textures : bySlot->sprites;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t localId = 0;
        uint32_t nameOffset = 0;
        // The results need no test, as the range check above covers the whole item array.
        file.Word(uint64_t{items} + 8 * i, &localId);
        file.Word(uint64_t{items} + 8 * i + 4, &nameOffset);
        // Textures take 0x10000 to 0x1FFFF and sprites 0 to 0xFFFF, so the two kinds never share a
        // combined id.
        const bool valid = textures ? (localId & ~kSpriteLocalMask) == 0 && (localId & kTextureIdBit) != 0
                                    : localId < kTextureIdBit;
        if (!valid) return Fail("SpriteDatabase: local id 0x%X of set %u is out of range\n", localId, setId);
        std::string name;
        if (!file.String(nameOffset, &name)) {
            return Fail("SpriteDatabase: name at %u of set %u runs past the file\n", nameOffset, setId);
        }
        // The item at position 3 with local id 0x10005 is stored as {0x10005, 3} here and {3,
        // 0x10005} below. The name is copied first and moved second; the other order would leave
        // this list an empty name.
        idList.push_back({localId, i, name});
        slotList.push_back({i, localId, std::move(name)});
    }
    auto byFirst = [](const SpriteItem& a, const SpriteItem& b) { return a.first < b.first; };
    // A stable sort keeps repeated local ids in file order, so the searches find the one listed
    // first.
    std::stable_sort(idList.begin(), idList.end(), byFirst);
    std::stable_sort(slotList.begin(), slotList.end(), byFirst);
    return true;
}

// The id-to-handle index. A set id or local id given twice answers with its first entry, as the
// searches of the sorted lists do; set ids below the limit and local ids below 2^17 keep the
// combined ids ascending in the lists' order (textures carry bit 16: a set's follow its sprites).
void IndexHandles(SpriteDatabase* database) {
    std::vector<std::pair<uint32_t, int32_t>>& index = database->handleOfId;
    index.clear();
    const std::pair<uint32_t, SpriteSetInfo>* previous = nullptr;
    for (const auto& entry : database->bySetId) {
        // Sorting has put equal set ids side by side, so comparing with the previous entry is
        // enough to drop the later ones.
        if (previous != nullptr && previous->first == entry.first) continue;
        previous = &entry;
        const uint32_t slot = entry.second.first;
        for (const std::vector<SpriteItem>* list : {&entry.second.sprites, &entry.second.textures}) {
            for (size_t i = 0; i < list->size(); ++i) {
                const SpriteItem& item = (*list)[i];
                if (i > 0 && (*list)[i - 1].first == item.first) continue;
                // Set 3 in slot 1 with local id 5 at position 2 gives id (3 << 17) | 5 = 393221
                // and handle (1 << 17) | 2 = 131074.
                index.emplace_back((entry.first << kSpriteIdShift) | item.first,
                                   static_cast<int32_t>((slot << kSpriteIdShift) | item.second));
            }
        }
    }
}

bool ReadDatabase(const DbReader& file, SpriteDatabase* database) {
    uint32_t setCount = 0;
    uint32_t table = 0;
    if (!file.Word(0, &setCount) || !file.Word(4, &table)) {
        return Fail("SpriteDatabase: file too short for its header (%u, %u)\n", 0, 8);
    }
    // This also bounds setCount by the file's size before the loop relies on it.
    if (!file.Range(table, uint64_t{setCount} * 20)) {
        return Fail("SpriteDatabase: %u sets at %u run past the file\n", setCount, table);
    }
    uint64_t itemTotal = 0;
    for (uint32_t slot = 0; slot < setCount; ++slot) {
        const uint64_t entry = uint64_t{table} + 20 * uint64_t{slot};
        uint32_t fields[5] = {};  // the range check above keeps every read inside the file
        for (int i = 0; i < 5; ++i) file.Word(entry + 4 * i, &fields[i]);
        const uint32_t setId = fields[0];
        // With 11 bits of set id above 17 local bits, the largest id is 0x0FFFFFFF. It stays
        // positive as an int32_t, which leaves -1 free to mean absent.
        if (setId >= kSpriteSetIdLimit)
            return Fail("SpriteDatabase: set id %u of slot %u is out of range\n", setId, slot);
        SpriteSetInfo byId;
        SpriteSetInfo bySlot;
        if (!file.String(fields[1], &byId.name) || !file.String(fields[2], &byId.fileName)) {
            return Fail("SpriteDatabase: names of set %u (slot %u) run past the file\n", setId, slot);
        }
        bySlot.name = byId.name;
        bySlot.fileName = byId.fileName;
        if (!ReadList(file, fields[3], false, setId, &byId, &bySlot, &itemTotal) ||
            !ReadList(file, fields[4], true, setId, &byId, &bySlot, &itemTotal)) {
            return false;
        }
        // The two copies cross over: the one found by set id holds the slot, and the one found by
        // slot holds the set id.
        byId.first = slot;
        bySlot.first = setId;
        database->bySetId.emplace_back(setId, std::move(byId));
        database->bySlot.emplace_back(slot, std::move(bySlot));
    }
    auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(database->bySetId.begin(), database->bySetId.end(), byKey);
    std::stable_sort(database->bySlot.begin(), database->bySlot.end(), byKey);
    // Must follow the sorts, because dropping duplicates and keeping the index ascending both rely
    // on sorted tables.
    IndexHandles(database);
    return true;
}

// The lower bound lands on the first of several equal keys, so a repeated set id answers with the
// set earliest in the file.
const SpriteSetInfo* Lookup(const std::vector<std::pair<uint32_t, SpriteSetInfo>>& table, uint32_t key) {
    auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const std::pair<uint32_t, SpriteSetInfo>& e, uint32_t k) { return e.first < k; });
    return it != table.end() && it->first == key ? &it->second : nullptr;
}

const SpriteItem* LookupItem(const std::vector<SpriteItem>& items, uint32_t key) {
    auto it = std::lower_bound(items.begin(), items.end(), key,
                               [](const SpriteItem& e, uint32_t k) { return e.first < k; });
    return it != items.end() && it->first == key ? &*it : nullptr;
}

// The by-id item of a database id, checking its kind.
const SpriteItem* ItemOfId(uint32_t id, bool texture, uint32_t* slot) {
    if (((id & kTextureIdBit) != 0) != texture) return nullptr;
    const SpriteSetInfo* info = Lookup(g_database.bySetId, id >> kSpriteIdShift);
    if (info == nullptr) return nullptr;
    if (slot != nullptr) *slot = info->first;
    // The mask keeps bit 16, which the texture lists also hold in their local ids.
    return LookupItem(texture ? info->textures : info->sprites, id & kSpriteLocalMask);
}

// The by-slot item of a runtime handle.
const SpriteItem* ItemOfHandle(uint32_t handle, bool texture, uint32_t* setId) {
    // A handle carries no mark of its kind: the same number can name a sprite and a texture of one
    // set, and the caller's flag chooses the list.
    const SpriteSetInfo* info = Lookup(g_database.bySlot, handle >> kSpriteIdShift);
    if (info == nullptr) return nullptr;
    if (setId != nullptr) *setId = info->first;
    return LookupItem(texture ? info->textures : info->sprites, handle & kSpriteLocalMask);
}

// One search of the flat index replaces the set and item searches; an id that is absent or of the
// other kind gives -1.
int32_t HandleOf(uint32_t id, bool texture) {
    if (((id & kTextureIdBit) != 0) != texture) return -1;
    const std::vector<std::pair<uint32_t, int32_t>>& index = g_database.handleOfId;
    auto it = std::lower_bound(index.begin(), index.end(), id,
                               [](const std::pair<uint32_t, int32_t>& e, uint32_t k) { return e.first < k; });
    return it != index.end() && it->first == id ? it->second : -1;
}

// The way back from HandleOf: handle 131074 finds slot 1, whose set id is 3, and position 2, whose
// local id is 5, giving 393221 again.
int32_t IdOfHandle(uint32_t handle, bool texture) {
    uint32_t setId = 0;
    const SpriteItem* item = ItemOfHandle(handle, texture, &setId);
    return item == nullptr ? -1 : static_cast<int32_t>((setId << kSpriteIdShift) | item->second);
}

}  // namespace

// Clears first because reading appends to the tables.
bool SpriteDatabase_Parse(const uint8_t* data, uint64_t size, SpriteDatabase* database) {
    SpriteDatabase_Clear(database);
    if (data == nullptr) return Fail("SpriteDatabase: no data (%u, %u)\n", 0, 0);
    if (!ReadDatabase(DbReader(data, size), database)) {
        // Sets read before the fault are already in the tables, so they are dropped here.
        SpriteDatabase_Clear(database);
        return false;
    }
    return true;
}

void SpriteDatabase_Clear(SpriteDatabase* database) {
    database->bySetId.clear();
    database->bySlot.clear();
    database->handleOfId.clear();
}

// Parsing or clearing through this reference ends the life of the pointers handed out by the find
// and name functions.
SpriteDatabase& SpriteDatabase_Get() {
    return g_database;
}

const SpriteSetInfo* SpriteDatabase_FindBySetId(uint32_t setId) {
    return Lookup(g_database.bySetId, setId);
}

const SpriteSetInfo* SpriteDatabase_FindBySlot(uint32_t slot) {
    return Lookup(g_database.bySlot, slot);
}

// For a set id given twice, this is the slot of its first entry.
int32_t SpriteDatabase_SlotOfSet(uint32_t setId) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySetId(setId);
    return info == nullptr ? -1 : static_cast<int32_t>(info->first);
}

int32_t SpriteDatabase_SetOfSlot(uint32_t slot) {
    const SpriteSetInfo* info = SpriteDatabase_FindBySlot(slot);
    return info == nullptr ? -1 : static_cast<int32_t>(info->first);
}

int32_t SpriteDatabase_SpriteHandle(uint32_t spriteId) {
    return HandleOf(spriteId, false);
}

int32_t SpriteDatabase_TextureHandle(uint32_t textureId) {
    return HandleOf(textureId, true);
}

int32_t SpriteDatabase_SpriteIdOfHandle(uint32_t handle) {
    return IdOfHandle(handle, false);
}

int32_t SpriteDatabase_TextureIdOfHandle(uint32_t handle) {
    return IdOfHandle(handle, true);
}

// The text belongs to the stored item, so the pointer lasts only until the database is next parsed
// or cleared.
const char* SpriteDatabase_SpriteName(uint32_t spriteId) {
    const SpriteItem* item = ItemOfId(spriteId, false, nullptr);
    return item == nullptr ? nullptr : item->name.c_str();
}

const char* SpriteDatabase_TextureName(uint32_t textureId) {
    const SpriteItem* item = ItemOfId(textureId, true, nullptr);
    return item == nullptr ? nullptr : item->name.c_str();
}

// Goes through the by-slot table, so a handle from an earlier parse may name another item after a
// new one.
const char* SpriteDatabase_SpriteNameOfHandle(uint32_t handle) {
    const SpriteItem* item = ItemOfHandle(handle, false, nullptr);
    return item == nullptr ? nullptr : item->name.c_str();
}

const char* SpriteDatabase_TextureNameOfHandle(uint32_t handle) {
    const SpriteItem* item = ItemOfHandle(handle, true, nullptr);
    return item == nullptr ? nullptr : item->name.c_str();
}
