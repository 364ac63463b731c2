/*
 * Holds one table of the behaviour types and registers their factories from it. The table is kept
 * in order of type id, while each row's position says when it is registered, so
 * QmxRegisterMomentumTypes first sorts row pointers into a local array and then walks that array.
 * The table is constant and the pointers handed out lead straight into it, so callers must not
 * free them.
 */
#include "effect/behaviour/qmx_momentum_types.h"

#include "effect/behaviour/mom_arbiter_link.h"
#include "effect/behaviour/mom_change_rotate.h"
#include "effect/behaviour/mom_collision.h"
#include "effect/behaviour/mom_coordinate.h"
#include "effect/behaviour/mom_curve.h"
#include "effect/behaviour/mom_essence_set.h"
#include "effect/behaviour/mom_material.h"
#include "effect/behaviour/mom_matrix.h"
#include "effect/behaviour/mom_matrix_goal.h"
#include "effect/behaviour/mom_matrix_speed.h"
#include "effect/behaviour/mom_motion_set.h"
#include "effect/behaviour/mom_mouse_drag.h"
#include "effect/behaviour/mom_move.h"
#include "effect/behaviour/mom_particle_assist.h"
#include "effect/behaviour/mom_place.h"
#include "effect/behaviour/mom_place_individual.h"
#include "effect/behaviour/mom_script.h"
#include "effect/behaviour/mom_send_param.h"
#include "effect/behaviour/mom_shot_frame.h"
#include "effect/behaviour/mom_texture_pattern.h"
#include "effect/behaviour/mom_time_state.h"
#include "effect/behaviour/mom_translate_goal.h"
#include "effect/behaviour/mom_translate_input.h"
#include "effect/behaviour/mom_turn_direction.h"
#include "effect/behaviour/mom_uv_scroll.h"
#include "effect/behaviour/mom_uv_set.h"
#include "effect/behaviour/mom_vertex.h"

namespace {

// Naming the two templates here instantiates the factory and the type id function for T, which is
// why the header of each behaviour class must be included above.
template <class T>
constexpr QmxMomTypeRow MomBuilt(uint32_t id, const char* tag, const char* name, int32_t position) {
    return {id, tag, name, position, &QmxMomFactoryOf<T>, &QmxMomTypeIdOf<T>};
}
constexpr QmxMomTypeRow MomPlanned(uint32_t id, const char* tag, const char* name, int32_t position) {
    return {id, tag, name, position, nullptr, nullptr};
}

// The positions 0 to 39 each occur once, and a new row needs a free one as well as a matching
// QMX_MOM_TYPE_COUNT: too many rows do not compile, too few leave empty rows at the end. Tags are
// no key, since MTRA stands at 100, 403 and 700; only the type id is unique.
const QmxMomTypeRow kMomTypeRows[QMX_MOM_TYPE_COUNT] = {
    MomBuilt<MomMatrix>(100, "MTRA", "MomMatrix", 0),
    MomBuilt<MomTranslateGoal>(102, "MTRG", "MomTranslateGoal", 3),
    MomBuilt<MomTranslateInput>(103, "MTIN", "MomTranslateInput", 4),
    MomBuilt<MomMouseDrag>(104, "MDRG", "MomMouseDrag", 5),
    MomBuilt<MomMatrixErase>(105, "MMER", "MomMatrixErase", 6),
    MomBuilt<MomMatrixGoal>(106, "MMTG", "MomMatrixGoal", 1),
    MomBuilt<MomMatrixSpeed>(107, "MMSD", "MomMatrixSpeed", 2),
    MomBuilt<MomScaleProportional>(108, "MSPP", "MomScaleProportional", 8),
    MomBuilt<MomChangeRotate>(110, "MCRT", "MomChangeRotate", 7),
    MomBuilt<MomTurnCamera>(120, "MTCM", "MomTurnCamera", 9),
    MomBuilt<MomTurnDirection>(121, "MTDR", "MomTurnDirection", 10),
    MomBuilt<MomMoveBound>(150, "MMBD", "MomMoveBound", 11),
    MomBuilt<MomMovePendulum>(151, "MMPD", "MomMovePendulum", 12),
    MomBuilt<MomPlaceLinear>(200, "MPLN", "MomPlaceLinear", 13),
    MomBuilt<MomPlaceFanShaped>(201, "MPLC", "MomPlaceFanShaped", 14),
    MomBuilt<MomPlaceIndividual>(202, "MPID", "MomPlaceIndividual", 15),
    MomBuilt<MomCoordinate>(250, "MCDS", "MomCoordinate", 16),
    MomBuilt<MomDimensionConvert>(251, "MDCR", "MomDimensionConvert", 17),
    MomBuilt<MomMaterial>(300, "MMTR", "MomMaterial", 18),
    MomBuilt<MomBlendSet>(301, "MBST", "MomBlendSet", 36),
    MomBuilt<MomMaterialInterlocked>(302, "MMIL", "MomMaterialInterlocked", 19),
    MomBuilt<MomTexturePatternAnimation>(401, "MTPA", "MomTexturePatternAnimation", 20),
    MomBuilt<MomUvSet>(402, "MUST", "MomUvSet", 22),
    MomBuilt<MomUvScroll>(403, "MTRA", "MomUvScroll", 23),
    MomBuilt<MomVertex>(404, "MMTR", "MomVertex", 34),
    MomBuilt<MomMotionSet>(600, "MMTS", "MomMotionSet", 21),
    MomBuilt<MomEssenceSet>(700, "MTRA", "MomEssenceSet", 24),
    MomBuilt<MomTimeRate>(750, "MTMR", "MomTimeRate", 25),
    MomBuilt<MomChangeState>(751, "MCGS", "MomChangeState", 26),
    MomBuilt<MomParticleAssist>(800, "MPTS", "MomParticleAssist", 27),
    MomBuilt<MomSendParam>(900, "MSDP", "MomSendParam", 28),
    MomBuilt<MomRandomSeed>(901, "MRDS", "MomRandomSeed", 29),
    MomBuilt<MomCollision>(1000, "MCLS", "MomCollision", 30),
    MomBuilt<MomMouseCollision>(1001, "MCLS", "MomMouseCollision", 31),
    MomBuilt<MomCursorCollision>(1002, "CCLS", "MomCursorCollision", 32),
    MomBuilt<MomCurve>(1003, "MCUV", "MomCurve", 37),
    MomBuilt<MomMaterialCurve>(1004, "MMCV", "MomMaterialCurve", 38),
    MomBuilt<MomShotFrame>(1005, "MSFR", "MomShotFrame", 39),
    MomBuilt<MomScript>(1100, "MSCR", "MomScript", 33),
    MomBuilt<MomArbiterLink>(1200, "MTAL", "MomArbiterLink", 35),
};

}  // namespace

const QmxMomTypeRow* QmxMomTypeTable() {
    return kMomTypeRows;
}

// A plain scan that does not rely on the id order. Id 403 gives the MomUvScroll row, while 101 has
// no row and gives null.
const QmxMomTypeRow* QmxFindMomTypeRow(uint32_t typeId) {
    for (const QmxMomTypeRow& row : kMomTypeRows) {
        if (row.typeId == typeId) return &row;
    }
    return nullptr;
}

// Each row is placed by its position: type 106 stands sixth in the table but has position 1, so it
// comes second in out. If two rows shared a position, the later one would replace the earlier and
// that type would not be registered.
void QmxMomTypesInRegistrationOrder(const QmxMomTypeRow* out[QMX_MOM_TYPE_COUNT]) {
    // Cleared first so that a position no row claims reads as null, which the registration loop
    // skips.
    for (int32_t i = 0; i < QMX_MOM_TYPE_COUNT; ++i) out[i] = nullptr;
    for (const QmxMomTypeRow& row : kMomTypeRows) {
        if (row.position >= 0 && row.position < QMX_MOM_TYPE_COUNT) out[row.position] = &row;
    }
}

// The result is the sum of what QmxRegisterMomentum returns for each row, not a count of the rows
// tried.
int32_t QmxRegisterMomentumTypes() {
    const QmxMomTypeRow* ordered[QMX_MOM_TYPE_COUNT];
    QmxMomTypesInRegistrationOrder(ordered);
    int32_t registered = 0;
    for (const QmxMomTypeRow* row : ordered) {
        // A row may stand in the table without a factory; it keeps its position but is not
        // registered.
        if (row == nullptr || row->factory == nullptr) continue;
        registered += QmxRegisterMomentum(row->factory, row->typeIdFunction);
    }
    return registered;
}
