// Posing a 3D object when it changed and queueing it as a chain of draw records.
#include <cstring>

#include "scenegfx/draw/ka_model_entries.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "xw/math/xw_matrix.h"
#include "xw/object/xw_object.h"

namespace {

// The node callback gets no object pointer, so UpdatePose points this at the object's m_BaseMatrix
// just for the ComputePose call and sets it back to null afterwards. Posing two objects at once
// would mix up their base matrices.
KaMatrix* g_ObjDrawPosingBase = nullptr;

// The record must be a KaNodeOverride, as UpdatePose binds it; a null record leaves the matrix
// alone.
void ObjDrawOverrideCallback(int32_t node, XwMatrix* matrix, void* record) {
    const auto* o = static_cast<const KaNodeOverride*>(record);
    if (o == nullptr) return;
    auto* m = reinterpret_cast<KaMatrix*>(matrix);
    KaApplyNodeOverride(o->type, m, &o->matrix);
    // Taken after the override was applied, so the base matrix includes it. Without a callback for
    // node 0, the base matrix keeps its former value.
    if (node == 0 && g_ObjDrawPosingBase != nullptr) *g_ObjDrawPosingBase = *m;
}

// Indices 0 and 1 both give 0, and 2 to 6 give 1 to 5, so index 3 gives 2. An index outside the
// table gives 0 as well.
int32_t ObjDrawModeValue(int32_t index) {
    static const int32_t kTable[7] = {0, 0, 1, 2, 3, 4, 5};
    return index >= 0 && index < 7 ? kTable[index] : 0;
}

}  // namespace

// Picks the cheapest route to the node matrices: straight into the pose result where possible,
// through m_BlendA when poses must be kept or overlaid. The bindings go only to the final matrix
// step, since overrides act on matrices and not on poses.
void KaObject3D::ComputePose() {
    KaModel* model = m_Block.model;
    KaMotion* motion = ActiveMotion();
    KaMotion* second = m_Block.second;
    const KaNodeBinding* bindings = m_OwnBindings;
    if (m_UnsupportedBlend) {
        KaReportError(3, 119);
        // Without m_BlendB the pose result keeps the matrices it had.
        if (m_BlendB != nullptr) KaPoseResultFromPoses(m_PoseResult, model, m_BlendB, bindings);
        return;
    }
    // Comes before the test of the second motion: without an active motion the object takes its
    // rest pose even if a blend was set.
    if (motion == nullptr) {
        KaPoseResultFromRest(m_PoseResult, model, bindings);
        return;
    }
    if (second == nullptr) {
        // An overlay works on poses, so the motion is evaluated into m_BlendA first and turned
        // into matrices at the end.
        if (m_BlendA != nullptr && m_OverlayEnabled) {
            KaPoseArrayFromMotion(m_BlendA, model, motion, m_Block.frame);
        } else {
            KaPoseResultFromMotion(m_PoseResult, model, motion, m_Block.frame, bindings);
            return;
        }
    } else if (m_BlendA != nullptr) {
        // The weight is inverted here and again in the pose code, so a blendWeight of 0.25 goes in
        // as 0.75 and reaches the interpolation as 0.25.
        KaPoseArrayFromBlend(m_BlendA, model, second, m_Block.secondFrame, motion, m_Block.frame,
                             1.0f - m_Block.blendWeight);
        m_LastBlended = motion;
        if (m_Overlay == nullptr) {
            KaPoseResultFromPoses(m_PoseResult, model, m_BlendA, bindings);
            return;
        }
    } else {
        KaPoseResultFromBlend(m_PoseResult, model, second, m_Block.secondFrame, motion, m_Block.frame,
                              1.0f - m_Block.blendWeight, bindings);
        return;
    }
    if (m_Overlay != nullptr && m_BlendA != nullptr) {
        // Source and target are the same array: the overlay is laid over the poses in place.
        KaPoseArrayApplyMotion(m_BlendA, m_BlendA, model, m_Overlay, m_OverlayFrame, 0);
    }
    KaPoseResultFromPoses(m_PoseResult, model, m_BlendA, bindings);
}

void KaObject3D::UpdatePose() {
    if (m_Block.model == nullptr || m_Block.model->GetObject() == nullptr) return;
    const int32_t n = m_Block.model->GetNodeCount();
    if (m_PoseDirty) {
        // The pose stays dirty on this return, so the next draw tries again.
        if (!EnsurePoseResult()) return;
        // The callback is shared by all objects, so it is set before each posing.
        KaSetNodeOverrideCallback(ObjDrawOverrideCallback);
        g_ObjDrawPosingBase = &m_BaseMatrix;
        if (m_Overrides != nullptr && m_OwnBindings != nullptr) {
            for (int32_t i = 0; i < n; ++i) {
                if (m_Overrides[i].type == KA_OBJECT_OVERRIDE_NONE) continue;
                // Marked only for this posing and unmarked below, so that an override removed
                // later leaves no mark behind.
                m_OwnBindings[i].flags |= KA_BINDING_OVERRIDE;
                m_OwnBindings[i].record = &m_Overrides[i];
            }
        }
        ComputePose();
        NoteNodeMatricesWritten();
        g_ObjDrawPosingBase = nullptr;
        m_PoseDirty = 0;
        if (m_Overrides != nullptr && m_OwnBindings != nullptr)
            for (int32_t i = 0; i < n; ++i) m_OwnBindings[i].flags &= ~KA_BINDING_OVERRIDE;
    }
    // Copies already clear are left alone: a draw then reads no line of the pose result.
    if (m_NodeFlags != nullptr) {
        // Done on each call, not just when the pose was dirty, because node flags do not enter the
        // matrices.
        std::memcpy(m_PoseResult->nodeFlagCopies.get(), m_NodeFlags, size_t(n) * sizeof(uint16_t));
        m_NodeFlagCopiesClear = 0;
    } else if (m_NodeFlagCopiesClear == 0) {
        std::memset(m_PoseResult->nodeFlagCopies.get(), 0, size_t(n) * sizeof(uint16_t));
        m_NodeFlagCopiesClear = 1;
    }
}

// Returns null when frame memory runs out. The parent is linked last, so a failed record never
// gets into the chain.
KaModelDrawEntry* KaObject3D::BuildRecord(KaModelDrawEntry* parent, const QueueArgs& q) {
    if (HasPoseState()) {
        UpdatePose();
    } else if (m_NodeFlags != nullptr && m_OwnPoseWork != nullptr) {
        std::memcpy(m_OwnPoseWork->nodeFlagCopies.get(), m_NodeFlags, size_t(GetNodeCount()) * sizeof(uint16_t));
    }
    auto* r = static_cast<KaModelDrawEntry*>(KaEntryAlloc(int32_t(sizeof(KaModelDrawEntry))));
    if (r == nullptr) return nullptr;
    // Every field but the mode matrix is written once (no clearing first): the record is fresh
    // frame memory, and each line written is one more the draw pays for.
    r->block = m_Block;
    KaEnv* env = KaGetCurrentEnv();
    // The object's own index wins and 0 means the environment's default. Index 1 also maps to
    // value 0, but keeps the default from applying.
    const int32_t modeIndex = m_ModeIndex != 0 ? m_ModeIndex : (env != nullptr ? env->GetDefaultObjectKind() : 0);
    r->modeValue = ObjDrawModeValue(modeIndex);
    // With value 0 the matrix stays unwritten, so a reader must test modeValue first.
    if (r->modeValue != 0) {
        if (m_ModeIndex != 0 || env == nullptr) {
            r->modeMatrix = m_ModeMatrix;
        } else {
            std::memcpy(&r->modeMatrix, env->ReadEntryParams(), sizeof r->modeMatrix);
        }
    }
    r->next = nullptr;
    r->parent = parent;
    r->poseResult = m_PoseResult;
    r->instanceMotions = q.instanceMotions;
    r->instanceFrames = q.instanceFrames;
    // The instance and pre-posed arrays are kept by pointer, so the caller's memory must last as
    // long as the record is read.
    r->instanceMatrices = q.instanceMatrices;
    r->instanceCount = q.instanceCount;
    r->prePosed = q.prePosed;
    r->userData = nullptr;
    r->userDataSize = 0;
    r->userValues = nullptr;
    if (m_UserData != nullptr && m_UserDataSize > 0) {
        r->userData = KaEntryAlloc(m_UserDataSize);
        if (r->userData == nullptr) return nullptr;
        // User data and user values are copied, so the object may change them after queueing
        // without affecting this record.
        std::memcpy(r->userData, m_UserData, size_t(m_UserDataSize));
        r->userDataSize = m_UserDataSize;
    }
    if (m_HasUserValues != 0) {
        auto* values = static_cast<KaObjectUserValues*>(KaEntryAlloc(int32_t(sizeof(KaObjectUserValues))));
        if (values == nullptr) return nullptr;
        *values = m_UserValues;
        r->userValues = values;
    }
    m_SecondConsumed = 0;
    if (parent != nullptr) parent->next = r;
    return r;
}

// Adds an entry to the current environment and gives it the record to draw from. Without a usable
// model, an environment or an entry it returns early, and a second motion stays set for a later
// draw.
int32_t KaObject3D::Queue(const QueueArgs& q) {
    if (m_Block.model == nullptr || m_Block.model->GetReadiness() != KA_CONTAINER_USABLE) return 0;
    KaEnv* env = KaGetCurrentEnv();
    KaQmxEnvEntry* entry = env != nullptr ? env->AddObjectEntry() : nullptr;
    if (entry == nullptr) return 0;
    KaModelDrawEntry* first = BuildRecord(nullptr, q);
    if (first != nullptr) entry->SetCallback(KaDrawModelEntries, first);
    // The second motion counts for one draw. The record already holds its own copy of the block,
    // so clearing it here is harmless to that draw, and the dirty mark makes the next one pose
    // without it.
    if (m_Block.second != nullptr) {
        m_SecondConsumed = 1;
        m_Block.second = nullptr;
        m_PoseDirty = 1;
    }
    return 0;
}

int32_t KaObject3D::Draw() { return Queue(QueueArgs{}); }

int32_t KaObject3D::DrawWithMatrix(const KaMatrix* matrix) {
    KaEnv* env = KaGetCurrentEnv();
    KaMatrix* top = env != nullptr ? env->PushMatrix() : nullptr;
    // Without a pushed matrix there is nothing to multiply or pop, so this is a plain draw.
    if (top == nullptr) return Draw();
    if (matrix != nullptr) {
        auto* t = reinterpret_cast<XwMatrix*>(top);
        xwMatrixMultiply(t, t, reinterpret_cast<const XwMatrix*>(matrix));
    }
    Draw();
    // Popped only after Draw, which must queue while the changed matrix is on top.
    env->PopMatrix();
    return 0;
}

int32_t KaObject3D::DrawWithTransform(const KaVector* scale, const KaVector* rotation, const KaVector* translation) {
    KaEnv* env = KaGetCurrentEnv();
    KaMatrix* top = env != nullptr ? env->PushMatrix() : nullptr;
    if (top == nullptr) return Draw();
    auto* t = reinterpret_cast<XwMatrix*>(top);
    // The order matters, as these steps do not commute: a translation of 5 and a scale of 2 give
    // another result when swapped.
    if (translation != nullptr) xwMatrixTranslate(t, t, translation->x, translation->y, translation->z);
    if (rotation != nullptr) KaMatrixRotateXYZ(top, top, rotation->x, rotation->y, rotation->z);
    if (scale != nullptr) xwMatrixScale(t, t, scale->x, scale->y, scale->z);
    Draw();
    env->PopMatrix();
    return 0;
}

// The object's own pose is still updated if it is dirty; the given matrices only travel along in
// the record.
int32_t KaObject3D::DrawPrePosed(const KaMatrix* nodeMatrices) {
    QueueArgs q{};
    q.prePosed = nodeMatrices;
    return Queue(q);
}

int32_t KaObject3D::DrawInstances(const KaMatrix* matrices, int32_t count) {
    QueueArgs q{};
    q.instanceMatrices = matrices;
    q.instanceCount = count;
    return Queue(q);
}

int32_t KaObject3D::DrawInstancesWithMotions(const KaMatrix* matrices, int32_t count, KaMotion* const* motions,
                                             const float* frames) {
    QueueArgs q{};
    q.instanceMatrices = matrices;
    q.instanceCount = count;
    q.instanceMotions = motions;
    q.instanceFrames = frames;
    return Queue(q);
}
