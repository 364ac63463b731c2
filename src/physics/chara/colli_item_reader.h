// Reading collision data items of resource banks: the item's payload with the size its bank entry
// gives, and a cursor that refuses every read past that size.
#pragma once

#include <cstdint>
#include <cstring>

// A payload and its size in bytes.
struct ColliItemBytes {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

// The payload of item `item` of bank `bank`. Collision items are entries whose container keeps the
// whole entry ({tag, payload size, payload offset, 0} then the payload), as "KCCL" and "KBCL"
// entries do; false (with a message naming `who`) when the item is missing or of another kind.
bool ColliItem_GetPayload(int32_t bank, int32_t item, const char* who, ColliItemBytes* out);

class ColliItemCursor {
public:
    explicit ColliItemCursor(const ColliItemBytes& bytes) : m_Bytes(bytes) {}

    bool Has(uint64_t count) const { return m_Ok && count <= m_Bytes.size - m_At; }
    // false (and the cursor stays failed) when the bytes are not there.
    bool ReadInt32(int32_t* out) { return ReadRaw(out, 4); }
    bool ReadUint16(uint16_t* out) { return ReadRaw(out, 2); }
    bool ReadFloat(float* out) { return ReadRaw(out, 4); }
    bool ReadFloats(float* out, uint32_t count) { return ReadRaw(out, uint64_t{count} * 4); }
    bool Skip(uint64_t count) {
        if (!Has(count)) return Fail();
        m_At += count;
        return true;
    }
    bool Seek(uint64_t at) {
        if (!m_Ok || at > m_Bytes.size) return Fail();
        m_At = at;
        return true;
    }
    bool ReadRaw(void* out, uint64_t count) {
        if (!Has(count)) return Fail();
        std::memcpy(out, m_Bytes.data + m_At, static_cast<size_t>(count));
        m_At += count;
        return true;
    }
    uint64_t At() const { return m_At; }
    bool Ok() const { return m_Ok; }

private:
    bool Fail() {
        m_Ok = false;
        return false;
    }

    ColliItemBytes m_Bytes;
    uint64_t m_At = 0;
    bool m_Ok = true;
};
