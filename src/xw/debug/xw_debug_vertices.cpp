/*
 * Gives the debug draws bounds-checked access to mesh vertices and strip indices. Each source
 * object takes the data kept in memory if there is any, and otherwise locks the device buffer
 * until its destructor runs, so pointers obtained from it must not outlive it. Bad input leaves a
 * source empty instead of failing: Vertex then answers null and the strip list has no entries. The
 * remaining helpers look up the array and group flags of the current draw, test the stride against
 * the format and pack colours.
 */
#include "xw/debug/xw_debug_vertices.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/d3d9_resources.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"

namespace {

// The dynamic_cast makes a handle to some other kind of object come out as null, just like id 0.
template <class Buffer>
Buffer* DebugBufferFromId(uint32_t id) {
    return id != 0 ? dynamic_cast<Buffer*>(d3d9::ObjectFromHandle(id)) : nullptr;
}

// Damaged records are reported when met, once until another record is met damaged (the debug
// draws repeat every frame).
const void* g_DebugLastDamaged = nullptr;

void DebugReportDamage(const void* record, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The record serves only as an identity to compare and is never dereferenced. Text beyond 159
// characters is cut off.
void DebugReportDamage(const void* record, const char* format, ...) {
    if (record == g_DebugLastDamaged) return;
    g_DebugLastDamaged = record;
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VoPrintf("%s", text);
}

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint32_t DebugChannel(float v) {
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// An early return leaves m_Data null, which Vertex checks. For a locked buffer the count is cut to
// what fits: 4 vertices of stride 32 in a 100-byte buffer become 3.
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
    // Set only after a successful lock, so the destructor unlocks nothing it did not lock.
    m_Locked = vb;
    m_Data = static_cast<const uint8_t*>(bits);
    // Only whole vertices inside the buffer are read.
    m_Count = uint32_t(std::min<uint64_t>(count, uint64_t(desc.Size) / m_Stride));
}

XwDebugVertexSource::~XwDebugVertexSource() {
    if (m_Locked) m_Locked->Unlock();
}

const uint8_t* XwDebugVertexSource::Vertex(uint32_t index) const {
    if (!m_Data) return nullptr;
    if (index >= m_Count) {
        DebugReportDamage(m_Data, "xwDebugDraw: vertex %u is outside the %u vertices of its array; skipped\n",
                          index, m_Count);
        return nullptr;
    }
    // The product is formed in 64 bits so that a large index times the stride cannot wrap.
    return m_Data + uint64_t(index) * m_Stride;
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
        // The indices are read as uint16_t, so a buffer in another format is refused before it is
        // locked.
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
        // Strips lie back to back, so one that runs over also misplaces all later ones. With 10
        // indices and lengths 4, 5 and 3, the third would need 9 + 3 = 12, and only the first two
        // are kept.
        if (start + length > available) {
            DebugReportDamage(
                m_Set,
                "xwDebugDraw: strip %d of %d reaches past the %llu indices of its set; the rest is "
                "not drawn\n",
                i, m_Set->m_StripCount, static_cast<unsigned long long>(available));
            break;
        }
        m_Strips.push_back({indices + start, int32_t(length)});
        start += length;
    }
}

XwDebugStripSource::~XwDebugStripSource() {
    if (m_Locked) m_Locked->Unlock();
}

// For example (1, 0.5, 0, 1) gives 0xffff8000.
uint32_t xwDebugPackColour(float r, float g, float b, float a) {
    return (DebugChannel(a) << 24) | (DebugChannel(r) << 16) | (DebugChannel(g) << 8) | DebugChannel(b);
}

const XwVertexArray* xwDebugDrawArray(const XwDrawState* draw) {
    const XwListEntry* entry = draw->m_VertexArrayEntry;
    return entry && (entry->m_Kind & XW_VERTEX_ARRAY_PLAIN) ? entry->As<const XwVertexArray>() : nullptr;
}

uint32_t xwDebugDrawGroupFlags(const XwDrawState* draw) {
    const XwObject* object = draw->m_Object;
    // A missing object or a group index out of range yields no flags, which xwDebugSkinningKind
    // takes as not forced rigid.
    if (!object || draw->m_Group < 0 || draw->m_Group >= object->m_MeshGroupCount) return 0;
    return object->m_MeshGroups.get()[draw->m_Group].m_Flags;
}

bool xwDebugArrayFits(const XwVertexArray* array) {
    const uint32_t needed = xwGetVertexSize(array->m_Format);
    // The sign is tested first because a negative stride cast to unsigned would look huge and
    // pass.
    if (array->m_Stride >= 0 && needed <= uint32_t(array->m_Stride)) return true;
    DebugReportDamage(array,
                      "xwDebugDraw: vertex format 0x%x needs %u bytes, its array's stride is %d; not drawn\n",
                      array->m_Format, needed, array->m_Stride);
    return false;
}
