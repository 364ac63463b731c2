/*
 * Poses and draws one placed copy of a model. The frame setters come first: the morph and material
 * ones evaluate at once into work objects owned here, while the motion frame is only stored until
 * matrices are needed. Draw chooses mesh groups and flag words for the pass, computes node
 * matrices and lights unless an earlier call left them prepared, and DrawMeshes turns the matrices
 * into a palette and draws the object and then its instance. Node words and instance belong to the
 * model, so objects built on the same model share them.
 */
#include "effect/core/model/qm_object_g20.h"

#include <cstring>

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/model/qm_model.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_vector.h"
#include "entry/std_shader_sources.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"
#include "xw/camera/xw_camera.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_skin.h"
#include "xw/material/xw_material.h"
#include "xw/material/xw_texture_values.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/morph/xw_morph_blend.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/morph/xw_morph_work.h"
#include "xw/motion/xw_material_motion.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/object/xw_object.h"
#include "xw/shader/xw_lights.h"
#include "xw/texture/xw_texture.h"
#include "xw/texture/xw_texture_record.h"
#include "xw/transform/xw_transform.h"

namespace {

constexpr uint32_t kQmObjectAlign = 16;
constexpr uint32_t kQmObjectColourFlags = 0x300000;
constexpr uint32_t kQmObjectAlphaFlag = 0x800000;
constexpr uint32_t kQmObjectShadowFlags = 0x880;
constexpr uint32_t kQmObjectShadowFlags2 = 0x4;
constexpr uint32_t kQmObjectProjectionFlag = 0x20000000;
constexpr uint32_t kQmObjectTextureValuesFlag = 0x10000000;
constexpr uint32_t kQmObjectAllGroups = 0x307;
constexpr uint32_t kQmObjectInstanceGroups = 0x200;
// Cleared from the flag word for the instance draw, as the scene layer's posed draw does.
constexpr uint32_t kQmObjectPaletteModeFlag = 0x100;
constexpr int32_t kQmObjectValueCount = 16;

// Device values of a model texture entry's two 16-bit values; a value past a table takes the
// table's entry 0.
constexpr uint32_t kQmObjectMinFilters[18] = {1, 2, 1, 2, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
constexpr uint32_t kQmObjectMagFilters[3] = {1, 2, 3};

template <size_t N>
uint32_t QmObjectDeviceValue(const uint32_t (&table)[N], uint16_t value) {
    // The bound comes from the array type, so it follows a change of table length. In the
    // three-entry magnification table, 2 gives 3, while 7 falls back to entry 0, which is 1.
    return value < N ? table[value] : table[0];
}

// Draw-mode bits of the library's cull choice for the node's cull modes 3..6: 3 draws both
// sides, 4 and 6 cull clockwise faces, 5 counter-clockwise ones.
uint32_t QmObjectCullBits(int32_t cullMode) {
    switch (cullMode) {
        case 3: return 0x20;
        case 4:
        case 6: return 0x60;
        case 5: return 0x40;
        // Other modes add no bits and leave the choice to the model's own draw flags.
        default: return 0;
    }
}

// Set by Draw for the mesh callback: which of the mesh context's flag bits it keeps.
uint32_t g_QmObjectMeshOptions = 0;

// The marks go into the mesh context's second flag word: in the first one this library reads
// bit 8 as "draw debug vectors instead of the mesh".
int32_t QmObjectMeshCallback(const XwObject*, const XwSubMesh*, XwDrawState* draw) {
    // The options work in reverse: a set option leaves its mark out. With options 0 the draw gets
    // both, 0x110.
    if (!(g_QmObjectMeshOptions & QM_OBJECT_KEEP_MESH_BIT8)) draw->m_DrawOptions |= 0x100;
    if (!(g_QmObjectMeshOptions & QM_OBJECT_KEEP_MESH_BIT4)) draw->m_DrawOptions |= 0x10;
    return 0;  // the default per-mesh handling follows
}

void* QmObjectAlloc(uint64_t size) {
    // The limit is tested on the 64-bit size, before the narrowing cast, so a large product cannot
    // wrap to a small block. Size 0 gives null too, which the constructor uses for work sizes that
    // come back zero or negative.
    if (size == 0 || size > 0x7FFFFFFF) return nullptr;
    void* block = QmxWorkAlloc(static_cast<uint32_t>(size), kQmObjectAlign, __FILE__, __LINE__);
    if (block != nullptr) std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

void QmObjectFree(void* block) {
    if (block != nullptr) QmxWorkFree(block, __FILE__, __LINE__);
}

// Only the pointer type changes, not the data, so both matrix types must share one memory layout.
const XwMatrix* QmObjectXw(const D3DXMATRIX* m) {
    return reinterpret_cast<const XwMatrix*>(m);
}

XwMatrix QmObjectIdentity() {
    XwMatrix m;
    xwMatrixIdentity(&m);
    return m;
}

// The view matrix of the environment's current camera; the identity without one.
XwMatrix QmObjectCameraView() {
    XwMatrix view = QmObjectIdentity();
    const QmxCameraRecord* camera = g_QmxEnv != nullptr ? g_QmxEnv->GetCamera() : nullptr;
    if (camera == nullptr) return view;
    QmxVector position{}, target{}, up{};
    camera->GetPosition(&position);
    camera->GetTarget(&target);
    // The rotation vector is taken as the up direction, which is what QmCameraMotion::Evaluate
    // stores in it.
    camera->GetRotation(&up);
    XwCameraTargetUp description{};
    description.m_Common.m_Position = {position.x, position.y, position.z};
    description.m_Target = {target.x, target.y, target.z};
    description.m_Up = {up.x, up.y, up.z};
    xwCameraLookAtUp(&view, &description);
    return view;
}

}  // namespace

// Both pass masks contain 0x300 and split the low bits, 5 against 2, so an opaque and a
// translucent pass together cover 0x307 without repeating a low group. Any other mode gets all of
// them at once.
uint32_t QmObjectGroupMask(int32_t passMode) {
    if (passMode == QM_PASS_OPAQUE) return 0x305;
    if (passMode == QM_PASS_TRANSLUCENT) return 0x302;
    return kQmObjectAllGroups;
}

int32_t QmObjectBase::SetModel(QmModelG20Base* model) {
    m_Model = model;
    return 1;
}

int32_t QmObjectBase::SetMotion(QmMotion* motion) {
    m_Motion = motion;
    return 1;
}

int32_t QmObjectBase::SetTextureList(QmTextureList* textures) {
    m_Textures = textures;
    return 1;
}

QmObjectG20Base::QmObjectG20Base(QmModelG20Base* model, QmMotion* motion, QmTextureList* textures,
                                 QmMorphMotion* morph, QmMaterialMotion* materialMotion)
    : m_Morph(morph), m_MaterialMotion(materialMotion) {
    // These pointers are borrowed: the destructor frees the work blocks but not the model, motion
    // or texture list.
    m_Model = model;
    m_Motion = motion;
    m_Textures = textures;
    // Depends only on the model and the texture list, so it can run before the checks below.
    // Missing material work does not fail the object.
    BuildMaterialWork();

    // The matrix stack has to be published before an object is built. Without it, or without a
    // model object, the constructor stops here and Draw returns 0 from then on.
    m_MatrixStack = QmxFindTransferByName(kMatrixStackName, nullptr, nullptr);
    const XwObject* object = ModelObject();
    if (m_MatrixStack == nullptr || object == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // A count of zero still reserves one matrix, because QmObjectAlloc gives null for size 0 and
    // the object would be marked failed.
    const uint64_t nodes = object->m_NodeCount > 0 ? uint64_t(object->m_NodeCount) : 1;
    const uint64_t palette = object->m_PaletteSize > 0 ? uint64_t(object->m_PaletteSize) : 1;
    m_NodeMatrices = static_cast<XwMatrix*>(QmObjectAlloc(nodes * sizeof(XwMatrix)));
    m_Palette = static_cast<XwMatrix*>(QmObjectAlloc(palette * sizeof(XwMatrix)));
    if (m_NodeMatrices == nullptr || m_Palette == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }

    // ModelObject() gave an object, so model is not null here. The targets must be on the model by
    // now: with a list set later there are no weights or work object, and SetMorphFrame only
    // stores its frame.
    const XwMorphTargetSet* targets = model->GetMorphTargets();
    if (targets != nullptr && targets->m_TargetCount > 0) {
        const int32_t size = xwGetMorphWorkSize(object, targets, XW_MORPH_REQUEST_ALL);
        m_MorphWork = static_cast<XwObject*>(QmObjectAlloc(size > 0 ? uint64_t(size) : 0));
        m_MorphWeights = static_cast<float*>(QmObjectAlloc(uint64_t(targets->m_TargetCount) * sizeof(float)));
        // Morphing is optional: a work object that cannot be created is dropped without failing
        // the object. Setting it to null keeps SetMorphFrame and DrawMeshes from using it, and the
        // destructor from releasing something never completed.
        if (m_MorphWork != nullptr && xwCreateMorphWork(m_MorphWork, object, targets, XW_MORPH_REQUEST_ALL) <= 0) {
            QmObjectFree(m_MorphWork);
            m_MorphWork = nullptr;
        }
    }

    if (m_MaterialMotion != nullptr && m_MaterialMotion->GetMotion() != nullptr) {
        const int32_t size = xwGetMaterialMotionWorkSize(object, m_MaterialMotion->GetMotion());
        m_MaterialMotionWork = static_cast<XwObject*>(QmObjectAlloc(size > 0 ? uint64_t(size) : 0));
        // Unlike the morph work, a missing block here fails the whole object.
        if (m_MaterialMotionWork == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        xwInitMaterialMotionWork(m_MaterialMotionWork, object, m_MaterialMotion->GetMotion());
    }
}

QmObjectG20Base::~QmObjectG20Base() {
    // The release call takes the work object as its argument, so it must come before the block is
    // freed.
    if (m_MorphWork != nullptr) xwReleaseMorphWork(m_MorphWork);
    QmObjectFree(m_MaterialMotionWork);
    QmObjectFree(m_MorphWeights);
    QmObjectFree(m_MorphWork);
    QmObjectFree(m_Palette);
    QmObjectFree(m_NodeMatrices);
    QmObjectFree(m_ValuesB);
    QmObjectFree(m_ValuesA);
    // The last draw left the work as the graphics library's current list; a later draw that sets
    // none (the shadow pass) would read it after it is freed.
    XwTextureList* current = nullptr;
    if (m_MaterialWork != nullptr && xwGetCurrentTextureList(&current) == 1 && current == m_MaterialWork) {
        xwSetCurrentTextureList(nullptr);
    }
    // Only the block is freed, since xwInitMaterialWork set the material work up inside it. The
    // comparison above needs the pointer, so this comes last.
    QmObjectFree(m_MaterialWorkBlock);
}

// Null stands for no model as well as for a model without an object, so callers have one pointer
// to test.
const XwObject* QmObjectG20Base::ModelObject() const {
    return m_Model != nullptr ? m_Model->GetObject() : nullptr;
}

void QmObjectG20Base::BuildMaterialWork() {
    const int32_t n = m_Model != nullptr ? m_Model->GetTextureCount() : 0;
    if (n <= 0) return;
    m_MaterialWorkBlock = QmObjectAlloc(xwGetMaterialWorkSize(n));
    if (m_MaterialWorkBlock == nullptr) return;
    xwInitMaterialWork(&m_MaterialWork, n, m_MaterialWorkBlock);
    const XwTextureListEntry* entries = m_Model->GetTextureList()->m_Entries.get();
    for (int32_t i = 0; i < n; ++i) {
        const XwTextureListEntry& e = entries[i];
        XwTexture& record = m_MaterialWork->m_Entries.get()[i];
        IDirect3DTexture9* texture =
            m_Textures != nullptr ? m_Textures->FindByName(m_Model->GetTextureName(i)) : nullptr;
        // A texture that the list lacks gets id 0 instead of ending the loop, so the entry keeps
        // its place and later entries keep their index.
        record.m_TextureId = texture != nullptr ? texture->Handle() : 0;
        record.m_User1 = e.m_User1;
        record.m_User2 = e.m_User2;
        record.m_User3 = e.m_Flags;
        record.m_MinMode = static_cast<uint16_t>(e.m_MinMode);
        record.m_MagMode = static_cast<uint16_t>(e.m_MagMode);
        // Both forms are stored: the mode as the model has it and the device value it selects.
        // Minification mode 5 gives 2 and mode 6 gives 3; magnification mode 1 gives 2.
        record.m_MinFilter = QmObjectDeviceValue(kQmObjectMinFilters, static_cast<uint16_t>(e.m_MinMode));
        record.m_MagFilter = QmObjectDeviceValue(kQmObjectMagFilters, static_cast<uint16_t>(e.m_MagMode));
        record.m_MaxAnisotropy = 1;
    }
    // The arrays hold one float per texture, but at most 16 are handed over: 5 textures give a
    // count of 5, and 20 give 16. If either array is missing the count is 0 and Draw clears the
    // texture-value flag.
    m_ValuesA = static_cast<float*>(QmObjectAlloc(uint64_t(n) * sizeof(float)));
    m_ValuesB = static_cast<float*>(QmObjectAlloc(uint64_t(n) * sizeof(float)));
    // The graphics library keeps 16 value entries; a model with fewer textures hands over its own.
    m_ValueCount = m_ValuesA != nullptr && m_ValuesB != nullptr ? (n < kQmObjectValueCount ? n : kQmObjectValueCount) : 0;
}

int32_t QmObjectG20Base::SetMotionFrame(float frame) {
    m_MotionFrame = frame;
    // The words belong to the model, so this clears them for other objects drawing it too. The
    // minimum of one word matches the allocation in QmModelG20Base::LoadFromData.
    if (m_Model != nullptr && m_Model->GetNodeWords() != nullptr)
        std::memset(m_Model->GetNodeWords(), 0, size_t(m_Model->GetNodeCount() > 0 ? m_Model->GetNodeCount() : 1) * 4);
    return 1;
}

int32_t QmObjectG20Base::SetMorphFrame(float frame) {
    m_MorphFrame = frame;
    const XwMorphTargetSet* targets = m_Model != nullptr ? m_Model->GetMorphTargets() : nullptr;
    // Targets, motion, weights and work object are all needed. If one is missing the frame is
    // still stored and the result is still 1.
    if (targets == nullptr || m_Morph == nullptr || m_Morph->GetMotion() == nullptr || m_MorphWeights == nullptr ||
        m_MorphWork == nullptr)
        return 1;
    // Evaluation fills the weights that the blend reads, so the order is fixed. The blend takes
    // the model's own object as its source each time and writes to the work object, so one frame
    // does not build on the last.
    xwEvalMorphMotion(m_MorphWeights, targets, m_Morph->GetMotion(), frame);
    xwBlendMorphTargets(m_MorphWork, ModelObject(), targets, m_MorphWeights, XW_BLEND_ALL_COMPONENTS);
    return 1;
}

int32_t QmObjectG20Base::SetMaterialFrame(float frame) {
    m_MaterialFrame = frame;
    // The work block exists only if the constructor found a motion chunk, which is why GetMotion()
    // is not tested again.
    if (m_MaterialMotion != nullptr && m_MaterialMotionWork != nullptr)
        xwEvalMaterialMotion(m_MaterialMotionWork, ModelObject(), m_MaterialMotion->GetMotion(), frame);
    return 1;
}

// The base already combines view and world, so the node matrices lead from node space straight to
// view space. The motion call comes second so that its result replaces the plain matrices.
void QmObjectG20Base::ComputeNodeMatrices(const XwMatrix* base) {
    const XwObject* object = ModelObject();
    const XwMotion* motion = m_Motion != nullptr ? m_Motion->GetMotion() : nullptr;
    xwCalcNodeMatrices(m_NodeMatrices, object, base);
    // A motion of another kind, or one outside its range, leaves the plain matrices.
    if (motion != nullptr) xwCalcNodeMatricesWithMotion(m_NodeMatrices, object, motion, m_MotionFrame, base);
}

int32_t QmObjectG20Base::Draw(void*, const QmxMatrix* world, int32_t passMode) {
    if (IsFailed() || ModelObject() == nullptr) return 0;
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    // The world transform goes into the node matrices below, so none is handed to the device.
    if (device != nullptr) device->SetWorldMatrix(nullptr);
    const uint32_t mask = QmObjectGroupMask(passMode);
    const XwMatrix worldMatrix = world != nullptr ? *reinterpret_cast<const XwMatrix*>(world) : QmObjectIdentity();

    m_PassFlags = m_Model->GetDrawFlags();
    m_PassFlags2 = m_Model->GetDrawFlags2();
    if (m_ColourOverride) {
        m_PassFlags |= kQmObjectColourFlags;
        // The colour is packed as 0xAARRGGBB: 0x80FF0000 gives r = 1, g = b = 0 and a = 128 / 255,
        // about 0.502.
        const float b = float(m_Colour & 0xFF) / 255.0f;
        const float g = float((m_Colour >> 8) & 0xFF) / 255.0f;
        const float r = float((m_Colour >> 16) & 0xFF) / 255.0f;
        const float a = float((m_Colour >> 24) & 0xFF) / 255.0f;
        xwSetOverrideColorA(3, r, g, b);
        xwSetOverrideColorB(3, r, g, b);
        xwSetOverrideAlpha(3, a);
        m_PassFlags |= kQmObjectAlphaFlag;
    }
    m_PassFlags |= QmObjectCullBits(m_CullMode);

    if (passMode == QM_PASS_SHADOW) {
        // The light's view takes the place of the camera's, and the branch returns before any
        // material, light or callback setup. The flags it adds are the 0x880 and 0x4 for which
        // QmModelG20Base::RequestShaderVariants asks, so the two places must change together.
        const XwMatrix lightView = device != nullptr ? *QmObjectXw(device->GetLightViewMatrix()) : QmObjectIdentity();
        XwMatrix base;
        xwMatrixMultiply(&base, &lightView, &worldMatrix);
        ComputeNodeMatrices(&base);
        m_PassFlags |= kQmObjectShadowFlags;
        m_PassFlags2 |= kQmObjectShadowFlags2;
        DrawMeshes(kQmObjectAllGroups);
        return 1;
    }

    // With m_SkipMeshes set, a draw ends after this setup and leaves m_Prepared at 1, so the next
    // one reuses its matrices, eye and lights. A draw that reaches the meshes sets it back to 0,
    // and the one after it computes them again.
    if (!m_Prepared) {
        const XwMatrix view = QmObjectCameraView();
        const XwMatrix viewTop = device != nullptr ? *QmObjectXw(device->GetViewTop()) : QmObjectIdentity();
        XwMatrix base;
        xwMatrixMultiply(&base, &viewTop, &worldMatrix);
        ComputeNodeMatrices(&base);
        xwSetEyeMatrix(&view);
        xwPrepareLights();
        m_Prepared = 1;
        if (m_Options & QM_OBJECT_SHADOW_PROJECTION) {
            SetupShadowProjection(&view);
            m_PassFlags |= kQmObjectProjectionFlag;
        }
    }
    // This list stays current after Draw returns, which is why the destructor has to check for it.
    xwSetMaterialWork(m_MaterialWork);
    if (m_PerTextureValues && m_ValueCount > 0) {
        m_PassFlags |= kQmObjectTextureValuesFlag;
        for (int32_t i = 0; i < m_ValueCount; ++i) {
            // The second value is passed as its raw bits: 1.0f goes over as 0x3F800000, not as 1.
            uint32_t word;
            std::memcpy(&word, &m_ValuesB[i], 4);
            xwSetTextureValue(i, 1, m_ValuesA[i], word);
        }
    } else {
        m_PassFlags &= ~kQmObjectTextureValuesFlag;
    }
    // The callback gets no pointer to this object, so the options reach it through a file-level
    // variable that must be set before the meshes are drawn. Two draws must therefore not run at
    // the same time. The callback is removed afterwards so that it does not mark meshes drawn by
    // other code.
    g_QmObjectMeshOptions = m_Options;
    xwSetMeshCallback(QmObjectMeshCallback);
    if (!m_SkipMeshes) {
        DrawMeshes(mask);
        m_Prepared = 0;
    }
    xwSetMeshCallback(nullptr);
    return 1;
}

void QmObjectG20Base::DrawMeshes(uint32_t mask) {
    const XwObject* object = ModelObject();
    if (object == nullptr || m_NodeMatrices == nullptr) return;
    // The material work is the first choice, then the morph work, and the model's own object only
    // when neither exists.
    const XwObject* drawn = m_MaterialMotionWork != nullptr ? m_MaterialMotionWork
                            : m_MorphWork != nullptr        ? m_MorphWork
                                                            : object;
    // Uses the model's object, the one the node matrices were computed for, whichever object is
    // drawn.
    xwCalcPalette(m_Palette, object, m_NodeMatrices, nullptr);
    uint32_t* nodeWords = m_Model->GetNodeWords();
    XwObjectInstance* instance = m_Model->GetInstance();
    // Without an instance the object draw takes the full mask. With one, bit 0x200 is removed from
    // it, so an opaque 0x305 becomes 0x105.
    if (instance == nullptr) {
        xwDrawObjectMeshes(drawn, m_Palette, nodeWords, mask, m_PassFlags, m_PassFlags2);
        return;
    }
    // The per-instance groups draw from the instance's own arrays, skinned by this copy's palette
    // (they take no bone matrices), after the object's other groups.
    xwDrawObjectMeshes(drawn, m_Palette, nodeWords, mask & ~kQmObjectInstanceGroups, m_PassFlags, m_PassFlags2);
    // The instance's arrays are shared through the model and hold the skin of whichever object
    // wrote them last, so skinning has to come right before the instance draw.
    xwSkinInstanceVisible(instance, m_Palette, nodeWords, 0);
    xwDrawObjectInstanceMeshes(instance, nullptr, nodeWords, mask, m_PassFlags & ~kQmObjectPaletteModeFlag,
                               m_PassFlags2);
}

void QmObjectG20Base::SetupShadowProjection(const XwMatrix* view) {
    QmTextureList* shadow = QmxFindExtTexture(QMX_EXT_TEXTURE_SLOT5, 0);
    if (shadow == nullptr) return;
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    const XwMatrix lightView = device != nullptr ? *QmObjectXw(device->GetLightViewMatrix()) : QmObjectIdentity();
    const XwMatrix projection = device != nullptr && device->GetCurrentProjection() != nullptr
                                    ? *QmObjectXw(device->GetCurrentProjection())
                                    : QmObjectIdentity();
    // The node matrices end in view space, so the chain first undoes the camera view to reach
    // world space, then applies the light's view and projection. Each new matrix is multiplied on
    // the left, and the product is written back over its right operand.
    XwMatrix inverseView = QmObjectIdentity();
    xwMatrixInverse(&inverseView, view);
    XwMatrix m;
    xwMatrixMultiply(&m, &lightView, &inverseView);
    xwMatrixMultiply(&m, &projection, &m);
    XwMatrix scale;
    // Together with the translation below, this maps clip coordinates to texture coordinates after
    // the divide by w: x from -1..1 to 0..1, and y turned over, so y = 1 gives 0 and y = -1 gives
    // 1. Depth becomes z * m_ShadowScale + m_ShadowBias.
    xwMatrixScaling(&scale, 0.5f, -0.5f, m_ShadowScale);
    xwMatrixMultiply(&m, &scale, &m);
    XwMatrix translate;
    xwMatrixTranslation(&translate, 0.5f, 0.5f, m_ShadowBias);
    xwMatrixMultiply(&m, &translate, &m);
    const uint32_t sampler[3] = {3, 3, 3};
    xwSetProjectedTexture(0, shadow->GetItem(0), &m, 0.3f, 0.3f, 0.3f, sampler);
}

// Works from the model and the stored motion frame, so no Draw has to come first and the matrices
// kept for drawing are not touched. No base matrix is given; GetNodeWorldMatrix multiplies the
// parent in afterwards.
int32_t QmObjectG20Base::CalcNodeMatrix(QmxMatrix* out, int32_t node) {
    const XwObject* object = ModelObject();
    if (object == nullptr || out == nullptr || node < 0 || node >= object->m_NodeCount) return 0;
    auto* result = reinterpret_cast<XwMatrix*>(out);
    xwCalcNodeMatrix(result, object, node, nullptr);
    const XwMotion* motion = m_Motion != nullptr ? m_Motion->GetMotion() : nullptr;
    if (motion != nullptr) xwCalcObjectMatrices(result, object, node, motion, m_MotionFrame, nullptr);
    return 1;
}

// The node matrix goes into a local first, so a bad node index returns 0 with out unchanged. The
// parent is copied before the multiply, so out may be the same matrix as parent. The parent stands
// on the left, and a null one counts as the identity.
int32_t QmObjectG20Base::GetNodeWorldMatrix(QmxMatrix* out, const QmxMatrix* parent, int32_t node) {
    QmxMatrix local;
    if (!CalcNodeMatrix(&local, node)) return 0;
    const XwMatrix parentMatrix = parent != nullptr ? *reinterpret_cast<const XwMatrix*>(parent) : QmObjectIdentity();
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(out), &parentMatrix, reinterpret_cast<const XwMatrix*>(&local));
    return 1;
}

int32_t QmObjectG20Base::GetNodeMatrixA(QmxMatrix* out, const QmxMatrix* parent, int32_t node) {
    // Built on slot 6, which gives nothing here.
    QmxMatrix local;
    // When this gives 0 the call ends with out unchanged, so a caller must test the result before
    // it uses the matrix.
    if (!GetNodeLocalA(&local, node)) return 0;
    const XwMatrix parentMatrix = parent != nullptr ? *reinterpret_cast<const XwMatrix*>(parent) : QmObjectIdentity();
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(out), &parentMatrix, reinterpret_cast<const XwMatrix*>(&local));
    return 1;
}
