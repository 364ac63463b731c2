#include "xw/debug/xw_debug_vertices.h"

#include <algorithm>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/d3d9_resources.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace {

template <class Buffer>
Buffer* DebugBufferFromId(uint32_t id) {
    return id != 0 ? dynamic_cast<Buffer*>(d3d9::ObjectFromHandle(id)) : nullptr;
}

uint32_t DebugChannel(float v) {
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

XwDebugVertexSource::XwDebugVertexSource(const XwVertexArray* array) {
    if (!array || array->m_Stride <= 0 || array->m_Count <= 0) return;
    m_Stride = uint32_t(array->m_Stride);
    uint64_t count = uint64_t(array->m_Count);
    if (const uint8_t* data = array->m_Data.get()) {
        m_Data = data;
        m_Count = uint32_t(count);
        return;
    }
    auto* vb = DebugBufferFromId<IDirect3DVertexBuffer9>(array->m_VertexBuffer);
    if (!vb) return;
    D3DVERTEXBUFFER_DESC desc{};
    void* bits = nullptr;
    if (vb->GetDesc(&desc) < 0 || vb->Lock(0, 0, &bits, D3DLOCK_READONLY) < 0 || !bits) return;
    m_Locked = vb;
    m_Data = static_cast<const uint8_t*>(bits);
    // Only whole vertices inside the buffer are read.
    m_Count = uint32_t(std::min<uint64_t>(count, uint64_t(desc.Size) / m_Stride));
}

XwDebugVertexSource::~XwDebugVertexSource() {
    if (m_Locked) m_Locked->Unlock();
}

const uint8_t* XwDebugVertexSource::Vertex(uint32_t index) const {
    return m_Data && index < m_Count ? m_Data + uint64_t(index) * m_Stride : nullptr;
}

XwDebugStripSource::XwDebugStripSource(const XwListEntry* primitiveSet) {
    if (!primitiveSet || !(primitiveSet->m_Kind & XW_PRIMITIVE_STRIPS)) return;
    m_Set = primitiveSet->As<const XwPrimitiveSet>();
    if (!m_Set) return;
    const uint16_t* lengths = m_Set->m_StripLengths.get();
    if (!lengths || m_Set->m_StripCount <= 0 || m_Set->m_IndexCount <= 0) return;
    uint64_t available = uint64_t(m_Set->m_IndexCount);
    const uint16_t* indices = m_Set->m_Indices.get();
    if (!indices) {
        auto* ib = DebugBufferFromId<IDirect3DIndexBuffer9>(m_Set->m_IndexBuffer);
        D3DINDEXBUFFER_DESC desc{};
        void* bits = nullptr;
        if (!ib || ib->GetDesc(&desc) < 0 || desc.Format != D3DFMT_INDEX16 ||
            ib->Lock(0, 0, &bits, D3DLOCK_READONLY) < 0 || !bits)
            return;
        m_Locked = ib;
        indices = static_cast<const uint16_t*>(bits);
        available = std::min<uint64_t>(available, desc.Size / 2);
    }
    uint64_t start = 0;
    for (int32_t i = 0; i < m_Set->m_StripCount; ++i) {
        const uint64_t length = lengths[i];
        if (start + length > available) break;
        m_Strips.push_back({indices + start, int32_t(length)});
        start += length;
    }
}

XwDebugStripSource::~XwDebugStripSource() {
    if (m_Locked) m_Locked->Unlock();
}

uint32_t xwDebugPackColour(float r, float g, float b, float a) {
    return (DebugChannel(a) << 24) | (DebugChannel(r) << 16) | (DebugChannel(g) << 8) | DebugChannel(b);
}

const XwVertexArray* xwDebugDrawArray(const XwDrawState* draw) {
    const XwListEntry* entry = draw->m_VertexArrayEntry;
    return entry && (entry->m_Kind & XW_VERTEX_ARRAY_PLAIN) ? entry->As<const XwVertexArray>() : nullptr;
}

uint32_t xwDebugDrawGroupFlags(const XwDrawState* draw) {
    const XwObject* object = draw->m_Object;
    if (!object || draw->m_Group < 0 || draw->m_Group >= object->m_MeshGroupCount) return 0;
    return object->m_MeshGroups.get()[draw->m_Group].m_Flags;
}
