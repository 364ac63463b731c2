/*
 * Turns the script's add, break, remove and tag operations on breakable props into calls on the
 * shared g_BreakableObjMgr. An add runs through AddProp: the id is checked and truncated,
 * ManagerFor either reports it to the stage-script checker or returns the manager, the placement
 * is checked, and only then is the prop built and handed over. The operations on existing props
 * take an id that is already an integer and go straight to the manager. The explosion wave's pass
 * takes no part in the checking and needs only the manager.
 */
#include "objects/breakables/breakable_obj_mgr_entries.h"

#include "objects/breakables/breakable_chain_piece.h"
#include "objects/breakables/breakable_glass.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "objects/breakables/breakable_props.h"
#include "objects/breakables/breakable_stone.h"
#include "objects/breakables/breakable_wood.h"
#include "script/api/checked_number.h"
#include "script/api/checked_point.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

// While the checker runs the operation only reports the id.
bool ReportedToChecker(int32_t id) {
    // The answer false means a real run, in which the caller has to do the work itself.
    if (!CheckStageScriptMgr_IsEnabled()) return false;
    CheckStageScriptMgr_AddEntity(id, false);
    return true;
}

// Has a side effect besides the lookup: while the checker runs, each call reports the id. Call it
// once per operation, and treat null as nothing left to do, whether the checker took the id or no
// manager exists.
BreakableObjMgr* ManagerFor(int32_t id) {
    if (ReportedToChecker(id)) return nullptr;
    return g_BreakableObjMgr;
}

// A prop placed where no number is finite would carry NaN into its body and the physics world.
bool AcceptPlacement(const char* function, float x, float y, float z, float rx, float ry, float rz) {
    // Angles share the limit of the coordinates. The tests stop at the first refused value, so one
    // bad placement is reported by one name only, for example ry when both ry and rz are bad.
    constexpr double kMax = kCheckedCoordinateMax;
    return AcceptPoint(x, y, z, function) && AcceptNumber(rx, -kMax, kMax, {function, "rx"}) &&
           AcceptNumber(ry, -kMax, kMax, {function, "ry"}) && AcceptNumber(rz, -kMax, kMax, {function, "rz"});
}

// Builds any prop whose constructor takes the id, the placement matrix and then the extra values
// in the order given here. The function name serves only the messages about refused arguments.
template <typename Prop, typename... Extra>
void AddProp(const char* function, double scriptId, float x, float y, float z, float rx, float ry, float rz,
             Extra... extra) {
    int32_t id = 0;
    // Comes before ManagerFor, so that a refused id never reaches the checker and no prop is built
    // under it.
    if (!AcceptScriptId(scriptId, function, &id)) return;
    BreakableObjMgr* mgr = ManagerFor(id);
    // The manager is tested first, so a placement is not examined while the checker runs or when
    // there is no manager. A bad coordinate therefore gives its message only in a real run.
    if (mgr == nullptr || !AcceptPlacement(function, x, y, z, rx, ry, rz)) return;
    D3DXMATRIX placement;
    MatrixFromPlacement(&placement, x, y, z, rx, ry, rz);
    mgr->Add(new Prop(id, placement, extra...));
}

// An add operation whose prop is not built: only the checker hears of it.
void AddNothing(const char* function, double scriptId) {
    // The id gets the same check as in AddProp, so a bad one is refused with a message here too.
    // Outside the checker a good id has no effect.
    int32_t id = 0;
    if (AcceptScriptId(scriptId, function, &id)) ReportedToChecker(id);
}

}  // namespace

void BreakableObjMgr_AddBarricade(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableBarricade>("BreakableAddBarricade", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddCone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableCone>("BreakableAddCone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddCrate(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableCrate>("BreakableAddCrate", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddOildrum(double id, float x, float y, float z, float rx, float ry, float rz,
                                int32_t variant) {
    AddProp<BreakableOildrum>("BreakableAddOildrum", id, x, y, z, rx, ry, rz, variant);
}

void BreakableObjMgr_AddSignBoard(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableSignboard>("BreakableAddSignBoard", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddOfficeChair(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableOfficeChair>("BreakableAddOfficeChair", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddOfficePlant(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableOfficePlant>("BreakableAddOfficePlant", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddChainPiece(double id, float x, float y, float z, float rx, float ry, float rz,
                                   float ix, float iy, float iz, bool withEffect) {
    // The three extra numbers are checked here because AddProp knows only the id and the
    // placement. This happens before the id is looked at: with a bad iy the call ends with a
    // message about vy, and the checker does not hear of the id.
    constexpr double kMax = kCheckedCoordinateMax;
    constexpr const char* kName = "BreakableAddChainPiece";
    if (!AcceptNumber(ix, -kMax, kMax, {kName, "vx"}) || !AcceptNumber(iy, -kMax, kMax, {kName, "vy"}) ||
        !AcceptNumber(iz, -kMax, kMax, {kName, "vz"}))
        return;
    AddProp<BreakableChainPiece>(kName, id, x, y, z, rx, ry, rz, D3DXVECTOR3(ix, iy, iz), withEffect);
}

void BreakableObjMgr_AddBigIceStone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableIceStoneBig>("BreakableAddBigIceStone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddNormalIceStone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableIceStoneNormal>("BreakableAddNormalIceStone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddSmallIceStone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableIceStoneSmall>("BreakableAddSmallIceStone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddBigSoilStone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableSoilStoneBig>("BreakableAddBigSoilStone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddNormalSoilStone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableSoilStoneNormal>("BreakableAddNormalSoilStone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddSmallSoilStone(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableSoilStoneSmall>("BreakableAddSmallSoilStone", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddGlass(double id, float x, float y, float z, float rx, float ry, float rz,
                              int32_t variant) {
    AddProp<BreakableGlass>("BreakableAddGlass", id, x, y, z, rx, ry, rz, variant);
}

void BreakableObjMgr_AddWood(double id, float x, float y, float z, float rx, float ry, float rz) {
    AddProp<BreakableWood>("BreakableAddWood", id, x, y, z, rx, ry, rz);
}

void BreakableObjMgr_AddDoor(double id) {
    AddNothing("BreakableAddDoor", id);
}

// With the checker running, the id goes through the same report as in an add, and no prop is
// touched.
void BreakableObjMgr_Break(int32_t id, int32_t stage) {
    if (BreakableObjMgr* mgr = ManagerFor(id)) mgr->Break(id, stage);
}

// Does not use ManagerFor, because that would report the id as an added entity, while a removal
// has its own report.
void BreakableObjMgr_Remove(int32_t id) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_RemoveEntity(id);
        return;
    }
    if (g_BreakableObjMgr != nullptr) g_BreakableObjMgr->Remove(id);
}

void BreakableObjMgr_SetEnableDamageByEnergyWave(int32_t id, bool enable) {
    if (BreakableObjMgr* mgr = ManagerFor(id)) mgr->SetEnableDamageByEnergyWave(id, enable);
}

void BreakableObjMgr_SetSpecialWeaponTag(int32_t id, int32_t kind, float carryTime, float value) {
    if (BreakableObjMgr* mgr = ManagerFor(id)) mgr->SetSpecialWeaponTag(id, kind, carryTime, value);
}

void BreakableObjMgr_ApplyExplosionWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                        float damage, float push, float extra, int32_t* budget) {
    // No id is involved, so nothing is reported. The budget pointer is passed on as it is, which
    // lets the manager's changes reach the wave that owns the count.
    if (g_BreakableObjMgr != nullptr) {
        g_BreakableObjMgr->ApplyExplosionWave(player, x, y, z, radius, kind, damage, push, extra, budget);
    }
}
