// The shape every factory dispatcher of the runtime shares: a direct table of factories indexed
// by type id, shared by all dispatchers of one class (made by the first, freed by the last), and
// 20 chained buckets of their own for larger ids. A registration names its type through a
// function that returns the id.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_buffer_heap.h"

using QmxTypeIdFunction = uint32_t (*)();

inline constexpr int32_t QMX_TYPE_BUCKETS = 20;

// Tag is the class's dispatcher: each instantiation has its own shared table.
template <typename Factory, uint32_t kDirectCount, typename Tag>
class QmxTypeDispatcher : public QmxBase {
public:
    struct ChainEntry {
        Factory factory;
        uint32_t typeId;
        ChainEntry* next;
    };

    QmxTypeDispatcher() {
        if (s_Direct == nullptr) {
            s_Direct = static_cast<Factory*>(qmx::BufferAllocZero(uint64_t{sizeof(Factory)} * kDirectCount));
        }
        s_ShareCount++;
        for (ChainEntry*& head : m_Buckets) head = nullptr;
        if (s_Direct == nullptr) AddFlags(QMX_FLAG_FAILED);
    }

    ~QmxTypeDispatcher() override {
        for (ChainEntry*& head : m_Buckets) {
            while (head != nullptr) {
                ChainEntry* next = head->next;
                qmx::BufferFree(head);
                head = next;
            }
        }
        int32_t before = s_ShareCount--;
        if (before == 1 || s_ShareCount < 0) {
            qmx::BufferFree(s_Direct);
            s_Direct = nullptr;
            s_ShareCount = 0;
        }
    }

    QmxTypeDispatcher(const QmxTypeDispatcher&) = delete;
    QmxTypeDispatcher& operator=(const QmxTypeDispatcher&) = delete;

    // Replaces an earlier factory of the id.
    int32_t RegisterDirect(Factory factory, QmxTypeIdFunction typeId) {
        if (IsFailed() || factory == nullptr || typeId == nullptr) return 0;
        uint32_t id = typeId();
        if (id >= kDirectCount) return 0;
        s_Direct[id] = factory;
        return 1;
    }

    // Keeps the first factory of an id.
    int32_t RegisterChained(Factory factory, QmxTypeIdFunction typeId) {
        if (IsFailed() || factory == nullptr || typeId == nullptr) return 0;
        uint32_t id = typeId();
        if (id < kDirectCount) return 0;
        ChainEntry** link = &m_Buckets[id % QMX_TYPE_BUCKETS];
        for (; *link != nullptr; link = &(*link)->next) {
            if ((*link)->typeId == id) return 0;
        }
        ChainEntry* entry = qmx::BufferNewRecord<ChainEntry>();
        if (entry == nullptr) return 0;
        entry->factory = factory;
        entry->typeId = id;
        *link = entry;
        return 1;
    }

    // Null for a failed dispatcher or an id nobody registered.
    Factory FindFactory(uint32_t id) const {
        if (IsFailed()) return nullptr;
        if (id < kDirectCount) return s_Direct[id];
        for (const ChainEntry* entry = m_Buckets[id % QMX_TYPE_BUCKETS]; entry != nullptr; entry = entry->next) {
            if (entry->typeId == id && entry->factory != nullptr) return entry->factory;
        }
        return nullptr;
    }

    static void ResetShareCount() { s_ShareCount = 0; }
    static int32_t GetShareCount() { return s_ShareCount; }
    static const Factory* GetSharedTable() { return s_Direct; }

private:
    ChainEntry* m_Buckets[QMX_TYPE_BUCKETS];

    static inline Factory* s_Direct = nullptr;
    static inline int32_t s_ShareCount = 0;
};
