/*
 * Writes vertices straight into a frame batch obtained from the device and draws them as one
 * primitive. Begin obtains the batch and resets the cursor, the Add methods write one vertex each
 * and step the cursor through Advance, and Draw submits the number counted. Texture and blend
 * settings wait in m_State until Draw applies them. The format given to Begin must match the
 * layout of the Add method used, and no more vertices may be added than the capacity requested.
 */
#include <cstring>

#include "effect/core/draw/qmx_primitive.h"

QmxDynamicPrimitive::QmxDynamicPrimitive() = default;

void QmxDynamicPrimitive::SetTexture(uint32_t stage, QmTextureList* list, QmxTextureState* state) {
    // There are three stages, 0 to 2; a higher number is ignored rather than written past the
    // arrays.
    if (stage >= 3) return;
    m_State.stageLists[stage] = list;
    m_State.stageStates[stage] = state;
}

void QmxDynamicPrimitive::SetTextureList(uint32_t stage, QmTextureList* list) {
    if (stage < 3) m_State.stageLists[stage] = list;
}

void QmxDynamicPrimitive::SetSeparateAlpha(uint32_t enable, uint32_t source, uint32_t destination,
                                           uint32_t operation) {
    m_State.separateEnable = enable;
    m_State.separateSource = source;
    m_State.separateDestination = destination;
    m_State.separateOperation = operation;
}

int32_t QmxDynamicPrimitive::Begin(uint32_t format, int32_t capacity, uint32_t textureCount, uint32_t drawFlags,
                                   uint32_t kind, const D3DXMATRIX* world, uint8_t spare) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (IsFailed() || device == nullptr) return 0;
    m_Format = format;
    m_TextureCount = textureCount;
    m_DrawFlags = drawFlags;
    m_Kind = static_cast<uint8_t>(kind);
    // The pointer is kept, not the matrix, so the matrix must stay alive and hold its final values
    // until Draw.
    m_World = world;
    m_SpareByte = spare;
    m_VertexCount = 0;
    m_Cursor = nullptr;
    m_Start = nullptr;
    if (m_Kind == QMX_KIND_POINT_LIST) device->SetPointSize(m_PointSize);
    if (!device->AllocFrameBatch(&m_Batch, format, 0, capacity, 0)) {
        // After a failed allocation the cursor is still null, so no Add method may be called until
        // a Begin returns 1.
        m_Batch.data = nullptr;
        return 0;
    }
    m_Cursor = m_Start = static_cast<float*>(m_Batch.data);
    return 1;
}

uint32_t QmxDynamicPrimitive::Advance() {
    ++m_VertexCount;
    // The cursor is a float pointer, so it moves by words, while the returned stride comes from
    // the batch's own field. Nothing here compares the count with the capacity.
    m_Cursor += m_Batch.wordsPerVertex;
    return m_Batch.stride;
}

namespace {

void DynamicPutColour(float* word, uint32_t colour) {
    // Copies the bits, since an assignment would convert the colour to a float number.
    std::memcpy(word, &colour, sizeof colour);
}

}  // namespace

// Four words: position, then the current colour.
uint32_t QmxDynamicPrimitive::AddP(float x, float y, float z) {
    float* p = m_Cursor;
    p[0] = x, p[1] = y, p[2] = z;
    DynamicPutColour(p + 3, m_CurrentColor);
    return Advance();
}

// Six words: position, current colour, then u and v. AddPCT has the same layout with a colour of
// its own.
uint32_t QmxDynamicPrimitive::AddPT(float x, float y, float z, float u, float v) {
    float* p = m_Cursor;
    p[0] = x, p[1] = y, p[2] = z;
    DynamicPutColour(p + 3, m_CurrentColor);
    p[4] = u, p[5] = v;
    return Advance();
}

uint32_t QmxDynamicPrimitive::AddPCTTransformed(float x, float y, float z, uint32_t colour, float u, float v,
                                                const D3DXMATRIX* m) {
    if (m == nullptr) return AddPCT(x, y, z, colour, u, v);
    // Row-vector transform with the translation in the fourth row: (1, 2, 3) moved by (10, 0, 0)
    // is stored as (11, 2, 3). No w is computed, so the matrix must be affine.
    return AddPCT(x * m->_11 + y * m->_21 + z * m->_31 + m->_41, x * m->_12 + y * m->_22 + z * m->_32 + m->_42,
                  x * m->_13 + y * m->_23 + z * m->_33 + m->_43, colour, u, v);
}

uint32_t QmxDynamicPrimitive::AddPCT(float x, float y, float z, uint32_t colour, float u, float v) {
    float* p = m_Cursor;
    p[0] = x, p[1] = y, p[2] = z;
    DynamicPutColour(p + 3, colour);
    p[4] = u, p[5] = v;
    return Advance();
}

uint32_t QmxDynamicPrimitive::AddPNT(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    return AddPNCT(x, y, z, nx, ny, nz, m_CurrentColor, u, v);
}

// Nine words: position, normal, colour, then u and v.
uint32_t QmxDynamicPrimitive::AddPNCT(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                                      float u, float v) {
    float* p = m_Cursor;
    p[0] = x, p[1] = y, p[2] = z;
    p[3] = nx, p[4] = ny, p[5] = nz;
    DynamicPutColour(p + 6, colour);
    p[7] = u, p[8] = v;
    return Advance();
}

uint32_t QmxDynamicPrimitive::AddPixelPT(float x, float y, float z, float u, float v) {
    // Direct3D 9 puts pixel centres on whole coordinates, so moving 100 to 99.5 lines texels up
    // with pixels.
    return AddPT(x - 0.5f, y - 0.5f, z, u, v);
}

uint32_t QmxDynamicPrimitive::AddPixelPCT(float x, float y, float z, uint32_t colour, float u, float v) {
    return AddPCT(x - 0.5f, y - 0.5f, z, colour, u, v);
}

void QmxDynamicPrimitive::Draw() {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (IsFailed() || device == nullptr) return;
    m_Batch.first = 0;
    // The batch was sized for the full capacity; this limits drawing to the vertices actually
    // added.
    m_Batch.end = m_VertexCount;
    qmxdraw::ApplyRenderState(device, m_State);
    qmxdraw::BindStageTextures(m_State, false);
    qmxdraw::ApplyLighting(device, m_Format, m_DrawFlags, m_Material);
    const bool screen = (m_DrawFlags & QMX_DRAW_SCREEN) != 0;
    if (screen) {
        device->UseScreenProjection();
        // The pushed identity view and the screen projection are undone at the end of Draw, so
        // there must be no return in between.
        device->PushIdentityView();
    }
    device->SetWorldMatrix(m_World);
    // A hook brackets a direct batch draw and takes the place of the library path. That path is
    // skipped when no vertex was added.
    if (m_Hook != nullptr) {
        m_Hook->Begin();
        device->DrawBatch(&m_Batch, m_Kind);
        m_Hook->End();
    } else if (m_VertexCount > 0) {
        qmxdraw::SetupLibrary(m_Format, m_State);
        if (screen) {
            // A named local, so it lives until the draw in this block has finished.
            const qmxdraw::LibraryScreenProjection pixels(device);
            qmxdraw::DrawLibrary(m_World, m_Kind, m_Batch, 0, m_VertexCount);
        } else {
            qmxdraw::DrawLibrary(m_World, m_Kind, m_Batch, 0, m_VertexCount);
        }
    }
    if (screen) {
        device->UsePerspective();
        device->PopView();
    }
}
