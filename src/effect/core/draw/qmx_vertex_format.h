// The five vertex layouts of the effect runtime and the accessors that fill a static
// primitive's batch. Every layout carries a colour word; in P, PT and PNT it is not a
// per-vertex value (PT and PNT fill it for all vertices at once, P never writes it).
//
// | index | name | FVF   | stride | layout (byte offset: field)                          | library kind |
// | 0     | P    | 0x42  | 16     | 0 x, 4 y, 8 z, 12 colour                             | 2            |
// | 1     | PT   | 0x142 | 24     | 0 x, 4 y, 8 z, 12 colour, 16 u, 20 v                 | 4            |
// | 2     | PCT  | 0x142 | 24     | as PT                                                | 4            |
// | 3     | PNT  | 0x152 | 36     | 0 x, 4 y, 8 z, 12 nx, 16 ny, 20 nz, 24 colour, 28 u, 32 v | 5       |
// | 4     | PNCT | 0x152 | 36     | as PNT                                               | 5            |
#pragma once

#include <cstdint>

#include "effect/core/qmx_vector.h"

// The accessors rely on four fields of this type: data, capacity, stride in bytes and
// wordsPerVertex in 4-byte units.
struct QmxVertexBatch;

// Shape of one vertex layout, looked up by format number.
struct QmxVertexFormatInfo {
    // Direct3D flexible vertex format code; 0 marks an unknown format.
    uint32_t fvf;
    // Bytes from one vertex to the next; divided by 4 it gives the words per vertex, for example
    // 36 / 4 = 9 for PNT.
    uint32_t stride;
    // Not unique to a format: PT and PCT share 4, and PNT and PNCT share 5, so the format number
    // cannot be recovered from it.
    int32_t libraryKind;
};

// Formats outside 0..4 answer the PCT entry's shape with FVF 0, so a batch of them is inert.
const QmxVertexFormatInfo& QmxGetVertexFormatInfo(uint32_t format);

// Interface for position-only vertices. It offers neither getters nor CopyVertex, so code that
// reads back or duplicates vertices needs one of the other layouts.
class QmxVertexAccessorP {
public:
    // Virtual so that an accessor can be deleted through its interface pointer; the other four
    // interfaces follow the same rule.
    virtual ~QmxVertexAccessorP() = default;
    virtual void FillColor(uint32_t colour) = 0;
    virtual void SetPosition(uint32_t i, const QmxVector* v) = 0;
    virtual void SetPosition(uint32_t i, float x, float y, float z) = 0;
};

// Interface for textured vertices that share one colour: FillColor sets it for the whole batch,
// and there is no setter for a single vertex's colour.
class QmxVertexAccessorPT {
public:
    virtual ~QmxVertexAccessorPT() = default;
    virtual void FillColor(uint32_t colour) = 0;
    virtual void SetPosition(uint32_t i, const QmxVector* v) = 0;
    virtual void SetPosition(uint32_t i, float x, float y, float z) = 0;
    virtual void SetTexCoord(uint32_t i, float u, float v) = 0;
    virtual void SetVertex(uint32_t i, float x, float y, float z, float u, float v) = 0;
    // The position getters have a default of 0 here, while the other interfaces with getters leave
    // them pure. An implementation that forgets to override them still compiles but reports every
    // vertex at the origin.
    virtual float GetX(uint32_t) { return 0.0f; }
    virtual float GetY(uint32_t) { return 0.0f; }
    virtual float GetZ(uint32_t) { return 0.0f; }
    // PT is the one layout that can change a single coordinate; with the others the caller has to
    // pass all three again.
    virtual void SetX(uint32_t i, float x) = 0;
    virtual void SetY(uint32_t i, float y) = 0;
    virtual void SetZ(uint32_t i, float z) = 0;
    virtual void CopyVertex(uint32_t destination, uint32_t source) = 0;
};

// Interface for textured vertices with their own colours. There is no FillColor, so each vertex
// needs SetColor or SetVertex before it is drawn.
class QmxVertexAccessorPCT {
public:
    virtual ~QmxVertexAccessorPCT() = default;
    virtual void SetPosition(uint32_t i, const QmxVector* v) = 0;
    virtual void SetPosition(uint32_t i, float x, float y, float z) = 0;
    virtual void SetColor(uint32_t i, uint32_t colour) = 0;
    virtual void SetTexCoord(uint32_t i, float u, float v) = 0;
    virtual void SetVertex(uint32_t i, float x, float y, float z, uint32_t colour, float u, float v) = 0;
    virtual float GetX(uint32_t i) = 0;
    virtual float GetY(uint32_t i) = 0;
    virtual float GetZ(uint32_t i) = 0;
    virtual void CopyVertex(uint32_t destination, uint32_t source) = 0;
};

// Interface for lit, textured vertices that share one colour. SetVertex takes no colour, so
// FillColor has to be called as well.
class QmxVertexAccessorPNT {
public:
    virtual ~QmxVertexAccessorPNT() = default;
    virtual void FillColor(uint32_t colour) = 0;
    virtual void SetPosition(uint32_t i, const QmxVector* v) = 0;
    virtual void SetPosition(uint32_t i, float x, float y, float z) = 0;
    virtual void SetNormal(uint32_t i, const QmxVector* v) = 0;
    virtual void SetNormal(uint32_t i, float nx, float ny, float nz) = 0;
    virtual void SetTexCoord(uint32_t i, float u, float v) = 0;
    virtual void SetVertex(uint32_t i, float x, float y, float z, float nx, float ny, float nz, float u, float v) = 0;
    virtual float GetX(uint32_t i) = 0;
    virtual float GetY(uint32_t i) = 0;
    virtual float GetZ(uint32_t i) = 0;
    virtual void CopyVertex(uint32_t destination, uint32_t source) = 0;
};

// Interface for vertices with both a normal and their own colour. It has no SetVertex; position,
// normal, colour and texture coordinates are set by separate calls.
class QmxVertexAccessorPNCT {
public:
    virtual ~QmxVertexAccessorPNCT() = default;
    virtual void SetPosition(uint32_t i, const QmxVector* v) = 0;
    virtual void SetPosition(uint32_t i, float x, float y, float z) = 0;
    virtual void SetNormal(uint32_t i, const QmxVector* v) = 0;
    virtual void SetNormal(uint32_t i, float nx, float ny, float nz) = 0;
    virtual void SetColor(uint32_t i, uint32_t colour) = 0;
    virtual void SetTexCoord(uint32_t i, float u, float v) = 0;
    virtual float GetX(uint32_t i) = 0;
    virtual float GetY(uint32_t i) = 0;
    virtual float GetZ(uint32_t i) = 0;
    virtual void CopyVertex(uint32_t destination, uint32_t source) = 0;
};

// Over a device batch: vertex i starts at data + i x words per vertex x 4, the words per
// vertex read from the batch on every access.
class QmxVertexAccessorDxBase {
public:
    // Must run before any access, and again when the batch's data pointer changes. It is not part
    // of the interfaces, so it has to be called on the concrete accessor.
    void Bind(QmxVertexBatch* batch);

protected:
    // Address of vertex i. It tests neither the binding nor the range, so i has to be below the
    // batch's capacity.
    float* Vertex(uint32_t i) const;
    void WriteColorWord(uint32_t word, uint32_t colour) const;  // every vertex up to the capacity
    // Copies one whole vertex over another, whatever its layout, using the batch's stride in
    // bytes.
    void CopyStride(uint32_t destination, uint32_t source) const;
    // The word argument counts 4-byte units from the start of the vertex, not bytes: 3 means byte
    // 12.
    void PutTriple(uint32_t i, uint32_t word, float a, float b, float c) const;
    void PutPair(uint32_t i, uint32_t word, float a, float b) const;
    // Borrowed: nothing here deletes the batch, so it must outlive its use through the accessor.
    QmxVertexBatch* m_Batch = nullptr;
    // Copy of the batch's data pointer taken in Bind; null means unbound or a batch without
    // memory.
    void* m_Data = nullptr;
    uint32_t m_Reserved = 0;
};

// Stands in where an accessor is required for the P layout: the fill and both position setters
// accept their arguments and write nothing. It does not share the common base, so it has its own
// Bind.
class QmxVertexAccessorP_DX : public QmxVertexAccessorP {
public:
    void Bind(QmxVertexBatch* batch) { m_Batch = batch; }
    void FillColor(uint32_t) override {}
    void SetPosition(uint32_t, const QmxVector*) override {}
    void SetPosition(uint32_t, float, float, float) override {}

private:
    QmxVertexBatch* m_Batch = nullptr;
};

// Joins the PT interface with the shared batch access. The shared base has no virtual destructor,
// so objects must be deleted through the interface or the concrete type, not through a base
// pointer; the same holds for the three accessors below.
class QmxVertexAccessorPT_DX : public QmxVertexAccessorPT, public QmxVertexAccessorDxBase {
public:
    void FillColor(uint32_t colour) override;
    void SetPosition(uint32_t i, const QmxVector* v) override;
    void SetPosition(uint32_t i, float x, float y, float z) override;
    void SetTexCoord(uint32_t i, float u, float v) override;
    void SetVertex(uint32_t i, float x, float y, float z, float u, float v) override;
    float GetX(uint32_t i) override;
    float GetY(uint32_t i) override;
    float GetZ(uint32_t i) override;
    void SetX(uint32_t i, float x) override;
    void SetY(uint32_t i, float y) override;
    void SetZ(uint32_t i, float z) override;
    void CopyVertex(uint32_t destination, uint32_t source) override;
};

// Same byte layout as PT, so the two differ in who sets word 3: here it is written vertex by
// vertex.
class QmxVertexAccessorPCT_DX : public QmxVertexAccessorPCT, public QmxVertexAccessorDxBase {
public:
    void SetPosition(uint32_t i, const QmxVector* v) override;
    void SetPosition(uint32_t i, float x, float y, float z) override;
    void SetColor(uint32_t i, uint32_t colour) override;
    void SetTexCoord(uint32_t i, float u, float v) override;
    void SetVertex(uint32_t i, float x, float y, float z, uint32_t colour, float u, float v) override;
    float GetX(uint32_t i) override;
    float GetY(uint32_t i) override;
    float GetZ(uint32_t i) override;
    void CopyVertex(uint32_t destination, uint32_t source) override;
};

// Position at word 0, normal at 3, shared colour at 6 and texture coordinates at 7.
class QmxVertexAccessorPNT_DX : public QmxVertexAccessorPNT, public QmxVertexAccessorDxBase {
public:
    void FillColor(uint32_t colour) override;
    void SetPosition(uint32_t i, const QmxVector* v) override;
    void SetPosition(uint32_t i, float x, float y, float z) override;
    void SetNormal(uint32_t i, const QmxVector* v) override;
    void SetNormal(uint32_t i, float nx, float ny, float nz) override;
    void SetTexCoord(uint32_t i, float u, float v) override;
    void SetVertex(uint32_t i, float x, float y, float z, float nx, float ny, float nz, float u, float v) override;
    float GetX(uint32_t i) override;
    float GetY(uint32_t i) override;
    float GetZ(uint32_t i) override;
    void CopyVertex(uint32_t destination, uint32_t source) override;
};

// Uses the PNT offsets, with the colour in word 6 written for each vertex.
class QmxVertexAccessorPNCT_DX : public QmxVertexAccessorPNCT, public QmxVertexAccessorDxBase {
public:
    void SetPosition(uint32_t i, const QmxVector* v) override;
    void SetPosition(uint32_t i, float x, float y, float z) override;
    void SetNormal(uint32_t i, const QmxVector* v) override;
    void SetNormal(uint32_t i, float nx, float ny, float nz) override;
    void SetColor(uint32_t i, uint32_t colour) override;
    void SetTexCoord(uint32_t i, float u, float v) override;
    float GetX(uint32_t i) override;
    float GetY(uint32_t i) override;
    float GetZ(uint32_t i) override;
    void CopyVertex(uint32_t destination, uint32_t source) override;
};
