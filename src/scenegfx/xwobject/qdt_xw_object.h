// QdtXWObject (node type 2000, "XW Object"): a graphics-library model in an effect tree, drawn
// once at the node's matrix through the runtime's drawable, and optionally many times more as a
// set of copies (xwMultiObject) placed by an instance table or by copy records in its node data.
// Its parts serve other nodes as matrix parents (link mode 2).
//
// Parameter block (node-type data, 40 bytes):
//   0 i32 copy count (no instance table)   4 -> copy records, 76-byte stride (no instance table)
//   8 (not read)   12 i32 >= 1: world flag, copies drawn without the view matrix
//   16 i32 copy mode: 0 none, 1 the model and its copies, 2 the copies only   20 (not read)
//   24 i32 nonzero: pass status 18, else 2   28 i32 nonzero: depth override
//   32 f32 depth scale   36 f32 depth offset
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qmx_draw_services.h"
#include "framework/memory/ptr32.h"
#include "scenegfx/xwobject/xw_multi_object.h"

class EscMaterial;
class EscMaterialMotion;
class EscModel;
class EscMorphMotion;
class EscMotion;
class EscTexture;
class QmModelG20Base;
class QmObjectG20Base;
class QmTextureList;
class xwMultiObjectData;

struct QdtXWObjectParams {
    int32_t copyCount;                // 0
    Ptr32<xwMultiDrawParam> copies;   // 4
    uint32_t word2;                   // 8
    int32_t worldFlag;                // 12
    int32_t copyMode;                 // 16
    uint32_t word5;                   // 20
    int32_t thirdPass;                // 24
    int32_t depthOverride;            // 28
    float depthScale;                 // 32
    float depthOffset;                // 36
};
static_assert(sizeof(QdtXWObjectParams) == 40);
static_assert(offsetof(QdtXWObjectParams, copyMode) == 16);
static_assert(offsetof(QdtXWObjectParams, depthOffset) == 36);

class QdtXWObject : public QdtDrawable {
public:
    QdtXWObject(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                const QmxMakeParams* parameters);
    ~QdtXWObject() override;

    static uint32_t TypeId() { return uint32_t(QMX_NODE_TYPE_XW_OBJECT); }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtXWObject>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return uint32_t(QMX_NODE_TYPE_XW_OBJECT); }
    const char* GetName() override { return "XW Object"; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passType) override;
    // Failed node: out becomes the identity and the answer is 0.
    int32_t GetPartMatrix(QmxMatrix* out, const QmxMatrix* in, int32_t partId) override;
    int32_t GetPartWorldMatrix(QmxMatrix* out, const QmxMatrix* in, int32_t partIndex) override;

    // Bit 31 of the node data's flags word; 0 without node data.
    uint32_t IsDebugEnabled() const;

    QmObjectG20Base* GetObject() const { return m_Object; }
    QmTextureList* GetOrderedTextures() const { return m_OrderedTextures; }
    const xwMultiObject& GetMultiObject() const { return m_Multi; }
    const xwMultiObjectData* GetMultiObjectData() const { return m_Data; }
    const QdtXWObjectParams* GetParams() const { return m_Params; }

private:
    bool FindEssences();
    bool BuildOrderedTextures(QmModelG20Base* model, QmTextureList* list);
    void SetUpDrawable();
    bool SetUpCopies(QmModelG20Base* model);
    void DebugDepthControls();

    xwMultiObject m_Multi;
    EscModel* m_ModelEssence = nullptr;
    EscTexture* m_TextureEssence = nullptr;
    EscMaterial* m_Material = nullptr;
    EscMotion* m_Motion = nullptr;
    EscMorphMotion* m_MorphMotion = nullptr;
    EscMaterialMotion* m_MaterialMotion = nullptr;
    QmObjectG20Base* m_Object = nullptr;
    QmTextureList* m_OrderedTextures = nullptr;
    xwMultiObjectData* m_Data = nullptr;
    const QdtXWObjectParams* m_Params = nullptr;
    XwMotion** m_MotionTable = nullptr;
};
