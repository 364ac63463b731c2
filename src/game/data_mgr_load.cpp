// The load job: open, read, check and relocate, build the entries a slice per frame, pair the
// models with their texture tables, check.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/file/vo_file.h"
#include "framework/memory/vo_heap.h"
#include "game/bank_image_check.h"
#include "game/data_container.h"
#include "game/data_mgr.h"
#include "game/data_mgr_internal.h"
#include "game/job_mgr.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/ka_bank_services.h"
#include "scenegfx/texture/ka_texture.h"
#include "sound/sound_mgr_services.h"

namespace datamgr {
namespace {

const char* LoadBankName(const Manager& mgr) { return kBankNames[mgr.bank]; }

// The entry chunk of running index n, walking the lists in order; null when empty or past the end.
VoChunk* EntryByNumber(const void* container, uint32_t n) {
    // An index past one list is carried into the next by taking that list's count off n. With
    // lists of 3 and 5 entries, n = 4 fails 4 < 3, becomes 1, and gives entry 1 of the second
    // list.
    const uint32_t lists = VoChunkArrayGetListCount(container);
    for (uint32_t list = 0; list < lists; ++list) {
        const uint32_t count = VoChunkArrayGetEntryCount(container, list);
        if (n < count) return VoChunkArrayGetEntry(container, list, n);
        n -= count;
    }
    return nullptr;
}

// The n-th entry (from 0) with the tag, in bank order; null when there are fewer.
VoChunk* NthEntryWithTag(const void* container, uint32_t tag, uint32_t n) {
    const uint32_t total = VoChunkArrayGetTotalEntryCount(container);
    for (uint32_t i = 0; i < total; ++i) {
        VoChunk* entry = EntryByNumber(container, i);
        // n counts down on matching entries alone, because the decrement is reached after the tag
        // test has passed. With n = 2 the first two matches are passed over and the third is
        // returned.
        if (entry != nullptr && entry->tag == tag && n-- == 0) return entry;
    }
    return nullptr;
}

const uint8_t* PayloadOf(const VoChunk* entry) { return reinterpret_cast<const uint8_t*>(entry) + entry->headerSize; }

// Ends a load that cannot go on: the file is closed and the bank left not loaded, so the queue
// moves on and a later request can try again.
int32_t AbandonLoad(Manager& mgr) {
    // Prepare is what stores the container, so a load that ends earlier has its buffer in the file
    // object alone. The pointer has to be fetched before DeleteThis, or the buffer could no longer
    // be given back to the heap.
    if (mgr.container == nullptr && mgr.file != nullptr) mgr.container = static_cast<uint8_t*>(mgr.file->GetData());
    if (mgr.file != nullptr) mgr.file->DeleteThis();
    mgr.file = nullptr;
    BankRecord& r = *mgr.record;
    // A null image means the record never took the buffer over, so it is freed here. Once Prepare
    // has set r.image, ReleaseBankContents frees it with the bank, and freeing it here too would
    // be a double free.
    if (r.image == nullptr && mgr.container != nullptr && mgr.heap != nullptr) mgr.heap->Free(mgr.container, 0);
    ReleaseBankContents(mgr, mgr.bank);
    // The count is cleared rather than lowered by one, which also drops the reference that step 0
    // of LoadStep took for this job.
    SetRefCount(r, 0);
    mgr.container = nullptr;
    return JOB_RESULT_DONE;
}

// The kind is set even when the allocation fails, so a null object can come with a real kind;
// BuildInstances and Finish both allow for that. An unknown tag gives BANK_ENTRY_NONE and null,
// which does not fail the load.
KaContainer* BuildEntry(Manager& mgr, VoChunk* entry, int32_t* kind) {
    const uint8_t* payload = PayloadOf(entry);
    const uint32_t size = entry->dataSize;
    const uint32_t whole = entry->headerSize + entry->dataSize;
    switch (entry->tag) {
        case VoMakeTag("KMDL"):
        case VoMakeTag("VMDL"):
            *kind = entry->tag == BANK_TAG_KMDL ? BANK_ENTRY_MODEL : BANK_ENTRY_VIEW_MODEL;
            // The options reach the model through a current setting and not as a constructor
            // argument, so this call has to come before the model is constructed.
            KaSetCurrentModelShaderOptions(mgr.record->shaderOptions);
            return new (std::nothrow) KaModel(payload, size, mgr.modelFlag ? 1 : 0);
        case VoMakeTag("KMOT"): *kind = BANK_ENTRY_MOTION; return new (std::nothrow) KaMotion(payload, size);
        case VoMakeTag("KMAT"): *kind = BANK_ENTRY_MATERIAL_MOTION; return new (std::nothrow) KaMotion(payload, size);
        case VoMakeTag("KTEX"): *kind = BANK_ENTRY_TEXTURE; return new (std::nothrow) KaTexture(payload, size);
        case VoMakeTag("KTSF"): *kind = BANK_ENTRY_TEXTURE_SURFACE; return new (std::nothrow) KaTexture(payload, size);
        case VoMakeTag("KDDM"): *kind = BANK_ENTRY_DDM_TEXTURE; return new (std::nothrow) KaTexture(payload, size);
        case VoMakeTag("KCAM"): *kind = BANK_ENTRY_CAMERA_MOTION; return new (std::nothrow) KaCameraMotion(payload, size);
        case VoMakeTag("KLIT"): *kind = BANK_ENTRY_LIGHT_MOTION; return new (std::nothrow) KaDataCopy(payload, size);
        case VoMakeTag("KMMT"): *kind = BANK_ENTRY_MORPH_MOTION; return new (std::nothrow) KaDataCopy(payload, size);
        case VoMakeTag("KMRT"): *kind = BANK_ENTRY_MORPH_TARGET; return new (std::nothrow) KaDataCopy(payload, size);
        // The containers from here on receive the entry with its header, unlike the graphics
        // objects above, which receive the payload alone. KHSL is the exception among them and
        // gets just its payload.
        case VoMakeTag("KCCL"): *kind = BANK_ENTRY_KCCL; return new (std::nothrow) CDataContainer(entry, whole);
        case VoMakeTag("KBCL"): *kind = BANK_ENTRY_KBCL; return new (std::nothrow) CDataContainer(entry, whole);
        case VoMakeTag("KCSA"): *kind = BANK_ENTRY_KCSA; return new (std::nothrow) CDataContainer(entry, whole);
        case VoMakeTag("KCSC"): *kind = BANK_ENTRY_KCSC; return new (std::nothrow) CDataContainer(entry, whole);
        case VoMakeTag("KNFN"): *kind = BANK_ENTRY_FONT; return new (std::nothrow) CDataContainer(entry, whole);
        case VoMakeTag("KSND"): *kind = BANK_ENTRY_SOUND; return new (std::nothrow) CDataContainer(entry, whole);
        case VoMakeTag("KHSL"): *kind = BANK_ENTRY_KHSL; return new (std::nothrow) CDataContainer(payload, size);
        case VoMakeTag("FILS"): {
            // The raised size may reach past the entry; the copy stops at the image end.
            *kind = BANK_ENTRY_FILE_LIST;
            // Example: an entry starting 1000 bytes before the image end, with a 12-byte header
            // and a raised size of 1100, wants 1112 bytes and gets 1000. The sum is made in 64
            // bits so that it cannot wrap.
            const uint64_t available = mgr.container + mgr.imageSize - reinterpret_cast<uint8_t*>(entry);
            const uint64_t wanted = uint64_t{entry->headerSize} + entry->dataSize;
            return new (std::nothrow) CDataContainer(entry, static_cast<uint32_t>(wanted < available ? wanted : available));
        }
        default:
            *kind = BANK_ENTRY_NONE;
            return nullptr;
    }
}

// Prints the unresolved references of a texture table with the names the paired model gives them.
void ReportMissingTextures(Manager& mgr, const VoChunk* table, uint32_t tableNumber) {
    // The payload is a count word followed by that many reference words. They are read with
    // memcpy, which asks for no alignment.
    const uint8_t* payload = PayloadOf(table);
    uint32_t count;
    std::memcpy(&count, payload, sizeof count);
    const VoChunk* model = nullptr;
    bool modelLooked = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t reference;
        std::memcpy(&reference, payload + 4 + uint64_t{i} * 4, sizeof reference);
        // Values up to the maximum are texture indices and need no report. For a larger one, its
        // position i is also the number under which the model knows the texture name.
        if (reference <= KA_BINDING_INDEX_MAX) continue;
        // The model is searched for at the first unresolved reference, since the search walks the
        // bank from its start. The flag, unlike a null test on model, also stops a failed search
        // from being repeated.
        if (!modelLooked) {
            model = NthEntryWithTag(mgr.container, BANK_TAG_KMDL, tableNumber);
            modelLooked = true;
        }
        const std::string name = model ? BankModel_GetTextureName(PayloadOf(model), model->dataSize, i) : "?";
        VoPrintf("No Texture: %s (in %s.bnk)", name.c_str(), LoadBankName(mgr));
    }
}

// Runs once the other entries of the list are built: a table needs the list's KTEX object, which
// may stand after it in the list. BuildSlice has left the table slots with a null object until
// now.
void BuildTextureTables(Manager& mgr) {
    BankRecord& r = *mgr.record;
    for (uint32_t i = 0; i < mgr.listEntries; ++i) {
        VoChunk* entry = VoChunkArrayGetEntry(mgr.container, mgr.list, i);
        if (entry == nullptr || entry->tag != BANK_TAG_KTTB) continue;
        // The table number runs on across lists and is reset by Prepare alone, so the third table
        // of the bank is reported with the names of its third KMDL entry.
        ReportMissingTextures(mgr, entry, mgr.tablesSeen++);
        auto* table = new (std::nothrow) KaTexture(entry, entry->headerSize + entry->dataSize, mgr.listTextures, nullptr, 0);
        // An empty table is dropped, but its slot keeps the texture table kind. BuildInstances
        // therefore still uses it up for one model, and the tables after it stay with their own
        // models.
        if (table != nullptr && table->GetCount() == 0) {
            table->Release();
            table = nullptr;
        }
        r.entries[mgr.listFirst + i] = {table, BANK_ENTRY_TEXTURE_TABLE};
    }
}

// The position lives in mgr.list, mgr.index and mgr.running, so the next call resumes where this
// one stopped, while the byte count starts again at 0. With entries of 600 KiB in one list, the
// second brings the count to 1200 KiB, past the limit of 1024, and the third waits for the next
// call. An entry is never split, however large.
int32_t BuildSlice(Manager& mgr) {
    BankRecord& r = *mgr.record;
    uint64_t built = 0;
    while (mgr.list < mgr.listCount) {
        // Index 0 marks the start of a list. A resumed slice cannot come in here again, because
        // the early return follows the increment of index, so listTextures survives from one slice
        // to the next.
        if (mgr.index == 0) {
            mgr.listEntries = VoChunkArrayGetEntryCount(mgr.container, mgr.list);
            mgr.listFirst = mgr.running;
            mgr.listTextures = nullptr;
        }
        while (mgr.index < mgr.listEntries) {
            VoChunk* entry = VoChunkArrayGetEntry(mgr.container, mgr.list, mgr.index);
            int32_t kind = BANK_ENTRY_NONE;
            KaContainer* object = nullptr;
            if (entry != nullptr) {
                // The size is raised in the image itself, once per entry, before BuildEntry and
                // the byte count read it: a size of 100 becomes 260.
                if (entry->tag == BANK_TAG_FILS) entry->dataSize += DATA_MGR_FILE_LIST_EXTRA;
                if (entry->tag != BANK_TAG_KTTB) {
                    char source[64];
                    std::snprintf(source, sizeof source, "%s.bnk entry %u", LoadBankName(mgr), mgr.running);
                    const d3d9::TextureSourceScope named(source);
                    object = BuildEntry(mgr, entry, &kind);
                }
                // Counted by kind and not by object, so a model whose allocation failed still
                // counts. BuildInstances fills its array by the same kinds and relies on this
                // total.
                if (kind == BANK_ENTRY_MODEL || kind == BANK_ENTRY_VIEW_MODEL) ++r.modelCount;
                // The tables of a list are bound to its last KTEX entry, since a later one
                // replaces an earlier one.
                if (entry->tag == BANK_TAG_KTEX) mgr.listTextures = static_cast<KaTexture*>(object);
                if (entry->tag == BANK_TAG_KSND) {
                    // The sound manager is handed the bank's first entry, whatever it holds.
                    const VoChunk* first = EntryByNumber(mgr.container, 0);
                    SoundMgr_LoadBank(mgr.bank, first ? PayloadOf(first) : nullptr, first ? first->dataSize : 0, 0);
                }
                built += entry->dataSize;
            }
            // Null and unknown entries take a slot too, which keeps the array index equal to the
            // entry's running number in the bank.
            r.entries[mgr.running] = {object, kind};
            ++mgr.index;
            ++mgr.running;
            // The budget is tested while the list still has entries. After its last entry the call
            // goes straight on to the texture tables and the next list.
            if (mgr.index < mgr.listEntries && built >= DATA_MGR_SLICE_BYTES) return JOB_RESULT_RUNNING;
        }
        BuildTextureTables(mgr);
        ++mgr.list;
        mgr.index = 0;
    }
    mgr.step = 4;
    return JOB_RESULT_RUNNING;
}

void BuildInstances(Manager& mgr) {
    BankRecord& r = *mgr.record;
    if (r.modelCount == 0) return;
    r.instances = static_cast<BankInstance*>(App_Alloc(sizeof(BankInstance) * static_cast<size_t>(r.modelCount)));
    if (r.instances == nullptr) {
        VoPrintError("DataMgr: no memory for %d model instances of %s", r.modelCount, LoadBankName(mgr));
        // The count must agree with the missing array. The bank still goes on to load, without
        // instances.
        r.modelCount = 0;
        return;
    }
    // The cursor moves forward only, so the n-th model gets the n-th table wherever the two stand.
    // With models at entries 0 and 1 and tables at 2 and 3, the pairs are 0 with 2 and 1 with 3; a
    // third model would get a null table and index -1.
    int32_t tableCursor = 0;
    int32_t k = 0;
    for (int32_t i = 0; i < r.entryCount && k < r.modelCount; ++i) {
        const int32_t kind = r.entries[i].kind;
        if (kind == BANK_ENTRY_VIEW_MODEL) {
            // A view model gets an empty instance and uses up no table, so the numbers of the
            // models after it still count it.
            r.instances[k++] = {nullptr, -1, -1};
            continue;
        }
        if (kind != BANK_ENTRY_MODEL) continue;
        while (tableCursor < r.entryCount && r.entries[tableCursor].kind != BANK_ENTRY_TEXTURE_TABLE) ++tableCursor;
        int16_t tableIndex = -1;
        KaTexture* table = nullptr;
        if (tableCursor < r.entryCount) {
            tableIndex = static_cast<int16_t>(tableCursor);
            table = static_cast<KaTexture*>(r.entries[tableCursor].object);
            ++tableCursor;
        }
        auto* model = static_cast<KaModel*>(r.entries[i].object);
        // Without a model the instance is null, but its slot keeps both entry indices.
        KaObject3D* object = model != nullptr ? new (std::nothrow) KaObject3D(model, table) : nullptr;
        r.instances[k++] = {object, static_cast<int16_t>(i), tableIndex};
    }
}

int32_t Prepare(Manager& mgr) {
    BankRecord& r = *mgr.record;
    // The argument carries the bank in its low 16 bits and this flag in bit 30: 0x40000005 is bank
    // 5 with the flag, 5 the same bank without it.
    mgr.modelFlag = mgr.jobArgument > 0x3FFFFFFF;
    mgr.container = static_cast<uint8_t*>(mgr.file->GetData());
    // A negative size would turn into a huge one in the cast, so it counts as 0.
    mgr.imageSize = mgr.file->GetSizeByte() > 0 ? static_cast<uint64_t>(mgr.file->GetSizeByte()) : 0;
    // The order matters: the image is checked before relocation works on it, and neither call sees
    // a null container.
    if (mgr.container == nullptr || !BankImage_Check(mgr.container, mgr.imageSize, LoadBankName(mgr)) ||
        !VoChunkArrayRelocateChecked(mgr.container, mgr.imageSize, nullptr)) {
        VoPrintError("DataMgr: bank %s refused", LoadBankName(mgr));
        return AbandonLoad(mgr);
    }
    // From here the record owns the image, and AbandonLoad leaves freeing it to
    // ReleaseBankContents.
    r.image = mgr.container;
    r.entryCount = 0;
    r.modelCount = 0;
    const uint32_t total = VoChunkArrayGetTotalEntryCount(mgr.container);
    // Room for at least one entry is requested, so that a bank without entries does not ask for 0
    // bytes and take a null answer for lack of memory.
    r.entries = static_cast<BankEntry*>(App_Alloc(sizeof(BankEntry) * (total > 0 ? total : 1)));
    if (r.entries == nullptr) {
        VoPrintError("DataMgr: no memory for the %u entries of %s", total, LoadBankName(mgr));
        return AbandonLoad(mgr);
    }
    // Building is spread over frames, so the slots are made empty before entryCount makes them
    // count.
    for (uint32_t i = 0; i < total; ++i) r.entries[i] = {nullptr, BANK_ENTRY_NONE};
    r.entryCount = static_cast<int32_t>(total);
    mgr.listCount = VoChunkArrayGetListCount(mgr.container);
    mgr.list = mgr.index = mgr.running = 0;
    mgr.tablesSeen = 0;
    mgr.step = 3;
    return JOB_RESULT_RUNNING;
}

int32_t Finish(Manager& mgr) {
    // Nothing has changed yet at this point, so the job can repeat this step until the deferred
    // textures are ready.
    if (KaTextureSystem_IsDeferring() && !KaTextureSystem_IsReady()) return JOB_RESULT_RUNNING;
    BankRecord& r = *mgr.record;
    // Instances are built before the failure check; if that check fails, AbandonLoad releases them
    // together with the entries.
    BuildInstances(mgr);
    mgr.file->DeleteThis();
    mgr.file = nullptr;
    bool failed = false;
    // The loop runs to the end so that each failed entry is printed. An entry without an object is
    // passed over and does not fail the bank; 1 to 20 are the kinds from model to KHSL.
    for (int32_t i = 0; i < r.entryCount; ++i) {
        const BankEntry& e = r.entries[i];
        if (e.object == nullptr || e.kind < 1 || e.kind > 20 || !e.object->IsFailed()) continue;
        VoPrintf("couldn't init databank (%s,%d)\n", LoadBankName(mgr), i);
        failed = true;
    }
    if (failed) return AbandonLoad(mgr);
    // The bank counts as loaded only now, after its instances exist and its objects have passed
    // the check.
    SetState(r, BANK_STATE_LOADED);
    mgr.container = nullptr;
    return JOB_RESULT_DONE;
}

}  // namespace

// The steps run in order: 0 takes the request and starts the read, 1 waits for it, 2 prepares the
// record, 3 builds entries over one or more calls, 4 finishes. Any other step, such as the initial
// -1, ends the job.
int32_t LoadStep(Manager& mgr) {
    switch (mgr.step) {
        case 0: {
            const int32_t bank = mgr.jobArgument & 0xFFFF;
            if (bank >= BANK_COUNT) {
                VoPrintError("DataMgr: no bank %d to load", bank);
                return JOB_RESULT_DONE_CONTINUE;
            }
            mgr.bank = static_cast<int16_t>(bank);
            mgr.record = &mgr.banks[bank];
            BankRecord& r = *mgr.record;
            // The reference is taken before the state is looked at, so a request for a bank that
            // is already loaded adds its count and ends. A state word of 10 (loaded, 1 reference)
            // becomes 18 (loaded, 2 references).
            SetRefCount(r, RefCountOf(r) + 1);
            if (StateOf(r) != BANK_STATE_NOT_LOADED) return JOB_RESULT_DONE_CONTINUE;
            VoPrintf("entry : %s\n", LoadBankName(mgr));
            SetState(r, BANK_STATE_LOADING);
            const std::string file = std::string(LoadBankName(mgr)) + ".bnk";
            mgr.file = new (std::nothrow) VoFile("data+", file.c_str());
            if (mgr.file == nullptr || mgr.heap == nullptr) {
                VoPrintError("DataMgr: cannot open %s", file.c_str());
                return AbandonLoad(mgr);
            }
            mgr.file->ReadAllAsync(mgr.heap, 0, nullptr);
            mgr.step = 1;
            return JOB_RESULT_RUNNING;
        }
        case 1: {
            if (mgr.file->IsError()) {
                VoFileBase* backend = mgr.file->GetBackend();
                VoPrintf("m_CurJob.file->GetLastError() = %d\n", backend ? backend->GetLastError() : 1);
                return AbandonLoad(mgr);
            }
            VoFileBase* backend = mgr.file->GetBackend();
            // A file without a backend also counts as done reading; Prepare then refuses the bank
            // if there is no data.
            if (backend == nullptr || !backend->IsBusy()) mgr.step = 2;
            return JOB_RESULT_RUNNING;
        }
        case 2:
            return Prepare(mgr);
        case 3:
            return BuildSlice(mgr);
        case 4:
            return Finish(mgr);
        default:
            return JOB_RESULT_DONE;
    }
}

}  // namespace datamgr
