/*
 * Passes vertex writes from the shape builders to the accessor of the chosen layout, dropping at
 * compile time what that layout cannot hold. The combined setters go through the single ones, so
 * the dropping is decided in SetNormal, SetColor and SetPrimitiveColor alone. _qdtSolidPrimitive
 * creates the static primitive, wraps its matching accessor and owns both. Construction problems
 * show up as the failed flag, which has to be checked before the accessor is used.
 */
#include "effect/scene/qdt_solid_accessor.h"

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetPosition(uint32_t i, float x, float y, float z) {
    m_Inner->SetPosition(i, x, y, z);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetTexCoord(uint32_t i, float u, float v) {
    m_Inner->SetTexCoord(i, u, v);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetNormal(uint32_t i, float nx, float ny, float nz) {
    // In a template the discarded branch is not instantiated, so an inner accessor without
    // SetNormal still compiles.
    if constexpr (N) m_Inner->SetNormal(i, nx, ny, nz);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetColor(uint32_t i, uint32_t argb) {
    if constexpr (C) m_Inner->SetColor(i, argb);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetPrimitiveColor(uint32_t argb) {
    // The opposite condition to SetColor: for a given layout one of the two has an effect and the
    // other does nothing.
    if constexpr (!C) m_Inner->FillColor(argb);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetPositionNormal(uint32_t i, float x, float y, float z, float nx,
                                                             float ny, float nz) {
    SetPosition(i, x, y, z);
    SetNormal(i, nx, ny, nz);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetPositionNormalColor(uint32_t i, float x, float y, float z, float nx,
                                                                  float ny, float nz, uint32_t argb) {
    SetPositionNormal(i, x, y, z, nx, ny, nz);
    SetColor(i, argb);
}

template <class Inner, bool N, bool C>
void _qdtSolidVertexAccessor<Inner, N, C>::SetPositionNormalUV(uint32_t i, float x, float y, float z, float nx,
                                                               float ny, float nz, float u, float v) {
    SetPositionNormal(i, x, y, z, nx, ny, nz);
    SetTexCoord(i, u, v);
}

// The member definitions live in this source file, so other files can link against these four
// combinations and no more. A further layout needs its own line here.
template class _qdtSolidVertexAccessor<QmxVertexAccessorPT, false, false>;
template class _qdtSolidVertexAccessor<QmxVertexAccessorPNT, true, false>;
template class _qdtSolidVertexAccessor<QmxVertexAccessorPCT, false, true>;
template class _qdtSolidVertexAccessor<QmxVertexAccessorPNCT, true, true>;

_qdtSolidPrimitive::_qdtSolidPrimitive(QmxQuimbel* node, uint32_t layout, uint32_t vertexCount, uint32_t topology)
    : m_Layout(layout) {
    // Returns before allocating, so both pointers stay null and the destructor's deletes do
    // nothing.
    if (layout < QDT_SOLID_LAYOUT_PT || layout > QDT_SOLID_LAYOUT_PNCT) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Primitive = new QmxQdtPrimitive(node, layout, vertexCount, topology, 0);
    // A failed primitive stays in m_Primitive for the destructor to delete; the null inner pointer
    // just skips the switch.
    QmxPrimitive* inner = m_Primitive->IsFailed() ? nullptr : m_Primitive->GetPrimitive();
    if (inner != nullptr) {
        switch (layout) {
        case QDT_SOLID_LAYOUT_PT:
            if (QmxVertexAccessorPT* a = inner->GetAccessorPT()) m_Accessor = new _qdtSolidVertexAccessorPT(a);
            break;
        case QDT_SOLID_LAYOUT_PCT:
            if (QmxVertexAccessorPCT* a = inner->GetAccessorPCT()) m_Accessor = new _qdtSolidVertexAccessorPCT(a);
            break;
        case QDT_SOLID_LAYOUT_PNT:
            if (QmxVertexAccessorPNT* a = inner->GetAccessorPNT()) m_Accessor = new _qdtSolidVertexAccessorPNT(a);
            break;
        // The range check above leaves PNCT as the one layout that can get here.
        default:
            if (QmxVertexAccessorPNCT* a = inner->GetAccessorPNCT()) m_Accessor = new _qdtSolidVertexAccessorPNCT(a);
            break;
        }
    }
    // One test covers a failed primitive, a missing inner primitive and a missing layout accessor,
    // since each leaves m_Accessor null.
    if (m_Accessor == nullptr) AddFlags(QMX_FLAG_FAILED);
}

_qdtSolidPrimitive::~_qdtSolidPrimitive() {
    // The wrapper holds a pointer obtained from the primitive, so it goes first.
    delete m_Accessor;
    m_Accessor = nullptr;
    delete m_Primitive;
    m_Primitive = nullptr;
}
