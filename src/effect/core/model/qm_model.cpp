/*
 * Turns a container image into a drawable model. The load finds the object inside the image,
 * builds its own copy in a heap block, adds an instance record and a word per node, then asks for
 * the shader variants of three passes. EscModelCreateData runs that load and gives null when it
 * fails, while EscModel hands out the finished models by item index. Texture names and morph
 * targets are read from the caller's images, not from copies.
 */
#include "effect/core/model/qm_model.h"

#include <cstring>

#include "effect/core/model/esc_motion.h"
#include "effect/core/model/esc_resource_object.h"
#include "effect/core/model/qmx_data_files.h"
#include "effect/core/model/qmx_xz_container.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_heap.h"
#include "entry/std_shader_sources.h"
#include "framework/base/vo_debug.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/shader/xw_shader_table.h"

namespace {

constexpr uint32_t kQmModelBlockAlign = 16;
// The second and third request rounds: the shadow pass and the projected-texture pass.
constexpr uint32_t kQmModelShadowFlags = 0x880;
constexpr uint32_t kQmModelShadowFlags2 = 0x4;
constexpr uint32_t kQmModelProjectionFlags = 0x20000000;

// The zero fill makes the node words start at 0. A size of zero or below gives null, which the
// loader reports as missing room.
void* QmModelAlloc(int32_t size) {
    if (size <= 0) return nullptr;
    void* block = QmxWorkAlloc(static_cast<uint32_t>(size), kQmModelBlockAlign, __FILE__, __LINE__);
    if (block != nullptr) std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

void QmModelFree(void* block) {
    if (block != nullptr) QmxWorkFree(block, __FILE__, __LINE__);
}

}  // namespace

// Both release calls take the blocks as arguments, so they come before the frees. A load that
// stopped halfway leaves the later pointers null, and each step skips those.
QmModelG20Base::~QmModelG20Base() {
    if (m_Instance != nullptr) xwReleaseObjectInstance(m_Instance);
    if (m_Object != nullptr) xwReleaseObjectBuffers(m_Object);
    QmModelFree(m_NodeWords);
    QmModelFree(m_Instance);
    QmModelFree(m_Object);
}

// Returns 0 so that the loader can leave in one statement. Blocks allocated up to that point stay
// with the model for the destructor.
int32_t QmModelG20Base::Fail(const char* why) {
    VoPrintError("QmModelG20Base::LoadFromData: %s", why);
    AddFlags(QMX_FLAG_FAILED);
    return 0;
}

int32_t QmModelG20Base::GetNodeCount() const {
    return m_Object != nullptr ? m_Object->m_NodeCount : 0;
}

int32_t QmModelG20Base::LoadFromData(void* data, uint32_t size) {
    // A second load would overwrite the owned pointers and leak their blocks. The refusal also
    // puts the failed flag on the model that is already there.
    if (m_Object != nullptr) return Fail("the model is loaded already");
    void* found = nullptr;
    void* textures = nullptr;
    // The reader validates the object and its texture list against the image.
    if (!QmxXzFind(QmxXzKind::ObjectTextures, &found, &textures, data, size) || found == nullptr)
        return Fail("no model object in the container");
    // Kept because GetTextureName resolves its references against the image long after the load.
    m_Data = static_cast<const uint8_t*>(data);
    m_Size = size;
    m_TextureList = static_cast<XwTextureListChunk*>(textures);
    const auto* source = static_cast<const XwObject*>(found);

    // The size query and the build take the same source and the same last argument, so the block
    // fits what is written into it.
    m_Object = static_cast<XwObject*>(QmModelAlloc(xwGetModelObjectSize(source, 0)));
    if (m_Object == nullptr) return Fail("no room for the model object");
    xwBuildModelObject(m_Object, source, 0);

    const int32_t instanceSize = xwGetObjectInstanceSize(m_Object, 0);
    m_Instance = static_cast<XwObjectInstance*>(QmModelAlloc(instanceSize));
    if (m_Instance == nullptr) return Fail("no room for the instance");
    xwInitObjectInstance(m_Instance, m_Object, 0);

    // QmModelAlloc gives null for size 0, which would fail a model without nodes. So 0 nodes ask
    // for 4 bytes, and 20 nodes for 80.
    const int32_t nodes = m_Object->m_NodeCount > 0 ? m_Object->m_NodeCount : 1;
    m_NodeWords = static_cast<uint32_t*>(QmModelAlloc(nodes * 4));
    if (m_NodeWords == nullptr) return Fail("no room for the node words");

    RequestShaderVariants();
    return 1;
}

// The compile call takes only the sources, so the requests have to come before it. With the
// default draw flags the object's three requests are 0x10000 with 0, 0x10880 with 4, and
// 0x20010000 with 0.
void QmModelG20Base::RequestShaderVariants() const {
    xwRequestShaderVariants(m_Object, m_DrawFlags, m_DrawFlags2);
    xwRequestShaderVariants(m_Object, m_DrawFlags | kQmModelShadowFlags, m_DrawFlags2 | kQmModelShadowFlags2);
    xwRequestShaderVariants(m_Object, m_DrawFlags | kQmModelProjectionFlags, m_DrawFlags2);
    xwRequestInstanceShaderVariants(m_Instance, m_DrawFlags, m_DrawFlags2);
    const auto* sources =
        static_cast<const StdShaderDataBuff*>(QmxFindTransferByName(kStdShaderDataName, nullptr, nullptr));
    if (sources == nullptr) return;  // compiled later by whoever publishes the sources
    xwCompileShaderVariants(sources->vertexSource, sources->vertexSourceSize, sources->pixelSource,
                            sources->pixelSourceSize);
}

int32_t QmModelG20Base::GetTextureCount() const {
    return m_TextureList != nullptr && m_TextureList->m_Count > 0 ? m_TextureList->m_Count : 0;
}

const char* QmModelG20Base::GetTextureName(int32_t index) const {
    if (index < 0 || index >= GetTextureCount()) return nullptr;
    return QmxTextureEntryName(&m_TextureList->m_Entries.get()[index], m_Data, m_Size);
}

int32_t QmModelG20Base::SetMorphTargets(void* data, uint32_t size) {
    if (m_MorphTargets != nullptr) return 0;
    void* found = nullptr;
    if (!QmxXzFind(QmxXzKind::Xzmt, &found, nullptr, data, size) || found == nullptr) return 0;
    // The member is set only after validation, so a rejected container leaves the model usable and
    // a later call can still supply a list.
    auto* targets = static_cast<XwMorphTargetSet*>(found);
    if (!xwValidateMorphTargets(targets, data, size)) return 0;
    m_MorphTargets = targets;
    return 1;
}

EscModel::EscModel(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_MODEL);
    SelectItem(0, 0);
}

QmModelG20Base* EscModel::GetModel(int32_t index) {
    // -1 passes through to GetItemData. Other negative values turn huge as unsigned numbers: with
    // 3 items, 2 stays 2, while 3 and -5 both become 0.
    if (index != -1 && static_cast<uint32_t>(index) >= GetItemCount()) index = 0;
    return static_cast<QmModelG20Base*>(GetItemData(index));
}

void* EscModelCreateData(void* data, uint32_t size, const char*) {
    return EscMakeResourceObject<QmModelG20Base>(data, size, QmxIsModelContainer);
}

// Applies the same container test as creation; data that does not pass leaves the object undeleted
// and gives 0.
int32_t EscModelReleaseData(void* object, void* data, uint32_t size, const char*) {
    return EscDropResourceObject<QmModelG20Base>(object, data, size, QmxIsModelContainer);
}
