// A copy of one shader stage's float registers that constant-table writes can be stored into in
// place of the device (a stand-in service): the many member writes of a draw then reach the device
// as one register call over the range that changed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/d3d9_state.h"

class IDirect3DDevice9;

namespace d3d9 {

class ConstantShadow {
public:
    explicit ConstantShadow(bool pixel) : m_Pixel(pixel) {}

    bool Pixel() const { return m_Pixel; }
    UINT Size() const { return m_Pixel ? kPixelConstants : kVertexConstants; }
    // Registers [start, start + count) take the values; false (nothing stored) past the file's end.
    bool Store(UINT start, const float* data, UINT count) {
        if (data == nullptr) return false;
        float* registers = Reserve(start, count);
        if (registers == nullptr) return count == 0 && start <= Size();
        std::memcpy(registers, data, size_t{count} * 4 * sizeof(float));
        return true;
    }
    // Registers [start, start + count) marked as stored, for the caller to fill in place: null
    // (nothing marked) when count is 0 or the range passes the file's end.
    float* Reserve(UINT start, UINT count) {
        if (count == 0 || start > Size() || count > Size() - start) return nullptr;
        const UINT bit = start % 64;
        // Nearly every write lies within one word of the marks.
        if (bit + count < 64)
            m_Stored[start / 64] |= ((uint64_t{1} << count) - 1) << bit;
        else
            MarkAcrossWords(start, count);
        m_Low = std::min(m_Low, start);
        m_High = std::max(m_High, start + count);
        return m_Registers[start].data();
    }
    bool HasPending() const { return m_Low < m_High; }
    // Sends the stored registers whose values differ from the device's in one call over the
    // smallest range holding them; the registers inside it that were not stored keep the device's
    // values. Returns the number of registers sent (0: no call). Nothing stays pending.
    UINT Upload(IDirect3DDevice9* device);
    void Discard();
    // Stores this shadow's pending registers into another one (of the same stage).
    void CopyPendingTo(ConstantShadow* other) const;
    // The first run of pending registers at or after `from`; false when there is none.
    bool NextPendingRun(UINT from, UINT* start, UINT* count) const;
    template <typename Visit>
    void ForEachPendingRun(Visit visit) const {
        UINT start = 0;
        UINT count = 0;
        for (UINT r = m_Low; NextPendingRun(r, &start, &count); r = start + count) visit(start, count);
    }
    const float* Values(UINT r) const { return m_Registers[r].data(); }

private:
    bool IsStored(UINT r) const { return (m_Stored[r / 64] >> (r % 64)) & 1u; }
    void MarkAcrossWords(UINT start, UINT count);
    // Registers [low, high) not stored take the device's values, a run at a time.
    void FillUnstored(UINT low, UINT high, const std::array<float, 4>* held);

    bool m_Pixel;
    std::array<std::array<float, 4>, kVertexConstants> m_Registers{};
    std::array<uint64_t, (kVertexConstants + 63) / 64> m_Stored{};
    UINT m_Low = kVertexConstants;  // the stored range [m_Low, m_High)
    UINT m_High = 0;
};

// Both stages' shadows; a constant table's writes go to the one of its stage.
struct ConstantShadows {
    ConstantShadow vertex{false};
    ConstantShadow pixel{true};
    // Registers sent by both stages' uploads (at most one call each).
    UINT Upload(IDirect3DDevice9* device) { return vertex.Upload(device) + pixel.Upload(device); }
    void Discard() {
        vertex.Discard();
        pixel.Discard();
    }
    void CopyPendingTo(ConstantShadows* other) const {
        vertex.CopyPendingTo(&other->vertex);
        pixel.CopyPendingTo(&other->pixel);
    }
};

}  // namespace d3d9
