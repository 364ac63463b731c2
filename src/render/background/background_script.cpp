/*
 * Turns the stage scripts' calls into work on the background manager. A call first asks whether
 * the stage-script checker is running; if so it makes its report, if it has one, and returns
 * without touching a background. Otherwise the create calls look up a model, build a background or
 * sky and hand it to the manager, the setters that take an id go through ForEachWithId to reach
 * every match, and the getters and the mount call use FirstWithId. A missing manager is tested for
 * before the global pointer is used, so scripts can run without one.
 */
#include "render/background/background_script.h"

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "render/background/background_mgr.h"
#include "render/background/sky.h"
#include "render/water/water_hooks.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "script/api/checked_number.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

// A full turn is 65536 units, and 65536 / 360 is about 182.044, so 90 degrees come to about 16384
// units.
constexpr float kAngleUnitsPerDegree = 182.04443f;
constexpr float kRadiansPerDegree = 0.017453292f;

// Degrees to 16-bit angle units; an axis whose turn is not finite or does not fit stays at 0.
SceneNodeRotation DegreesToRotation(const char* function, float rx, float ry, float rz) {
    const auto units = [function](float degrees, const char* axis) {
        return CheckedAngle(static_cast<double>(degrees * kAngleUnitsPerDegree), 0, {function, axis});
    };
    return {units(rx, "rx"), units(ry, "ry"), units(rz, "rz")};
}

// Hands a new background to the manager and drops the creator's reference.
void AddToManager(CBackground* background) {
    // NewSky's result arrives here untested, so null has to be accepted.
    if (background == nullptr) return;
    // AddBackground takes its own reference before the creator's is dropped; the other order could
    // destroy the background on the way. The global is used without a test, so a caller must have
    // made sure that a manager exists.
    g_CBackgroundMgr->AddBackground(background);
    background->Release();
}

template <typename F>
void ForEachWithId(int32_t id, F&& f) {
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->ForEach(id, f);
}

// While the stage-script checker runs, the operations only report what the script asked for.
bool Checking() {
    return CheckStageScriptMgr_IsEnabled();
}

// Returns true when the checker has taken the call, which tells the caller to stop. Callers test
// it before the manager, so the report is made even when there is none.
bool CheckingCreate(int32_t id, bool quiet, int32_t bank) {
    if (!Checking()) return false;
    CheckStageScriptMgr_AddEntity(id, quiet);
    CheckStageScriptMgr_SetEntityBank(id, bank, 0);
    return true;
}

bool CheckingFind(int32_t id, bool quiet = false) {
    if (!Checking()) return false;
    CheckStageScriptMgr_FindEntity(id, quiet);
    return true;
}

CBackground* FirstWithId(int32_t id) {
    return g_CBackgroundMgr != nullptr ? g_CBackgroundMgr->Find(id) : nullptr;
}

}  // namespace

void BackgroundAdd(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry, float rz) {
    if (CheckingCreate(id, true, bank) || g_CBackgroundMgr == nullptr) return;
    KaObject3D* model = DataMgr_GetModel(bank, index);
    if (model == nullptr) return;
    // The 0 goes with a model that stays the bank's, while BackgroundAddObj passes 1 with an
    // instance made for its background alone.
    CBackground* background =
        NewBackground(id, model, 0, KaVector{x, y, z, 1.0f}, DegreesToRotation("BackgroundAdd", rx, ry, rz));
    if (background == nullptr) return;
    background->SetCheckInScreen(1);
    AddToManager(background);
}

void BackgroundAddObj(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                      float rz) {
    if (CheckingCreate(id, false, bank)) return;
    if (g_CBackgroundMgr == nullptr || DataMgr_GetModel(bank, index) == nullptr) return;
    KaObject3D* own = DataMgr_CreateObject3D(bank, index);
    if (own == nullptr) return;
    CBackground* background =
        NewBackground(id, own, 1, KaVector{x, y, z, 1.0f}, DegreesToRotation("BackgroundAddObj", rx, ry, rz));
    if (background == nullptr) {
        // No background took over the instance, so it has to be released here; after a success
        // this function leaves it to the background.
        own->Release();
        return;
    }
    AddToManager(background);
}

void BackgroundAddShadowCaster(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx,
                               float ry, float rz) {
    if (CheckingCreate(id, true, bank) || g_CBackgroundMgr == nullptr) return;
    CBackground* background = NewBackground(id, DataMgr_GetModel(bank, index), 0, KaVector{x, y, z, 1.0f},
                                            DegreesToRotation("BackgroundAddShadowCaster", rx, ry, rz));
    if (background == nullptr) return;
    // The two settings work as a pair: the first hides the model, the second keeps its shadow in
    // spite of that.
    background->SetVisible(0);
    background->SetCastShadowWhenInvisible(1);
    AddToManager(background);
}

void BackgroundAddSky(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                      float rz) {
    if (CheckingCreate(id, false, bank) || g_CBackgroundMgr == nullptr) return;
    AddToManager(NewSky(id, DataMgr_GetModel(bank, index), 0, KaVector{x, y, z, 1.0f},
                        DegreesToRotation("BackgroundAddSky", rx, ry, rz)));
}

void BackgroundAddCollision(int32_t id, const char* meshName, float x, float y, float z, float rx, float ry,
                            float rz) {
    if (Checking()) {
        CheckStageScriptMgr_AddEntity(id, true);
        return;
    }
    if (g_CBackgroundMgr == nullptr) return;
    D3DXMATRIX matrix;
    // The yaw comes first in this call, hence ry before rx. Angles go in as radians: an ry of 90
    // becomes a yaw of about 1.5708.
    D3DXMatrixRotationYawPitchRoll(&matrix, ry * kRadiansPerDegree, rx * kRadiansPerDegree, rz * kRadiansPerDegree);
    // Direct3D keeps the translation in the fourth row. The rotation call fills the whole matrix,
    // so the position has to be written after it.
    matrix._41 = x;
    matrix._42 = y;
    matrix._43 = z;
    g_CBackgroundMgr->AddCollision(id, meshName, matrix);
}

void BackgroundRemove(int32_t id) {
    if (Checking()) {
        CheckStageScriptMgr_RemoveEntity(id);
        return;
    }
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->Remove(id);
}

void BackgroundRemoveCollision(int32_t id) {
    if (Checking()) {
        CheckStageScriptMgr_RemoveEntity(id);
        return;
    }
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->RemoveCollision(id);
}

void BackgroundCallProc(int32_t id, int32_t procedure) {
    if (!Checking() && g_CBackgroundMgr != nullptr) g_CBackgroundMgr->CallProc(id, procedure);
}

int32_t BackgroundMountPFB(int32_t id, int32_t bank, int32_t index, int32_t /*spare*/, float x, float y, float z,
                           float rx, float ry, float rz, float scale, bool realTime, float rate, int32_t sortGroup) {
    if (Checking()) return CheckStageScriptMgr_AddEquipment(id, bank);
    // Only the first background with the id gets the effect, and the handle returned is the one
    // that background gave.
    CBackground* background = FirstWithId(id);
    if (background == nullptr) return -1;
    // The lookup only shows that the effect exists; the pointer is not kept, and the mount gets
    // the bank and index instead.
    if (DataMgr_GetCameraMotion(bank, index) == nullptr) {
        VoPrintError("BackgroundMountPFB: bank %d holds no effect %d; nothing mounted on background %d", bank,
                     index, id);
        return -1;
    }
    BackgroundMountParams params;
    params.bank = bank;
    params.index = index;
    params.position = KaVector{x, y, z, 1.0f};
    params.rotation = DegreesToRotation("BackgroundMountPFB", rx, ry, rz);
    params.scale = scale;
    params.realTime = realTime ? 1 : 0;
    params.rate = rate;
    params.sortGroup = sortGroup;
    return background->MountEffect(params);
}

void BackgroundUnmount(int32_t id, int32_t handle) {
    if (Checking()) return;
    ForEachWithId(id, [&](CBackground* b) { b->UnmountEffect(handle); });
}

void BackgroundSetEnableDraw(int32_t id, int32_t flag) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetVisible(flag); });
}

void BackgroundSetCheckInScreen(int32_t id, int32_t flag) {
    if (Checking()) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetCheckInScreen(flag); });
}

void BackgroundSetGlobalZFar(float farDistance) {
    if (Checking()) return;
    if (g_CBackgroundMgr == nullptr) return;
    // Zero, negative values and NaN fail the comparison and give the default: -1 yields
    // kBackgroundScreenFar, 250 stays 250.
    const float value = farDistance > 0.0f ? farDistance : kBackgroundScreenFar;
    for (CBackground* b : g_CBackgroundMgr->GetBackgrounds()) {
        // One setter takes all three values, so the switch and the near distance are read back and
        // passed unchanged. Backgrounds added later are not reached by this call.
        b->SetViewTest(b->GetViewTestEnabled(), b->GetViewTestNear(), value);
    }
}

void BackgroundSetSortGroup(int32_t id, int32_t group) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetLayerOverride(1, group); });
}

void BackgroundSetTextureLodBias(int32_t id, float bias) {
    if (CheckingFind(id)) return;
    // Flag and bias share one setter. This function passes the current flag back and
    // BackgroundSetTextureLodBiasEnable passes the current bias back, so neither undoes the other,
    // and setting a bias alone does not switch the flag on.
    ForEachWithId(id, [&](CBackground* b) { b->SetFloatOverride(b->GetFloatOverride(), bias); });
}

void BackgroundSetTextureLodBiasEnable(int32_t id, int32_t flag) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetFloatOverride(flag, b->GetFloatOverrideValue()); });
}

void BackgroundSetEnableMaterialGlare(int32_t id, int32_t flag) {
    if (Checking()) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetChannel15Pass(flag); });
}

void BackgroundObjReflectSet(int32_t id, int32_t flag) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetDrawInChannel0(flag); });
}

void BackgroundObjRefractSet(int32_t id, int32_t flag) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetDrawInChannel1(flag); });
}

void BackgroundObjCausticsReceiveSet(int32_t id, int32_t /*flag*/) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetDrawCallbacks(Ocean_CausticsBeginReceive, Ocean_CausticsEndReceive); });
}

void BackgroundSetMaterialOffset(int32_t id, float r, float g, float b) {
    if (Checking()) return;
    ForEachWithId(id, [&](CBackground* background) { background->SetColor(r, g, b); });
}

void BackgroundSetSkyColorOffset(int32_t id, float r, float g, float b, float frames) {
    if (Checking()) return;
    ForEachWithId(id, [&](CBackground* background) {
        // Ordinary backgrounds may share the id with a sky; the cast gives null for them and they
        // are passed over.
        if (auto* sky = dynamic_cast<CSky*>(background)) sky->SetColorOffset(r, g, b, frames);
    });
}

void BackgroundSetMotion(int32_t id, int32_t bank, int32_t index, bool loop, float blendFrames) {
    if (Checking()) {
        CheckStageScriptMgr_SetEntityBank(id, bank, 1);
        return;
    }
    if (g_CBackgroundMgr == nullptr) return;
    KaMotion* motion = DataMgr_GetNodeMotion(bank, index);
    ForEachWithId(id, [&](CBackground* b) {
        if (loop) {
            b->PlayMotionLoop(motion);
        } else {
            b->PlayMotion(motion);
        }
        // Comes after the motion is started. At 0 or below the call is left out, so the blend
        // setting is not touched here.
        if (blendFrames > 0.0f) b->SetBlendFrames(blendFrames);
    });
}

void BackgroundSetMotionFrame(int32_t id, float frame) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetMotionFrame(frame); });
}

void BackgroundSetMotionSpeed(int32_t id, float speed) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetMotionSpeed(speed); });
}

void BackgroundSetMatMotionLoop(int32_t id, int32_t bank, int32_t index, bool loop) {
    if (Checking()) {
        // The last argument keeps the kinds of bank use apart in the checker: 0 for a created
        // model, 1 for a motion, 3 for a material motion.
        CheckStageScriptMgr_SetEntityBank(id, bank, 3);
        return;
    }
    if (g_CBackgroundMgr == nullptr) return;
    KaMotion* motion = DataMgr_GetNodeMotion(bank, index);
    ForEachWithId(id, [&](CBackground* b) {
        b->SetMaterialMotion(motion);
        b->SetMaterialMotionLoop(loop ? 1 : 0);
    });
}

void BackgroundSetMatMotionSpeed(int32_t id, float speed) {
    if (CheckingFind(id)) return;
    ForEachWithId(id, [&](CBackground* b) { b->SetMaterialMotionSpeed(speed); });
}

float BackgroundGetMaxMotionFrame(int32_t id) {
    if (CheckingFind(id, false)) return 0.0f;
    CBackground* background = FirstWithId(id);
    return background != nullptr ? background->GetMotionLastFrame() : 0.0f;
}

float BackgroundGetMotionFrame(int32_t id) {
    if (CheckingFind(id, false)) return 0.0f;
    CBackground* background = FirstWithId(id);
    return background != nullptr ? background->GetMotionFrame() : 0.0f;
}

bool BackgroundIsMotionEnd(int32_t id) {
    if (CheckingFind(id, true)) return false;
    CBackground* background = FirstWithId(id);
    // False covers both a motion still running and an id without a background, so a script waiting
    // for true goes on waiting if the background was removed.
    return background != nullptr && background->IsMotionFinished();
}
