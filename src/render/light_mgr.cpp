/*
 * Passes light calls from the game and the stage scripts on to the light manager by one of three
 * routes. Drawing-side calls such as LightMgr_SetLightScene go to the object registered with
 * LightMgr_SetTarget. Others go straight to g_CLightMgr, the live manager. Motion and stage-script
 * calls first ask whether the script checker is running and, if it is, leave the lights alone. The
 * pointers are read again at each call, so a manager that appears or goes away takes effect at
 * once.
 */
#include "render/light_mgr.h"

#include <new>

#include "framework/base/vo_debug.h"
#include "platform/win32/msvc_rand.h"
#include "render/light/light_mgr.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "script/check/check_stage_script_mgr.h"

namespace {
// Borrowed: nothing here deletes it, so whoever registers an object has to unregister it before
// that object dies.
LightMgrTarget* g_LightMgrTarget = nullptr;

// The manager a stage-script operation acts on: none while the checker runs.
CLightMgr* LightScriptMgr() { return CheckStageScriptMgr_IsEnabled() ? nullptr : g_CLightMgr; }

// Passed as the frames argument for script parallel lights and script ambient, whose callers give
// no fade length.
constexpr float kLightScriptFade = 60.0f;

// Entity drawing writes the colours into its vectors whatever the answer, so they read black.
int32_t LightNoEntityColour(float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    return 0;
}
}  // namespace

void LightMgr_SetTarget(LightMgrTarget* target) { g_LightMgrTarget = target; }
LightMgrTarget* LightMgr_GetTarget() { return g_LightMgrTarget; }

MlTask* LightMgr_Create(MlTask* parent) {
    // A second manager is refused, since callers here reach the manager through the single global
    // g_CLightMgr. Null can therefore mean no parent, a manager already there, or a failed
    // allocation.
    if (g_CLightMgr != nullptr || parent == nullptr) return nullptr;
    return new (std::nothrow) CLightMgr(parent);
}

void LightMgr_SetLightScene(int32_t scene) {
    if (g_LightMgrTarget != nullptr) g_LightMgrTarget->SetLightScene(scene);
}

void LightMgr_ApplySceneToChannel(int32_t scene, int32_t channel) {
    if (g_CLightMgr != nullptr) g_CLightMgr->ApplySceneToChannel(scene, channel);
}

void LightMgr_ClearChannelLights(int32_t channel) {
    if (g_CLightMgr != nullptr) g_CLightMgr->ClearChannelLights(channel);
}

// Goes to the registered target, so a test fake receives it; the script form that takes dx, dy and
// dz goes to the live manager instead.
void LightMgr_SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, const float direction[4],
                               float frames, int32_t sourceScene, int32_t sourceIndex) {
    if (g_LightMgrTarget != nullptr) {
        g_LightMgrTarget->SetParallelLight(scene, index, r, g, b, direction, frames, sourceScene, sourceIndex);
    }
}

void LightMgr_SetParallelLight(int32_t group, int32_t index, const float* colour, const float* direction,
                               float strength, int32_t sourceScene, int32_t sourceIndex) {
    // The fourth component is filled with 1, so the caller's direction needs just three floats. A
    // fourth colour component is not read, and strength travels on as the frames argument.
    const float towards[4] = {direction[0], direction[1], direction[2], 1.0f};
    LightMgr_SetParallelLight(group, index, colour[0], colour[1], colour[2], towards, strength, sourceScene,
                              sourceIndex);
}

int32_t LightMgr_SetPointLight(int32_t scene, int32_t index, float r, float g, float b, const float position[4],
                               float start, float end) {
    return g_CLightMgr != nullptr ? g_CLightMgr->SetPointLight(scene, index, r, g, b, position, start, end) : 0;
}

void LightMgr_LightOff(int32_t scene, int32_t index) {
    if (g_LightMgrTarget != nullptr) g_LightMgrTarget->LightOff(scene, index);
}

void LightMgr_SetAmbient(int32_t scene, float r, float g, float b, float frames) {
    if (g_CLightMgr != nullptr) g_CLightMgr->SetAmbient(scene, r, g, b, frames);
}

void LightMgr_SetMotion(int32_t scene, int32_t index, int32_t bank, int32_t resource) {
    // The checker is given the bank number alone; returning here keeps the live light untouched
    // while a script is being checked.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_CheckBankLoaded(bank);
        return;
    }
    if (g_CLightMgr != nullptr) g_CLightMgr->SetMotion(scene, index, bank, resource);
}

void LightMgr_SetMotionFrame(int32_t scene, int32_t index, float frame) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetMotionFrame(scene, index, frame);
}

void LightMgr_ResetMotion(int32_t scene, int32_t index) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->ResetMotion(scene, index);
}

float LightMgr_GetMotionFrame(int32_t scene, int32_t index) {
    // 0 also comes back while the checker runs, so a result of 0 does not prove that a motion
    // stands at its first frame.
    CLightMgr* mgr = LightScriptMgr();
    return mgr != nullptr ? mgr->GetMotionFrame(scene, index) : 0.0f;
}

float LightMgr_GetMaxMotionFrame(int32_t scene, int32_t index) {
    CLightMgr* mgr = LightScriptMgr();
    return mgr != nullptr ? mgr->GetMaxMotionFrame(scene, index) : 0.0f;
}

// Without a manager colour and direction are left unwritten, so the caller must look at the result
// before using them.
int32_t LightMgr_GetParallelLight(int32_t scene, int32_t index, float colour[3], float direction[4]) {
    return g_CLightMgr != nullptr ? g_CLightMgr->GetParallelLight(scene, index, colour, direction) : 0;
}

void LightMgr_Finish() {
    if (g_LightMgrTarget != nullptr) g_LightMgrTarget->Finish();
}

void LightMgr_GetEntityVector(float out[4]) {
    if (g_LightMgrTarget != nullptr) {
        g_LightMgrTarget->GetLightDirection(out);
        return;
    }
    // Straight up with w 1, so a drawing pass has a unit direction to work with even when no
    // target is registered.
    out[0] = 0.0f;
    out[1] = 1.0f;
    out[2] = 0.0f;
    out[3] = 1.0f;
}

int32_t LightMgr_GetEntityColorA(float out[3]) {
    return g_LightMgrTarget != nullptr ? g_LightMgrTarget->GetLightParamA(out) : LightNoEntityColour(out);
}

int32_t LightMgr_GetEntityColorB(float out[3]) {
    return g_LightMgrTarget != nullptr ? g_LightMgrTarget->GetLightParamB(out) : LightNoEntityColour(out);
}

void LightMgr_GetLightDirection(float out[4]) { LightMgr_GetEntityVector(out); }
int32_t LightMgr_GetLightParamA(float out[3]) { return LightMgr_GetEntityColorA(out); }
int32_t LightMgr_GetLightParamB(float out[3]) { return LightMgr_GetEntityColorB(out); }

int32_t LightMgr_AddEffectLight(const void* owner, float r, float g, float b, const float position[4], float start,
                                float end) {
    if (g_CLightMgr == nullptr) return 0;
    // The address serves as an identity and is not dereferenced here. The kind marks it as
    // different from a script key that happens to have the same number.
    const EffectLightOwner key{reinterpret_cast<intptr_t>(owner), EffectLightOwnerKind::Effect};
    return g_CLightMgr->AddEffectLight(key, r, g, b, position, start, end);
}

void LightMgr_RemoveEffectLight(const void* owner) {
    if (g_CLightMgr == nullptr) return;
    g_CLightMgr->RemoveEffectLight({reinterpret_cast<intptr_t>(owner), EffectLightOwnerKind::Effect});
}

// --- Stage-script operations ---

void LightMgr_Init() {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->Reset();
}

void LightMgr_Off(int32_t scene, int32_t index) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->LightOff(scene, index);
}

void LightMgr_SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, float dx, float dy, float dz) {
    const float direction[4] = {dx, dy, dz, 1.0f};
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetParallelLight(scene, index, r, g, b, direction, kLightScriptFade, -1, -1);
}

void LightMgr_SetParallelLightByAngles(int32_t scene, int32_t index, float r, float g, float b, int32_t angleX,
                                       int32_t angleY) {
    // The direction is +Z turned about Y first, giving (sinY, 0, cosY), and then about X. Both
    // angles 0 give (0, 0, 1); a quarter turn of angleX alone gives (0, -1, 0). Turning keeps the
    // length at 1, so no normalising is needed.
    const float sinX = KaMathSinAng(angleX), cosX = KaMathCosAng(angleX);
    const float sinY = KaMathSinAng(angleY), cosY = KaMathCosAng(angleY);
    LightMgr_SetParallelLight(scene, index, r, g, b, sinY, -sinX * cosY, cosX * cosY);
}

void LightMgr_SetPointLight(int32_t scene, int32_t index, float r, float g, float b, float x, float y, float z,
                            float start, float end) {
    const float position[4] = {x, y, z, 1.0f};
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetPointLight(scene, index, r, g, b, position, start, end);
}

void LightMgr_SetGlobalAmbient(int32_t scene, float r, float g, float b) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetAmbient(scene, r, g, b, kLightScriptFade);
}

void LightMgr_AddBGPointLight(int32_t index, float x, float y, float z) {
    const float position[3] = {x, y, z};
    // Fixed warm colour, with kind 1 and ranges 20 and 15; scripts that want other values use the
    // Color or Full form.
    const float colour[3] = {0.5f, 0.25f, 0.1f};
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLight(index, position, colour, 1.0f, 20.0f, 15.0f, false, 0);
}

void LightMgr_AddBGPointLightColor(int32_t index, float x, float y, float z, float r, float g, float b, float range1,
                                   float range2) {
    const float position[3] = {x, y, z};
    const float colour[3] = {r, g, b};
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLight(index, position, colour, 2.0f, range1, range2, true, 0);
}

void LightMgr_AddBGPointLightFull(int32_t index, float x, float y, float z, float r, float g, float b, float range1,
                                  float range2, float kind, float start) {
    const float position[3] = {x, y, z};
    const float colour[3] = {r, g, b};
    // kind arrives as a float and is matched exactly, so 4.5 counts as no sequence. Kind 4 with
    // start 1 gives state 4, which counted from 0 is the fifth step; kind 2 with start 1, or kind
    // 4 with start 0, gives state 0.
    const bool sequence = kind == 4.0f || kind == 5.0f;
    const int32_t state = sequence && start != 0.0f ? 4 : 0;
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLight(index, position, colour, kind, range1, range2, true, state);
}

void LightMgr_RemoveBGPointLight(int32_t index) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->RemoveBGPointLight(index);
}

void LightMgr_SetBGPointLightPos(int32_t index, float x, float y, float z) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLightPos(index, x, y, z);
}

void LightMgr_SetBGPointLightEnable(int32_t flag) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLightEnable(flag);
}

void LightMgr_SetBGPointLightPause(int32_t flag) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLightPause(flag);
}

void LightMgr_SetBGPointLightRGBScale(float scale) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetBGPointLightRGBScale(scale);
}

float LightMgr_GetOnOffChange(int32_t index) {
    CLightMgr* mgr = LightScriptMgr();
    return mgr != nullptr ? mgr->GetOnOffChange(index) : 0.0f;
}

void LightMgr_AddEffect(float r, float g, float b, float x, float y, float z, float start, float end) {
    CLightMgr* mgr = LightScriptMgr();
    if (mgr == nullptr) return;
    // A key another script light holds would overwrite it: draw again until it is free.
    const auto taken = [mgr](intptr_t key) {
        // Script keys alone are compared, as an effect owner with the same number is no clash. The
        // list is walked once for each key drawn.
        for (const EffectLight& light : mgr->GetEffectLights()) {
            if (light.owner == EffectLightOwner{key, EffectLightOwnerKind::Script}) return true;
        }
        return false;
    };
    size_t scriptLights = 0;
    for (const EffectLight& light : mgr->GetEffectLights()) {
        if (light.owner.kind == EffectLightOwnerKind::Script) ++scriptLights;
    }
    // Keys run from 0 to RAND_MAX_VALUE, which makes RAND_MAX_VALUE + 1 of them. Once that many
    // script lights exist, the loop below could not end, so the call gives up first. With one
    // light fewer a single key is still free, at the cost of many draws.
    if (scriptLights > size_t(msvc::RAND_MAX_VALUE)) {
        VoPrintError("LightAddEffect: every key is taken by a script light; nothing added");
        return;
    }
    intptr_t key = msvc::rand();
    while (taken(key)) key = msvc::rand();
    const float position[4] = {x, y, z, 1.0f};
    mgr->AddEffectLight({key, EffectLightOwnerKind::Script}, r, g, b, position, start, end);
}

void LightMgr_EnableSpotLight(int32_t flag) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->EnableSpotLight(flag);
}

void LightMgr_SetSpotLightParam(float a, float b, float c, float d) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetSpotLightParam(a, b, c, d);
}

// No range is applied at this level; the values reach the manager as given.
void LightMgr_SetSpotLightClamp(float value1, float value2, float target, float frames) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetSpotLightClamp(value1, value2, target, frames);
}

void LightMgr_SetSpecularScale(float scale) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetSpecularScale(scale);
}

void LightMgr_SetDualparaboloidScale(float scale) {
    if (CLightMgr* mgr = LightScriptMgr()) mgr->SetDualparaboloidScale(scale);
}
