// The solid node's mesh writer: one interface over the four vertex layouts a solid uses (PT, PNT,
// PCT, PNCT), so the shape generators write every component and a layout without it ignores it.
// The layouts without per-vertex colour take one colour for the whole primitive instead.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxQdtPrimitive;
class QmxQuimbel;
class QmxVertexAccessorPT;
class QmxVertexAccessorPNT;
class QmxVertexAccessorPCT;
class QmxVertexAccessorPNCT;

inline constexpr uint32_t QDT_SOLID_LAYOUT_PT = 1;
inline constexpr uint32_t QDT_SOLID_LAYOUT_PCT = 2;
inline constexpr uint32_t QDT_SOLID_LAYOUT_PNT = 3;
inline constexpr uint32_t QDT_SOLID_LAYOUT_PNCT = 4;

class _qdtSolidVertexAccessorBase : public QmxBase {
public:
    virtual void BeginWrite() = 0;
    virtual void EndWrite() = 0;
    virtual uint64_t Query() = 0;
    virtual void SetPosition(uint32_t i, float x, float y, float z) = 0;
    virtual void SetTexCoord(uint32_t i, float u, float v) = 0;
    virtual void SetNormal(uint32_t i, float nx, float ny, float nz) = 0;
    virtual void SetColor(uint32_t i, uint32_t argb) = 0;
    virtual void SetPrimitiveColor(uint32_t argb) = 0;
    virtual void SetPositionNormal(uint32_t i, float x, float y, float z, float nx, float ny, float nz) = 0;
    virtual void SetPositionNormalColor(uint32_t i, float x, float y, float z, float nx, float ny, float nz,
                                        uint32_t argb) = 0;
    virtual void SetPositionNormalUV(uint32_t i, float x, float y, float z, float nx, float ny, float nz, float u,
                                     float v) = 0;
    virtual void SetIndex(int32_t slot, int32_t vertex) = 0;
};

// The accessor over one inner layout. The inner accessors have no write brackets, query or index
// buffer: those operations answer nothing (the static primitives of a solid are not indexed).
// Components the layout lacks are ignored; a layout without per-vertex colour takes the primitive
// colour instead.
template <class Inner, bool kHasNormal, bool kHasColor>
class _qdtSolidVertexAccessor : public _qdtSolidVertexAccessorBase {
public:
    explicit _qdtSolidVertexAccessor(Inner* inner) : m_Inner(inner) {}
    void BeginWrite() override {}
    void EndWrite() override {}
    uint64_t Query() override { return 0; }
    void SetPosition(uint32_t i, float x, float y, float z) override;
    void SetTexCoord(uint32_t i, float u, float v) override;
    void SetNormal(uint32_t i, float nx, float ny, float nz) override;
    void SetColor(uint32_t i, uint32_t argb) override;
    void SetPrimitiveColor(uint32_t argb) override;
    void SetPositionNormal(uint32_t i, float x, float y, float z, float nx, float ny, float nz) override;
    void SetPositionNormalColor(uint32_t i, float x, float y, float z, float nx, float ny, float nz,
                                uint32_t argb) override;
    void SetPositionNormalUV(uint32_t i, float x, float y, float z, float nx, float ny, float nz, float u,
                             float v) override;
    void SetIndex(int32_t, int32_t) override {}

private:
    Inner* m_Inner;
};

using _qdtSolidVertexAccessorPT = _qdtSolidVertexAccessor<QmxVertexAccessorPT, false, false>;
using _qdtSolidVertexAccessorPNT = _qdtSolidVertexAccessor<QmxVertexAccessorPNT, true, false>;
using _qdtSolidVertexAccessorPCT = _qdtSolidVertexAccessor<QmxVertexAccessorPCT, false, true>;
using _qdtSolidVertexAccessorPNCT = _qdtSolidVertexAccessor<QmxVertexAccessorPNCT, true, true>;

// The solid's static primitive and its accessor for the layout code (1 PT, 2 PCT, 3 PNT,
// 4 PNCT). A layout outside 1..4, a failed primitive or a missing accessor leaves it failed.
class _qdtSolidPrimitive : public QmxBase {
public:
    _qdtSolidPrimitive(QmxQuimbel* node, uint32_t layout, uint32_t vertexCount, uint32_t topology);
    ~_qdtSolidPrimitive() override;
    _qdtSolidPrimitive(const _qdtSolidPrimitive&) = delete;
    _qdtSolidPrimitive& operator=(const _qdtSolidPrimitive&) = delete;

    QmxQdtPrimitive* GetPrimitive() const { return m_Primitive; }
    _qdtSolidVertexAccessorBase* GetAccessor() const { return m_Accessor; }
    uint32_t GetLayout() const { return m_Layout; }

private:
    QmxQdtPrimitive* m_Primitive = nullptr;
    _qdtSolidVertexAccessorBase* m_Accessor = nullptr;
    uint32_t m_Layout = 0;
};
