#include "effect/core/qmx_data_transfer.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"

namespace {
_qmxDataTransfer* g_DataTransfer = nullptr;
}

_qmxDataTransfer::_qmxDataTransfer() {
    SetTag(QMX_TAG_DATA_TRANSFER);
}

_qmxDataTransfer::~_qmxDataTransfer() {
    for (int32_t i = 0; i < kBuckets; ++i) {
        while (m_KeyBuckets[i] != nullptr) Unlink(m_KeyBuckets[i], m_KeyBuckets[i]);
        while (m_NameBuckets[i] != nullptr) Unlink(m_NameBuckets[i], m_NameBuckets[i]);
    }
}

int32_t _qmxDataTransfer::NameBucket(const char* name) {
    return static_cast<uint8_t>(name[0]) % kBuckets;
}

_qmxDataTransfer::Entry* _qmxDataTransfer::FindKeyEntry(uint32_t key) const {
    for (Entry* entry = m_KeyBuckets[key % kBuckets]; entry != nullptr; entry = entry->next) {
        if (entry->key == key) return entry;
    }
    return nullptr;
}

_qmxDataTransfer::Entry* _qmxDataTransfer::FindNameEntry(const char* name) const {
    if (name == nullptr) return nullptr;
    for (Entry* entry = m_NameBuckets[NameBucket(name)]; entry != nullptr; entry = entry->next) {
        if (std::strcmp(entry->name, name) == 0) return entry;
    }
    return nullptr;
}

int32_t _qmxDataTransfer::Append(Entry*& head, void* object, uint32_t key, const char* name, uint32_t a,
                                 uint32_t b) {
    Entry* entry = qmx::BufferNewRecord<Entry>();
    if (entry == nullptr) return 0;
    *entry = {nullptr, nullptr, object, key, name, 0, a, b};
    Entry** link = &head;
    while (*link != nullptr) {
        entry->previous = *link;
        link = &(*link)->next;
    }
    *link = entry;
    return 1;
}

void _qmxDataTransfer::Unlink(Entry*& head, Entry* entry) {
    (entry->previous != nullptr ? entry->previous->next : head) = entry->next;
    if (entry->next != nullptr) entry->next->previous = entry->previous;
    qmx::BufferFree(entry);
}

int32_t _qmxDataTransfer::RegisterById(void* object, uint32_t key, uint32_t a, uint32_t b) {
    if (object == nullptr || FindKeyEntry(key) != nullptr) return 0;
    return Append(m_KeyBuckets[key % kBuckets], object, key, nullptr, a, b);
}

int32_t _qmxDataTransfer::RegisterByName(void* object, const char* name, uint32_t a, uint32_t b) {
    if (object == nullptr || name == nullptr || FindNameEntry(name) != nullptr) return 0;
    return Append(m_NameBuckets[NameBucket(name)], object, 0, name, a, b);
}

int32_t _qmxDataTransfer::UnregisterById(uint32_t key) {
    Entry* entry = FindKeyEntry(key);
    if (entry == nullptr) return 0;
    Unlink(m_KeyBuckets[key % kBuckets], entry);
    return 1;
}

int32_t _qmxDataTransfer::UnregisterByName(const char* name) {
    Entry* entry = FindNameEntry(name);
    if (entry == nullptr) return 0;
    Unlink(m_NameBuckets[NameBucket(name)], entry);
    return 1;
}

void* _qmxDataTransfer::FindById(uint32_t key, uint32_t* a, uint32_t* b) const {
    Entry* entry = FindKeyEntry(key);
    if (entry == nullptr) return nullptr;
    if (a != nullptr) *a = entry->a;
    if (b != nullptr) *b = entry->b;
    return entry->object;
}

void* _qmxDataTransfer::FindByName(const char* name, uint32_t* a, uint32_t* b) const {
    Entry* entry = FindNameEntry(name);
    if (entry == nullptr) return nullptr;
    if (a != nullptr) *a = entry->a;
    if (b != nullptr) *b = entry->b;
    return entry->object;
}

void QmxCreateDataTransfer() {
    if (g_DataTransfer == nullptr) g_DataTransfer = new _qmxDataTransfer();
}

void QmxDestroyDataTransfer() {
    if (g_DataTransfer != nullptr) g_DataTransfer->DeleteThis(1);
    g_DataTransfer = nullptr;
}

_qmxDataTransfer* QmxGetDataTransfer() {
    return g_DataTransfer;
}

int32_t QmxRegisterTransferById(void* object, uint32_t key, uint32_t a, uint32_t b) {
    return g_DataTransfer != nullptr ? g_DataTransfer->RegisterById(object, key, a, b) : 0;
}

int32_t QmxRegisterTransferByName(void* object, const char* name, uint32_t a, uint32_t b) {
    return g_DataTransfer != nullptr ? g_DataTransfer->RegisterByName(object, name, a, b) : 0;
}

int32_t QmxUnregisterTransferById(uint32_t key) {
    return g_DataTransfer != nullptr ? g_DataTransfer->UnregisterById(key) : 0;
}

int32_t QmxUnregisterTransferByName(const char* name) {
    return g_DataTransfer != nullptr ? g_DataTransfer->UnregisterByName(name) : 0;
}

void* QmxFindTransferById(uint32_t key, uint32_t* a, uint32_t* b) {
    return g_DataTransfer != nullptr ? g_DataTransfer->FindById(key, a, b) : nullptr;
}

void* QmxFindTransferByName(const char* name, uint32_t* a, uint32_t* b) {
    return g_DataTransfer != nullptr ? g_DataTransfer->FindByName(name, a, b) : nullptr;
}
