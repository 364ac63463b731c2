// The resource server keeps loaded resource data under (resource id, group id) and loads queued
// files in the background, one at a time, with one idle poll between two files.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxFile;

inline constexpr uint32_t QMX_TAG_RESOURCE_SERVER = VoMakeTag("QXRS");
// Reads of one request that may fail before the request is dropped.
inline constexpr int32_t QMX_RESOURCE_READ_ATTEMPTS = 3;

class QmxResourceServer : public QmxBase {
public:
    struct Entry {
        void* data;
        uint32_t size;
        uint32_t resourceId;
        int32_t groupId;
        char* name;
        uint32_t flags;  // bit 0: the server owns the data
        Entry* next;
    };

    QmxResourceServer();
    ~QmxResourceServer() override;
    QmxResourceServer(const QmxResourceServer&) = delete;
    QmxResourceServer& operator=(const QmxResourceServer&) = delete;

    // An entry of the same (id, group) is reused in place; null for null data or size 0.
    Entry* Register(void* data, uint32_t size, uint32_t resourceId, const char* name, int32_t groupId);
    int32_t RegisterData(void* data, uint32_t size, uint32_t resourceId, const char* name, int32_t groupId);
    void* Find(uint32_t resourceId, uint32_t* size, int32_t groupId) const;
    // Buckets 0 to 9 in order; a match in a later bucket wins.
    void* FindByName(const char* name, uint32_t* size) const;
    int32_t Remove(uint32_t resourceId, int32_t groupId);
    int32_t QueueLoad(uint32_t resourceId, const char* path, uintptr_t requesterKey, int32_t groupId);
    int32_t IsQueued(uintptr_t requesterKey) const;
    // One step of the loader; once per frame.
    void Poll();
    void Clear();

    const QmxFile* GetLoadingFile() const { return m_Loading; }

private:
    struct Request {
        uint32_t resourceId;
        int32_t groupId;
        char* path;
        uintptr_t requesterKey;
        int32_t failures;
        Request* next;
    };
    static constexpr int32_t kBuckets = 10;
    void FreeEntry(Entry* entry);
    void DropHeadRequest();

    Entry* m_Buckets[kBuckets] = {};
    Request* m_Queue = nullptr;
    QmxFile* m_Loading = nullptr;
    int32_t m_Wait = 0;
};
