/*
 * Turns the 2D animation database into two sorted indexes, one searched by set id and one by set
 * ordinal, and keeps one Dataset per ordinal beside them. InitDatabase has to run before the
 * lookups can find a set: it parses the file first and then builds the datasets, which keep
 * pointers into the ordinal index. Calls that take a game-wide id go through the id index to an
 * ordinal, and the ordinal picks the dataset that loads, counts references or returns a scene.
 * FreeDatabase undoes this in reverse order. Both the indexes and the datasets are globals used
 * without a lock here.
 */
#include "ui2d/anim/aet_database.h"

#include <algorithm>
#include <cstring>

#include "framework/base/vo_debug.h"

namespace a2d {

namespace {

AetDatabase g_AetDatabase;
std::vector<std::unique_ptr<Dataset>> g_AetDatasets;

// Bounds-checked reads of the database image.
class AetDbReader {
public:
    AetDbReader(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}

    // The 64-bit sum cannot wrap for offsets taken from 32-bit file fields. On failure the output
    // keeps its old value.
    bool U32(uint64_t at, uint32_t* out) const {
        if (at + 4 > m_Size) return false;
        std::memcpy(out, m_Data + at, 4);
        return true;
    }
    // Offset 0 counts as no string, since the header lies there. The terminator has to be inside
    // the image, or the read fails with the output untouched.
    bool String(uint32_t at, std::string* out) const {
        if (at == 0 || at >= m_Size) return false;
        const void* end = std::memchr(m_Data + at, 0, m_Size - at);
        if (end == nullptr) return false;
        out->assign(reinterpret_cast<const char*>(m_Data + at), static_cast<const uint8_t*>(end) - (m_Data + at));
        return true;
    }
    // Callers pass a 32-bit offset and a 32-bit count times 20 or 8, so the 64-bit sum cannot
    // wrap.
    bool Fits(uint64_t at, uint64_t bytes) const { return at + bytes <= m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
};

// Binary search, so the vector must be ascending by key. Among equal keys the first is returned.
// The pointer leads into the vector and ends with its contents.
template <class T>
const T* AetFindByKey(const std::vector<T>& sorted, uint32_t key) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key, [](const T& e, uint32_t k) { return e.key < k; });
    return it != sorted.end() && it->key == key ? &*it : nullptr;
}

// Stable, so entries with equal keys stay in file order and AetFindByKey returns the one listed
// first.
template <class T>
void AetSortByKey(std::vector<T>* v) {
    std::stable_sort(v->begin(), v->end(), [](const T& a, const T& b) { return a.key < b.key; });
}

}  // namespace

AetDatabase& GetDatabase() {
    return g_AetDatabase;
}

Dataset* GetDataset(uint32_t ordinal) {
    return ordinal < g_AetDatasets.size() ? g_AetDatasets[ordinal].get() : nullptr;
}

// Stores each set twice with the two numbers swapped: under its id with the ordinal in info.key,
// and under its ordinal with the id there. Set id 0x12 in the fourth entry gives record 0x12 with
// info.key 3, and record 3 with info.key 0x12. Scene entries are swapped in the same way.
bool AetDatabase::Parse(const uint8_t* data, uint64_t size) {
    Clear();
    const AetDbReader in(data, size);
    // Drops the sets gathered so far, so a file that breaks off halfway leaves no partial index.
    auto fail = [this](const char* what, uint64_t index) {
        VoPrintError("a2d: %s is refused: %s (set %llu)\n", kAetDatabasePath, what,
                     static_cast<unsigned long long>(index));
        Clear();
        return false;
    };
    uint32_t setCount = 0;
    uint32_t table = 0;
    if (data == nullptr || !in.U32(0, &setCount) || !in.U32(4, &table)) return fail("the file has no header", 0);
    // Covers the whole table at once, which is why the entry reads in the loop can ignore their
    // results. Three sets need 60 bytes from the table offset on.
    if (setCount != 0 && !in.Fits(table, uint64_t{setCount} * 20)) return fail("the set table runs past the file", 0);
    // Lists of their own hold at most one entry per 8 bytes of the file; sets sharing one list
    // could otherwise ask for far more entries than the file holds.
    uint64_t sceneTotal = 0;
    for (uint32_t d = 0; d < setCount; ++d) {
        const uint64_t entry = table + uint64_t{d} * 20;
        uint32_t setId, nameAt, fileAt, value, listAt, sceneCount = 0, scenesAt = 0;
        in.U32(entry, &setId), in.U32(entry + 4, &nameAt), in.U32(entry + 8, &fileAt);
        in.U32(entry + 12, &value), in.U32(entry + 16, &listAt);
        AetSetInfo byId{d, {}, {}, value, {}};
        if (!in.String(nameAt, &byId.name) || !in.String(fileAt, &byId.fileName)) {
            return fail("a set name runs past the file", d);
        }
        // A list offset of 0 stands for a set without scenes; sceneCount then keeps its 0 and the
        // checks below pass.
        if (listAt != 0 && (!in.U32(listAt, &sceneCount) || !in.U32(uint64_t{listAt} + 4, &scenesAt))) {
            return fail("a scene list runs past the file", d);
        }
        if (sceneCount != 0 && !in.Fits(scenesAt, uint64_t{sceneCount} * 8)) {
            return fail("scene entries run past the file", d);
        }
        sceneTotal += sceneCount;
        // The total runs over all sets read so far: an image of 64 bytes allows 8 entries
        // altogether.
        if (sceneTotal > size / 8) return fail("the scene lists hold more entries than the file", d);
        AetSetInfo byOrdinal{setId, byId.name, byId.fileName, value, {}};
        for (uint32_t j = 0; j < sceneCount; ++j) {
            uint32_t sceneId, sceneNameAt;
            in.U32(scenesAt + uint64_t{j} * 8, &sceneId), in.U32(scenesAt + uint64_t{j} * 8 + 4, &sceneNameAt);
            std::string name;
            if (!in.String(sceneNameAt, &name)) return fail("a scene name runs past the file", d);
            byId.scenes.push_back({sceneId, j, name});
            // The name is moved only here, after byId has taken its copy.
            byOrdinal.scenes.push_back({j, sceneId, std::move(name)});
        }
        // Scene ids may be listed in any order, while byOrdinal.scenes is filled with rising j and
        // is in key order already.
        AetSortByKey(&byId.scenes);
        m_ById.push_back({setId, std::move(byId)});
        m_ByOrdinal.push_back({d, std::move(byOrdinal)});
    }
    AetSortByKey(&m_ById);
    AetSortByKey(&m_ByOrdinal);
    return true;
}

// Blocks the caller until the file request has finished.
void AetDatabase::Read() {
    m_Loaded = false;
    m_File.RequestPlainLoad(kAetDatabasePath, 0);
    m_File.wait();
    const uint8_t* data = m_File.GetData();
    if (data == nullptr) {
        VoPrintError("a2d: %s was not read; there are no 2D animation sets\n", kAetDatabasePath);
        m_File.Release();
        return;
    }
    const bool parsed = Parse(data, m_File.GetLoadedSize());
    // Parse has copied the strings and numbers, so the file buffer is no longer needed.
    m_File.Release();
    // Has to follow Parse, because the Clear inside it resets the flag.
    m_Loaded = parsed;
}

void AetDatabase::Clear() {
    m_ById.clear();
    m_ByOrdinal.clear();
    m_Loaded = false;
}

const AetSetInfo* AetDatabase::FindSet(uint32_t setId) const {
    const AetSetRecord* record = AetFindByKey(m_ById, setId);
    return record != nullptr ? &record->info : nullptr;
}

// Yields the scene's position in its set's list. The pointer leads into the id index and holds
// until the next Clear or Parse.
const uint32_t* AetDatabase::FindScene(uint32_t setId, uint32_t sceneId) const {
    const AetSetInfo* info = FindSet(setId);
    if (info == nullptr) return nullptr;
    const AetSceneEntry* entry = AetFindByKey(info->scenes, sceneId);
    return entry != nullptr ? &entry->value : nullptr;
}

const AetSetInfo* AetDatabase::FindSetByOrdinal(uint32_t ordinal) const {
    const AetSetRecord* record = AetFindByKey(m_ByOrdinal, ordinal);
    return record != nullptr ? &record->info : nullptr;
}

void InitDatabase() {
    g_AetDatabase.Read();
    const auto& byOrdinal = g_AetDatabase.ByOrdinal();
    g_AetDatasets.clear();
    g_AetDatasets.resize(byOrdinal.size());
    for (uint32_t i = 0; i < byOrdinal.size(); ++i) {
        g_AetDatasets[i] = std::make_unique<Dataset>();
        // Ordinals run from 0 without gaps, so the lookup finds every i. The dataset keeps this
        // pointer, so the ordinal index must stay unchanged while datasets are in use.
        g_AetDatasets[i]->Init(g_AetDatabase.FindSetByOrdinal(i));
    }
}

// The datasets go first because they point at set infos that Clear destroys.
void FreeDatabase() {
    for (auto& dataset : g_AetDatasets) dataset->Unload();
    g_AetDatasets.clear();
    g_AetDatabase.Clear();
}

namespace {
Dataset* AetDatasetOfSet(uint32_t setId) {
    const int32_t ordinal = GetSetOrdinal(setId);
    return ordinal < 0 ? nullptr : GetDataset(static_cast<uint32_t>(ordinal));
}
}  // namespace

void LoadSet(uint32_t setId) {
    if (Dataset* dataset = AetDatasetOfSet(setId)) dataset->RequestLoad();
}

// False also covers an unknown set and a load that failed, so IsSetLoaded has to be asked before
// scenes are used.
bool UpdateSetLoad(uint32_t setId) {
    Dataset* dataset = AetDatasetOfSet(setId);
    return dataset != nullptr && dataset->UpdateLoad();
}

void ReleaseSet(uint32_t setId) {
    if (Dataset* dataset = AetDatasetOfSet(setId)) dataset->Release();
}

bool IsSetLoaded(uint32_t setId) {
    Dataset* dataset = AetDatasetOfSet(setId);
    return dataset != nullptr && dataset->IsLoaded();
}

// With set id 0x12 at ordinal 3 and its scene id 5 at list position 2, 0x00120005 becomes
// 0x00030002. Bits 28-31 of the input are ignored.
int32_t ResolveSceneId(int32_t sceneId) {
    const uint32_t id = static_cast<uint32_t>(sceneId);
    const AetSetRecord* record = AetFindByKey(g_AetDatabase.ById(), (id >> 16) & 0xFFFu);
    if (record == nullptr) return -1;
    const AetSceneEntry* entry = AetFindByKey(record->info.scenes, id & 0xFFFFu);
    if (entry == nullptr) return -1;
    return static_cast<int32_t>((record->info.key << 16) | entry->value);
}

AetScene* GetScene(int32_t sceneId) {
    const int32_t internal = ResolveSceneId(sceneId);
    if (internal == -1) return nullptr;
    Dataset* dataset = GetDataset((static_cast<uint32_t>(internal) >> 16) & 0xFFFu);
    return dataset != nullptr ? dataset->GetScene(static_cast<uint32_t>(internal) & 0xFFFFu) : nullptr;
}

// Reads the ordinal index, where keys and values are swapped, so 0x00030002 from the example above
// turns back into 0x00120005.
int32_t ToSceneId(int32_t internalId) {
    const uint32_t id = static_cast<uint32_t>(internalId);
    const AetSetInfo* info = g_AetDatabase.FindSetByOrdinal((id >> 16) & 0xFFFu);
    if (info == nullptr) return -1;
    const AetSceneEntry* entry = AetFindByKey(info->scenes, id & 0xFFFFu);
    if (entry == nullptr) return -1;
    return static_cast<int32_t>((info->key << 16) | entry->value);
}

namespace {
// The text belongs to the database, so callers must not keep the pointer past Clear.
const char* AetNameOf(const AetSetInfo* info) {
    return info != nullptr ? info->name.c_str() : nullptr;
}
const char* AetFileNameOf(const AetSetInfo* info) {
    return info != nullptr ? info->fileName.c_str() : nullptr;
}
int32_t AetValueOf(const AetSetInfo* info) {
    return info != nullptr ? static_cast<int32_t>(info->value) : -1;
}
// The key is an ordinal in infos from FindSet and a set id in those from FindSetByOrdinal, so this
// one helper serves GetSetOrdinal and GetSetIdByOrdinal.
int32_t AetKeyOf(const AetSetInfo* info) {
    return info != nullptr ? static_cast<int32_t>(info->key) : -1;
}
uint32_t AetSceneCountOf(const AetSetInfo* info) {
    return info != nullptr ? static_cast<uint32_t>(info->scenes.size()) : 0;
}
// The name of the scene keyed by the low 16 bits in the set the finder gives for bits 16-27.
template <class FindSet>
const char* AetSceneNameOf(int32_t id, FindSet find) {
    const uint32_t bits = static_cast<uint32_t>(id);
    const AetSetInfo* info = find((bits >> 16) & 0xFFFu);
    const AetSceneEntry* entry = info != nullptr ? AetFindByKey(info->scenes, bits & 0xFFFFu) : nullptr;
    return entry != nullptr ? entry->name.c_str() : nullptr;
}
}  // namespace

// Counts records, so a set id listed twice in the file counts twice.
uint32_t GetSetCount() {
    return static_cast<uint32_t>(g_AetDatabase.ById().size());
}
int32_t GetSetOrdinal(uint32_t setId) {
    return AetKeyOf(g_AetDatabase.FindSet(setId));
}
const char* GetSetName(uint32_t setId) {
    return AetNameOf(g_AetDatabase.FindSet(setId));
}
const char* GetSetFileName(uint32_t setId) {
    return AetFileNameOf(g_AetDatabase.FindSet(setId));
}
int32_t GetSetValue(uint32_t setId) {
    return AetValueOf(g_AetDatabase.FindSet(setId));
}
uint32_t GetSceneCount(uint32_t setId) {
    return AetSceneCountOf(g_AetDatabase.FindSet(setId));
}
// The finder must match the kind of id: scenes are keyed by scene id in the id index and by list
// position in the ordinal index.
const char* GetSceneName(int32_t sceneId) {
    return AetSceneNameOf(sceneId, [](uint32_t set) { return g_AetDatabase.FindSet(set); });
}

int32_t GetSetIdByOrdinal(uint32_t ordinal) {
    return AetKeyOf(g_AetDatabase.FindSetByOrdinal(ordinal));
}
const char* GetSetNameByOrdinal(uint32_t ordinal) {
    return AetNameOf(g_AetDatabase.FindSetByOrdinal(ordinal));
}
const char* GetSetFileNameByOrdinal(uint32_t ordinal) {
    return AetFileNameOf(g_AetDatabase.FindSetByOrdinal(ordinal));
}
int32_t GetSetValueByOrdinal(uint32_t ordinal) {
    return AetValueOf(g_AetDatabase.FindSetByOrdinal(ordinal));
}
uint32_t GetSceneCountByOrdinal(uint32_t ordinal) {
    return AetSceneCountOf(g_AetDatabase.FindSetByOrdinal(ordinal));
}
const char* GetSceneNameByInternalId(int32_t internalId) {
    return AetSceneNameOf(internalId, [](uint32_t ordinal) { return g_AetDatabase.FindSetByOrdinal(ordinal); });
}

}  // namespace a2d
