/*
 * Keeps a table of data banks behind one global manager. DataMgr_Init creates it; DataMgr_Step
 * then carries out one load or free job at a time, and the lookups hand out entries and model
 * instances of banks whose state is loaded. Each bank record holds that state together with a
 * reference count, which an ordinary free job lowers before it releases anything. Without a
 * manager the lookups answer null, zero or -1. Pointers from the lookups belong to the bank, while
 * DataMgr_CreateObject3D gives the caller a copy.
 */
#include "game/data_mgr.h"

#include <new>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "game/data_mgr_internal.h"
#include "game/job_mgr.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/ka_bank_services.h"
#include "sound/sound_mgr_services.h"

namespace datamgr {

Manager* g_DataMgr = nullptr;

// Releases from the top down: instances, which carry indices into the entries, then the entries,
// then the image. It does not look at the state, so it also clears a bank whose load stopped
// halfway; the null tests in the loops cover a count that was set before its array existed.
void ReleaseBankContents(Manager& mgr, int32_t bank) {
    BankRecord& r = mgr.banks[bank];
    for (int32_t i = r.modelCount - 1; i >= 0 && r.instances != nullptr; --i) {
        BankInstance& instance = r.instances[i];
        if (instance.object != nullptr) instance.object->Release();
        instance = {nullptr, -1, -1};
    }
    App_Free(r.instances);
    r.instances = nullptr;
    for (int32_t i = r.entryCount - 1; i >= 0 && r.entries != nullptr; --i) {
        BankEntry& entry = r.entries[i];
        if (entry.object != nullptr) entry.object->Release();
        entry = {nullptr, BANK_ENTRY_NONE};
    }
    App_Free(r.entries);
    r.entries = nullptr;
    if (r.image != nullptr && mgr.heap != nullptr) mgr.heap->Free(r.image, 0);
    r.image = nullptr;
    SetState(r, BANK_STATE_NOT_LOADED);
    r.entryCount = 0;
    r.modelCount = 0;
}

// Frees whatever the reference count says, but only from the loaded state; a bank still loading is
// left alone. The state changes first, so lookups made during the release already find nothing.
void FreeBank(Manager& mgr, int32_t bank) {
    BankRecord& r = mgr.banks[bank];
    if (StateOf(r) != BANK_STATE_LOADED) return;
    SetState(r, BANK_STATE_FREEING);
    SetRefCount(r, 0);
    VoPrintf("free : %s\n", kBankNames[bank]);
    // The first entry's kind decides for the whole bank. The sound side must let go before the
    // entries and image are released.
    if (r.entryCount > 0 && r.entries[0].kind == BANK_ENTRY_SOUND) SoundMgr_UnloadBank(bank, 0);
    ReleaseBankContents(mgr, bank);
}

}  // namespace datamgr

using namespace datamgr;

namespace {

// The low 16 bits of the argument are the bank; either of bits 28 and 29 forces the free. With a
// count of 3, a plain request leaves 2 and returns 0; with a count of 1 it frees and returns 1.
// 0x10000005 frees bank 5 at any count.
int32_t DataMgrFreeJob(Manager& mgr, int32_t argument) {
    const int32_t bank = argument & 0xFFFF;
    if (bank >= BANK_COUNT) return 0;
    BankRecord& r = mgr.banks[bank];
    if (StateOf(r) != BANK_STATE_LOADED) return 0;
    const bool forced = (argument & 0x30000000) != 0;
    if (forced || RefCountOf(r) <= 1) {
        FreeBank(mgr, bank);
        return 1;
    }
    SetRefCount(r, RefCountOf(r) - 1);
    return 0;
}

// The common gate of the lookups: null without a manager, for a bank out of range, and in every
// state but loaded.
BankRecord* LoadedRecord(int32_t bank) {
    if (g_DataMgr == nullptr || bank < 0 || bank >= BANK_COUNT) return nullptr;
    BankRecord& r = g_DataMgr->banks[bank];
    return StateOf(r) == BANK_STATE_LOADED ? &r : nullptr;
}

// The result points into the bank's own array, so it must not be kept past the bank's release.
const BankEntry* EntryAt(int32_t bank, int32_t index) {
    BankRecord* r = LoadedRecord(bank);
    if (r == nullptr || index < 0 || index >= r->entryCount) return nullptr;
    return &r->entries[index];
}

const BankInstance* InstanceAt(int32_t bank, int32_t index) {
    BankRecord* r = LoadedRecord(bank);
    if (r == nullptr || index < 0 || index >= r->modelCount) return nullptr;
    return &r->instances[index];
}

// A packed id has the bank in its upper half and the index in its lower: 0x00030012 is bank 3,
// index 18.
int32_t PackedBank(uint32_t id) { return static_cast<int32_t>(id >> 16); }
int32_t PackedIndex(uint32_t id) { return static_cast<int32_t>(id & 0xFFFF); }

}  // namespace

// Calling it again drops every bank and starts afresh. If the heap cannot be made, the manager is
// still installed and queries work, but no bank can load.
void DataMgr_Init() {
    DataMgr_Shutdown();
    auto* mgr = new (std::nothrow) Manager();
    if (mgr == nullptr) return;
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank)
        mgr->banks[bank].shaderOptions = KaGetModelShaderOptions(Bank_GetShaderOptions(bank));
    mgr->heapBlock = VoMemAlloc(DATA_MGR_HEAP_SIZE);
    if (mgr->heapBlock != nullptr) mgr->heap = new (std::nothrow) VoHeap(mgr->heapBlock, DATA_MGR_HEAP_SIZE, 64);
    if (mgr->heap == nullptr) VoPrintError("DataMgr: no bank heap; banks cannot load");
    g_DataMgr = mgr;
    KaTextureSystem_SetDeferral(1);
    KaTextureSystem_SetReady(0);
}

// Returns 0 and leaves out untouched when there is nothing to report.
int32_t DataMgr_GetHeapStats(VoHeapStats* out) {
    if (g_DataMgr == nullptr || g_DataMgr->heap == nullptr || out == nullptr) return 0;
    g_DataMgr->heap->GetStats(out, 0);
    return 1;
}

// The global stays set until the banks are gone, so code reached during their release still finds
// the manager.
void DataMgr_Shutdown() {
    Manager* mgr = g_DataMgr;
    if (mgr == nullptr) return;
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        // Loaded banks take the full path, which also unloads sound; the rest may hold parts of an
        // unfinished load.
        if (StateOf(mgr->banks[bank]) == BANK_STATE_LOADED) FreeBank(*mgr, bank);
        else ReleaseBankContents(*mgr, bank);
    }
    if (mgr->file != nullptr) mgr->file->DeleteThis();
    // The heap works inside heapBlock, so it goes first, and only after the banks have returned
    // their images to it.
    delete mgr->heap;
    VoMemFree(mgr->heapBlock);
    delete mgr;
    g_DataMgr = nullptr;
    KaTextureSystem_SetReady(1);
    KaTextureSystem_SetDeferral(0);
}

bool DataMgr_Exists() { return g_DataMgr != nullptr; }

int32_t DataMgr_Step(int32_t type, int32_t argument) {
    if (g_DataMgr == nullptr) return 0;
    Manager& mgr = *g_DataMgr;
    // A negative step means idle. Type and argument are taken only then; while a job is running,
    // later calls continue it and their parameters are ignored.
    if (mgr.step < 0) {
        mgr.jobType = type;
        mgr.jobArgument = argument;
        mgr.step = 0;
    }
    int32_t result = 0;
    switch (mgr.jobType) {
        case JOB_BANK_LOAD:
            result = LoadStep(mgr);
            break;
        case JOB_BANK_FREE:
            result = DataMgrFreeJob(mgr, mgr.jobArgument);
            break;
        // Here the argument is a residency class, not a bank. Reference counts are ignored, and
        // the result is 1 even if no bank matched.
        case JOB_BANK_FREE_CLASS:
            for (int32_t bank = 0; bank < BANK_COUNT; ++bank)
                if (kBankResidency[bank] == mgr.jobArgument) FreeBank(mgr, bank);
            result = 1;
            break;
        case JOB_BANK_FREE_ALL:
            mgr.freeingAll = true;
            for (int32_t bank = 0; bank < BANK_COUNT; ++bank) FreeBank(mgr, bank);
            mgr.freeingAll = false;
            result = 1;
            break;
        default:
            result = 0;
            break;
    }
    // Any result but running ends the job, success or not, so the next call can start another.
    if (result != JOB_RESULT_RUNNING) mgr.step = -1;
    return result;
}

// Only queues load jobs. Banks already loading, loaded or being freed are skipped, so their
// reference counts do not grow.
void DataMgr_RequestClass(int32_t residency) {
    if (g_DataMgr == nullptr) return;
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        if (kBankResidency[bank] != residency || StateOf(g_DataMgr->banks[bank]) != BANK_STATE_NOT_LOADED) continue;
        JobMgr_RequestLoadBank(bank, 0, Bank_GetLoadFlag(bank));
    }
}

bool DataMgr_IsBankLoaded(int32_t bank) { return LoadedRecord(bank) != nullptr; }
const char* DataMgr_GetBankName(int32_t bank) { return Bank_GetName(bank); }
int32_t DataMgr_GetBankResidency(int32_t bank) { return Bank_GetResidency(bank); }
int32_t DataMgr_GetBankLoadFlag(int32_t bank) { return Bank_GetLoadFlag(bank); }

int32_t DataMgr_GetEntryCount(int32_t bank) {
    BankRecord* r = LoadedRecord(bank);
    return r ? r->entryCount : 0;
}

// Returns the entry's object whatever its kind or tag; a caller that needs a certain type must
// check it.
KaContainer* DataMgr_GetCameraMotion(int32_t bank, int32_t index) {
    const BankEntry* e = EntryAt(bank, index);
    return e ? e->object : nullptr;
}
KaContainer* DataMgr_GetCameraMotion(uint32_t id) { return DataMgr_GetCameraMotion(PackedBank(id), PackedIndex(id)); }

// The cast is unchecked, so the tag test before it is what makes it valid; an entry with another
// tag gives null.
KaMotion* DataMgr_GetNodeMotion(int32_t bank, int32_t index) {
    KaContainer* entry = DataMgr_GetCameraMotion(bank, index);
    return entry != nullptr && entry->GetTag() == KA_TAG_MOTION ? static_cast<KaMotion*>(entry) : nullptr;
}

int32_t DataMgr_GetEntryKind(int32_t bank, int32_t index) {
    const BankEntry* e = EntryAt(bank, index);
    return e ? e->kind : BANK_ENTRY_NONE;
}
int32_t DataMgr_GetEntryKind(uint32_t id) { return DataMgr_GetEntryKind(PackedBank(id), PackedIndex(id)); }

int32_t DataMgr_GetModelCount(int32_t bank) {
    BankRecord* r = LoadedRecord(bank);
    return r ? r->modelCount : 0;
}

// Lends the bank's own instance; DataMgr_CreateObject3D makes a separate one.
KaObject3D* DataMgr_GetModel(int32_t bank, int32_t index) {
    const BankInstance* i = InstanceAt(bank, index);
    return i ? i->object : nullptr;
}
KaObject3D* DataMgr_GetModel(uint32_t id) { return DataMgr_GetModel(PackedBank(id), PackedIndex(id)); }

int32_t DataMgr_GetModelEntryIndex(int32_t bank, int32_t index) {
    const BankInstance* i = InstanceAt(bank, index);
    return i ? i->modelEntry : -1;
}
int32_t DataMgr_GetModelEntryIndex(uint32_t id) { return DataMgr_GetModelEntryIndex(PackedBank(id), PackedIndex(id)); }

int32_t DataMgr_GetModelTextureTableIndex(int32_t bank, int32_t index) {
    const BankInstance* i = InstanceAt(bank, index);
    return i ? i->tableEntry : -1;
}
int32_t DataMgr_GetModelTextureTableIndex(uint32_t id) {
    return DataMgr_GetModelTextureTableIndex(PackedBank(id), PackedIndex(id));
}

// The bank keeps no pointer to the copy, so the caller must release it. Null also when memory runs
// out.
KaObject3D* DataMgr_CreateObject3D(int32_t bank, int32_t index) {
    const BankInstance* i = InstanceAt(bank, index);
    if (i == nullptr || i->object == nullptr) return nullptr;
    return new (std::nothrow) KaObject3D(*i->object);
}
KaObject3D* DataMgr_CreateObject3D(uint32_t id) { return DataMgr_CreateObject3D(PackedBank(id), PackedIndex(id)); }

const void* DataMgr_GetBankShaderOptions(int32_t bank) {
    if (g_DataMgr == nullptr || bank < 0 || bank >= BANK_COUNT) return nullptr;
    return g_DataMgr->banks[bank].shaderOptions;
}

// Works in any bank state. Only the pointer is stored, so the options must outlive their use here.
void DataMgr_SetBankShaderOptions(int32_t bank, const void* options) {
    if (g_DataMgr == nullptr || bank < 0 || bank >= BANK_COUNT) return;
    g_DataMgr->banks[bank].shaderOptions = options;
}

int32_t DataMgr_CountLoadedBanks() {
    if (g_DataMgr == nullptr) return 0;
    int32_t n = 0;
    for (const BankRecord& r : g_DataMgr->banks) n += StateOf(r) == BANK_STATE_LOADED ? 1 : 0;
    return n;
}

// Unlike the lookups, this also shows the states between not loaded and loaded.
uint32_t DataMgr_GetBankState(int32_t bank) {
    if (g_DataMgr == nullptr || bank < 0 || bank >= BANK_COUNT) return BANK_STATE_NOT_LOADED;
    return StateOf(g_DataMgr->banks[bank]);
}

int32_t DataMgr_GetBankRefCount(int32_t bank) {
    if (g_DataMgr == nullptr || bank < 0 || bank >= BANK_COUNT) return 0;
    return RefCountOf(g_DataMgr->banks[bank]);
}
