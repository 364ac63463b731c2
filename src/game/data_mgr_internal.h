// The data manager's records, shared by its query and load halves.
#pragma once

#include <cstdint>

#include "game/bank_names.h"

class KaContainer;
class KaObject3D;
class KaTexture;
class VoFile;
class VoHeap;

namespace datamgr {

struct BankEntry {
    KaContainer* object;
    int32_t kind;
};

struct BankInstance {
    KaObject3D* object;
    int16_t modelEntry;
    int16_t tableEntry;
};

struct BankRecord {
    int32_t entryCount;
    BankEntry* entries;
    int32_t modelCount;
    BankInstance* instances;
    uint32_t state;  // bits 0-2 state, bits 3-10 reference count
    const void* shaderOptions;
    void* image;  // the file image in the bank heap, freed with the bank
};

struct Manager {
    int32_t jobType = 0;
    int32_t jobArgument = 0;
    int32_t step = -1;
    VoFile* file = nullptr;
    int16_t bank = 0;
    bool modelFlag = false;
    BankRecord* record = nullptr;
    uint8_t* container = nullptr;
    uint64_t imageSize = 0;
    uint32_t listCount = 0;
    uint32_t listEntries = 0;
    uint32_t list = 0;
    uint32_t index = 0;
    uint32_t running = 0;
    KaTexture* listTextures = nullptr;
    uint32_t listFirst = 0;
    uint32_t tablesSeen = 0;
    void* heapBlock = nullptr;
    VoHeap* heap = nullptr;
    bool freeingAll = false;
    BankRecord banks[BANK_COUNT] = {};
};

extern Manager* g_DataMgr;

inline uint32_t StateOf(const BankRecord& r) { return r.state & 7u; }
inline int32_t RefCountOf(const BankRecord& r) { return static_cast<int32_t>((r.state >> 3) & 0xFFu); }
inline void SetState(BankRecord& r, uint32_t state) { r.state = (r.state & ~7u) | (state & 7u); }
inline void SetRefCount(BankRecord& r, int32_t count) {
    r.state = (r.state & ~(0xFFu << 3)) | ((static_cast<uint32_t>(count) & 0xFFu) << 3);
}

// Releases every object, instance and the image of a bank and leaves it not loaded.
void ReleaseBankContents(Manager& mgr, int32_t bank);
// The free path: only a loaded bank is freed.
void FreeBank(Manager& mgr, int32_t bank);
// One step of a load job.
int32_t LoadStep(Manager& mgr);

}  // namespace datamgr
