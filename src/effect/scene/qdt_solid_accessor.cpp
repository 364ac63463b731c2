#include "effect/scene/qdt_solid_accessor.h"

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"

void _qdtSolidVertexAccessorPT::SetPosition(uint32_t i, float x, float y, float z) { m_Inner->SetPosition(i, x, y, z); }
void _qdtSolidVertexAccessorPT::SetTexCoord(uint32_t i, float u, float v) { m_Inner->SetTexCoord(i, u, v); }
void _qdtSolidVertexAccessorPT::SetPrimitiveColor(uint32_t argb) { m_Inner->FillColor(argb); }
void _qdtSolidVertexAccessorPT::SetPositionNormal(uint32_t i, float x, float y, float z, float, float, float) {
    m_Inner->SetPosition(i, x, y, z);
}
void _qdtSolidVertexAccessorPT::SetPositionNormalColor(uint32_t i, float x, float y, float z, float, float, float,
                                                       uint32_t) {
    m_Inner->SetPosition(i, x, y, z);
}
void _qdtSolidVertexAccessorPT::SetPositionNormalUV(uint32_t i, float x, float y, float z, float, float, float,
                                                    float u, float v) {
    m_Inner->SetVertex(i, x, y, z, u, v);
}

void _qdtSolidVertexAccessorPNT::SetPosition(uint32_t i, float x, float y, float z) { m_Inner->SetPosition(i, x, y, z); }
void _qdtSolidVertexAccessorPNT::SetTexCoord(uint32_t i, float u, float v) { m_Inner->SetTexCoord(i, u, v); }
void _qdtSolidVertexAccessorPNT::SetNormal(uint32_t i, float nx, float ny, float nz) {
    m_Inner->SetNormal(i, nx, ny, nz);
}
void _qdtSolidVertexAccessorPNT::SetPrimitiveColor(uint32_t argb) { m_Inner->FillColor(argb); }
void _qdtSolidVertexAccessorPNT::SetPositionNormal(uint32_t i, float x, float y, float z, float nx, float ny,
                                                   float nz) {
    m_Inner->SetPosition(i, x, y, z);
    m_Inner->SetNormal(i, nx, ny, nz);
}
void _qdtSolidVertexAccessorPNT::SetPositionNormalColor(uint32_t i, float x, float y, float z, float nx, float ny,
                                                        float nz, uint32_t) {
    SetPositionNormal(i, x, y, z, nx, ny, nz);
}
void _qdtSolidVertexAccessorPNT::SetPositionNormalUV(uint32_t i, float x, float y, float z, float nx, float ny,
                                                     float nz, float u, float v) {
    m_Inner->SetVertex(i, x, y, z, nx, ny, nz, u, v);
}

void _qdtSolidVertexAccessorPCT::SetPosition(uint32_t i, float x, float y, float z) { m_Inner->SetPosition(i, x, y, z); }
void _qdtSolidVertexAccessorPCT::SetTexCoord(uint32_t i, float u, float v) { m_Inner->SetTexCoord(i, u, v); }
void _qdtSolidVertexAccessorPCT::SetColor(uint32_t i, uint32_t argb) { m_Inner->SetColor(i, argb); }
void _qdtSolidVertexAccessorPCT::SetPositionNormal(uint32_t i, float x, float y, float z, float, float, float) {
    m_Inner->SetPosition(i, x, y, z);
}
void _qdtSolidVertexAccessorPCT::SetPositionNormalColor(uint32_t i, float x, float y, float z, float, float, float,
                                                        uint32_t argb) {
    m_Inner->SetPosition(i, x, y, z);
    m_Inner->SetColor(i, argb);
}
void _qdtSolidVertexAccessorPCT::SetPositionNormalUV(uint32_t i, float x, float y, float z, float, float, float,
                                                     float u, float v) {
    m_Inner->SetPosition(i, x, y, z);
    m_Inner->SetTexCoord(i, u, v);
}

void _qdtSolidVertexAccessorPNCT::SetPosition(uint32_t i, float x, float y, float z) {
    m_Inner->SetPosition(i, x, y, z);
}
void _qdtSolidVertexAccessorPNCT::SetTexCoord(uint32_t i, float u, float v) { m_Inner->SetTexCoord(i, u, v); }
void _qdtSolidVertexAccessorPNCT::SetNormal(uint32_t i, float nx, float ny, float nz) {
    m_Inner->SetNormal(i, nx, ny, nz);
}
void _qdtSolidVertexAccessorPNCT::SetColor(uint32_t i, uint32_t argb) { m_Inner->SetColor(i, argb); }
void _qdtSolidVertexAccessorPNCT::SetPositionNormal(uint32_t i, float x, float y, float z, float nx, float ny,
                                                    float nz) {
    m_Inner->SetPosition(i, x, y, z);
    m_Inner->SetNormal(i, nx, ny, nz);
}
void _qdtSolidVertexAccessorPNCT::SetPositionNormalColor(uint32_t i, float x, float y, float z, float nx, float ny,
                                                         float nz, uint32_t argb) {
    SetPositionNormal(i, x, y, z, nx, ny, nz);
    m_Inner->SetColor(i, argb);
}
void _qdtSolidVertexAccessorPNCT::SetPositionNormalUV(uint32_t i, float x, float y, float z, float nx, float ny,
                                                      float nz, float u, float v) {
    SetPositionNormal(i, x, y, z, nx, ny, nz);
    m_Inner->SetTexCoord(i, u, v);
}

_qdtSolidPrimitive::_qdtSolidPrimitive(QmxQuimbel* node, uint32_t layout, uint32_t vertexCount, uint32_t topology)
    : m_Layout(layout) {
    if (layout < QDT_SOLID_LAYOUT_PT || layout > QDT_SOLID_LAYOUT_PNCT) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Primitive = new QmxQdtPrimitive(node, layout, vertexCount, topology, 0);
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
        default:
            if (QmxVertexAccessorPNCT* a = inner->GetAccessorPNCT()) m_Accessor = new _qdtSolidVertexAccessorPNCT(a);
            break;
        }
    }
    if (m_Accessor == nullptr) AddFlags(QMX_FLAG_FAILED);
}

_qdtSolidPrimitive::~_qdtSolidPrimitive() {
    delete m_Accessor;
    m_Accessor = nullptr;
    delete m_Primitive;
    m_Primitive = nullptr;
}
