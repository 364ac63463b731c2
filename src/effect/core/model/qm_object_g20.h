// One drawn copy of a graphics-library model in an effect scene: the model with a node motion,
// a texture list, a morph motion and a material motion. It owns the node matrices and palette,
// the material work (one texture record per model texture), the morph working copy with its
// weights and the material-motion copy; the owning node sets the frames and draws it per pass.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmMaterialMotion;
class QmModelG20Base;
class QmMorphMotion;
class QmMotion;
class QmTextureList;
struct QmxMatrix;
struct XwMatrix;
struct XwObject;
struct XwTextureList;

class QmObjectBase : public QmxBase {
public:
    virtual int32_t SetMotionFrame(float) { return 0; }
    virtual int32_t SetMorphFrame(float) { return 0; }
    virtual int32_t Draw(void*, const QmxMatrix*, int32_t) { return 0; }
    virtual int32_t GetNodeMatrixA(QmxMatrix*, const QmxMatrix*, int32_t) { return 0; }
    virtual int32_t GetNodeWorldMatrix(QmxMatrix*, const QmxMatrix*, int32_t) { return 0; }
    virtual int32_t GetNodeLocalA(QmxMatrix*, int32_t) { return 0; }
    virtual int32_t CalcNodeMatrix(QmxMatrix*, int32_t) { return 0; }
    virtual int32_t SetModel(QmModelG20Base* model);
    virtual int32_t SetMotion(QmMotion* motion);
    virtual int32_t SetTextureList(QmTextureList* textures);

protected:
    QmModelG20Base* m_Model = nullptr;
    QmMotion* m_Motion = nullptr;
    QmTextureList* m_Textures = nullptr;
};

// Options bits.
inline constexpr uint32_t QM_OBJECT_KEEP_MESH_BIT8 = 0x1;
inline constexpr uint32_t QM_OBJECT_KEEP_MESH_BIT4 = 0x2;
inline constexpr uint32_t QM_OBJECT_SHADOW_PROJECTION = 0x4;

// Pass modes of Draw.
inline constexpr int32_t QM_PASS_OPAQUE = 1;
inline constexpr int32_t QM_PASS_TRANSLUCENT = 2;
inline constexpr int32_t QM_PASS_SHADOW = 3;

// The group mask of a pass mode: 0x305 for 1, 0x302 for 2, 0x307 for the others.
uint32_t QmObjectGroupMask(int32_t passMode);

class QmObjectG20Base : public QmObjectBase {
public:
    // Failed without the matrix stack buffer, a built model or room for its blocks.
    QmObjectG20Base(QmModelG20Base* model, QmMotion* motion, QmTextureList* textures, QmMorphMotion* morph,
                    QmMaterialMotion* materialMotion);
    ~QmObjectG20Base() override;
    QmObjectG20Base(const QmObjectG20Base&) = delete;
    QmObjectG20Base& operator=(const QmObjectG20Base&) = delete;

    int32_t SetMotionFrame(float frame) override;
    int32_t SetMorphFrame(float frame) override;
    int32_t SetMaterialFrame(float frame);
    // world: the node's world matrix (null for the identity).
    int32_t Draw(void* unused, const QmxMatrix* world, int32_t passMode) override;
    int32_t GetNodeMatrixA(QmxMatrix* out, const QmxMatrix* parent, int32_t node) override;
    int32_t GetNodeWorldMatrix(QmxMatrix* out, const QmxMatrix* parent, int32_t node) override;
    // 0 for a node index outside the model's nodes.
    int32_t CalcNodeMatrix(QmxMatrix* out, int32_t node) override;
    virtual void DrawMeshes(uint32_t mask);

    void SetNodeFlags(uint32_t flags) { m_NodeFlags = flags; }
    void SetCullMode(int32_t mode) { m_CullMode = mode; }
    void SetColourOverride(int32_t on, uint32_t colour) { m_ColourOverride = on; m_Colour = colour; }
    void SetSkipMeshes(int32_t skip) { m_SkipMeshes = skip; }
    void SetOptions(uint32_t options) { m_Options = options; }
    uint32_t GetOptions() const { return m_Options; }
    int32_t GetSkipMeshes() const { return m_SkipMeshes; }
    uint32_t GetNodeFlags() const { return m_NodeFlags; }
    int32_t GetCullMode() const { return m_CullMode; }
    // Depth scale and offset of the shadow projection (options bit 4).
    float GetShadowScale() const { return m_ShadowScale; }
    float GetShadowBias() const { return m_ShadowBias; }
    void SetShadowScale(float scale) { m_ShadowScale = scale; }
    void SetShadowBias(float bias) { m_ShadowBias = bias; }
    // Kept for the owner; the draw does not read it.
    void SetWorldFlag(int32_t on) { m_WorldFlag = on; }
    int32_t GetWorldFlag() const { return m_WorldFlag; }
    int32_t GetColourOverride() const { return m_ColourOverride; }
    uint32_t GetColour() const { return m_Colour; }
    int32_t GetPerTextureValues() const { return m_PerTextureValues; }
    QmMotion* GetMotion() const { return m_Motion; }
    float GetMorphFrame() const { return m_MorphFrame; }
    float GetMaterialFrame() const { return m_MaterialFrame; }
    void SetPerTextureValues(int32_t on) { m_PerTextureValues = on; }
    float* GetValuesA() const { return m_ValuesA; }
    float* GetValuesB() const { return m_ValuesB; }
    int32_t GetValueCount() const { return m_ValueCount; }

    XwTextureList* GetMaterialWork() const { return m_MaterialWork; }
    const XwMatrix* GetNodeMatrices() const { return m_NodeMatrices; }
    const float* GetMorphWeights() const { return m_MorphWeights; }
    XwObject* GetMorphWork() const { return m_MorphWork; }
    XwObject* GetMaterialMotionWork() const { return m_MaterialMotionWork; }
    uint32_t GetPassFlags() const { return m_PassFlags; }
    uint32_t GetPassFlags2() const { return m_PassFlags2; }
    float GetMotionFrame() const { return m_MotionFrame; }

private:
    void BuildMaterialWork();
    void ComputeNodeMatrices(const XwMatrix* base);
    void SetupShadowProjection(const XwMatrix* view);
    const XwObject* ModelObject() const;

    QmMorphMotion* m_Morph = nullptr;
    QmMaterialMotion* m_MaterialMotion = nullptr;
    uint32_t m_NodeFlags = 0;
    float m_MotionFrame = 0.0f;
    float m_MorphFrame = 0.0f;
    float m_MaterialFrame = 0.0f;
    int32_t m_CullMode = 3;
    int32_t m_ColourOverride = 0;
    uint32_t m_Colour = 0xFFFFFFFFu;
    int32_t m_SkipMeshes = 0;
    int32_t m_PerTextureValues = 0;
    float* m_ValuesA = nullptr;
    float* m_ValuesB = nullptr;
    int32_t m_ValueCount = 0;
    uint32_t m_Options = 0;
    int32_t m_Prepared = 0;
    XwMatrix* m_NodeMatrices = nullptr;
    XwMatrix* m_Palette = nullptr;
    XwTextureList* m_MaterialWork = nullptr;
    void* m_MaterialWorkBlock = nullptr;
    uint32_t m_PassFlags = 0;
    uint32_t m_PassFlags2 = 0;
    void* m_MatrixStack = nullptr;
    XwObject* m_MorphWork = nullptr;
    float* m_MorphWeights = nullptr;
    XwObject* m_MaterialMotionWork = nullptr;
    float m_ShadowScale = 1.0006f;
    float m_ShadowBias = -0.0006f;
    int32_t m_WorldFlag = 0;
};
