#include "platform/d3d9/d3dx_constant_shadow.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {

static_assert(kPixelConstants <= kVertexConstants, "the shadow's array holds the larger file");

bool ConstantShadow::Store(UINT start, const float* data, UINT count) {
    if (!data || start > Size() || count > Size() - start) return false;
    if (count == 0) return true;
    std::memcpy(m_Registers[start].data(), data, size_t{count} * 4 * sizeof(float));
    for (UINT r = start; r < start + count; ++r) m_Stored[r / 64] |= uint64_t{1} << (r % 64);
    m_Low = std::min(m_Low, start);
    m_High = std::max(m_High, start + count);
    return true;
}

UINT ConstantShadow::Upload(IDirect3DDevice9* device) {
    if (!HasPending()) return 0;
    UINT low = m_High;
    UINT high = m_Low;
    if (device) {
        const DeviceState& state = device->State();
        const auto* held = m_Pixel ? state.psConstF.data() : state.vsConstF.data();
        for (UINT r = m_Low; r < m_High; ++r) {
            if (!IsStored(r) || std::memcmp(m_Registers[r].data(), held[r].data(), sizeof held[r]) == 0) continue;
            low = std::min(low, r);
            high = r + 1;
        }
        for (UINT r = low; r < high; ++r) {
            if (!IsStored(r)) m_Registers[r] = held[r];
        }
        if (low < high) {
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
    UINT r = m_Low;
    while (r < m_High) {
        if (!IsStored(r)) {
            ++r;
            continue;
        }
        UINT end = r + 1;
        while (end < m_High && IsStored(end)) ++end;
        other->Store(r, m_Registers[r].data(), end - r);
        r = end;
    }
}

void ConstantShadow::Discard() {
    m_Stored.fill(0);
    m_Low = Size();
    m_High = 0;
}

}  // namespace d3d9
