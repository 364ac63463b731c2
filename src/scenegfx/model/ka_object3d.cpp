/*
 * Keeps the state of one drawable object: its model, motions, morph, texture and per-node changes,
 * with the node matrices built from them. Buffers sized by the model's nodes are made by SetModel
 * or on first need and freed together when the model changes, so per-node settings must follow
 * SetModel. Setters that alter the pose raise m_PoseDirty; building or supplying node matrices
 * lowers it and stamps a new generation. The draw block carries borrowed pointers plus aliases of
 * the object's own buffers.
 */
#include "scenegfx/model/ka_object3d.h"

#include <cstring>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/math/xw_matrix.h"
#include "xw/object/xw_object.h"

namespace {

// The casts rely on KaMatrix and XwMatrix having the same layout of sixteen floats.
XwMatrix* ObjXw(KaMatrix* m) { return reinterpret_cast<XwMatrix*>(m); }
const XwMatrix* ObjXw(const KaMatrix* m) { return reinterpret_cast<const XwMatrix*>(m); }

// Both null and the pointer value -1 stand for no motion; -1 must never be dereferenced.
bool ObjMotionIsNone(const KaMotion* m) { return m == nullptr || reinterpret_cast<intptr_t>(m) == -1; }

}  // namespace

// Changes one node matrix by the override type, with the translation in elements 12 to 14. Types 6
// to 11 zero chosen translation components: from (5, 6, 7), type 6 leaves (0, 0, 7), type 8 leaves
// (0, 6, 0) and type 9 leaves (0, 6, 7). A type outside 0..11 leaves the matrix alone.
void KaApplyNodeOverride(int32_t type, KaMatrix* m, const KaMatrix* r) {
    float* t = &m->m[12];
    switch (type) {
        case 0: {
            // The product goes through a local because m is also an input of the multiplication.
            KaMatrix out;
            xwMatrixMultiply(ObjXw(&out), ObjXw(m), ObjXw(r));
            *m = out;
            break;
        }
        case 1: *m = *r; break;
        case 2: std::memcpy(t, &r->m[12], 3 * sizeof(float)); break;
        // Twelve floats are the three basis rows, so the node keeps its own translation; type 2 is
        // the reverse and takes only the translation from r.
        case 3: std::memcpy(m->m, r->m, 12 * sizeof(float)); break;
        case 4:
            t[0] = t[1] = t[2] = 0.0f;
            m->m[15] = 1.0f;
            break;
        case 5: {
            // The last row is saved first, since the identity would wipe the translation that this
            // type keeps.
            const KaMatrix keep = *m;
            KaMatrixIdentity(m);
            std::memcpy(&m->m[12], &keep.m[12], 4 * sizeof(float));
            break;
        }
        case 6: t[0] = t[1] = 0.0f; break;
        case 7: t[1] = t[2] = 0.0f; break;
        case 8: t[0] = t[2] = 0.0f; break;
        case 9: t[0] = 0.0f; break;
        case 10: t[1] = 0.0f; break;
        case 11: t[2] = 0.0f; break;
        default: break;
    }
}


// The copy shares the model, texture and motion pointers but gets its own pose buffers through
// SetModel. Frame, blend, overlay, morph, node overrides and user values are not carried over.
KaObject3D::KaObject3D(const KaObject3D& other) : KaContainer(nullptr) {
    Init();
    SetModel(other.m_Block.model);
    m_Block.texture = other.m_Block.texture;
    m_Block.motion = other.m_Block.motion;
    m_SharedData = 1;
    m_Block.sharedData = 1;
}

KaObject3D::KaObject3D(KaModel* model, KaMotion* motion, KaTexture* texture) : KaContainer(nullptr) {
    Init();
    SetModel(model);
    m_Block.motion = motion;
    m_Block.texture = texture;
}

KaObject3D::KaObject3D(KaModel* model, KaTexture* texture) : KaObject3D(model, nullptr, texture) {}

KaObject3D::~KaObject3D() { FreeModelState(); }

void KaObject3D::Init() {
    m_Tag = KA_TAG_OBJECT3D;
    m_Block.word1023 = 1023;
    m_Block.textureIndex = -1;
    KaMatrixIdentity(&m_BaseMatrix);
    AddFlags(VO_FLAG_READY);
}

// Everything here is tied to the current model. The three block pointers are cleared with their
// buffers, so that a draw record copied later cannot carry a freed address.
void KaObject3D::FreeModelState() {
    KaFree(m_PoseResult);
    KaFree(m_BlendA);
    KaFree(m_BlendB);
    KaFree(m_Overrides);
    KaFree(m_NodeFlags);
    KaFree(m_OwnInstance);
    KaFree(m_OwnBindings);
    KaFree(m_OwnPoseWork);
    m_PoseResult = nullptr;
    m_NodeFlagCopiesClear = 0;
    m_BlendA = m_BlendB = nullptr;
    m_Overrides = nullptr;
    m_NodeFlags = nullptr;
    m_OwnInstance = nullptr;
    m_OwnBindings = nullptr;
    m_OwnPoseWork = nullptr;
    m_Block.instance = nullptr;
    m_Block.bindings = nullptr;
    m_Block.poseWork = nullptr;
}

void KaObject3D::SetModel(KaModel* model) {
    // Setting the same model again keeps the buffers, overrides and node flags, and only marks the
    // pose out of date.
    if (model != m_Block.model) {
        FreeModelState();
        m_Block.model = model;
        if (model != nullptr && model->GetObject() != nullptr) {
            const int32_t workSize = KaPoseResultGetSize(model);
            m_OwnPoseWork = static_cast<KaPoseResult*>(workSize > 0 ? KaAlloc(workSize) : nullptr);
            if (m_OwnPoseWork != nullptr) {
                std::memset(static_cast<void*>(m_OwnPoseWork), 0, size_t(workSize));
                KaPoseResultInit(m_OwnPoseWork, model);
            }
            const int32_t nodes = model->GetObject()->m_NodeCount;
            // The product is formed in 64 bits and checked against INT32_MAX, because KaAlloc is
            // given a 32-bit size. A failed allocation leaves the bindings null, and BindNode then
            // does nothing.
            const int64_t bindSize = int64_t(nodes) * int64_t(sizeof(KaNodeBinding));
            m_OwnBindings = static_cast<KaNodeBinding*>(
                bindSize > 0 && bindSize <= INT32_MAX ? KaAlloc(int32_t(bindSize)) : nullptr);
            if (m_OwnBindings != nullptr) std::memset(m_OwnBindings, 0, size_t(bindSize));
            m_Block.poseWork = m_OwnPoseWork;
            m_Block.bindings = m_OwnBindings;
        }
    }
    m_PoseDirty = 1;
}

// The outgoing motion and its frame are remembered for BlendFromPrevious, so call this before
// SetFrame for the new motion. With A at frame 30, SetMotion(B) then SetFrame(0) leaves A at 30 as
// the previous pose. Setting B a second time makes B its own previous motion.
void KaObject3D::SetMotion(KaMotion* motion) {
    m_PrevMotion = m_Block.motion;
    m_PrevFrame = m_Block.frame;
    if (motion != m_Block.motion) m_PoseDirty = 1;
    m_Block.motion = motion;
}

void KaObject3D::SetFrame(float frame) {
    if (frame != m_Block.frame) m_PoseDirty = 1;
    m_Block.frame = frame;
}

void KaObject3D::SetTexture(KaTexture* texture) {
    m_Block.texture = texture;
    m_Block.textureIndex = -1;
}

// A morph and a morph motion exclude each other, so each setter clears the other's slot. The morph
// receives the model object of this moment: set the model first, and call the morph's SetTarget
// afterwards, because SetObject builds no work.
void KaObject3D::SetMorph(KaMorph* morph) {
    m_Block.morph = morph;
    m_Block.morphMotion = nullptr;
    if (morph != nullptr) morph->SetObject(m_Block.model != nullptr ? m_Block.model->GetObject() : nullptr);
}

void KaObject3D::SetMorphMotion(KaMorphMotion* morphMotion) {
    m_Block.morphMotion = morphMotion;
    m_Block.morph = nullptr;
    if (morphMotion != nullptr)
        morphMotion->SetObject(m_Block.model != nullptr ? m_Block.model->GetObject() : nullptr);
}

void KaObject3D::SetBlend(KaMotion* second, float frame, float weight) {
    // Clamping comes before the comparison, so going from weight 1.5 to 2.0 stays at 1 and does
    // not mark the pose out of date.
    const float w = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    if (second != m_Block.second || frame != m_Block.secondFrame || w != m_Block.blendWeight) m_PoseDirty = 1;
    m_Block.second = second;
    m_Block.secondFrame = frame;
    m_Block.blendWeight = w;
}

void KaObject3D::BlendFromPrevious(float weight) {
    // A second motion already set is left alone, its weight included; BlendFromPreviousAt replaces
    // it regardless.
    if (m_Block.second == nullptr) SetBlend(m_PrevMotion, m_PrevFrame, weight);
}

void KaObject3D::BlendFromPreviousAt(float frame, float weight) { SetBlend(m_PrevMotion, frame, weight); }

// Two pose arrays are kept for the overlay, allocated once and initialised again at each call.
// Their size comes from the model, so the model must be set first; when the size is not positive
// the overlay is still recorded, without arrays.
void KaObject3D::SetOverlay(KaMotion* overlay, float frame) {
    const int32_t size = KaPoseArrayGetSize(m_Block.model);
    if (size > 0) {
        if (m_BlendA == nullptr) m_BlendA = static_cast<KaPoseArray*>(KaAlloc(size));
        if (m_BlendB == nullptr) m_BlendB = static_cast<KaPoseArray*>(KaAlloc(size));
        if (m_BlendA != nullptr) KaPoseArrayInit(m_BlendA, m_Block.model);
        if (m_BlendB != nullptr) KaPoseArrayInit(m_BlendB, m_Block.model);
    }
    m_OverlayEnabled = 1;
    m_Overlay = overlay;
    m_OverlayFrame = frame;
    m_PoseDirty = 1;
}

void KaObject3D::SetOverlayFrame(float frame) {
    if (m_Overlay == nullptr) return;
    if (frame != m_OverlayFrame) m_PoseDirty = 1;
    m_OverlayFrame = frame;
}

void KaObject3D::ClearOverlay() {
    KaFree(m_BlendA);
    KaFree(m_BlendB);
    m_BlendA = m_BlendB = nullptr;
    m_OverlayEnabled = 0;
    m_Overlay = nullptr;
    m_PoseDirty = 1;
}

void KaObject3D::SetModeMatrix(const KaMatrix* matrix) {
    if (matrix != nullptr) m_ModeMatrix = *matrix;
}

void KaObject3D::SetUserValues(int32_t index, float a, float b) {
    // Slots count from 0 here, and a negative index writes all twenty; an index of 20 or more is
    // ignored.
    if (index >= KA_OBJECT_USER_SLOTS) return;
    for (int32_t i = 0; i < KA_OBJECT_USER_SLOTS; ++i) {
        if (index >= 0 && i != index) continue;
        m_UserValues.u[i] = a;
        m_UserValues.v[i] = b;
    }
    NoteUserValuesWritten();
}

// Indices here and in GetUserValues count from 1, unlike SetUserValues: 1 is slot 0 and 20 is slot
// 19. Index 0 adds to slots 0 and 1 together, while GetUserValues reads only slot 0 for it.
void KaObject3D::AddUserValues(int32_t index, float a, float b) {
    if (index < 0 || index > KA_OBJECT_USER_SLOTS) return;
    const int32_t first = index == 0 ? 0 : index - 1;
    const int32_t last = index == 0 ? 1 : index - 1;
    for (int32_t i = first; i <= last; ++i) {
        m_UserValues.u[i] += a;
        m_UserValues.v[i] += b;
    }
    NoteUserValuesWritten();
}

void KaObject3D::GetUserValues(int32_t index, float* a, float* b) const {
    // An index out of range leaves both outputs untouched, so the caller should initialise them.
    if (index < 0 || index > KA_OBJECT_USER_SLOTS) return;
    const int32_t i = index == 0 ? 0 : index - 1;
    if (a != nullptr) *a = m_UserValues.u[i];
    if (b != nullptr) *b = m_UserValues.v[i];
}

void KaObject3D::NoteUserValuesWritten() {
    // Bit for bit: a record without a copy draws +0.0, so a -0.0 needs one.
    static constexpr KaObjectUserValues kZero{};
    m_HasUserValues = std::memcmp(&m_UserValues, &kZero, sizeof kZero) != 0 ? 1 : 0;
}

// The wrapper gets the data before Draw is called. Only the pointer is stored, so the data must
// outlive its use by the draw.
void KaObject3D::SetUserData(const void* data, int32_t size) {
    m_UserData = data;
    m_UserDataSize = size;
    KaModelWrapper* w = m_Block.model != nullptr ? m_Block.model->GetWrapper() : nullptr;
    if (w != nullptr) {
        w->userData = data;
        w->userDataSize = size;
    }
    Draw();
}

int32_t KaObject3D::GetNodeCount() const { return m_Block.model != nullptr ? m_Block.model->GetNodeCount() : 0; }

// Takes the matrix from the first source there is: the pose result, the active motion at the
// current frame, or the model's rest pose. An invalid node or a missing model gives the identity
// and 0.
int32_t KaObject3D::GetNodeMatrix(KaMatrix* out, int32_t node) const {
    if (out == nullptr) return 0;
    const XwObject* o = m_Block.model != nullptr ? m_Block.model->GetObject() : nullptr;
    if (o == nullptr || node < 0 || node >= o->m_NodeCount) {
        KaMatrixIdentity(out);
        return 0;
    }
    // Once a pose result exists its matrices are returned as last written, without a look at
    // m_PoseDirty; rebuild first if the newest pose is needed.
    if (m_PoseResult != nullptr) {
        *out = reinterpret_cast<const KaMatrix&>(m_PoseResult->nodeMatrices.get()[node]);
        return 1;
    }
    KaMotion* motion = ActiveMotion();
    if (motion != nullptr && motion->GetMotion() != nullptr) {
        motion->CalcNodeMatrix(out, m_Block.model, m_Block.frame, node);
    } else {
        xwCalcNodeMatrix(ObjXw(out), o, node, nullptr);
    }
    return 1;
}

int32_t KaObject3D::SetNodeFlag4(int32_t node, int32_t on) {
    const int32_t n = GetNodeCount();
    if (node < 0 || node >= n) {
        KaReportError(3, 108);
        return 0;
    }
    // The array is made on the first call, even one that clears the flag. The range test above has
    // already ruled out a node count of 0.
    if (m_NodeFlags == nullptr) {
        m_NodeFlags = static_cast<uint16_t*>(KaAlloc(int32_t(n * sizeof(uint16_t))));
        if (m_NodeFlags == nullptr) return 0;
        std::memset(m_NodeFlags, 0, size_t(n) * sizeof(uint16_t));
    }
    if (on) {
        m_NodeFlags[node] |= 0x4;
    } else {
        m_NodeFlags[node] &= ~uint16_t{0x4};
    }
    return 1;
}

bool KaObject3D::EnsureOverrides() {
    if (m_Overrides != nullptr) return true;
    const int32_t n = GetNodeCount();
    if (n <= 0) return false;
    m_Overrides = static_cast<KaNodeOverride*>(KaAlloc(int32_t(n * sizeof(KaNodeOverride))));
    if (m_Overrides == nullptr) return false;
    // Every entry starts as no override with an identity matrix, so a type set without writing a
    // matrix has a defined operand.
    for (int32_t i = 0; i < n; ++i) {
        m_Overrides[i].type = KA_OBJECT_OVERRIDE_NONE;
        KaMatrixIdentity(&m_Overrides[i].matrix);
    }
    return true;
}

void KaObject3D::SetNodeOverride(int32_t node, int32_t type) {
    if (node < 0 || node >= GetNodeCount() || !EnsureOverrides()) return;
    if (m_Overrides[node].type != type) m_PoseDirty = 1;
    m_Overrides[node].type = type;
}

// Hands out the stored matrix for the caller to fill in, and so marks the pose out of date
// whatever the type was. Writing later through a kept pointer raises no mark; call again with
// reset 0 instead. The pointer dies when the model changes.
KaMatrix* KaObject3D::GetNodeOverrideMatrix(int32_t node, int32_t reset, int32_t type) {
    if (node < 0 || node >= GetNodeCount() || !EnsureOverrides()) return nullptr;
    m_Overrides[node].type = type;
    if (reset) KaMatrixIdentity(&m_Overrides[node].matrix);
    m_PoseDirty = 1;
    return &m_Overrides[node].matrix;
}

void KaObject3D::ResetNodeOverride(int32_t node) {
    if (m_Overrides == nullptr || node < 0 || node >= GetNodeCount()) return;
    if (m_Overrides[node].type != KA_OBJECT_OVERRIDE_NONE) m_PoseDirty = 1;
    // The matrix is kept, so a later SetNodeOverride applies the old values again.
    m_Overrides[node].type = KA_OBJECT_OVERRIDE_NONE;
}

void KaObject3D::ResetNodeOverrides() {
    for (int32_t i = 0; m_Overrides != nullptr && i < GetNodeCount(); ++i) ResetNodeOverride(i);
}

void KaObject3D::BindNode(int32_t node, void* record) {
    if (m_OwnBindings == nullptr || node < 0 || node >= GetNodeCount()) return;
    m_OwnBindings[node].flags |= KA_BINDING_OVERRIDE;
    m_OwnBindings[node].record = record;
    m_NodesBound = 1;
}

void KaObject3D::UnbindNodes() {
    // Only the flag is cleared and the record pointers stay; m_NodesBound at 0 makes
    // BuildNodeMatrices pass no bindings at all.
    for (int32_t i = 0; m_OwnBindings != nullptr && i < GetNodeCount(); ++i)
        m_OwnBindings[i].flags &= ~KA_BINDING_OVERRIDE;
    m_NodesBound = 0;
}

bool KaObject3D::EnsurePoseResult() {
    if (m_PoseResult != nullptr) return true;
    const int32_t size = KaPoseResultGetSize(m_Block.model);
    if (size <= 0) return false;
    m_PoseResult = static_cast<KaPoseResult*>(KaAlloc(size));
    if (m_PoseResult == nullptr) return false;
    // The block is zeroed before KaPoseResultInit sets it up for the model, and the new memory
    // counts as a write of the matrices, so it gets its own generation.
    std::memset(static_cast<void*>(m_PoseResult), 0, size_t(size));
    KaPoseResultInit(m_PoseResult, m_Block.model);
    m_NodeFlagCopiesClear = 1;
    NoteNodeMatricesWritten();
    return true;
}

void KaObject3D::NoteNodeMatricesWritten() {
    // One counter for every object: a value, once left, never comes back, even on an object
    // that is given the memory of a freed one.
    static uint64_t s_LastGeneration = 0;
    m_NodeMatrixGeneration = ++s_LastGeneration;
}

// Matrices supplied from outside count as a finished pose, so the dirty mark is lowered; a later
// change of frame or motion raises it again.
void KaObject3D::SetNodeMatrices(const KaMatrix* matrices, int32_t count) {
    if (matrices == nullptr || !EnsurePoseResult()) return;
    KaPoseResultSetMatrices(m_PoseResult, 0, ObjXw(matrices), count);
    NoteNodeMatricesWritten();
    m_PoseDirty = 0;
}

bool KaObject3D::BuildNodeMatrices(const KaPoseArray* poses) {
    if (!EnsurePoseResult()) return false;
    // Null poses only make sure the pose result exists: the return is true, but no matrices are
    // built and m_PoseDirty stays as it was.
    if (poses == nullptr) return true;
    // Unbound, no node asks for the callback: the build then reads none of the bindings.
    KaPoseResultFromPoses(m_PoseResult, m_Block.model, poses, m_NodesBound != 0 ? m_Block.bindings : nullptr);
    NoteNodeMatricesWritten();
    m_PoseDirty = 0;
    return true;
}

// Folds the -1 marker into null, so callers need a single test.
KaMotion* KaObject3D::ActiveMotion() const {
    return ObjMotionIsNone(m_Block.motion) ? nullptr : m_Block.motion;
}
