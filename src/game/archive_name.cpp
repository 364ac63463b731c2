/*
 * Answers lookups in a constant archive table and owns the one CAfsMgr instance. The row and name
 * lookups read just the constant table, so they work before AfsMgr_Init and after AfsMgr_Term.
 * Opening an entry also needs the instance and a handle in its slot.
 */
#include "game/archive_name.h"

#include <cstring>
#include <new>

#include "framework/cri/vo_adx_file.h"
#include "game/afs_mgr.h"
#include "game/bank_names.h"

namespace {

// The row order must match the AFS_ROW constants. The data row uses the bank name table, so its
// entry indexes are bank numbers.
constexpr AfsArchiveRow kArchives[AFS_MGR_ARCHIVE_COUNT] = {
    {"bgm.afs", 0, nullptr, 1},
    {"voice.afs", 0, nullptr, 1},
    {"effect.afs", 0, nullptr, 1},
    {"data.afs", BANK_COUNT, kBankNames, 0},
};

CAfsMgr* g_afsMgr = nullptr;

}  // namespace

const AfsArchiveRow* AfsMgr_GetArchiveRow(int32_t row) {
    return row >= 0 && row < AFS_MGR_ARCHIVE_COUNT ? &kArchives[row] : nullptr;
}

void AfsMgr_Init() {
    // With nothrow a failed allocation leaves the pointer null, which AfsMgr_Exists then reports.
    if (g_afsMgr == nullptr) g_afsMgr = new (std::nothrow) CAfsMgr();
}

void AfsMgr_Term() {
    delete g_afsMgr;
    g_afsMgr = nullptr;
}

bool AfsMgr_Exists() {
    return g_afsMgr != nullptr;
}

bool AfsMgr_IsReady() {
    return g_afsMgr != nullptr && g_afsMgr->GetState() == AFS_MGR_STATE_READY;
}

void AfsMgr_Service() {}

int32_t AfsMgr_GetEntryCount(int32_t row) {
    const AfsArchiveRow* archive = AfsMgr_GetArchiveRow(row);
    return archive != nullptr ? archive->entryCount : 0;
}

int32_t AfsMgr_FindEntry(int32_t row, const char* name) {
    const AfsArchiveRow* archive = AfsMgr_GetArchiveRow(row);
    if (archive == nullptr || archive->entryNames == nullptr || name == nullptr) return -1;
    for (int32_t index = 0; index < archive->entryCount; ++index) {
        if (strcmp(archive->entryNames[index], name) == 0) return index;
    }
    return -1;
}

VoAdxFile* AfsMgr_OpenEntry(int32_t row, int32_t index) {
    if (g_afsMgr == nullptr) return nullptr;
    VoAfsManager* handle = g_afsMgr->GetArchive(row);
    // A name that was not found arrives here as index -1 and is refused by the range test.
    if (handle == nullptr || index < 0 || index >= AfsMgr_GetEntryCount(row)) return nullptr;
    return new (std::nothrow) VoAdxFile(handle, index);
}

VoAdxFile* AfsMgr_OpenEntryByName(int32_t row, const char* name) {
    return AfsMgr_OpenEntry(row, AfsMgr_FindEntry(row, name));
}
