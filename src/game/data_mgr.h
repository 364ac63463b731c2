// The data manager: the 150 resource banks, loaded and freed as a whole by bank jobs of the job
// manager, and the queries by (bank, entry index). A bank is one chunk container ("VOCA") whose
// entries (all lists numbered consecutively) each start with three words: 4CC tag, size, offset
// of the payload from the entry start. Each entry becomes an object by its tag.
#pragma once

#include <cstdint>

struct VoHeapStats;

class KaContainer;
class KaMotion;
class KaObject3D;

enum BankEntryKind : int32_t {
    BANK_ENTRY_NONE = 0,
    BANK_ENTRY_MODEL = 1,
    BANK_ENTRY_MOTION = 2,
    BANK_ENTRY_MATERIAL_MOTION = 3,
    BANK_ENTRY_TEXTURE = 4,
    BANK_ENTRY_TEXTURE_SURFACE = 5,
    BANK_ENTRY_KCCL = 6,
    BANK_ENTRY_KBCL = 7,
    BANK_ENTRY_CAMERA_MOTION = 8,
    BANK_ENTRY_LIGHT_MOTION = 9,
    BANK_ENTRY_FILE_LIST = 10,
    BANK_ENTRY_KCSA = 11,
    BANK_ENTRY_KCSC = 12,
    BANK_ENTRY_FONT = 13,
    BANK_ENTRY_MORPH_MOTION = 14,
    BANK_ENTRY_MORPH_TARGET = 15,
    BANK_ENTRY_TEXTURE_TABLE = 16,
    BANK_ENTRY_SOUND = 17,
    BANK_ENTRY_DDM_TEXTURE = 18,
    BANK_ENTRY_VIEW_MODEL = 19,
    BANK_ENTRY_KHSL = 20,
};

// Bank states (bits 0-2 of the state word; bits 3-10 hold the reference count).
inline constexpr uint32_t BANK_STATE_NOT_LOADED = 0;
inline constexpr uint32_t BANK_STATE_LOADING = 1;
inline constexpr uint32_t BANK_STATE_LOADED = 2;
inline constexpr uint32_t BANK_STATE_FREEING = 3;

// Object building stops for the frame once this many entry bytes were built.
inline constexpr uint32_t DATA_MGR_SLICE_BYTES = 0x100000;
inline constexpr uint32_t DATA_MGR_HEAP_SIZE = 0x14000000;
// A "FILS" entry's size word is raised by this before use.
inline constexpr uint32_t DATA_MGR_FILE_LIST_EXTRA = 160;

void DataMgr_Init();
void DataMgr_Shutdown();
bool DataMgr_Exists();
// The bank heap's statistics; 0 (and *out untouched) without the manager or its heap.
int32_t DataMgr_GetHeapStats(VoHeapStats* out);
// One step of a bank job: 0 or 1 ends the job, 2 keeps it.
int32_t DataMgr_Step(int32_t type, int32_t argument);
// Requests a load of every bank of the class that is not loaded.
void DataMgr_RequestClass(int32_t residency);

bool DataMgr_IsBankLoaded(int32_t bank);
const char* DataMgr_GetBankName(int32_t bank);
int32_t DataMgr_GetBankResidency(int32_t bank);
int32_t DataMgr_GetBankLoadFlag(int32_t bank);
int32_t DataMgr_GetEntryCount(int32_t bank);
KaContainer* DataMgr_GetCameraMotion(int32_t bank, int32_t index);
KaContainer* DataMgr_GetCameraMotion(uint32_t id);
// The entry when it holds a node motion; null for any other entry or position.
KaMotion* DataMgr_GetNodeMotion(int32_t bank, int32_t index);
int32_t DataMgr_GetEntryKind(int32_t bank, int32_t index);
int32_t DataMgr_GetEntryKind(uint32_t id);
int32_t DataMgr_GetModelCount(int32_t bank);
KaObject3D* DataMgr_GetModel(int32_t bank, int32_t index);
KaObject3D* DataMgr_GetModel(uint32_t id);
int32_t DataMgr_GetModelEntryIndex(int32_t bank, int32_t index);
int32_t DataMgr_GetModelEntryIndex(uint32_t id);
int32_t DataMgr_GetModelTextureTableIndex(int32_t bank, int32_t index);
int32_t DataMgr_GetModelTextureTableIndex(uint32_t id);
// A new object copied from the instance; the caller owns it (null without the instance).
KaObject3D* DataMgr_CreateObject3D(int32_t bank, int32_t index);
KaObject3D* DataMgr_CreateObject3D(uint32_t id);
const void* DataMgr_GetBankShaderOptions(int32_t bank);
void DataMgr_SetBankShaderOptions(int32_t bank, const void* options);
int32_t DataMgr_CountLoadedBanks();

// The state word's two halves, for the loading screen and tests.
uint32_t DataMgr_GetBankState(int32_t bank);
int32_t DataMgr_GetBankRefCount(int32_t bank);
