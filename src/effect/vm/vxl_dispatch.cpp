/*
 * Turns a 16-bit function id into an instruction object ready to take arguments and be called.
 * AddDispatch hashes a source's table into the buckets of a new registry entry; CreateInstruction
 * tries the cache of recent lookups, then the entries in registration order, and has MakeBound
 * create and bind the object. The caller then fills the slots with SetArg, runs Call and reads the
 * result. Cache slots name entries by index, so removing an entry has to empty the cache.
 */
#include "effect/vm/vxl_dispatch.h"

#include <cstring>

#include "effect/core/qmx_heap.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_opcodes.h"
#include "effect/vm/vxl_script.h"

namespace {
constexpr char kVxlDispatchSource[] = "vxl_dispatch";
constexpr int32_t kInitialEntries = 8;
constexpr int32_t kEntryGrowth = 4;
}  // namespace

VxlInstBase::VxlInstBase(VxlKernel* owner) : m_Owner(owner) {}

// Overwriting the flags with the record's drops result-set and end-requested marks left by an
// earlier call; the old result value itself stays.
void VxlInstBase::Bind(const VxlFunctionRecord* record) {
    m_Function = record->function;
    m_Name = record->name;
    m_Id = record->id;
    m_InstFlags = record->flags;
    m_ArgCount = 0;
}

// The count goes up per call whatever i is, so slots have to be filled in order from 0 for ArgOr
// to judge correctly which were passed.
void VxlInstBase::SetArg(QmVariant& value, int32_t i) {
    if (i >= 0 && i < VXL_MAX_ARGS) {
        QmVariant& slot = m_Args[i];
        switch (value.GetType()) {
            case QM_VARIANT_SINT:
                slot.SetInt(value.GetInt());
                break;
            case QM_VARIANT_UINT:
                slot.SetUnsigned(value.GetUnsigned());
                break;
            case QM_VARIANT_FLOAT:
                slot.SetFloat(value.GetFloat());
                break;
            case QM_VARIANT_STRING:
                slot.SetString(value.GetString());
                break;
            case QM_VARIANT_BUF:
                slot.SetData(value.GetDataPtr(), value.GetDataSize());
                break;
            case QM_VARIANT_FIXED:
                slot.SetFixed(value.GetFixed());
                break;
            case VXL_TYPE_POOLSTR:
                slot.SetTextAs(value.GetString(), VXL_TYPE_POOLSTR);
                slot.SetRaw(value.GetRaw());
                break;
            // A value of another type leaves the slot as it was.
            default:
                break;
        }
    }
    ++m_ArgCount;
}

QmVariant& VxlInstBase::ArgOr(int32_t i, const QmVariant& fallback) {
    QmVariant& slot = Arg(i);
    // With two arguments passed, ArgOr(2, x) finds 2 < 3 and overwrites slot 2, so a value left
    // there earlier is not taken for an argument.
    if (m_ArgCount < i + 1) slot = fallback;
    return slot;
}

void VxlInstBase::SetResult(const QmVariant& value) {
    m_InstFlags = static_cast<uint16_t>(m_InstFlags | VXL_INST_RESULT_SET);
    m_Result = value;
}

void VxlInstBase::ChargeWork(uint64_t units) {
    VxlScript* script = m_Owner != nullptr ? m_Owner->GetScript() : nullptr;
    if (script != nullptr) script->ChargeWork(units);
}

void VxlInstBase::Call() {
    if (m_Function != nullptr) m_Function(*this);
}

VxlDispatchManager::VxlDispatchManager() {
    // Done before the allocation so that the cache is valid even when the constructor returns
    // early.
    EmptyCache();
    m_Entries = static_cast<Entry*>(QmxWorkAlloc(sizeof(Entry) * kInitialEntries, 0, kVxlDispatchSource, __LINE__));
    if (m_Entries == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    std::memset(m_Entries, 0, sizeof(Entry) * kInitialEntries);
    m_Capacity = kInitialEntries;
}

VxlDispatchManager::~VxlDispatchManager() {
    // Sources registered as not owned stay with their registrant. An owned source must be
    // registered only once, since each owned entry deletes it.
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_Entries[i].owned != 0 && m_Entries[i].source != nullptr) delete m_Entries[i].source;
    if (m_Entries != nullptr) QmxWorkFree(m_Entries, kVxlDispatchSource, __LINE__);
}

void VxlDispatchManager::EmptyCache() {
    for (CacheSlot& slot : m_Cache) slot = CacheSlot{-1, nullptr, VXL_FUNCTION_TABLE_END};
    m_CacheWrite = 0;
}

int32_t VxlDispatchManager::AddDispatch(VxlDispatchBase* source, int32_t owned, uint16_t first, uint16_t last) {
    if (source == nullptr) return 0;
    // Capacity runs 8, 12, 16 and so on. After a failed constructor both numbers are 0, so the
    // first registration tries the allocation again.
    if (m_Count == m_Capacity) {
        int32_t capacity = m_Capacity + kEntryGrowth;
        auto* grown = static_cast<Entry*>(QmxWorkAlloc(sizeof(Entry) * capacity, 0, kVxlDispatchSource, __LINE__));
        if (grown == nullptr) return 0;
        std::memset(grown, 0, sizeof(Entry) * capacity);
        if (m_Entries != nullptr) {
            // Moving the entries keeps the cache valid: its slots hold indexes, and their record
            // pointers lead into the source's table, not into this array.
            std::memcpy(grown, m_Entries, sizeof(Entry) * m_Count);
            QmxWorkFree(m_Entries, kVxlDispatchSource, __LINE__);
        }
        m_Entries = grown;
        m_Capacity = capacity;
    }
    Entry& entry = m_Entries[m_Count];
    std::memset(&entry, 0, sizeof(Entry));
    VxlFunctionRecord* table = source->GetFunctionTable();
    if (table != nullptr) {
        if (first == VXL_RANGE_FROM_TABLE) first = table->id;
        VxlFunctionRecord* record = table;
        for (; record->id != VXL_FUNCTION_TABLE_END; ++record) {
            int32_t bucket = VxlDispatchBucket(record->id);
            // Each record goes to the front of its chain, so when a table repeats an id the later
            // record is found.
            record->next = entry.buckets[bucket];
            entry.buckets[bucket] = record;
        }
        // Lookups skip ids outside first to last, so a table that supplies its own range must have
        // its lowest id first and its highest last. The record != table test keeps an empty table
        // from being read before its start.
        if (last == VXL_RANGE_FROM_TABLE && record != table) last = record[-1].id;
    }
    entry.source = source;
    entry.handle = m_NextHandle++;
    entry.owned = owned;
    entry.first = first;
    entry.last = last;
    // The cache can stay: the new entry is searched last, so it cannot displace a match already
    // found.
    ++m_Count;
    return entry.handle;
}

void VxlDispatchManager::RemoveDispatch(int32_t handle) {
    int32_t index = 0;
    while (index < m_Count && m_Entries[index].handle != handle) ++index;
    // Handles start at 1, which leaves 0 free to mean no registration.
    if (index == m_Count || handle == 0) return;
    Entry& entry = m_Entries[index];
    if (entry.owned != 0 && entry.source != nullptr) delete entry.source;
    EmptyCache();
    // The last entry fills the gap, so A, B, C without A becomes C, B. Where ranges overlap, this
    // can change which source answers an id.
    if (m_Count > 1) entry = m_Entries[m_Count - 1];
    std::memset(&m_Entries[m_Count - 1], 0, sizeof(Entry));
    --m_Count;
}

VxlInstBase* VxlDispatchManager::MakeBound(const Entry& entry, const VxlFunctionRecord* record, VxlKernel* owner) {
    VxlInstBase* instance = entry.source->CreateInstance(owner);
    if (instance == nullptr) return nullptr;
    // Binding comes before OnStart so that the hook already sees the id, name and flags.
    if (record != nullptr) instance->Bind(record);
    instance->ClearArgs();
    instance->OnStart();
    return instance;
}

VxlInstBase* VxlDispatchManager::CreateInstruction(uint16_t id, VxlKernel* owner) {
    for (const CacheSlot& slot : m_Cache) {
        // Empty slots carry id 0x8000, so a lookup of that id would match them; their entry of -1
        // rules them out.
        if (slot.id != id || slot.entry < 0 || slot.entry >= m_Count) continue;
        return MakeBound(m_Entries[slot.entry], slot.record, owner);
    }
    for (int32_t i = 0; i < m_Count; ++i) {
        const Entry& entry = m_Entries[i];
        if (entry.handle == 0 || id < entry.first || id > entry.last) continue;
        for (const VxlFunctionRecord* record = entry.buckets[VxlDispatchBucket(id)]; record != nullptr;
             record = record->next) {
            if (record->id != id) continue;
            VxlInstBase* instance = MakeBound(entry, record, owner);
            if (instance == nullptr) return nullptr;
            // Only a lookup that produced an object is stored. The write index wraps after 8, so
            // the ninth stored id replaces the first.
            m_Cache[m_CacheWrite] = CacheSlot{i, record, id};
            m_CacheWrite = (m_CacheWrite + 1) % VXL_DISPATCH_CACHE_SLOTS;
            return instance;
        }
    }
    return nullptr;
}
