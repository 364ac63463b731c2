/*
 * Implements the material setters both primitive classes inherit and the whole of QmxPrimitive.
 * The constructor obtains the vertex buffer, the accessors let callers fill it, and the setters
 * only record state. Prepare sends that state to the device and library, and Draw then adds the
 * world matrix, lighting and range, so Prepare has to come before Draw. A draw hook replaces the
 * library path and is opened in Prepare and closed in Draw.
 */
#include "effect/core/draw/qmx_primitive.h"

#include "framework/base/vo_debug.h"

void QmxPrimitiveBase::CopyMaterial(const QmxMaterial* material) {
    // No draw flag is raised here, so for formats other than 3 and 4 the copied material takes
    // effect only if the emissive or specular flag is set.
    if (material != nullptr) m_Material = *material;
}

void QmxPrimitiveBase::SetEmissive(float r, float g, float b, float a) {
    m_Material.m_Emissive = {r, g, b, a};
    m_DrawFlags |= QMX_DRAW_EMISSIVE;
}

void QmxPrimitiveBase::SetSpecular(float r, float g, float b, float a, float power) {
    m_Material.m_Specular = {r, g, b, a};
    m_Material.m_Power = power;
    m_DrawFlags |= QMX_DRAW_SPECULAR;
}

QmxPrimitive::QmxPrimitive(uint32_t format, uint32_t vertexCount, uint32_t textureCount, uint32_t kind,
                           uint32_t drawFlags)
    : m_Format(format),
      m_VertexCount(vertexCount),
      m_TextureCount(textureCount),
      m_Kind(static_cast<uint8_t>(kind)),
      m_DrawEnd(vertexCount) {
    // The flags belong to the base class, so they cannot go in the initialiser list.
    m_DrawFlags = drawFlags;
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (device == nullptr ||
        !device->AllocBatch(&m_Batch, format, 0, static_cast<int32_t>(vertexCount), 0)) {
        VoPrintWarning("QmxPrimitive: no buffer for %u vertices of format %u", vertexCount, format);
        // The object stays constructed after a failure, with null data and the failed flag that
        // makes Draw and DrawScreen return at once.
        m_Batch.data = nullptr;
        AddFlags(QMX_FLAG_FAILED);
    }
}

QmxPrimitive::~QmxPrimitive() {
    if (QmxDirectXDevice* device = QmxGetDirectXDevice()) device->FreeBatch(&m_Batch);
}

void QmxPrimitive::SetTexture(uint32_t stage, QmTextureList* list, QmxTextureState* state) {
    // Only three stages exist, and BindTo can pass 3. The pointers are not owned: list and state
    // must outlive every Prepare that reads them.
    if (stage >= 3) return;
    m_State.stageLists[stage] = list;
    m_State.stageStates[stage] = state;
}

void QmxPrimitive::SetTextureList(uint32_t stage, QmTextureList* list) {
    if (stage < 3) m_State.stageLists[stage] = list;
}

void QmxPrimitive::SetSeparateAlpha(uint32_t enable, uint32_t source, uint32_t destination, uint32_t operation) {
    m_State.separateEnable = enable;
    m_State.separateSource = source;
    m_State.separateDestination = destination;
    m_State.separateOperation = operation;
}

void QmxPrimitive::SetDrawRange(int32_t first, int32_t end) {
    m_DrawFirst = static_cast<uint32_t>(first);
    // The end is exclusive: with 100 vertices, a range of 20 to -1 draws vertices 20 to 99.
    m_DrawEnd = end == -1 ? m_VertexCount : static_cast<uint32_t>(end);
}

void QmxPrimitive::Prepare() {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (device == nullptr) return;
    qmxdraw::ApplyRenderState(device, m_State);
    qmxdraw::BindStageTextures(m_State, true);
    // The hook sets up its own drawing, so the library's shader selection is skipped.
    if (m_Hook != nullptr) {
        m_Hook->Begin();
        return;
    }
    qmxdraw::SetupLibrary(m_Format, m_State);
}

void QmxPrimitive::Draw(const D3DXMATRIX* world, int32_t) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (IsFailed() || device == nullptr) return;
    device->SetWorldMatrix(world);
    // The hook path reads the range from the batch itself, while the library path below takes it
    // as arguments.
    m_Batch.first = m_DrawFirst;
    m_Batch.end = m_DrawEnd;
    qmxdraw::ApplyLighting(device, m_Format, m_DrawFlags, m_Material);
    if (m_Hook != nullptr) {
        device->DrawBatchRange(&m_Batch, m_Kind);
        m_Hook->End();
        return;
    }
    // The range is clipped to the buffer so that a range past the vertices draws what exists.
    const uint32_t end = m_DrawEnd < m_Batch.capacity ? m_DrawEnd : m_Batch.capacity;
    // This test also keeps the unsigned subtraction from wrapping. With capacity 100, a range of
    // 90 to 120 draws 10 vertices, and one starting at 120 draws none.
    if (m_DrawFirst >= end) return;
    qmxdraw::DrawLibrary(world, m_Kind, m_Batch, m_DrawFirst, end - m_DrawFirst);
}

void QmxPrimitive::DrawScreen(const D3DXMATRIX* world, int32_t value) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (IsFailed() || device == nullptr) return;
    // The device and the library keep separate projections. A hooked draw needs only the device's;
    // the library path needs its own switched as well. Afterwards the device is set to
    // perspective, whatever projection it had before.
    device->UseScreenProjection();
    device->PushIdentityView();
    if (m_Hook != nullptr) {
        Draw(world, value);
    } else {
        // The object needs a name: an unnamed temporary would restore the projection before Draw
        // ran.
        const qmxdraw::LibraryScreenProjection pixels(device);
        Draw(world, value);
    }
    device->PopView();
    device->UsePerspective();
}

QmxVertexAccessorP* QmxPrimitive::GetAccessorP() {
    // The accessor is a member, bound again on each call, so the pointer is valid only as long as
    // the primitive and must not be deleted.
    if (m_Format != 0) return nullptr;
    m_AccessorP.Bind(&m_Batch);
    return &m_AccessorP;
}

QmxVertexAccessorPT* QmxPrimitive::GetAccessorPT() {
    if (m_Format != 1) return nullptr;
    m_AccessorPT.Bind(&m_Batch);
    return &m_AccessorPT;
}

QmxVertexAccessorPCT* QmxPrimitive::GetAccessorPCT() {
    if (m_Format != 2) return nullptr;
    m_AccessorPCT.Bind(&m_Batch);
    return &m_AccessorPCT;
}

QmxVertexAccessorPNT* QmxPrimitive::GetAccessorPNT() {
    if (m_Format != 3 || (m_DrawFlags & QMX_DRAW_SCREEN) != 0) return nullptr;
    m_AccessorPNT.Bind(&m_Batch);
    return &m_AccessorPNT;
}

QmxVertexAccessorPNCT* QmxPrimitive::GetAccessorPNCT() {
    if (m_Format != 4 || (m_DrawFlags & QMX_DRAW_SCREEN) != 0) return nullptr;
    m_AccessorPNCT.Bind(&m_Batch);
    return &m_AccessorPNCT;
}
