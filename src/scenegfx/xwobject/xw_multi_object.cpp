/*
 * Animates and draws many copies of one model. Setup makes the buffers and picks starting frames,
 * Update advances each copy and stores its palette, and Draw places those palettes in the scene
 * and issues a single call for all copies. Poses and node matrices are scratch shared by the
 * copies, so one copy must be carried through to its palette before the next begins. Setup has to
 * come first, and Update before the first Draw, because palettes start out zeroed. After a failed
 * Setup both Update and Draw return at once.
 */
#include "scenegfx/xwobject/xw_multi_object.h"

#include "effect/core/essence/esc_matrix.h"
#include "effect/core/model/qm_object_g20.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_random.h"
#include "scenegfx/math/ka_matrix_affine.h"
#include "scenegfx/math/ka_matrix_pre.h"
#include "scenegfx/xwobject/xw_multi_draw_param.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_vector.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/object/xw_object.h"

namespace {

constexpr uint32_t kPoseAlignment = 16;

xwMultiObject::DrawFunction g_DrawFunction = &xwDrawObjectPalettes;

// Maps zero and negative counts to 1, so no buffer size is zero and a negative count cannot turn
// into a huge unsigned one.
uint64_t AtLeastOne(int32_t n) {
    return n > 0 ? uint64_t(n) : 1;
}

// The frame a motion loops at: its end frame for a repeating motion, one less otherwise.
float LoopLength(const XwMotion& motion) {
    // The repeat bit counts only when neither the once nor the clamp bit is set beside it. With an
    // end frame of 60, a repeating motion loops at 60 and any other at 59.
    const bool repeat = (motion.m_Word & XW_WRAP_REPEAT) != 0 && (motion.m_Word & (XW_WRAP_ONCE | XW_WRAP_CLAMP)) == 0;
    return repeat ? motion.m_End : motion.m_End - 1.0f;
}

// Frees the per-copy buffers but not the array that holds them. The arrays are allocated zeroed,
// so after a set-up that stopped halfway the entries not reached are null rather than garbage.
template <class T>
void FreePerCopy(T** arrays, uint32_t count) {
    if (arrays == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) qmx::BufferFree(arrays[i]);
}

}  // namespace

// The function is shared by all multi-objects. Null brings back the library's draw, and the
// returned previous function lets a caller restore what was there.
xwMultiObject::DrawFunction xwMultiObject::SetDrawFunction(DrawFunction draw) {
    DrawFunction previous = g_DrawFunction;
    g_DrawFunction = draw != nullptr ? draw : &xwDrawObjectPalettes;
    return previous;
}

xwMultiObject::~xwMultiObject() {
    // After a failed set-up any of the pointer arrays may be missing.
    FreePerCopy(m_NodeFlags, m_Count);
    FreePerCopy(m_Palettes, m_Count);
    FreePerCopy(m_DrawPalettes, m_Count);
    qmx::BufferFree(m_NodeMatrices);
    // The poses come from the work allocator, not the buffer heap, and so go back through its
    // matching call.
    if (m_Poses != nullptr) QmxWorkFree(m_Poses, "xw_multi_object", 241);
    // The pointer arrays may go only now, after the buffers they point to have been freed above.
    qmx::BufferFree(m_NodeFlags);
    qmx::BufferFree(m_Palettes);
    qmx::BufferFree(m_DrawPalettes);
    qmx::BufferFree(m_Frames);
}

void xwMultiObject::Setup(xwMultiDrawParam* params, uint32_t count, const XwObject* model, XwMotion* const* motions,
                          int32_t motionCount, const XwObject* drawObject) {
    if (model == nullptr) return;
    // The members are stored before anything is allocated, so the destructor knows the copy count
    // even if set-up stops partway.
    m_Params = params;
    m_Count = count;
    m_Model = model;
    m_Motions = motions;
    m_MotionCount = motionCount;
    m_DrawObject = drawObject;

    const uint64_t nodes = AtLeastOne(model->m_NodeCount);
    const uint64_t paletteBytes = AtLeastOne(model->m_PaletteSize) * sizeof(XwMatrix);
    m_NodeMatrices = static_cast<XwMatrix*>(qmx::BufferAlloc(nodes * sizeof(XwMatrix)));
    const uint64_t poseBytes = nodes * sizeof(XwNodePose);
    // QmxWorkAlloc takes a 32-bit size. A larger one is treated as a failed allocation instead of
    // being cut down.
    m_Poses = poseBytes <= 0xFFFFFFFFu ? static_cast<XwNodePose*>(QmxWorkAlloc(uint32_t(poseBytes), kPoseAlignment,
                                                                              "xw_multi_object", 241))
                                       : nullptr;
    if (m_NodeMatrices == nullptr || m_Poses == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // At least one slot is requested even for zero copies, so a null result below can be read as a
    // failure.
    const uint64_t slots = count > 0 ? uint64_t(count) : 1;
    m_NodeFlags = static_cast<uint32_t**>(qmx::BufferAllocZero(slots * sizeof(uint32_t*)));
    m_Palettes = static_cast<XwMatrix**>(qmx::BufferAllocZero(slots * sizeof(XwMatrix*)));
    m_DrawPalettes = static_cast<XwMatrix**>(qmx::BufferAllocZero(slots * sizeof(XwMatrix*)));
    m_Frames = static_cast<float*>(qmx::BufferAllocZero(slots * sizeof(float)));
    if (m_NodeFlags == nullptr || m_Palettes == nullptr || m_DrawPalettes == nullptr || m_Frames == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        m_NodeFlags[i] = static_cast<uint32_t*>(qmx::BufferAllocZero(nodes * sizeof(uint32_t)));
        m_Palettes[i] = static_cast<XwMatrix*>(qmx::BufferAllocZero(paletteBytes));
        m_DrawPalettes[i] = static_cast<XwMatrix*>(qmx::BufferAllocZero(paletteBytes));
        if (m_NodeFlags[i] == nullptr || m_Palettes[i] == nullptr || m_DrawPalettes[i] == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        ChooseFrame(i);
    }
}

void xwMultiObject::ChooseFrame(uint32_t i) {
    // Frame 0 is stored first, so each early return below leaves the copy with a valid start.
    m_Frames[i] = 0.0f;
    xwMultiDrawParam& param = m_Params[i];
    // Indices below -1 would read before the table: such a copy keeps frame 0, as Update treats it.
    if (m_Motions == nullptr || m_MotionCount <= 0 || param.motionIndex < -1 || param.motionIndex >= m_MotionCount)
        return;
    // The choice is written back to the record, so Update finds a fixed motion through MotionOf
    // and does not draw a new one each frame.
    if (param.motionIndex == -1) param.motionIndex = QmxRandInt(uint32_t(m_MotionCount - 1));
    const XwMotion* motion = m_Motions[param.motionIndex];
    if (motion == nullptr) return;
    // Only exactly -1.0 asks for a random start. Other negative values become 0 on the next line,
    // so -3 starts at frame 0.
    float frame = param.startFrame == -1.0f ? QmxRandFloat(motion->m_End) : param.startFrame;
    m_Frames[i] = frame < 0.0f ? 0.0f : frame;
}

const XwMotion* xwMultiObject::MotionOf(const xwMultiDrawParam& param) const {
    // Null covers a missing table, an index outside it and an empty entry alike; Update answers
    // each with the rest pose.
    if (m_Motions == nullptr || param.motionIndex < 0 || param.motionIndex >= m_MotionCount) return nullptr;
    return m_Motions[param.motionIndex];
}

void xwMultiObject::Update(void*, float frameStep) {
    if (IsFailed() || m_Model == nullptr) return;
    for (uint32_t i = 0; i < m_Count; ++i) {
        const xwMultiDrawParam& param = m_Params[i];
        const XwMotion* motion = MotionOf(param);
        if (motion != nullptr) {
            // Overwritten by each copy that has a motion, so GetLoopLength reports the last such
            // copy.
            m_LoopLength = LoopLength(*motion);
            m_Frames[i] += param.speed * frameStep;
            // With a loop length of 59, a copy at 58.5 that advances by 1 reaches 59.5 and
            // continues at 0.5. A frame exactly equal to the loop length is kept.
            if (m_Frames[i] > m_LoopLength) m_Frames[i] -= m_LoopLength;
        }
        xwFill32(m_NodeFlags[i], int32_t(AtLeastOne(m_Model->m_NodeCount)), 0);
        if (motion != nullptr) xwEvalPoses(m_Poses, m_Model, motion, m_Frames[i]);
        else xwGetRestPoses(m_Poses, m_Model);
        // Poses become node matrices and those become the palette, the only result that outlives
        // this pass through the loop.
        xwCalcNodeMatricesFromPoses(m_NodeMatrices, m_Model, m_Poses, nullptr);
        xwCalcPalette(m_Palettes[i], m_Model, m_NodeMatrices, nullptr);
    }
}

void xwMultiObject::BuildLocalMatrix(const xwMultiDrawParam& param, const XwMatrix* extra, XwMatrix* local) const {
    float* m = local->m;
    // The step applied last in code acts first on a vertex, so the copy scales, then rotates, then
    // translates. Take a point at x = 1, a scale of 2, no rotation or position, and an extra
    // matrix moving x by 10. A zero order flag applies the extra matrix first and gives (1 + 10) *
    // 2 = 22; a nonzero one applies it last and gives 1 * 2 + 10 = 12.
    const bool extraLast = param.orderFlag != 0;
    // Pre-multiplying builds the product from its right end.
    if (extraLast && extra != nullptr) *local = *extra;
    else MatrixSetIdentity(m);
    MatrixPreTranslate(m, param.position);
    MatrixPreRotateXYZ(m, EscPlacementAngle(param.rotation[0]), EscPlacementAngle(param.rotation[1]),
                       EscPlacementAngle(param.rotation[2]));
    MatrixPreScale(m, param.scale);
    if (!extraLast && extra != nullptr) MatrixPreMultiplyAffine(m, extra->m);
}

void xwMultiObject::Draw(const XwMatrix* parent, const XwMatrix* extra, uint8_t passType, uint32_t drawMode,
                         uint32_t drawOptions) {
    if (IsFailed() || m_Model == nullptr || m_Count == 0) return;
    const uint32_t mask = QmObjectGroupMask(passType);
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    const XwMatrix* p = parent != nullptr ? parent : &identity;
    const int32_t paletteCount = m_Model->m_PaletteSize > 0 ? m_Model->m_PaletteSize : 0;
    for (uint32_t i = 0; i < m_Count; ++i) {
        XwMatrix local;
        BuildLocalMatrix(m_Params[i], extra, &local);
        XwMatrix world;
        xwMatrixMultiply(&world, p, &local);  // local applies first
        // The result goes to a separate array and m_Palettes stays as Update left it, so drawing
        // several passes per frame does not pile up transforms.
        xwMatrixMultiplyArray(m_DrawPalettes[i], &world, m_Palettes[i], paletteCount);
    }
    // The palettes were computed from m_Model, so a separate draw object must use the same palette
    // layout.
    const XwObject* drawn = m_DrawObject != nullptr ? m_DrawObject : m_Model;
    g_DrawFunction(drawn, m_DrawPalettes, m_NodeFlags, mask, drawMode, drawOptions, int32_t(m_Count));
}

float xwMultiObject::GetFrame(uint32_t i) const {
    // The array is tested as well as the index, because a failed Setup can leave a copy count
    // without arrays.
    return m_Frames != nullptr && i < m_Count ? m_Frames[i] : 0.0f;
}

const XwMatrix* xwMultiObject::GetPalette(uint32_t i) const {
    return m_Palettes != nullptr && i < m_Count ? m_Palettes[i] : nullptr;
}

const XwMatrix* xwMultiObject::GetDrawPalette(uint32_t i) const {
    return m_DrawPalettes != nullptr && i < m_Count ? m_DrawPalettes[i] : nullptr;
}
