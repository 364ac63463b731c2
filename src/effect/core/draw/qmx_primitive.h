// Static and dynamic primitives: one drawable vertex set with its own render state (blend mode,
// depth test, write and function, alpha test, separate alpha, up to three textures with their
// states, a material and a world matrix). QmxPrimitive keeps its vertices in a work-heap buffer
// filled through the vertex accessors; QmxDynamicPrimitive takes them from the device's frame
// arena every frame. Both draw through the graphics library's immediate-primitive path; the
// device's own batch drawing serves a draw hook, which no object of this system provides.
#pragma once

#include <cstdint>

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/qmx_base.h"
#include "effect/core/qmx_material.h"
#include "xw/math/xw_math_types.h"

class QmTextureList;
class QmxTextureState;

// Draw flags.
inline constexpr uint32_t QMX_DRAW_SCREEN = 2;
inline constexpr uint32_t QMX_DRAW_EMISSIVE = 4;
inline constexpr uint32_t QMX_DRAW_SPECULAR = 8;

// The hook's begin and end around the device's own batch draw.
class QmxDrawHook {
public:
    virtual ~QmxDrawHook() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

// The render state both kinds of primitive carry.
struct QmxPrimitiveRenderState {
    uint32_t blendMode = 3;
    uint32_t spare = 15;
    uint32_t depthWrite = 1;
    uint32_t depthTest = 1;
    uint32_t depthFunc = 3;
    uint32_t alphaTest = 1;
    uint32_t separateEnable = 0;
    uint32_t separateSource = 0;
    uint32_t separateDestination = 0;
    uint32_t separateOperation = 0;
    QmxTextureState* stageStates[3] = {};
    QmTextureList* stageLists[3] = {};
};

class QmxPrimitiveBase : public QmxBase {
public:
    ~QmxPrimitiveBase() override = default;
    virtual void CopyMaterial(const QmxMaterial* material);
    virtual void SetEmissive(float r, float g, float b, float a);
    virtual void SetSpecular(float r, float g, float b, float a, float power);
    virtual void SetDrawHook(QmxDrawHook* hook) { m_Hook = hook; }
    uint32_t GetDrawFlags() const { return m_DrawFlags; }
    const QmxMaterial& GetMaterial() const { return m_Material; }

protected:
    uint32_t m_DrawFlags = 0;
    QmxMaterial m_Material;
    QmxDrawHook* m_Hook = nullptr;
};

class QmxPrimitive : public QmxPrimitiveBase {
public:
    // Failed when the vertex buffer cannot be had.
    QmxPrimitive(uint32_t format, uint32_t vertexCount, uint32_t textureCount, uint32_t kind, uint32_t drawFlags);
    ~QmxPrimitive() override;
    QmxPrimitive(const QmxPrimitive&) = delete;
    QmxPrimitive& operator=(const QmxPrimitive&) = delete;

    virtual void SetTexture(uint32_t stage, QmTextureList* list, QmxTextureState* state);
    virtual void SetBlendMode(uint32_t mode) { m_State.blendMode = mode; }
    virtual void SetSpare(uint32_t value) { m_State.spare = value; }
    virtual void SetDepthWrite(uint32_t on) { m_State.depthWrite = on; }
    virtual void SetDepthTest(uint32_t on) { m_State.depthTest = on; }
    virtual void SetDepthFunc(uint32_t index) { m_State.depthFunc = index; }
    virtual void SetAlphaTest(uint32_t on) { m_State.alphaTest = on; }
    // end -1 is the vertex count.
    virtual void SetDrawRange(int32_t first, int32_t end);
    virtual void Prepare();
    virtual void Draw(const D3DXMATRIX* world, int32_t value);
    virtual void DrawScreen(const D3DXMATRIX* world, int32_t value);
    // The accessor of the primitive's own format, bound to its batch; null otherwise, and the
    // normal-carrying ones in screen space.
    virtual QmxVertexAccessorP* GetAccessorP();
    virtual QmxVertexAccessorPT* GetAccessorPT();
    virtual QmxVertexAccessorPCT* GetAccessorPCT();
    virtual QmxVertexAccessorPNT* GetAccessorPNT();
    virtual QmxVertexAccessorPNCT* GetAccessorPNCT();
    void SetTextureList(uint32_t stage, QmTextureList* list);
    void SetSeparateAlpha(uint32_t enable, uint32_t source, uint32_t destination, uint32_t operation);

    const QmxVertexBatch& GetBatch() const { return m_Batch; }
    uint32_t GetDrawFirst() const { return m_DrawFirst; }
    uint32_t GetDrawEnd() const { return m_DrawEnd; }
    const QmxPrimitiveRenderState& GetRenderState() const { return m_State; }

private:
    uint32_t m_Format;
    uint32_t m_VertexCount;
    uint32_t m_TextureCount;
    uint8_t m_Kind;
    QmxVertexBatch m_Batch{};
    uint32_t m_DrawFirst = 0;
    uint32_t m_DrawEnd;
    QmxPrimitiveRenderState m_State;
    QmxVertexAccessorP_DX m_AccessorP;
    QmxVertexAccessorPT_DX m_AccessorPT;
    QmxVertexAccessorPCT_DX m_AccessorPCT;
    QmxVertexAccessorPNT_DX m_AccessorPNT;
    QmxVertexAccessorPNCT_DX m_AccessorPNCT;
};

class QmxDynamicPrimitive : public QmxPrimitiveBase {
public:
    QmxDynamicPrimitive();
    ~QmxDynamicPrimitive() override = default;
    QmxDynamicPrimitive(const QmxDynamicPrimitive&) = delete;
    QmxDynamicPrimitive& operator=(const QmxDynamicPrimitive&) = delete;

    virtual void SetTexture(uint32_t stage, QmTextureList* list, QmxTextureState* state);
    virtual void SetTextureList(uint32_t stage, QmTextureList* list);
    virtual void SetBlendMode(uint32_t mode) { m_State.blendMode = mode; }
    virtual void SetSpare(uint32_t value) { m_State.spare = value; }
    virtual void SetDepthWrite(uint32_t on) { m_State.depthWrite = on; }
    virtual void SetDepthTest(uint32_t on) { m_State.depthTest = on; }
    virtual void SetDepthFunc(uint32_t index) { m_State.depthFunc = index; }
    virtual void SetAlphaTest(uint32_t on) { m_State.alphaTest = on; }
    virtual void SetColor(uint32_t colour) { m_CurrentColor = colour; }
    // 0 for a failed primitive or when the frame arena cannot hold capacity vertices.
    virtual int32_t Begin(uint32_t format, int32_t capacity, uint32_t textureCount, uint32_t drawFlags, uint32_t kind,
                          const D3DXMATRIX* world, uint8_t spare);
    // Each writes one whole vertex at the cursor and returns the stride; no bound is checked.
    virtual uint32_t AddP(float x, float y, float z);
    virtual uint32_t AddPT(float x, float y, float z, float u, float v);
    virtual uint32_t AddPCTTransformed(float x, float y, float z, uint32_t colour, float u, float v,
                                       const D3DXMATRIX* matrix);
    virtual uint32_t AddPCT(float x, float y, float z, uint32_t colour, float u, float v);
    virtual uint32_t AddPNT(float x, float y, float z, float nx, float ny, float nz, float u, float v);
    virtual uint32_t AddPNCT(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u,
                             float v);
    virtual uint32_t AddP2(float x, float y, float z) { return AddP(x, y, z); }
    // The half-pixel shift puts texel centres on pixel centres for screen-space quads.
    virtual uint32_t AddPixelPT(float x, float y, float z, float u, float v);
    virtual uint32_t AddPixelPCT(float x, float y, float z, uint32_t colour, float u, float v);
    virtual void Draw();
    virtual void SetPointSize(float size) { m_PointSize = size; }
    void SetSeparateAlpha(uint32_t enable, uint32_t source, uint32_t destination, uint32_t operation);

    // The names other parts of the runtime call the add-vertex operations by.
    uint32_t AddVertexColorUV(float x, float y, float z, uint32_t colour, float u, float v) {
        return AddPCT(x, y, z, colour, u, v);
    }
    uint32_t AddPixelVertexColorUV(float x, float y, float z, uint32_t colour, float u, float v) {
        return AddPixelPCT(x, y, z, colour, u, v);
    }
    uint32_t AddVertexNormalColorUV(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u,
                                    float v) {
        return AddPNCT(x, y, z, nx, ny, nz, colour, u, v);
    }

    uint32_t GetVertexCount() const { return m_VertexCount; }
    const QmxVertexBatch& GetBatch() const { return m_Batch; }
    float GetPointSize() const { return m_PointSize; }
    const QmxPrimitiveRenderState& GetRenderState() const { return m_State; }

private:
    uint32_t Advance();

    float m_PointSize = 5.0f;
    uint32_t m_Format = 0;
    uint8_t m_Kind = 0;
    uint8_t m_Reserved = 0;
    uint8_t m_SpareByte = 0;
    const D3DXMATRIX* m_World = nullptr;
    uint32_t m_TextureCount = 0;
    uint32_t m_CurrentColor = 0xFFFFFFFF;
    uint32_t m_VertexCount = 0;
    float* m_Cursor = nullptr;
    float* m_Start = nullptr;
    QmxPrimitiveRenderState m_State;
    QmxVertexBatch m_Batch{};
};

// The drawing steps both classes share.
namespace qmxdraw {

// Usable: non-null with at least one slot holding a texture.
bool IsUsableList(const QmTextureList* list);
void ApplyRenderState(QmxDirectXDevice* device, const QmxPrimitiveRenderState& state);
// externalFallback: a stage without a usable list still binds its state's external texture.
void BindStageTextures(const QmxPrimitiveRenderState& state, bool externalFallback);
void ApplyLighting(QmxDirectXDevice* device, uint32_t format, uint32_t drawFlags, const QmxMaterial& material);
// The graphics-library set-up for the format; returns the library vertex kind.
int32_t SetupLibrary(uint32_t format, const QmxPrimitiveRenderState& state);
// Model matrix = world (identity for null) then the environment's stack top; draws vertices
// first to first + count - 1 of the batch.
void DrawLibrary(const D3DXMATRIX* world, uint32_t kind, const QmxVertexBatch& batch, uint32_t first, uint32_t count);

// While alive, the library projects in the device's pixel space (its screen matrix, orthographic);
// the projection found is put back at the end. The library path's view is already the identity.
class LibraryScreenProjection {
public:
    explicit LibraryScreenProjection(const QmxDirectXDevice* device);
    ~LibraryScreenProjection();
    LibraryScreenProjection(const LibraryScreenProjection&) = delete;
    LibraryScreenProjection& operator=(const LibraryScreenProjection&) = delete;

private:
    XwMatrix m_Saved;
    int32_t m_SavedKind;
};

}  // namespace qmxdraw
