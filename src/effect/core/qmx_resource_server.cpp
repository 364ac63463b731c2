#include "effect/core/qmx_resource_server.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_log.h"

QmxResourceServer::QmxResourceServer() {
    SetTag(QMX_TAG_RESOURCE_SERVER);
    SetFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
}

QmxResourceServer::~QmxResourceServer() {
    Clear();
}

void QmxResourceServer::FreeEntry(Entry* entry) {
    qmx::BufferFree(entry->name);
    if ((entry->flags & 1u) != 0) qmx::BufferFree(entry->data);
    entry->name = nullptr;
    entry->data = nullptr;
}

QmxResourceServer::Entry* QmxResourceServer::Register(void* data, uint32_t size, uint32_t resourceId,
                                                      const char* name, int32_t groupId) {
    if (data == nullptr || size == 0) return nullptr;
    Entry** link = &m_Buckets[resourceId % kBuckets];
    Entry* entry = nullptr;
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->resourceId == resourceId && (*link)->groupId == groupId) {
            entry = *link;
            break;
        }
    }
    if (entry != nullptr) {
        FreeEntry(entry);
    } else {
        entry = qmx::BufferNewRecord<Entry>();
        if (entry == nullptr) return nullptr;
        *link = entry;
    }
    entry->data = data;
    entry->size = size;
    entry->resourceId = resourceId;
    entry->groupId = groupId;
    entry->name = qmx::BufferCopyText(name != nullptr ? name : "none");
    entry->flags = 0;
    return entry;
}

int32_t QmxResourceServer::RegisterData(void* data, uint32_t size, uint32_t resourceId, const char* name,
                                        int32_t groupId) {
    return Register(data, size, resourceId, name, groupId) != nullptr ? 1 : 0;
}

void* QmxResourceServer::Find(uint32_t resourceId, uint32_t* size, int32_t groupId) const {
    for (Entry* entry = m_Buckets[resourceId % kBuckets]; entry != nullptr; entry = entry->next) {
        if (entry->resourceId == resourceId && entry->groupId == groupId) {
            if (size != nullptr) *size = entry->size;
            return entry->data;
        }
    }
    return nullptr;
}

void* QmxResourceServer::FindByName(const char* name, uint32_t* size) const {
    if (name == nullptr) return nullptr;
    const Entry* found = nullptr;
    for (Entry* head : m_Buckets) {
        for (Entry* entry = head; entry != nullptr; entry = entry->next) {
            if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) {
                found = entry;
                break;
            }
        }
    }
    if (found == nullptr) return nullptr;
    if (size != nullptr) *size = found->size;
    return found->data;
}

int32_t QmxResourceServer::Remove(uint32_t resourceId, int32_t groupId) {
    for (Entry** link = &m_Buckets[resourceId % kBuckets]; *link != nullptr; link = &(*link)->next) {
        Entry* entry = *link;
        if (entry->resourceId != resourceId || entry->groupId != groupId) continue;
        *link = entry->next;
        FreeEntry(entry);
        qmx::BufferFree(entry);
        return 1;
    }
    return 0;
}

int32_t QmxResourceServer::QueueLoad(uint32_t resourceId, const char* path, uintptr_t requesterKey,
                                     int32_t groupId) {
    if (path == nullptr) return 0;
    Request* request = qmx::BufferNewRecord<Request>();
    if (request == nullptr) return 0;
    request->path = qmx::BufferCopyText(path);
    if (request->path == nullptr) {
        qmx::BufferFree(request);
        return 0;
    }
    request->resourceId = resourceId;
    request->groupId = groupId;
    request->requesterKey = requesterKey;
    Request** link = &m_Queue;
    while (*link != nullptr) link = &(*link)->next;
    *link = request;
    AddFlags(QMX_FLAG_BUSY);
    return 1;
}

int32_t QmxResourceServer::IsQueued(uintptr_t requesterKey) const {
    for (const Request* request = m_Queue; request != nullptr; request = request->next) {
        if (request->requesterKey == requesterKey) return 1;
    }
    return 0;
}

void QmxResourceServer::DropHeadRequest() {
    Request* head = m_Queue;
    m_Queue = head->next;
    qmx::BufferFree(head->path);
    qmx::BufferFree(head);
}

void QmxResourceServer::Poll() {
    if (m_Loading != nullptr) {
        if (m_Loading->IsBusy()) return;
        void* data = m_Loading->GetData();
        Request* request = m_Queue;
        if (request != nullptr) {
            uint32_t size = m_Loading->GetLoadedSize();
            void* copy = data != nullptr && size > 0 ? qmx::BufferAlloc(size) : nullptr;
            Entry* entry = nullptr;
            if (copy != nullptr) {
                std::memcpy(copy, data, size);
                entry = Register(copy, size, request->resourceId, request->path, request->groupId);
                if (entry == nullptr) qmx::BufferFree(copy);
            }
            if (entry != nullptr) {
                entry->flags |= 1u;
                DropHeadRequest();
            } else if (++request->failures >= QMX_RESOURCE_READ_ATTEMPTS) {
                QmxLogPrintf("[QMX]Resource %u could not be read from %s.\n", request->resourceId, request->path);
                DropHeadRequest();
            }
        }
        m_Loading->DeleteThis(1);
        m_Loading = nullptr;
        m_Wait = 1;
        return;
    }
    if (m_Queue == nullptr) {
        ClearFlags(QMX_FLAG_BUSY);
        return;
    }
    if (m_Wait > 0) {
        m_Wait--;
        return;
    }
    m_Loading = new QmxFile(m_Queue->path);
    if (m_Loading != nullptr) m_Loading->ReadAsync(nullptr, 0, 0);
}

void QmxResourceServer::Clear() {
    if (m_Loading != nullptr) m_Loading->DeleteThis(1);
    m_Loading = nullptr;
    while (m_Queue != nullptr) DropHeadRequest();
    for (Entry*& head : m_Buckets) {
        while (head != nullptr) {
            Entry* next = head->next;
            FreeEntry(head);
            qmx::BufferFree(head);
            head = next;
        }
    }
}
