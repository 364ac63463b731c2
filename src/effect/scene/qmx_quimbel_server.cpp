/*
 * Keeps values in a five-bucket hash table of linked entries and holds one process-wide pointer to
 * the current server. Register and Lookup pick the bucket by the same remainder, so keys 7 and 12
 * share bucket 2. The server owns its sort manager and the entries, but not what the stored values
 * refer to.
 */
#include "effect/scene/qmx_quimbel_server.h"

#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"

namespace {
QmxQuimbelServer* g_CurrentQuimbelServer = nullptr;
}

QmxQuimbelServer::QmxQuimbelServer(int32_t sortCapacity) {
    SetTag(QMX_TAG_QUIMBEL_SERVER);
    if (sortCapacity != 0) m_SortManager = new QmxQuimbelSortManager(sortCapacity);
    SetFlags(0);
}

QmxQuimbelServer::~QmxQuimbelServer() {
    for (Entry*& head : m_Buckets) {
        while (head != nullptr) {
            Entry* next = head->next;
            qmx::BufferFree(head);
            head = next;
        }
    }
    delete m_SortManager;
}

int32_t QmxQuimbelServer::Register(uintptr_t value, QmxServerKeyFunction key) {
    if (value == 0 || key == nullptr) return 0;
    const uint32_t k = key();
    Entry** link = &m_Buckets[k % QMX_SERVER_BUCKETS];
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->key == k) return 0;
    }
    Entry* entry = qmx::BufferNewRecord<Entry>();
    if (entry == nullptr) return 0;
    *entry = Entry{value, k, nullptr};
    *link = entry;
    return 1;
}

uintptr_t QmxQuimbelServer::Lookup(uint32_t key) const {
    for (const Entry* e = m_Buckets[key % QMX_SERVER_BUCKETS]; e != nullptr; e = e->next) {
        if (e->key == key) return e->value;
    }
    // Zero can only mean a missing key, since Register refuses zero values.
    return 0;
}

int32_t QmxQuimbelServer_SetCurrent(QmxQuimbelServer* server) {
    if (g_CurrentQuimbelServer != nullptr) return 0;
    g_CurrentQuimbelServer = server;
    return 1;
}

void QmxQuimbelServer_ClearCurrent() {
    g_CurrentQuimbelServer = nullptr;
}

QmxQuimbelServer* QmxQuimbelServer_GetCurrent() {
    return g_CurrentQuimbelServer;
}
