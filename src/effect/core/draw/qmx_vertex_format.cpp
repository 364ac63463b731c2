/*
 * Describes the five vertex layouts by index and writes vertices straight into a batch's memory.
 * An accessor is first bound to a batch; its setters and getters then turn a vertex index into an
 * address through Vertex and add a fixed word offset for the field. The layouts differ in those
 * offsets: a normal takes words 3 to 5 and pushes colour from word 3 to 6 and texture coordinates
 * from 4 to 7. Apart from the colour fill, the accessors expect a bound batch with data and an
 * index inside it.
 */
#include "effect/core/draw/qmx_vertex_format.h"

#include <cstring>

#include "effect/core/draw/qmx_directx_device.h"

namespace {

// Indexed by format number, so the order matters. The Direct3D FVF bits must agree with the
// stride: 0x42 is position and diffuse colour (12 + 4 = 16 bytes), 0x100 adds one texture
// coordinate pair (24), and 0x10 adds a normal (36).
constexpr QmxVertexFormatInfo kVertexFormats[QMX_VERTEX_FORMAT_COUNT] = {
    {0x42, 16, 2}, {0x142, 24, 4}, {0x142, 24, 4}, {0x152, 36, 5}, {0x152, 36, 5},
};
constexpr QmxVertexFormatInfo kVertexFormatUnknown = {0, 24, 4};

void VertexPutFloat(float* vertex, uint32_t word, float value) {
    vertex[word] = value;
}

// Copies the bits unchanged. Assigning the colour to a float would convert its value, so
// 0xFF000000 would be stored as 4278190080.0 and the device would read a different colour.
void VertexPutWord(float* vertex, uint32_t word, uint32_t value) {
    std::memcpy(vertex + word, &value, sizeof value);
}

}  // namespace

const QmxVertexFormatInfo& QmxGetVertexFormatInfo(uint32_t format) {
    // The index is unsigned, so a negative number converted to it is large and also gets the
    // fallback entry.
    return format < QMX_VERTEX_FORMAT_COUNT ? kVertexFormats[format] : kVertexFormatUnknown;
}

// The data pointer is copied here, so a batch whose memory moves must be bound again. Binding null
// clears both pointers, after which the colour fill does nothing.
void QmxVertexAccessorDxBase::Bind(QmxVertexBatch* batch) {
    m_Batch = batch;
    m_Data = batch != nullptr ? batch->data : nullptr;
}

float* QmxVertexAccessorDxBase::Vertex(uint32_t i) const {
    // Pointer arithmetic counts in floats, not bytes: with 9 words per vertex, vertex 2 starts at
    // float 18, which is byte 72.
    return static_cast<float*>(m_Data) + size_t(i) * m_Batch->wordsPerVertex;
}

void QmxVertexAccessorDxBase::WriteColorWord(uint32_t word, uint32_t colour) const {
    if (m_Data == nullptr) return;
    // Runs to the batch's capacity, so vertices that are not yet in use also receive the colour.
    for (uint32_t i = 0; i < m_Batch->capacity; ++i) VertexPutWord(Vertex(i), word, colour);
}

// Stores three consecutive floats from the given word: 0 for a position, 3 for a normal.
void QmxVertexAccessorDxBase::PutTriple(uint32_t i, uint32_t word, float a, float b, float c) const {
    float* p = Vertex(i) + word;
    p[0] = a, p[1] = b, p[2] = c;
}

void QmxVertexAccessorDxBase::PutPair(uint32_t i, uint32_t word, float a, float b) const {
    float* p = Vertex(i) + word;
    p[0] = a, p[1] = b;
}

void QmxVertexAccessorDxBase::CopyStride(uint32_t destination, uint32_t source) const {
    // memmove allows destination and source to be the same vertex. The whole stride is copied,
    // colour included, and it must match the words per vertex that Vertex steps by.
    std::memmove(Vertex(destination), Vertex(source), m_Batch->stride);
}

// PT: 0-2 position, 3 colour, 4-5 texture coordinates.
void QmxVertexAccessorPT_DX::FillColor(uint32_t colour) { WriteColorWord(3, colour); }
// Forwards to the overload with three floats; v is read without a null test.
void QmxVertexAccessorPT_DX::SetPosition(uint32_t i, const QmxVector* v) { SetPosition(i, v->x, v->y, v->z); }
void QmxVertexAccessorPT_DX::SetPosition(uint32_t i, float x, float y, float z) { PutTriple(i, 0, x, y, z); }
void QmxVertexAccessorPT_DX::SetTexCoord(uint32_t i, float u, float v) { PutPair(i, 4, u, v); }
// Leaves the colour word as it was, so FillColor may run before or after it.
void QmxVertexAccessorPT_DX::SetVertex(uint32_t i, float x, float y, float z, float u, float v) {
    SetPosition(i, x, y, z);
    SetTexCoord(i, u, v);
}
float QmxVertexAccessorPT_DX::GetX(uint32_t i) { return Vertex(i)[0]; }
float QmxVertexAccessorPT_DX::GetY(uint32_t i) { return Vertex(i)[1]; }
float QmxVertexAccessorPT_DX::GetZ(uint32_t i) { return Vertex(i)[2]; }
// The single-component setters change one coordinate and keep the other two, which suits adjusting
// vertices already placed.
void QmxVertexAccessorPT_DX::SetX(uint32_t i, float x) { VertexPutFloat(Vertex(i), 0, x); }
void QmxVertexAccessorPT_DX::SetY(uint32_t i, float y) { VertexPutFloat(Vertex(i), 1, y); }
void QmxVertexAccessorPT_DX::SetZ(uint32_t i, float z) { VertexPutFloat(Vertex(i), 2, z); }
void QmxVertexAccessorPT_DX::CopyVertex(uint32_t destination, uint32_t source) { CopyStride(destination, source); }

// PCT: as PT with a per-vertex colour.
void QmxVertexAccessorPCT_DX::SetPosition(uint32_t i, const QmxVector* v) { SetPosition(i, v->x, v->y, v->z); }
void QmxVertexAccessorPCT_DX::SetPosition(uint32_t i, float x, float y, float z) { PutTriple(i, 0, x, y, z); }
// Word 3 is byte 12, the same place PT fills for all vertices at once.
void QmxVertexAccessorPCT_DX::SetColor(uint32_t i, uint32_t colour) { VertexPutWord(Vertex(i), 3, colour); }
void QmxVertexAccessorPCT_DX::SetTexCoord(uint32_t i, float u, float v) { PutPair(i, 4, u, v); }
// Writes all six words of the vertex, so nothing of its former content remains.
void QmxVertexAccessorPCT_DX::SetVertex(uint32_t i, float x, float y, float z, uint32_t colour, float u, float v) {
    SetPosition(i, x, y, z);
    SetColor(i, colour);
    SetTexCoord(i, u, v);
}
float QmxVertexAccessorPCT_DX::GetX(uint32_t i) { return Vertex(i)[0]; }
float QmxVertexAccessorPCT_DX::GetY(uint32_t i) { return Vertex(i)[1]; }
float QmxVertexAccessorPCT_DX::GetZ(uint32_t i) { return Vertex(i)[2]; }
void QmxVertexAccessorPCT_DX::CopyVertex(uint32_t destination, uint32_t source) { CopyStride(destination, source); }

// PNT: 0-2 position, 3-5 normal, 6 colour, 7-8 texture coordinates.
void QmxVertexAccessorPNT_DX::FillColor(uint32_t colour) { WriteColorWord(6, colour); }
void QmxVertexAccessorPNT_DX::SetPosition(uint32_t i, const QmxVector* v) { SetPosition(i, v->x, v->y, v->z); }
void QmxVertexAccessorPNT_DX::SetPosition(uint32_t i, float x, float y, float z) { PutTriple(i, 0, x, y, z); }
void QmxVertexAccessorPNT_DX::SetNormal(uint32_t i, const QmxVector* v) { SetNormal(i, v->x, v->y, v->z); }
// The normal is stored as given, without being brought to unit length.
void QmxVertexAccessorPNT_DX::SetNormal(uint32_t i, float nx, float ny, float nz) { PutTriple(i, 3, nx, ny, nz); }
void QmxVertexAccessorPNT_DX::SetTexCoord(uint32_t i, float u, float v) { PutPair(i, 7, u, v); }
// Writes eight of the nine words; the colour in word 6 has to come from FillColor.
void QmxVertexAccessorPNT_DX::SetVertex(uint32_t i, float x, float y, float z, float nx, float ny, float nz, float u,
                                        float v) {
    SetPosition(i, x, y, z);
    SetNormal(i, nx, ny, nz);
    SetTexCoord(i, u, v);
}
float QmxVertexAccessorPNT_DX::GetX(uint32_t i) { return Vertex(i)[0]; }
float QmxVertexAccessorPNT_DX::GetY(uint32_t i) { return Vertex(i)[1]; }
float QmxVertexAccessorPNT_DX::GetZ(uint32_t i) { return Vertex(i)[2]; }
void QmxVertexAccessorPNT_DX::CopyVertex(uint32_t destination, uint32_t source) { CopyStride(destination, source); }

// PNCT: as PNT with a per-vertex colour.
void QmxVertexAccessorPNCT_DX::SetPosition(uint32_t i, const QmxVector* v) { SetPosition(i, v->x, v->y, v->z); }
void QmxVertexAccessorPNCT_DX::SetPosition(uint32_t i, float x, float y, float z) { PutTriple(i, 0, x, y, z); }
void QmxVertexAccessorPNCT_DX::SetNormal(uint32_t i, const QmxVector* v) { SetNormal(i, v->x, v->y, v->z); }
void QmxVertexAccessorPNCT_DX::SetNormal(uint32_t i, float nx, float ny, float nz) { PutTriple(i, 3, nx, ny, nz); }
// Word 6 is byte 24, after the three position and three normal floats.
void QmxVertexAccessorPNCT_DX::SetColor(uint32_t i, uint32_t colour) { VertexPutWord(Vertex(i), 6, colour); }
void QmxVertexAccessorPNCT_DX::SetTexCoord(uint32_t i, float u, float v) { PutPair(i, 7, u, v); }
float QmxVertexAccessorPNCT_DX::GetX(uint32_t i) { return Vertex(i)[0]; }
float QmxVertexAccessorPNCT_DX::GetY(uint32_t i) { return Vertex(i)[1]; }
float QmxVertexAccessorPNCT_DX::GetZ(uint32_t i) { return Vertex(i)[2]; }
void QmxVertexAccessorPNCT_DX::CopyVertex(uint32_t destination, uint32_t source) { CopyStride(destination, source); }
