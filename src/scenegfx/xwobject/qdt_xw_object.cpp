/*
 * Builds and tears down an effect-tree node that shows one model plus optional copies of it. The
 * constructor works in a fixed order: check the parameter block, find the essences, sort the
 * textures, create the drawable, configure it, then set up the copies. Each step reads what
 * earlier ones stored, so the order matters; the copies, for instance, need the drawable's morph
 * work. A step that fails marks the node failed and leaves whatever was already made to the
 * destructor.
 */
#include "scenegfx/xwobject/qdt_xw_object.h"

#include <cstring>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qm_model.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/model/qm_object_g20.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "scenegfx/xwobject/xw_multi_draw_param.h"
#include "scenegfx/xwobject/xw_multi_object_data.h"

namespace {

constexpr uint8_t kPassStatusPlain = 2;
constexpr uint8_t kPassStatusThird = 18;
constexpr uint32_t kNodeFlagKeepOption2 = 0x10;
constexpr uint32_t kNodeFlagKeepOption1 = 0x20;

}  // namespace

QdtXWObject::QdtXWObject(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                         const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    const QmxNodeRecord* node = GetRecord();
    m_Params = TypeRecord<QdtXWObjectParams>();
    // The block is reached through an offset in the node data, so its whole 40 bytes are checked
    // against that data before any field is read. On failure the pointer is cleared again, so
    // GetParams never hands out an unchecked block.
    if (m_Params == nullptr || control == nullptr ||
        !control->HoldsNodeData(node->typeData.offset, sizeof(QdtXWObjectParams))) {
        m_Params = nullptr;
        Fail();
        return;
    }
    if (!FindEssences()) {
        Fail();
        return;
    }
    QmModelG20Base* model = m_ModelEssence->GetModel(-1);
    if (model == nullptr) {
        Fail();
        return;
    }
    // Morph targets are optional. They go onto the model before the drawable is created from it.
    if (auto* morphs = static_cast<EscChunk*>(FindEssence(EscChunk::kTypeId, 0)); morphs != nullptr) {
        if (void* data = morphs->GetItemResource(0); data != nullptr) model->SetMorphTargets(data, morphs->GetItemSize(0));
    }
    auto* essenceList = static_cast<QmTextureList*>(m_TextureEssence->GetItemData(-1));
    if (!BuildOrderedTextures(model, essenceList)) {
        Fail();
        return;
    }
    // An ordered list replaces the essence's own list whenever one was made, even an empty one.
    // Material motion is the only motion essence that may be missing here, because FindEssences
    // has already refused a node without the others.
    m_Object = new QmObjectG20Base(model, static_cast<QmMotion*>(m_Motion->GetMotion()),
                                   m_OrderedTextures != nullptr ? m_OrderedTextures : essenceList,
                                   static_cast<QmMorphMotion*>(m_MorphMotion->GetMotion()),
                                   m_MaterialMotion != nullptr
                                       ? static_cast<QmMaterialMotion*>(m_MaterialMotion->GetMotion())
                                       : nullptr);
    if (m_Object == nullptr || m_Object->IsFailed()) {
        Fail();
        return;
    }
    SetUpDrawable();
    // One offset slot per model texture; Update copies offsets to the drawable only when such
    // slots exist.
    if (const int32_t textures = model->GetTextureCount(); textures > 0)
        m_TextureEssence->AllocItemOffsets(uint32_t(textures));
    if (!SetUpCopies(model)) Fail();
}

QdtXWObject::~QdtXWObject() {
    // m_Multi is a member, so it is destroyed after this body has run. That order holds because
    // its destructor frees only its own buffers and never reads the motion table or the copy
    // records released here.
    qmx::BufferFree(m_MotionTable);
    delete m_Object;
    delete m_OrderedTextures;
    delete m_Data;
}

bool QdtXWObject::FindEssences() {
    m_ModelEssence = static_cast<EscModel*>(FindEssence(EscModel::kTypeId, 0));
    m_TextureEssence = static_cast<EscTexture*>(FindEssence(QMX_ESSENCE_TEXTURE, 0));
    m_Material = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId, 0));
    m_Motion = static_cast<EscMotion*>(FindEssence(EscMotion::kTypeId, 0));
    m_MorphMotion = static_cast<EscMorphMotion*>(FindEssence(EscMorphMotion::kTypeId, 0));
    m_MaterialMotion = static_cast<EscMaterialMotion*>(FindEssence(EscMaterialMotion::kTypeId, 0));
    // Material motion is left out of the test, so it alone may be null in a working node and its
    // users must check for that.
    return m_ModelEssence != nullptr && m_TextureEssence != nullptr && m_Material != nullptr && m_Motion != nullptr &&
           m_MorphMotion != nullptr;
}

// With the essence's own texture list, a list in the model's texture order: slot i takes texture
// 0 of the first item whose file name is the model's texture name i, byte for byte.
bool QdtXWObject::BuildOrderedTextures(QmModelG20Base* model, QmTextureList* list) {
    // Returning true with m_OrderedTextures still null tells the constructor to use the essence's
    // list as it is.
    if (list == nullptr || m_TextureEssence->GetState()->m_Values[QMX_TS_SOURCE] != 0) return true;
    const int32_t count = model->GetTextureCount();
    m_OrderedTextures = new QmTextureList();
    if (count <= 0) return true;
    if (m_OrderedTextures->Allocate(uint32_t(count)) == 0 || m_OrderedTextures->IsFailed()) return false;
    const uint32_t items = m_TextureEssence->GetItemCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = model->GetTextureName(i);
        if (name == nullptr) return false;
        bool found = false;
        // With model names "b", "a" and items "a", "b", slot 0 takes item 1 and slot 1 takes item
        // 0. The search stops at the first match, so later items with the same name are ignored,
        // and items without a name are skipped.
        for (uint32_t j = 0; j < items && !found; ++j) {
            const char* itemName = m_TextureEssence->GetItemFileName(int32_t(j));
            if (itemName == nullptr || std::strcmp(itemName, name) != 0) continue;
            const auto* itemList = static_cast<QmTextureList*>(m_TextureEssence->GetItemData(int32_t(j)));
            // A matching item without a list still counts as found; its slot then holds a null
            // texture under the model's name.
            m_OrderedTextures->SetItem(uint32_t(i), itemList != nullptr ? itemList->GetItem(0) : nullptr, name);
            found = true;
        }
        // A single model texture without a matching item fails the whole node.
        if (!found) return false;
    }
    return true;
}

void QdtXWObject::SetUpDrawable() {
    const QmxNodeRecord* node = GetRecord();
    uint32_t options = 0;
    if (m_Params->depthOverride != 0) {
        options |= QM_OBJECT_SHADOW_PROJECTION;
        m_Object->SetShadowScale(m_Params->depthScale);
        m_Object->SetShadowBias(m_Params->depthOffset);
    }
    SetPassMask(m_Params->thirdPass != 0 ? kPassStatusThird : kPassStatusPlain);
    m_Object->SetNodeFlags(node->flags);
    m_Object->SetCullMode(int32_t(node->word0c));
    // These two node bits work inverted: a clear bit turns the option on. Flags of 0 give both
    // options, while 0x10 gives only QM_OBJECT_KEEP_MESH_BIT8.
    if ((node->flags & kNodeFlagKeepOption2) == 0) options |= QM_OBJECT_KEEP_MESH_BIT4;
    if ((node->flags & kNodeFlagKeepOption1) == 0) options |= QM_OBJECT_KEEP_MESH_BIT8;
    m_Object->SetOptions(options);
    m_Object->SetWorldFlag(m_Params->worldFlag >= 1 ? 1 : 0);
}

// Counts and record pointers are data: a negative count, or records outside the node data, fail
// the node.
bool QdtXWObject::SetUpCopies(QmModelG20Base* model) {
    // The instance table is read before the copy mode is looked at, so a refused table fails the
    // node even when no copies are wanted.
    if (auto* table = static_cast<EscPlacement*>(FindEssence(EscPlacement::kTypeId, 0)); table != nullptr) {
        m_Data = new xwMultiObjectData(table);
        if (m_Data->IsRefused()) return false;
    }
    if (m_Params->copyMode != 1 && m_Params->copyMode != 2) return true;

    const uint32_t motions = m_Motion->GetMotionCount();
    if (motions > 0) {
        // Entry j stands for motion j of the essence, which is what a copy record's motion index
        // refers to. Entries may be null, and with no motions the table itself stays null; such
        // copies take the rest pose.
        m_MotionTable = static_cast<XwMotion**>(qmx::BufferAllocZero(uint64_t(motions) * sizeof(XwMotion*)));
        if (m_MotionTable == nullptr) return false;
        for (uint32_t j = 0; j < motions; ++j) {
            const auto* motion = static_cast<QmMotion*>(m_Motion->GetMotionAt(int32_t(j)));
            m_MotionTable[j] = motion != nullptr ? motion->GetMotion() : nullptr;
        }
    }
    xwMultiDrawParam* params = nullptr;
    uint32_t count = 0;
    // An instance table takes precedence over the count and records in the node data, even when it
    // has no rows.
    if (m_Data != nullptr) {
        params = m_Data->GetParams();
        count = m_Data->GetCount();
    } else {
        if (m_Params->copyCount < 0) return false;
        count = uint32_t(m_Params->copyCount);
        // The product is formed in 64 bits, so a large count cannot wrap to a small size and pass
        // the bounds check.
        const uint64_t bytes = uint64_t(count) * sizeof(xwMultiDrawParam);
        if (count > 0 && (!m_Params->copies || !GetDataControl()->HoldsNodeData(m_Params->copies.offset, bytes)))
            return false;
        params = count > 0 ? m_Params->copies.get() : nullptr;
    }
    // Node-data records are passed without copying, so Setup writes any randomly chosen motion
    // index straight into them. A failed Setup marks only m_Multi, not the node.
    m_Multi.Setup(params, count, model->GetObject(), m_MotionTable, int32_t(motions), m_Object->GetMorphWork());
    return true;
}

uint32_t QdtXWObject::IsDebugEnabled() const {
    const QmxNodeRecord* node = GetRecord();
    return node != nullptr ? (node->flags & QMX_NODE_FLAG_DEBUG) >> 31 : 0;
}
