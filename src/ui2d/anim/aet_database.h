// The 2D animation database "fs/auth2d/aetdb.bin", its sets (one "aet.bin" per set archive) and the
// game-wide scene ids ((set id << 16) | scene id, of which bits 16-27 carry the set id).
//
// aetdb.bin, little-endian, offsets from the file's first byte:
//   0 setCount u32, 4 set table: setCount entries of 20 bytes
//   set entry   0 set id, 4 name, 8 file name (below "fs/auth2d/"), 12 value, 16 scene list
//   scene list  0 sceneCount, 4 scene entries of 8 bytes: 0 scene id, 4 name
// Strings are NUL-terminated. The reader checks every offset and copies what it needs; a
// malformed file leaves the database empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui2d/anim/aet_format.h"
#include "ui2d/file/ui2d_file.h"

inline constexpr const char* kAetDatabasePath = "fs/auth2d/aetdb.bin";
inline constexpr const char* kAetSetFolder = "fs/auth2d/";

namespace a2d {

struct AetSceneEntry {
    uint32_t key;
    uint32_t value;
    std::string name;
};

struct AetSetInfo {
    uint32_t key = 0;
    std::string name;
    std::string fileName;
    uint32_t value = 0;
    std::vector<AetSceneEntry> scenes;  // sorted by key
};

struct AetSetRecord {
    uint32_t key;
    AetSetInfo info;
};

// One set's "aet.bin", loaded with a reference count.
class Dataset {
public:
    virtual ~Dataset();
    virtual void Init(const AetSetInfo* info);
    virtual void Unload();
    virtual void RequestLoad();
    // True while the load is still running.
    virtual bool UpdateLoad();
    virtual void Release();
    virtual bool IsLoaded() const;
    // Null unless loaded, and for an ordinal at or past the scene count.
    virtual AetScene* GetScene(uint32_t ordinal) const;

    int32_t GetRefCount() const { return m_RefCount; }

private:
    const AetSetInfo* m_Info = nullptr;
    File m_File;
    bool m_Loaded = false;
    uint8_t* m_Data = nullptr;
    int32_t m_RefCount = 0;
};

class AetDatabase {
public:
    void Read();
    // Fills both indexes from an image; false with a message (indexes empty) when malformed.
    bool Parse(const uint8_t* data, uint64_t size);
    void Clear();

    const AetSetInfo* FindSet(uint32_t setId) const;
    const uint32_t* FindScene(uint32_t setId, uint32_t sceneId) const;
    const AetSetInfo* FindSetByOrdinal(uint32_t ordinal) const;

    bool IsLoaded() const { return m_Loaded; }
    const std::vector<AetSetRecord>& ById() const { return m_ById; }
    const std::vector<AetSetRecord>& ByOrdinal() const { return m_ByOrdinal; }

private:
    File m_File;
    bool m_Loaded = false;
    std::vector<AetSetRecord> m_ById;
    std::vector<AetSetRecord> m_ByOrdinal;
};

AetDatabase& GetDatabase();
// The dataset of a set ordinal, null past the datasets.
Dataset* GetDataset(uint32_t ordinal);

void InitDatabase();
void FreeDatabase();
void LoadSet(uint32_t setId);
bool UpdateSetLoad(uint32_t setId);
void ReleaseSet(uint32_t setId);
bool IsSetLoaded(uint32_t setId);
// (set ordinal << 16) | scene ordinal, or -1.
int32_t ResolveSceneId(int32_t sceneId);
AetScene* GetScene(int32_t sceneId);
// An internal scene id back to a game-wide one, -1 when either part is absent.
int32_t ToSceneId(int32_t internalId);

uint32_t GetSetCount();
int32_t GetSetOrdinal(uint32_t setId);
const char* GetSetName(uint32_t setId);
const char* GetSetFileName(uint32_t setId);
int32_t GetSetValue(uint32_t setId);
uint32_t GetSceneCount(uint32_t setId);
const char* GetSceneName(int32_t sceneId);

int32_t GetSetIdByOrdinal(uint32_t ordinal);
const char* GetSetNameByOrdinal(uint32_t ordinal);
const char* GetSetFileNameByOrdinal(uint32_t ordinal);
int32_t GetSetValueByOrdinal(uint32_t ordinal);
uint32_t GetSceneCountByOrdinal(uint32_t ordinal);
const char* GetSceneNameByInternalId(int32_t internalId);

// Queries on a loaded scene; a layer id is looked up with AetScene_FindLayer.
float GetSceneFirstFrame(int32_t sceneId, int32_t layerId);
float GetSceneLastFrame(int32_t sceneId, int32_t layerId);
void CollectLayerIds(int32_t sceneId, std::vector<uint32_t>* ids);
const char* GetLayerName(int32_t sceneId, int32_t layerId);
float GetMarkerFrame(int32_t sceneId, int32_t layerId, int32_t markerId);
void CollectMarkerIds(int32_t sceneId, int32_t layerId, std::vector<uint32_t>* ids);
const char* GetMarkerName(int32_t sceneId, int32_t layerId, int32_t markerId);

}  // namespace a2d
