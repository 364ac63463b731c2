/*
 * Plays effects under a root matrix taken from a base matrix or a model node. Two scene-editor
 * switches gate it: while either is on, the draw and both end-of-frame passes are skipped and a
 * data set reads as finished. Drawing only queues the player itself for later, so the destructor
 * has to withdraw that pointer.
 */
#include "vfx/effect/plixomen_forester.h"

#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_root.h"
#include "entry/scene_editor_hooks.h"
#include "render/light_mgr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/object/ka_forester_entry.h"
#include "vfx/plix_effect_system.h"

namespace {

inline constexpr int32_t kEffectLightScene = 4;

const QmxMatrix* AsRootMatrix(const KaMatrix& matrix) {
    // The cast reads the same bytes as the other matrix type, so the build must stop if the two
    // sizes ever differ.
    static_assert(sizeof(QmxMatrix) == sizeof(KaMatrix));
    return reinterpret_cast<const QmxMatrix*>(&matrix);
}

bool EffectsHidden() {
    return SceneEditor_IsDrawHidden() != 0 || SceneEditor_IsEffectHidden() != 0;
}

}  // namespace

PlixomenForester::PlixomenForester(int32_t jointIndex)
    : PxqPlayForester(PlixEffectSystem_GetResourceServer()), m_JointIndex(jointIndex) {
    KaMatrixIdentity(&m_BaseMatrix);
    // The root's offset matrix comes with the player rather than with its first placing, so that
    // a pooled player lent for the first time does not grow the heap.
    SetRootMatrix(AsRootMatrix(m_BaseMatrix));
}

PlixomenForester::~PlixomenForester() {
    KaForgetForesterEntry(this);
}

void PlixomenForester::EraseFinished() {
    if (!EffectsHidden()) PxqPlayForester::EraseFinished();
}

void PlixomenForester::EndFrame() {
    if (!EffectsHidden()) PxqPlayForester::EndFrame();
}

void PlixomenForester::FollowJoint(const KaObject3D* model) {
    KaMatrix matrix = m_BaseMatrix;
    // The copy starts as the base matrix, so a null model leaves the base in force. A joint index
    // of -1 reads node 0.
    if (model != nullptr) model->GetNodeMatrix(&matrix, m_JointIndex < 0 ? 0 : m_JointIndex);
    SetRootMatrix(AsRootMatrix(matrix));
    Update();
}

void PlixomenForester::Draw() {
    if (EffectsHidden()) return;
    LightMgr_SetLightScene(kEffectLightScene);
    KaEnv_QueueEffectDraw(this);
}

int32_t PlixomenForester::IsFinished(int32_t dataSetId) {
    if (EffectsHidden()) return 1;
    return PxqPlayForester::IsFinished(dataSetId);
}

void PlixomenForester::SetRootTimeStep(float step) {
    if (GetRoot() != nullptr) GetRoot()->SetTimeScale(step);
}

float PlixomenForester::GetRootTimeStep() const {
    return GetRoot() != nullptr ? GetRoot()->GetTimeScale() : 0.0f;
}
