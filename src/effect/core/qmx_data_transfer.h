// The data-transfer registry: named or numbered objects the game hands to the runtime (the
// graphics library's matrix stack, the standard shader data). The first registration of a key or
// name is kept.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

inline constexpr uint32_t QMX_TAG_DATA_TRANSFER = VoMakeTag("QDTB");

class _qmxDataTransfer : public QmxBase {
public:
    _qmxDataTransfer();
    ~_qmxDataTransfer() override;
    _qmxDataTransfer(const _qmxDataTransfer&) = delete;
    _qmxDataTransfer& operator=(const _qmxDataTransfer&) = delete;

    int32_t RegisterById(void* object, uint32_t key, uint32_t a, uint32_t b);
    // The name is not copied: it must outlive the entry.
    int32_t RegisterByName(void* object, const char* name, uint32_t a, uint32_t b);
    int32_t UnregisterById(uint32_t key);
    int32_t UnregisterByName(const char* name);
    void* FindById(uint32_t key, uint32_t* a, uint32_t* b) const;
    void* FindByName(const char* name, uint32_t* a, uint32_t* b) const;

private:
    struct Entry {
        Entry* previous;
        Entry* next;
        void* object;
        uint32_t key;
        const char* name;
        uint32_t zero;
        uint32_t a;
        uint32_t b;
    };
    static constexpr int32_t kBuckets = 20;
    Entry* FindKeyEntry(uint32_t key) const;
    Entry* FindNameEntry(const char* name) const;
    static int32_t Append(Entry*& head, void* object, uint32_t key, const char* name, uint32_t a, uint32_t b);
    static void Unlink(Entry*& head, Entry* entry);
    static int32_t NameBucket(const char* name);

    Entry* m_KeyBuckets[kBuckets] = {};
    Entry* m_NameBuckets[kBuckets] = {};
};

void QmxCreateDataTransfer();
void QmxDestroyDataTransfer();
_qmxDataTransfer* QmxGetDataTransfer();
int32_t QmxRegisterTransferById(void* object, uint32_t key, uint32_t a, uint32_t b);
int32_t QmxRegisterTransferByName(void* object, const char* name, uint32_t a, uint32_t b);
int32_t QmxUnregisterTransferById(uint32_t key);
int32_t QmxUnregisterTransferByName(const char* name);
void* QmxFindTransferById(uint32_t key, uint32_t* a, uint32_t* b);
void* QmxFindTransferByName(const char* name, uint32_t* a, uint32_t* b);

// Two more names of QmxRegisterTransferByName, with the name and object in the callers' order.
inline int32_t QmxRegisterNamedData(void* record, const char* name, uint32_t a, uint32_t b) {
    return QmxRegisterTransferByName(record, name, a, b);
}
inline int32_t QmxSearchServer_Register(const char* name, void* object, uint32_t a, uint32_t b) {
    return QmxRegisterTransferByName(object, name, a, b);
}
