// A doubly linked list of registered objects under ascending ids, as the file and search servers
// keep their accessors and searchers. Entries come from the buffer heap; the objects are not owned.
#pragma once

#include <cstdint>

#include "effect/core/qmx_buffer_heap.h"

template <typename T>
class QmxIdList {
public:
    QmxIdList() = default;
    ~QmxIdList() { Clear(); }
    QmxIdList(const QmxIdList&) = delete;
    QmxIdList& operator=(const QmxIdList&) = delete;

    // Pre-increments the last id; 0 when no entry can be had (the id is used up all the same).
    int32_t Register(T* object) {
        int32_t id = ++m_LastId;
        Entry* entry = qmx::BufferNewRecord<Entry>();
        if (entry == nullptr) return 0;
        entry->object = object;
        entry->id = id;
        entry->previous = m_Tail;
        if (m_Tail != nullptr)
            m_Tail->next = entry;
        else
            m_Head = entry;
        m_Tail = entry;
        return id;
    }

    void Unregister(int32_t id) {
        for (Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
            if (entry->id != id) continue;
            (entry->previous != nullptr ? entry->previous->next : m_Head) = entry->next;
            (entry->next != nullptr ? entry->next->previous : m_Tail) = entry->previous;
            qmx::BufferFree(entry);
            return;
        }
    }

    template <typename Visit>
    void ForEach(Visit visit) const {
        for (Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
            if (entry->object != nullptr) visit(entry->object);
        }
    }

    void Clear() {
        while (m_Head != nullptr) {
            Entry* next = m_Head->next;
            qmx::BufferFree(m_Head);
            m_Head = next;
        }
        m_Tail = nullptr;
    }

private:
    struct Entry {
        T* object;
        int32_t id;
        Entry* previous;
        Entry* next;
    };
    Entry* m_Head = nullptr;
    Entry* m_Tail = nullptr;
    int32_t m_LastId = 0;
};
