// Reading a sub-mesh's vertices and strip indices for the debug draws: from the processor copies
// the model keeps, or from the device buffers (locked read-only for the draw) when the arrays
// of per-instance copies keep none. Damaged records (indices past their set or array, a stride
// short of the format) are reported through the debug printer and their damaged part skipped.
#pragma once

#include <cstdint>
#include <vector>

struct XwDrawState;
struct XwListEntry;
struct XwPrimitiveSet;
struct XwVertexArray;
class IDirect3DIndexBuffer9;
class IDirect3DVertexBuffer9;

class XwDebugVertexSource {
public:
    explicit XwDebugVertexSource(const XwVertexArray* array);
    ~XwDebugVertexSource();
    XwDebugVertexSource(const XwDebugVertexSource&) = delete;
    XwDebugVertexSource& operator=(const XwDebugVertexSource&) = delete;

    // Null for an index outside the array or the readable bytes.
    const uint8_t* Vertex(uint32_t index) const;
    uint32_t Stride() const { return m_Stride; }

private:
    const uint8_t* m_Data = nullptr;
    uint32_t m_Stride = 0;
    uint32_t m_Count = 0;
    IDirect3DVertexBuffer9* m_Locked = nullptr;
};

// One strip of a strip set: its indices, each below the vertex count (checked when read).
struct XwDebugStrip {
    const uint16_t* indices;
    int32_t length;
};

// The strips of a strip primitive-set entry whose indices lie inside the set; a strip reaching
// past the set's indices ends the list.
class XwDebugStripSource {
public:
    explicit XwDebugStripSource(const XwListEntry* primitiveSet);
    ~XwDebugStripSource();
    XwDebugStripSource(const XwDebugStripSource&) = delete;
    XwDebugStripSource& operator=(const XwDebugStripSource&) = delete;

    const std::vector<XwDebugStrip>& Strips() const { return m_Strips; }
    const XwPrimitiveSet* Set() const { return m_Set; }

private:
    const XwPrimitiveSet* m_Set = nullptr;
    std::vector<XwDebugStrip> m_Strips;
    IDirect3DIndexBuffer9* m_Locked = nullptr;
};

// The plain vertex array of the sub-mesh being drawn, or null; the flags of its mesh group.
const XwVertexArray* xwDebugDrawArray(const XwDrawState* draw);
uint32_t xwDebugDrawGroupFlags(const XwDrawState* draw);

// Whether every component of the array's format fits in its stride (reported when not).
bool xwDebugArrayFits(const XwVertexArray* array);

// A D3DCOLOR (A8R8G8B8) from float channels, each clamped to 0..1.
uint32_t xwDebugPackColour(float r, float g, float b, float a);
