// Native functions of the script machine: static function tables published by sources, the
// kernel's registry of sources with its hashed lookup and 8-slot cache, and the instruction object
// on which one call runs.
#pragma once

#include <cstdint>

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_base.h"

class VxlKernel;
class VxlInstBase;

using VxlNativeFunction = void (*)(VxlInstBase& instruction);

// One entry of a source's static table; the table ends with id VXL_FUNCTION_TABLE_END.
struct VxlFunctionRecord {
    uint16_t id;
    uint16_t flags;
    uint32_t declaredArgs;
    VxlNativeFunction function;
    const char* name;
    VxlFunctionRecord* next;  // bucket link, written at registration
};

inline constexpr uint16_t VXL_FUNCTION_TABLE_END = 0x8000;
inline constexpr uint16_t VXL_RANGE_FROM_TABLE = 0x8000;
inline constexpr int32_t VXL_MAX_ARGS = 16;
inline constexpr uint16_t VXL_INST_RESULT_SET = 0x80;
inline constexpr uint16_t VXL_INST_END_REQUESTED = 0x40;

class VxlInstBase : public QmxBase {
public:
    explicit VxlInstBase(VxlKernel* owner);
    ~VxlInstBase() override = default;

    virtual void OnStart() {}
    virtual void OnResume() {}

    void Bind(const VxlFunctionRecord* record);
    // Copies by the value's type into slot i (ignored past the 16 slots); the count grows anyway.
    void SetArg(QmVariant& value, int32_t i);
    void SetResult(const QmVariant& value);
    void RequestEnd() { m_InstFlags = static_cast<uint16_t>(m_InstFlags | VXL_INST_END_REQUESTED); }
    void Call();

    int32_t GetArgCount() const { return m_ArgCount; }
    void ClearArgs() { m_ArgCount = 0; }
    QmVariant& Arg(int32_t i) { return m_Args[i & (VXL_MAX_ARGS - 1)]; }
    // Slot i, first set to `fallback` when fewer than i + 1 arguments were passed.
    QmVariant& ArgOr(int32_t i, const QmVariant& fallback);
    QmVariant& GetResult() { return m_Result; }
    uint16_t GetId() const { return m_Id; }
    uint16_t GetInstFlags() const { return m_InstFlags; }
    const char* GetName() const { return m_Name; }
    VxlKernel* GetOwner() const { return m_Owner; }
    // Charges work that grows with an argument to the run of the script being executed.
    void ChargeWork(uint64_t units);

private:
    int32_t m_ArgCount = 0;
    QmVariant m_Args[VXL_MAX_ARGS];
    VxlNativeFunction m_Function = nullptr;
    const char* m_Name = nullptr;
    QmVariant m_Result;
    uint16_t m_Id = 0;
    uint16_t m_InstFlags = 0;
    VxlKernel* m_Owner;
};

class VxlDispatchBase : public QmxBase {
public:
    ~VxlDispatchBase() override = default;
    virtual VxlFunctionRecord* GetFunctionTable() = 0;
    // None when the owner is none or the object cannot be made.
    virtual VxlInstBase* CreateInstance(VxlKernel* owner) = 0;
};

inline constexpr int32_t VXL_DISPATCH_BUCKETS = 17;
inline constexpr int32_t VXL_DISPATCH_CACHE_SLOTS = 8;

class VxlDispatchManager : public QmxBase {
public:
    VxlDispatchManager();
    ~VxlDispatchManager() override;
    VxlDispatchManager(const VxlDispatchManager&) = delete;
    VxlDispatchManager& operator=(const VxlDispatchManager&) = delete;

    // first/last VXL_RANGE_FROM_TABLE take the ids of the table's first and last records.
    // Returns the handle, or 0 when the source is none or the registry cannot grow.
    int32_t AddDispatch(VxlDispatchBase* source, int32_t owned, uint16_t first, uint16_t last);
    void RemoveDispatch(int32_t handle);
    VxlInstBase* CreateInstruction(uint16_t id, VxlKernel* owner);

    int32_t GetEntryCount() const { return m_Count; }
    // The id held by cache slot i (VXL_FUNCTION_TABLE_END when empty) and the next slot written.
    uint16_t GetCachedId(int32_t slot) const { return m_Cache[slot & 7].id; }
    int32_t GetCacheWriteIndex() const { return m_CacheWrite; }

private:
    struct Entry {
        VxlFunctionRecord* buckets[VXL_DISPATCH_BUCKETS];
        VxlDispatchBase* source;
        int32_t handle;
        int32_t owned;
        uint16_t first;
        uint16_t last;
    };
    // The entry is kept by index: the entry array moves when it grows.
    struct CacheSlot {
        int32_t entry;
        const VxlFunctionRecord* record;
        uint16_t id;
    };

    VxlInstBase* MakeBound(const Entry& entry, const VxlFunctionRecord* record, VxlKernel* owner);
    void EmptyCache();

    Entry* m_Entries = nullptr;
    int32_t m_Count = 0;
    int32_t m_Capacity = 0;
    int32_t m_NextHandle = 1;
    CacheSlot m_Cache[VXL_DISPATCH_CACHE_SLOTS];
    int32_t m_CacheWrite = 0;
};

// Bucket of an id in a registration's hash.
inline int32_t VxlDispatchBucket(uint16_t id) {
    return (id + id / 256) % VXL_DISPATCH_BUCKETS;
}
