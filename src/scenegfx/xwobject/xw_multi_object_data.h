// The copy records of a multi-object built from an instance table (essence 1007): row i of the
// table's 13 floats becomes record i. The records live in the runtime heap and are freed with
// the object.
#pragma once

#include <cstdint>

class EscPlacement;
struct xwMultiDrawParam;

class xwMultiObjectData {
public:
    // No table or zero rows: no records, count 0. A negative row count, rows outside the data or
    // a failed allocation leave no records and mark the object refused.
    explicit xwMultiObjectData(const EscPlacement* table);
    ~xwMultiObjectData();
    xwMultiObjectData(const xwMultiObjectData&) = delete;
    xwMultiObjectData& operator=(const xwMultiObjectData&) = delete;

    xwMultiDrawParam* GetParams() const { return m_Params; }
    uint32_t GetCount() const { return m_Count; }
    bool IsRefused() const { return m_Refused; }

private:
    xwMultiDrawParam* m_Params = nullptr;
    uint32_t m_Count = 0;
    bool m_Refused = false;
};
