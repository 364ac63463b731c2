// Cue sheets of the sound-effect packages, read from the resource banks' ".bnk" files.
//
// A ".bnk" file is a chunk container: entry 0 of list 0 is a chunk whose third word (its header
// size) leads to the sheet block; the package manager reads the block's words (sheet size,
// sheet data offset) and registers the sheet.
#include <string>

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/file/vo_file.h"
#include "game/data_mgr.h"
#include "sound/sound_mgr_internal.h"
#include "sound/sound_mgr_services.h"

namespace {

SoundMgrBankObserver* g_SoundMgrBankObserver = nullptr;

constexpr int32_t kSoundMgrFirstPackageBank = 105;
constexpr int32_t kSoundMgrLastPackageBank = 120;
constexpr uint64_t kSoundMgrSheetBlockWords = 3 * sizeof(uint32_t);

int32_t SoundMgrPackageOfBank(int32_t bank) {
    return bank >= kSoundMgrFirstPackageBank && bank <= kSoundMgrLastPackageBank ? bank - 104 : 0;
}

// Reads the whole file into the package manager's heap; null (with a message) on any failure.
void* SoundMgrReadBankFile(const std::string& name, int32_t* outSize) {
    VoFile* file = new VoFile("data+", name.c_str());
    void* buffer = nullptr;
    if (file->OpenReadSynch() == 0 || file->IsError() != 0) {
        VoPrintWarning("[SoundMgr] sound bank \"%s\" cannot be opened", name.c_str());
    } else if (file->GetByteSize() <= 0) {
        VoPrintWarning("[SoundMgr] sound bank \"%s\" is empty", name.c_str());
    } else if ((buffer = ZoSe_Alloc(static_cast<uint32_t>(file->GetByteSize()))) == nullptr) {
        VoPrintWarning("[SoundMgr] no memory for sound bank \"%s\" (%d bytes)", name.c_str(),
                       file->GetByteSize());
    } else if (file->ReadSynch(buffer, 0, file->GetByteSize()) == 0 || file->IsError() != 0) {
        VoPrintWarning("[SoundMgr] sound bank \"%s\" cannot be read", name.c_str());
        ZoSe_Free(buffer);
        buffer = nullptr;
    } else {
        *outSize = file->GetByteSize();
    }
    file->DeleteThis();
    return buffer;
}

// The sheet's id, or 0 (with a message) when the container or the block does not hold up.
int32_t SoundMgrRegisterSheet(const std::string& name, void* buffer, int32_t size) {
    if (VoChunkArrayRelocateChecked(buffer, static_cast<size_t>(size), nullptr) == 0) {
        VoPrintWarning("[SoundMgr] sound bank \"%s\" is not a valid container", name.c_str());
        return 0;
    }
    const VoChunk* entry = VoChunkArrayGetEntry(buffer, 0, 0);
    if (entry == nullptr) {
        VoPrintWarning("[SoundMgr] sound bank \"%s\" holds no sheet entry", name.c_str());
        return 0;
    }
    const auto* base = static_cast<const uint8_t*>(buffer);
    const auto* chunk = reinterpret_cast<const uint8_t*>(entry);
    const uint64_t blockOffset = static_cast<uint64_t>(chunk - base) + entry->headerSize;
    if (chunk < base || blockOffset + kSoundMgrSheetBlockWords > static_cast<uint64_t>(size)) {
        VoPrintWarning("[SoundMgr] sound bank \"%s\": sheet block lies outside the file", name.c_str());
        return 0;
    }
    const int32_t id =
        ZoSe_LoadCueSheetChecked(base + blockOffset, static_cast<uint64_t>(size) - blockOffset);
    if (id == 0) VoPrintWarning("[SoundMgr] sound bank \"%s\": cue sheet refused", name.c_str());
    return id;
}

}  // namespace

namespace soundmgr {

void ReleaseBank(SoundMgr& mgr, int32_t package) {
    SoundMgrPackage& entry = mgr.packages[package];
    if (entry.cueSheetId == 0) return;
    ZoSe_ReleaseCueSheet(entry.cueSheetId);
    entry.cueSheetId = 0;
    entry.sheetSize = 0;
    if (entry.sheetData != nullptr) ZoSe_Free(entry.sheetData);
    entry.sheetData = nullptr;
}

}  // namespace soundmgr

void SoundMgr_SetBankObserver(SoundMgrBankObserver* observer) {
    g_SoundMgrBankObserver = observer;
}

int32_t SoundMgr_LoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag) {
    SoundMgr* mgr = g_SoundMgr;
    if (mgr == nullptr) {
        if (g_SoundMgrBankObserver != nullptr) g_SoundMgrBankObserver->OnLoadBank(bank, data, size, flag);
        return 0;
    }
    const char* bankName = DataMgr_GetBankName(bank);
    if (bankName == nullptr || bankName[0] == '\0') {
        VoPrintWarning("[SoundMgr] bank %d has no name; no sound bank loaded", bank);
        return 0;
    }
    const std::string name = std::string(bankName) + ".bnk";
    const int32_t package = SoundMgrPackageOfBank(bank);
    // A second bank of the same package replaces the first rather than orphaning its sheet.
    soundmgr::ReleaseBank(*mgr, package);

    int32_t fileSize = 0;
    void* buffer = SoundMgrReadBankFile(name, &fileSize);
    if (buffer == nullptr) return 0;
    const int32_t id = SoundMgrRegisterSheet(name, buffer, fileSize);
    if (id == 0) {
        ZoSe_Free(buffer);
        return 0;
    }
    SoundMgrPackage& entry = mgr->packages[package];
    entry.cueSheetId = id;
    entry.sheetData = buffer;
    entry.sheetSize = fileSize;
    return 1;
}

void SoundMgr_UnloadBank(int32_t bank, int32_t flag) {
    if (g_SoundMgr == nullptr) {
        if (g_SoundMgrBankObserver != nullptr) g_SoundMgrBankObserver->OnUnloadBank(bank, flag);
        return;
    }
    soundmgr::ReleaseBank(*g_SoundMgr, SoundMgrPackageOfBank(bank));
}

int32_t SoundMgr_GetCueSheetId(int32_t package) {
    return g_SoundMgr != nullptr && soundmgr::IsPackage(package) ? g_SoundMgr->packages[package].cueSheetId
                                                                 : 0;
}
