/*
 * Tracks which float registers have been written since the last discard, one bit per register, and
 * sends the changed ones to the device in a single call. Storing sets bits and widens a low/high
 * range; Upload walks the runs of set bits, compares them with the device's state, fills the gaps
 * and then clears the marks. The run walk, the marking and the gap filling work on 64-bit words
 * rather than single registers.
 */
#include "platform/d3d9/d3dx_constant_shadow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {

static_assert(kPixelConstants <= kVertexConstants, "the shadow's array holds the larger file");

namespace {

// Compares bits, not float values, so 0.0 and -0.0 count as different and a NaN equals an
// identical NaN.
bool SameRegister(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

}  // namespace

bool ConstantShadow::NextPendingRun(UINT from, UINT* start, UINT* count) const {
    UINT r = std::max(from, m_Low);
    while (r < m_High) {
        const uint64_t word = m_Stored[r / 64] >> (r % 64);
        if (word == 0) {
            r = (r / 64 + 1) * 64;
            continue;
        }
        r += static_cast<UINT>(std::countr_zero(word));
        if (r >= m_High) return false;
        UINT end = r;
        while (end < m_High) {
            const uint64_t unset = ~(m_Stored[end / 64] >> (end % 64));
            // The shift brings in zeros, which read as unset, so a run stops at its word's end at
            // the latest. If that end is a multiple of 64 the next word is tried: registers 60 to
            // 69 give end 64, then 70.
            const UINT ones = unset == 0 ? 64 - end % 64 : static_cast<UINT>(std::countr_zero(unset));
            end += ones;
            if (end % 64 != 0 || ones == 0) break;
        }
        *start = r;
        *count = std::min(end, m_High) - r;
        return true;
    }
    return false;
}

void ConstantShadow::MarkAcrossWords(UINT start, UINT count) {
    for (UINT r = start; r < start + count;) {
        const UINT bit = r % 64;
        const UINT n = std::min(64 - bit, start + count - r);
        // A 64-bit shift by 64 is undefined, hence the separate full-word mask.
        const uint64_t mask = n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1) << bit;
        m_Stored[r / 64] |= mask;
        r += n;
    }
}

void ConstantShadow::FillUnstored(UINT low, UINT high, const std::array<float, 4>* held) {
    for (UINT r = low; r < high;) {
        // The registers from r to the end of its word that are not stored; the bits above the
        // word's end shift in as stored, so a run found here stops at the word's end.
        const uint64_t unstored = ~m_Stored[r / 64] >> (r % 64);
        if (unstored == 0) {
            r = (r / 64 + 1) * 64;
            continue;
        }
        r += static_cast<UINT>(std::countr_zero(unstored));
        if (r >= high) break;
        const UINT end = std::min(high, r + static_cast<UINT>(std::countr_one(~m_Stored[r / 64] >> (r % 64))));
        std::memcpy(m_Registers[r].data(), held[r].data(), size_t{end - r} * sizeof held[0]);
        r = end;
    }
}

UINT ConstantShadow::Upload(IDirect3DDevice9* device) {
    if (!HasPending()) return 0;
    // The bounds start crossed, so low < high holds only once a differing register is found.
    UINT low = m_High;
    UINT high = m_Low;
    if (device) {
        const DeviceState& state = device->State();
        const std::array<float, 4>* held = m_Pixel ? state.psConstF.data() : state.vsConstF.data();
        ForEachPendingRun([&](UINT first, UINT count) {
            // Most runs repeat what the device holds: one comparison of the whole run.
            if (std::memcmp(m_Registers[first].data(), held[first].data(), size_t{count} * sizeof held[0]) == 0)
                return;
            // Neither this scan nor the one from the end needs a bound, because the comparison
            // above proved that some register in the run differs.
            UINT r = first;
            while (SameRegister(m_Registers[r], held[r])) ++r;
            UINT last = first + count - 1;
            while (SameRegister(m_Registers[last], held[last])) --last;
            low = std::min(low, r);
            high = std::max(high, last + 1);
        });
        if (low < high) {
            // With only 4 and 9 stored and changed, registers 4 to 9 go out, and 5 to 8 must first
            // take the device's values or stale ones would overwrite them.
            FillUnstored(low, high, held);
            const float* data = m_Registers[low].data();
            if (m_Pixel)
                device->SetPixelShaderConstantF(low, data, high - low);
            else
                device->SetVertexShaderConstantF(low, data, high - low);
        }
    }
    Discard();
    return low < high ? high - low : 0;
}

void ConstantShadow::CopyPendingTo(ConstantShadow* other) const {
    ForEachPendingRun([&](UINT first, UINT count) { other->Store(first, m_Registers[first].data(), count); });
}

void ConstantShadow::Discard() {
    // Only the marks are cleared; old values stay in the registers, so unmarked ones must not be
    // read as current.
    m_Stored.fill(0);
    m_Low = Size();
    m_High = 0;
}

}  // namespace d3d9
