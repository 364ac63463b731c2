/*
 * Lists the essence classes of the runtime in one table and feeds it, row by row, to the essence
 * dispatcher. A row joins the function that makes an essence, the one that reports its type id,
 * and an optional pair that creates and releases item resources. Rows are registered from top to
 * bottom, and the order matters where two rows share a type id.
 */
#include "effect/core/essence/qmx_essence_types.h"

#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/essence/esc_cell.h"
#include "effect/core/essence/esc_collision.h"
#include "effect/core/essence/esc_factory.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qm_model.h"
#include "effect/core/qmx_esc_dispatcher.h"

namespace {

// The member order must match the braces in the table, including the texture row, which is written
// out by hand.
struct EssenceRegistration {
    QmxEscFactory factory;
    QmxTypeIdFunction typeId;
    QmxEscCreator creator;
    QmxEscRelease release;
};

// For classes that register no resource functions: creator and release are both null.
template <class T>
constexpr EssenceRegistration Plain() {
    return {EscMakeEssence<T>, EscTypeIdOf<T>, nullptr, nullptr};
}

// The creator and release belong together, because the release receives the object its creator
// returned.
template <class T>
constexpr EssenceRegistration WithResource(QmxEscCreator creator, QmxEscRelease release) {
    return {EscMakeEssence<T>, EscTypeIdOf<T>, creator, release};
}

const EssenceRegistration kEssenceRegistrations[] = {
    Plain<EscMatrix>(),
    Plain<EscMaterial>(),
    Plain<EscVertex>(),
    WithResource<EscModel>(EscModelCreateData, EscModelReleaseData),
    {EscTexture_Create, EscTexture_GetTypeId, EscTexture_CreateData, EscTexture_ReleaseData},
    WithResource<EscSound>(EscSoundCreateData, EscSoundReleaseData),
    WithResource<EscMotion>(EscMotionCreateData, EscMotionReleaseData),
    WithResource<EscMorphMotion>(EscMorphMotionCreateData, EscMorphMotionReleaseData),
    WithResource<EscMaterialMotion>(EscMaterialMotionCreateData, EscMaterialMotionReleaseData),
    WithResource<EscCamera>(EscCameraCreateData, EscCameraReleaseData),
    Plain<EscCollision>(),
    WithResource<EscChunk>(EscChunkCreate, EscChunkRelease),
    WithResource<EscArbiterChunk>(EscArbiterChunkCreate, EscArbiterChunkRelease),
    Plain<EscArbiterRoute>(),
    Plain<EscScript>(),
    Plain<EscAtre>(),
    Plain<EscFilePath>(),
    Plain<EscVariant>(),
    Plain<EscStpa>(),
    Plain<EscPlacement>(),
    Plain<EscMaterialSpecular>(),
    Plain<EscMaterialEmission>(),
    Plain<EscCellCrop>(),
    Plain<EscCellArrange>(),
    Plain<EscCellUnitFlat>(),
    Plain<EscCellUnitGouraud>(),
    Plain<EscShotFrame>(),
    Plain<EscCellUnitGouraud>(),  // registered twice; the second replaces the first
    Plain<EscCellCropAnim>(),
    Plain<EscTransition>(),
    Plain<Esc2dRectCollision>(),
    Plain<EscQdtWork>(),
    Plain<EscCellUnitTextBox>(),
    Plain<EscHandleWork>(),
    Plain<EscCoordinateSystem>(),
};

}  // namespace

// Adds up what `QmxRegisterEssence` returns for each row. A row that does not take does not stop
// the ones after it, so a shortfall shows only in the sum.
int32_t QmxRegisterEssenceTypes() {
    int32_t registered = 0;
    for (const EssenceRegistration& r : kEssenceRegistrations)
        registered += QmxRegisterEssence(r.factory, r.typeId, r.creator, r.release);
    return registered;
}
