/*
 * Turns container images, or the objects of existing models, into models, motions and light
 * motions that the draw code can use. Constructors that take a size go through checked lookups and
 * bounds tests; those without one use the plain lookups. A model passes through MakeWrapper,
 * BuildTextureList and FinishReady in that order, whether it comes from Load or from AdoptCopy,
 * and is marked ready only at the end. Copies keep pointers into the source model's data, so the
 * source has to stay alive while a copy uses them.
 */
#include "scenegfx/model/ka_model.h"

#include <cstring>
#include <new>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "scenegfx/container/ka_xw_container.h"
#include "scenegfx/ka_bank_services.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "xw/camera/xw_camera_motion.h"
#include "xw/camera/xw_camera_motion_check.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_skin.h"
#include "xw/motion/xw_material_motion.h"
#include "xw/motion/xw_motion_check.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/texture/xw_texture.h"

namespace {

// Sizes above 32 bits return 0, the same as a refused image. Without the test the cast would wrap,
// and 4 GiB + 64 bytes would be checked as 64.
uint32_t ModelCheckedBlockSize(const void* file, size_t size) {
    return size <= UINT32_MAX ? KaContainer::DataBlockSizeChecked(file, static_cast<uint32_t>(size)) : 0;
}

// The light record and the data its type reads lie inside the block.
bool LightRecordInBlock(const void* record, const void* block, size_t blockSize) {
    const auto* start = static_cast<const uint8_t*>(block);
    const auto* at = static_cast<const uint8_t*>(record);
    // The order test comes before the subtraction, so the offset cannot be negative, and the
    // 64-bit sum cannot wrap. A record that starts exactly at the block's end is refused.
    if (record == nullptr || at < start || static_cast<uint64_t>(at - start) + sizeof(XwLightRecord) > blockSize)
        return false;
    // The type and data pointer may be read only now that the whole record is known to lie inside
    // the block. The type then decides how many bytes must follow the data pointer.
    const auto* light = static_cast<const XwLightRecord*>(record);
    const uint8_t* data = light->m_Data.get();
    return data != nullptr && data >= start &&
           static_cast<uint64_t>(data - start) + xwLightDataSize(light->m_Type) <= blockSize;
}

uint32_t ContainerTag(const void* block) {
    uint32_t tag = 0;
    // Copying the bytes reads the tag without asking for any alignment of the block.
    std::memcpy(&tag, block, sizeof tag);
    return tag;
}

// A block from the game allocator with room for `size` bytes from a 16-byte boundary, where the
// copy's records start; null for a size of 0 or less or without memory.
void* ModelAlignedBlock(int32_t size, void** block) {
    *block = size > 0 ? App_Alloc(static_cast<size_t>(size) + 16) : nullptr;
    if (*block == nullptr) return nullptr;
    // Rounds up to the next multiple of 16, for example 0x1008 to 0x1010. This skips at most 15
    // bytes, which the 16 extra bytes cover. App_Free must be given *block, not this address.
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(*block) + 15) & ~uintptr_t{15});
}

}  // namespace

KaModel::KaModel(const void* file, int32_t prepare)
    : KaContainer(file), m_LoadFlag(prepare), m_ShaderOptions(KaGetCurrentModelShaderOptions()) {
    m_Tag = KA_TAG_MODEL;
    SetReleaseCountdown(1);
    Load(false, 0, prepare);
}

KaModel::KaModel(const void* file, size_t size, int32_t prepare)
    : KaContainer(file, file != nullptr ? ModelCheckedBlockSize(file, size) : 0),
      m_LoadFlag(prepare),
      m_ShaderOptions(KaGetCurrentModelShaderOptions()) {
    m_Tag = KA_TAG_MODEL;
    SetReleaseCountdown(1);
    // The check is repeated here because the base constructor received only its result; a size of
    // 0 marks the model as failed before anything looks inside the image.
    if (GetDataBlock() == nullptr || ModelCheckedBlockSize(file, size) == 0) {
        VoPrintf("KaModel: the model image is not a container of %zu bytes\n", size);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    Load(true, ModelCheckedBlockSize(file, size), prepare);
}

// On each early return m_Wrapper stays null, so GetObject() returns null and the model never
// becomes ready.
KaModel::KaModel(KaModel* other) : KaContainer(nullptr) {
    m_Tag = KA_TAG_MODEL;
    SetReleaseCountdown(1);
    if (other == nullptr || other->m_Wrapper == nullptr) return;
    const XwObject* source = other->m_Wrapper->object;
    void* block = nullptr;
    void* destination = ModelAlignedBlock(xwGetObjectCopySize(source), &block);
    if (destination == nullptr) return;
    if (xwCopyObject(destination, source, 0) <= 0) {
        // No wrapper holds the block yet, so the destructor could not free it.
        App_Free(block);
        return;
    }
    AdoptCopy(block, destination, other, false);
}

KaModel::KaModel(KaModel* other, KaMotion* motion) : KaContainer(nullptr) {
    m_Tag = KA_TAG_MODEL;
    SetReleaseCountdown(1);
    if (other == nullptr || other->m_Wrapper == nullptr || motion == nullptr || motion->GetMotion() == nullptr) return;
    const XwMotion* data = motion->GetMotion();
    // The working object is sized and filled from the motion's material data, so a motion without
    // this bit is turned away before any allocation.
    if (!(data->m_Word & XW_MOTION_MATERIAL)) {
        VoPrintf("KaModel: motion word 0x%x is not a material motion\n", data->m_Word);
        return;
    }
    const XwObject* source = other->m_Wrapper->object;
    void* block = nullptr;
    void* destination = ModelAlignedBlock(xwGetAnimatedMaterialsSize(source, data), &block);
    if (destination == nullptr) return;
    xwCopyAnimatedMaterials(destination, source, data);
    AdoptCopy(block, destination, other, true);
}

// From the moment objectBlock is stored, the destructor frees the block, so only a failed
// MakeWrapper frees it here. If the texture list fails, the model keeps its copy but is not marked
// ready.
void KaModel::AdoptCopy(void* block, void* object, const KaModel* other, bool working) {
    if (!MakeWrapper()) {
        App_Free(block);
        return;
    }
    m_Wrapper->object = static_cast<XwObject*>(object);
    m_Wrapper->objectBlock = block;
    (working ? m_Wrapper->workingObject : m_Wrapper->privateCopy) = 1;
    // ApplyMotion passes this object along with the working one on each call, so the source model
    // must outlive a working copy.
    m_Wrapper->sourceObject = other->m_Wrapper->object;
    m_Wrapper->textureListData = other->m_Wrapper->textureListData;
    if (!BuildTextureList(m_Wrapper->textureListData)) return;
    FinishReady();
}

int32_t KaModel::ApplyMotion(KaMotion* motion, float frame) {
    // workingObject is set only through the motion constructor, so loaded models and private
    // copies return 0 here.
    if (m_Wrapper == nullptr || !m_Wrapper->workingObject || motion == nullptr || motion->GetMotion() == nullptr)
        return 0;
    xwApplyMaterialMotion(m_Wrapper->object, m_Wrapper->sourceObject, motion->GetMotion(), frame);
    return 1;
}

KaModel::~KaModel() {
    if (m_Wrapper != nullptr) {
        // A copy lives in its own App_Alloc block, which is freed whole. A loaded object lies
        // inside the container's data block, so only its buffers are released here.
        if (m_Wrapper->privateCopy || m_Wrapper->workingObject) {
            App_Free(m_Wrapper->objectBlock);
        } else if (m_Wrapper->object != nullptr) {
            xwReleaseObjectBuffers(m_Wrapper->object);
        }
        // The list was built inside textureListBlock, so it has to be forgotten before that memory
        // goes away.
        xwForgetTextureList(m_Wrapper->textureList);
        App_Free(m_Wrapper->textureListBlock);
        delete m_Wrapper;
        m_Wrapper = nullptr;
    }
    m_HasWrapper = 0;
}

bool KaModel::MakeWrapper() {
    // The braces zero the remaining fields, so both copy flags start at 0 and the destructor
    // treats the object as a loaded one until AdoptCopy says otherwise. The -1 values below stand
    // for no user data and no node selected, since 0 is a valid node index.
    m_Wrapper = new (std::nothrow) KaModelWrapper{};
    if (m_Wrapper == nullptr) return false;
    m_Wrapper->userDataSize = -1;
    m_Wrapper->rangeFirst = -1;
    m_Wrapper->rangeLast = -1;
    m_Wrapper->singleNode = -1;
    m_HasWrapper = 1;
    return true;
}

void KaModel::Load(bool checked, size_t size, int32_t prepare) {
    void* block = GetDataBlock();
    if (block == nullptr) return;
    XwObject* object = nullptr;
    XwTextureListChunk* textureList = nullptr;
    if (checked) {
        if (KaXwFindObjectChecked(&object, &textureList, block, size) != 1) return;
    } else {
        KaXwFindObject(&object, &textureList, block);
    }
    if (object == nullptr) {
        VoPrintf("KaModel: the container holds no model object\n");
        return;
    }
    // Skinned arrays index fixed work buffers with file data: refuse what would overrun them.
    if (xwCheckSkinnedArrays(object) != 1) return;
    // The wrapper is made only after the object has passed the checks, so a refused file leaves
    // GetObject() null.
    if (!MakeWrapper()) return;
    m_Wrapper->object = object;
    m_Wrapper->textureListData = textureList;
    // Only a container with this tag is searched for a light motion list; for others the pointer
    // stays null from MakeWrapper.
    if (ContainerTag(block) == KA_XW_TAG_XLIF) KaXwFindLightMotionList(&m_Wrapper->lightMotionList, block);
    KaRequestObjectShaders(object);
    // The object is both destination and source, so it gets its buffers in place and no second
    // copy is made.
    if (prepare != 0 && !(object->m_Flags & XW_OBJECT_NO_DEVICE_BUFFERS)) xwCopyObjectWithBuffers(object, object, 0);
    // A failure here leaves a wrapper with an object but no readiness, so test IsUsable() rather
    // than GetObject() to learn whether loading finished.
    if (!BuildTextureList(textureList)) return;
    FinishReady();
}

bool KaModel::BuildTextureList(const XwTextureListChunk* data) {
    // A model without texture data is complete as it is, so this counts as success.
    if (data == nullptr) return true;
    const int32_t n = data->m_Count;
    void* block = App_Alloc(xwGetTextureListSize(n));
    if (block == nullptr) return false;
    // Stored before the list is set up, so the destructor owns the block from here on.
    m_Wrapper->textureListBlock = block;
    xwInitTextureList(&m_Wrapper->textureList, n, block);
    xwResolveTextureListChunk(m_Wrapper->textureList, data);
    return true;
}

// Must be the last step of both build paths, because readiness tells callers that the object and
// texture list are in place.
void KaModel::FinishReady() {
    m_NodeCount = m_Wrapper->object->m_NodeCount;
    SetReadiness(KA_CONTAINER_USABLE);
    AddFlags(VO_FLAG_READY);
}

// --- Motions ---

KaMotion::KaMotion(const void* file) : KaContainer(file) {
    if (GetDataBlock() == nullptr) return;
    void* motion = nullptr;
    KaXwFindMotion(&motion, GetDataBlock());
    // A container without a motion chunk still gets a wrapper, holding null, so check GetMotion()
    // as well as readiness.
    Wrap(static_cast<XwMotion*>(motion), true);
}

KaMotion::KaMotion(const void* file, size_t size)
    : KaContainer(file, file != nullptr ? ModelCheckedBlockSize(file, size) : 0) {
    if (GetDataBlock() == nullptr || ModelCheckedBlockSize(file, size) == 0) {
        VoPrintf("KaMotion: the motion image is not a container of %zu bytes\n", size);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    void* motion = nullptr;
    const uint32_t blockSize = ModelCheckedBlockSize(file, size);
    // The lookup must succeed before validation, which needs a motion pointer to walk from. Only a
    // motion that passes both is wrapped.
    if (KaXwFindMotionChecked(&motion, GetDataBlock(), blockSize) != 1) return;
    // Channels and keys are read by every evaluation: a motion reaching outside is refused.
    if (motion != nullptr && !xwValidateMotion(static_cast<const XwMotion*>(motion), GetDataBlock(), blockSize)) {
        VoPrintf("KaMotion: the motion's channels or keys leave the container\n");
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    Wrap(static_cast<XwMotion*>(motion), true);
}

// Owning here covers just the small pointer cell; the motion data stays the caller's and must
// outlive this object.
KaMotion::KaMotion(XwMotion* motion) : KaContainer(nullptr) { Wrap(motion, true); }

KaMotion::~KaMotion() {
    // Deletes the cell that holds the pointer, not the motion it points to.
    if (m_OwnsWrapper) delete m_Wrapper;
    m_Wrapper = nullptr;
}

void KaMotion::Wrap(XwMotion* motion, bool owns) {
    m_Tag = KA_TAG_MOTION;
    m_Wrapper = new (std::nothrow) XwMotion*(motion);
    if (m_Wrapper == nullptr) return;
    m_OwnsWrapper = owns ? 1 : 0;
    SetReadiness(KA_CONTAINER_USABLE);
    AddFlags(VO_FLAG_READY);
}

float KaMotion::GetStartFrame() const { return GetMotion() != nullptr ? GetMotion()->m_Start : 0.0f; }

float KaMotion::GetEndFrame() const { return GetMotion() != nullptr ? GetMotion()->m_End : 0.0f; }

int32_t KaMotion::CalcNodeMatrix(KaMatrix* out, KaModel* model, float frame, int32_t node) const {
    const XwObject* object = model != nullptr ? model->GetObject() : nullptr;
    // Returns 1 on this path too, so the result does not tell whether out was written; it is left
    // untouched for a missing object or motion or a bad index. With 20 nodes the valid indices are
    // 0 to 19.
    if (object == nullptr || GetMotion() == nullptr || node < 0 || node >= object->m_NodeCount) return 1;
    xwCalcNodeWorldMatrix(reinterpret_cast<XwMatrix*>(out), object, node, GetMotion(), frame, nullptr);
    return 1;
}

// --- Light motions ---

KaLightMotion::KaLightMotion(const void* file) : KaContainer(file) { Find(false, 0); }

KaLightMotion::KaLightMotion(const void* file, size_t size)
    : KaContainer(file, file != nullptr ? ModelCheckedBlockSize(file, size) : 0) {
    if (GetDataBlock() == nullptr || ModelCheckedBlockSize(file, size) == 0) {
        VoPrintf("KaLightMotion: the light image is not a container of %zu bytes\n", size);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    Find(true, ModelCheckedBlockSize(file, size));
}

void KaLightMotion::Find(bool checked, size_t size) {
    m_Tag = KA_TAG_LIGHT_MOTION;
    void* block = GetDataBlock();
    if (block == nullptr) return;
    if (checked) {
        if (KaXwFindLightChecked(&m_Record[0], &m_Record[1], block, size) != 1) return;
        // Either record may be null, and only those present are tested. One bad record rejects
        // both, so the getters never hand out half of a refused pair.
        if ((m_Record[0] != nullptr && !LightRecordInBlock(m_Record[0], block, size)) ||
            (m_Record[1] != nullptr &&
             !xwValidateCameraMotion(static_cast<const XwMotion*>(m_Record[1]), block, size, true))) {
            VoPrintf("KaLightMotion: the light or its motion leaves the container\n");
            m_Record[0] = m_Record[1] = nullptr;
            AddFlags(VO_FLAG_FAILED);
            return;
        }
    } else {
        KaXwFindLight(&m_Record[0], &m_Record[1], block);
    }
    SetReadiness(KA_CONTAINER_USABLE);
    AddFlags(VO_FLAG_READY);
}

float KaLightMotion::GetStartFrame() const {
    if (GetReadiness() != KA_CONTAINER_USABLE || m_Record[1] == nullptr) return 0.0f;
    // The motion record is read as plain floats: element 1, at byte 4, is the start frame, and
    // GetEndFrame reads element 2, at byte 8.
    return static_cast<const float*>(m_Record[1])[1];
}

float KaLightMotion::GetEndFrame() const {
    if (GetReadiness() != KA_CONTAINER_USABLE || m_Record[1] == nullptr) return 0.0f;
    return static_cast<const float*>(m_Record[1])[2];
}

// --- Shader options of the models built next ---

int32_t KaSetModelShaderOptions(const KaModelShaderOptions* options) { return KaSetShaderFeatureTable(options); }

// Passing this result to KaSetModelShaderOptions puts the default set back for models built
// afterwards.
const KaModelShaderOptions* KaGetDefaultModelShaderOptions() { return KaGetDefaultShaderFeatureTable(); }
