// The light scenes: records, fades and motions, and how they reach the lit channels' light sets.
#include <cstring>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "render/light/light_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_light.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/model/ka_model.h"
#include "xw/math/xw_math_types.h"
#include "xw/math/xw_quat.h"

// The constructor sets this and the destructor clears it only while it still names the dying
// manager, so a newer manager stays registered.
CLightMgr* g_CLightMgr = nullptr;

namespace {

// Render channels whose light sets Finish empties.
constexpr int32_t kLightFinishChannels = 66;

// Motion records are re-put into these channels only.
constexpr int32_t kLightMotionChannels[] = {10, 11, 13};

// Scene 0 passes here, though SetLightScene and SetAmbient take 1 and up: its records are the
// common lights of slots 4 to 7, and it has no ambient light.
bool LightSceneValid(int32_t scene) { return scene >= 0 && scene < kLightSceneCount; }

// t of an active fade, or -1 when the fade does not move; a fade past its end stops at t = 1.
float LightFadeProgress(LightFade& fade) {
    // The duration test also keeps the division below from dividing by zero; callers read the
    // negative result as "leave the light alone".
    if (!fade.active || fade.duration == 0.0f) return -1.0f;
    float t = fade.elapsed / fade.duration;
    // The fade still answers 1 this one time, so the light lands exactly on its target. With
    // duration 30 and elapsed 31, t is 1.033, becomes 1 and the fade goes inactive; the next call
    // returns -1 and the light keeps the target.
    if (t > 1.0f) {
        fade.active = 0;
        t = 1.0f;
    }
    return t;
}

void LightFadeColour(const LightFade& fade, float t, float out[4]) {
    // Plain linear blend per channel: from 0.2 to 1.0 at t = 0.25 gives 0.15 + 0.25 = 0.4.
    for (int32_t i = 0; i < 3; ++i) out[i] = fade.start[i] * (1.0f - t) + fade.target[i] * t;
    out[3] = 0.0f;
}

// The four floats of each direction are treated as a quaternion so that the slerp turns the light
// along an arc. The stored directions are not normalised beforehand, so the result is normalised
// at the end.
void LightFadeDirection(const LightFade& fade, float t, KaVector* out) {
    XwQuaternion from, to, mixed;
    std::memcpy(&from, fade.startDirection, sizeof from);
    std::memcpy(&to, fade.targetDirection, sizeof to);
    xwQuatSlerp(&mixed, &from, &to, t);
    *out = {mixed.x, mixed.y, mixed.z, mixed.w};
    KaVecNormalize(out, out);
}

// Gives the light the fade's state at t (a parallel light), when the fade moves.
void LightFadeApply(LightFade& fade, KaLight* light) {
    // Progress is taken before the null test, so a fade past its end is closed even when there is
    // no light to receive it.
    const float t = LightFadeProgress(fade);
    if (t < 0.0f || light == nullptr) return;
    float colour[4];
    LightFadeColour(fade, t, colour);
    KaVector direction;
    LightFadeDirection(fade, t, &direction);
    light->SetParallel(&direction, colour);
}

void LightAmbientFadeApply(LightFade& fade, KaLight* ambient) {
    const float t = LightFadeProgress(fade);
    if (t < 0.0f || ambient == nullptr) return;
    float colour[4];
    LightFadeColour(fade, t, colour);
    ambient->SetAmbient(colour);
}

// Slots 0 to 3 and the ambient light of a light set from a scene, its fades evaluated as they stand.
void LightSceneIntoSet(LightScene& lit, KaEnvLightSet* set) {
    // A disabled record puts null into its slot, which removes whatever the previous scene had
    // there, and its fade is not evaluated. Slots 4 and up are left alone because they belong to
    // scene 0.
    for (int32_t i = 0; i < kLightRecordCount; ++i) {
        LightRecord& record = lit.records[i];
        if (record.enabled) LightFadeApply(record.fade, record.light);
        set->SetLight(i, record.enabled ? record.light : nullptr);
    }
    LightAmbientFadeApply(lit.ambientFade, lit.ambient);
    set->SetAmbientLight(lit.ambient);
}

// A container the object manager never took (none existed when it was made) is deleted here, as
// Release would leave it to nobody.
void LightContainerRelease(KaContainer* container) {
    if (container == nullptr) return;
    if (container->GetListState() == KA_LIST_NONE) {
        delete container;
    } else {
        container->Release();
    }
}

// Taking the pointer by reference lets it be nulled here, which makes a second release harmless:
// Finish and the destructor both go through ReleaseLights.
void LightRelease(KaLight*& light) {
    LightContainerRelease(light);
    light = nullptr;
}

}  // namespace

// Each record gets one light object that it keeps until ReleaseLights; later calls only change its
// contents or whether it is put into a slot. Reset comes after the lights exist because it colours
// the ambient lights and puts scene 1's into the lit channels. Reset does not touch the current
// scene, so that is set separately.
CLightMgr::CLightMgr(MlTask* parent) : MlTask(parent) {
    g_CLightMgr = this;
    LightMgr_SetTarget(this);
    for (int32_t scene = 0; scene < kLightSceneCount; ++scene) {
        for (LightRecord& record : m_Scenes[scene].records) record.light = new KaLight();
        if (scene > 0) m_Scenes[scene].ambient = new KaLight();
    }
    for (int32_t i = 0; i < kBGPointLightCount; ++i) m_BGLights[i].phase = float(i) * 8192.0f;
    Reset();
    m_CurrentScene = 4;
}

// Both registrations are cleared only if they still point here, so destroying an old manager does
// not unregister its successor.
CLightMgr::~CLightMgr() {
    ReleaseLights();
    if (LightMgr_GetTarget() == this) LightMgr_SetTarget(nullptr);
    if (g_CLightMgr == this) g_CLightMgr = nullptr;
}

// The lookup for calls that change a record: a bad scene or index is logged and gives null, which
// each caller must test. GetRecord makes the same check silently, so queries and optional fade
// sources may pass invalid numbers.
LightRecord* CLightMgr::Record(int32_t scene, int32_t index) {
    if (!LightSceneValid(scene) || index < 0 || index >= kLightRecordCount) {
        VoPrintf("CLightMgr: light %d of scene %d refused\n", index, scene);
        return nullptr;
    }
    return &m_Scenes[scene].records[index];
}

const LightRecord* CLightMgr::GetRecord(int32_t scene, int32_t index) const {
    if (!LightSceneValid(scene) || index < 0 || index >= kLightRecordCount) return nullptr;
    return &m_Scenes[scene].records[index];
}

// Putting a disabled record clears the slot, so callers need not test the flag first.
void CLightMgr::PutRecord(KaEnv* env, int32_t slot, const LightRecord& record) {
    env->CopyLightSetOnWrite()->SetLight(slot, record.enabled ? record.light : nullptr);
}

void CLightMgr::DetachMotion(LightRecord& record) {
    LightContainerRelease(record.motion);
    record.motion = nullptr;
}

// Selecting the scene that is already current writes nothing. A number outside the scenes, or 0,
// is still stored but leaves the channels' lights as they were, so code that indexes by the
// current scene must check it first.
void CLightMgr::SetLightScene(int32_t scene) {
    if (scene == m_CurrentScene) return;
    if (scene >= 1 && scene < kLightSceneCount) {
        LightScene& lit = m_Scenes[scene];
        for (int32_t channel : kLitChannels) {
            KaEnv* env = RenderChannel_GetEnv(channel);
            // The first lit channel without an environment ends the loop; the setters further down
            // skip such a channel and go on.
            if (env == nullptr) break;
            LightSceneIntoSet(lit, env->CopyLightSetOnWrite());
        }
    }
    m_CurrentScene = scene;
}

// Works on one channel without regard to the current scene. The scene's lights go to slots 0 to 3
// and the common lights of scene 0 to slots 4 to 7; with a scene outside the valid range, only the
// common ones are written.
void CLightMgr::ApplySceneToChannel(int32_t scene, int32_t channel) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (env == nullptr) return;
    KaEnvLightSet* set = env->CopyLightSetOnWrite();
    if (scene >= 1 && scene < kLightSceneCount) LightSceneIntoSet(m_Scenes[scene], set);
    for (int32_t i = 0; i < kLightRecordCount; ++i) PutRecord(env, 4 + i, m_Scenes[0].records[i]);
}

void CLightMgr::ClearChannelLights(int32_t channel) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (env == nullptr) return;
    KaEnvLightSet* set = env->CopyLightSetOnWrite();
    for (int32_t slot = 0; slot < KA_ENV_LIGHT_SLOTS; ++slot) set->SetLight(slot, nullptr);
}

void CLightMgr::SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, const float direction[4],
                                 float frames, int32_t sourceScene, int32_t sourceIndex) {
    LightRecord* record = Record(scene, index);
    if (record == nullptr || record->light == nullptr) return;
    record->enabled = 1;
    // A motion left attached would overwrite the new colour and direction at the next
    // AdvanceMotions.
    DetachMotion(*record);
    const KaVector target = {direction[0], direction[1], direction[2], direction[3]};
    const float colour[4] = {r, g, b, 1.0f};
    LightFade& fade = record->fade;
    // Scene 0 takes its values at once whatever frames says, because AdvanceFades starts at scene
    // 1 and would never move its fade. Clearing the active flag also cancels a fade still running
    // on this record.
    if (scene == 0 || frames == 0.0f) {
        fade.active = 0;
        record->light->SetParallel(&target, colour);
    } else {
        const LightRecord* source = GetRecord(sourceScene, sourceIndex);
        // The fade starts from the source record's light if there is one, else from this light's
        // present state, so a fade replaced halfway carries on without a jump.
        const KaLight* from = source != nullptr && source->light != nullptr ? source->light : record->light;
        fade.active = 1;
        fade.elapsed = 0.0f;
        fade.duration = frames;
        fade.target[0] = r;
        fade.target[1] = g;
        fade.target[2] = b;
        std::memcpy(fade.targetDirection, direction, sizeof fade.targetDirection);
        from->GetColor(fade.start);
        KaVector start;
        from->GetDirection(&start);
        fade.startDirection[0] = start.x;
        fade.startDirection[1] = start.y;
        fade.startDirection[2] = start.z;
        fade.startDirection[3] = start.w;
    }
    // Common lights sit above the scene's own: scene 0, index 2 goes to slot 6, while scene 3,
    // index 2 goes to slot 2. A scene that is not current keeps its new state in the record until
    // SetLightScene puts it into the channels.
    const int32_t slot = scene == 0 ? 4 + index : index;
    if (scene != 0 && scene != m_CurrentScene) return;
    for (int32_t channel : kLitChannels) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) PutRecord(env, slot, *record);
    }
}

// Takes effect at once, with no fade. The result is 0 only when the record is refused or has no
// light; a scene that is not current still answers 1, as its record has been changed.
int32_t CLightMgr::SetPointLight(int32_t scene, int32_t index, float r, float g, float b, const float position[4],
                                 float start, float end) {
    LightRecord* record = Record(scene, index);
    if (record == nullptr || record->light == nullptr) return 0;
    record->enabled = 1;
    DetachMotion(*record);
    const KaVector at = {position[0], position[1], position[2], position[3]};
    const float colour[4] = {r, g, b, 1.0f};
    record->light->SetPoint(&at, colour, start, end);
    if (scene != 0 && scene != m_CurrentScene) return 1;
    const int32_t slot = scene == 0 ? 4 + index : index;
    for (int32_t channel : kLitChannels) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) PutRecord(env, slot, *record);
    }
    return 1;
}

// The light object is kept and only the record is disabled, so a later setter can enable it again
// without allocating.
void CLightMgr::LightOff(int32_t scene, int32_t index) {
    LightRecord* record = Record(scene, index);
    if (record == nullptr) return;
    record->enabled = 0;
    DetachMotion(*record);
    if (scene != 0 && scene != m_CurrentScene) return;
    const int32_t slot = scene == 0 ? 4 + index : index;
    for (int32_t channel : kLitChannels) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) env->CopyLightSetOnWrite()->SetLight(slot, nullptr);
    }
}

int32_t CLightMgr::SetAmbient(int32_t scene, float r, float g, float b, float frames) {
    if (scene < 1 || scene >= kLightSceneCount) {
        VoPrintf("CLightMgr: scene %d has no ambient light\n", scene);
        return 0;
    }
    LightScene& lit = m_Scenes[scene];
    if (lit.ambient == nullptr) return 0;
    LightFade& fade = lit.ambientFade;
    if (frames == 0.0f) {
        const float colour[4] = {r, g, b, 1.0f};
        fade.active = 0;
        lit.ambient->SetAmbient(colour);
        // The light of a scene that is not current already holds its colour; SetLightScene hands
        // it to the channels later.
        if (scene != m_CurrentScene) return 1;
        for (int32_t channel : kLitChannels) {
            if (KaEnv* env = RenderChannel_GetEnv(channel)) env->CopyLightSetOnWrite()->SetAmbientLight(lit.ambient);
        }
        return 1;
    }
    fade.active = 1;
    fade.elapsed = 0.0f;
    fade.duration = frames;
    fade.target[0] = r;
    fade.target[1] = g;
    fade.target[2] = b;
    // Starting from the light's present colour lets a new fade take over from an unfinished one
    // smoothly. AdvanceFades does the rest.
    lit.ambient->GetColor(fade.start);
    return 1;
}

// Resource -1, a missing entry or an entry of another kind removes the current motion and still
// answers 1; 0 means only that the scene or index was refused.
int32_t CLightMgr::SetMotion(int32_t scene, int32_t index, int32_t bank, int32_t resource) {
    LightRecord* record = Record(scene, index);
    if (record == nullptr) return 0;
    KaContainer* entry = resource == -1 ? nullptr : DataMgr_GetCameraMotion(bank, resource);
    if (entry == nullptr || DataMgr_GetEntryKind(bank, resource) != BANK_ENTRY_LIGHT_MOTION) {
        DetachMotion(*record);
        return 1;
    }
    const void* data = entry->GetDataBlock();
    auto* motion = data != nullptr ? new KaLightMotion(data, KaContainer::DataBlockSize(data)) : nullptr;
    DetachMotion(*record);
    record->enabled = 1;
    record->motion = motion;
    record->motionFrame = motion != nullptr ? motion->GetStartFrame() : 0.0f;
    record->motionSpeed = 1.0f;
    return 1;
}

int32_t CLightMgr::SetMotionFrame(int32_t scene, int32_t index, float frame) {
    LightRecord* record = Record(scene, index);
    if (record == nullptr) return 0;
    // The frame is not range-checked: one at or past the end goes back to the start frame at the
    // next AdvanceMotions, which also adds its delta before using the value.
    if (record->motion != nullptr) record->motionFrame = frame;
    return 1;
}

int32_t CLightMgr::ResetMotion(int32_t scene, int32_t index) {
    LightRecord* record = Record(scene, index);
    if (record == nullptr) return 0;
    DetachMotion(*record);
    record->motionFrame = 0.0f;
    record->motionSpeed = 1.0f;
    // Lights of scenes 1 and up stay on without their motion, while a common light is switched
    // off. The channels' slots are not written here.
    record->enabled = scene == 0 ? 0 : 1;
    return 1;
}

float CLightMgr::GetMotionFrame(int32_t scene, int32_t index) const {
    const LightRecord* record = GetRecord(scene, index);
    return record != nullptr && record->motion != nullptr ? record->motionFrame : 0.0f;
}

float CLightMgr::GetMaxMotionFrame(int32_t scene, int32_t index) const {
    const LightRecord* record = GetRecord(scene, index);
    return record != nullptr && record->motion != nullptr ? record->motion->GetEndFrame() : 0.0f;
}

// On 0 the output arrays are left untouched, so callers must test the result before reading them.
int32_t CLightMgr::GetParallelLight(int32_t scene, int32_t index, float colour[3], float direction[4]) const {
    const LightRecord* record = GetRecord(scene, index);
    if (record == nullptr || !record->enabled || record->light == nullptr) return 0;
    float rgba[4];
    record->light->GetColor(rgba);
    std::memcpy(colour, rgba, 3 * sizeof(float));
    KaVector d;
    record->light->GetDirection(&d);
    direction[0] = d.x;
    direction[1] = d.y;
    direction[2] = d.z;
    direction[3] = d.w;
    return 1;
}

void CLightMgr::Reset() {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t scene = 1; scene < kLightSceneCount; ++scene) {
        // The null test matters after Finish, which releases the lights and leaves these pointers
        // null.
        if (m_Scenes[scene].ambient != nullptr) m_Scenes[scene].ambient->SetAmbient(kWhite);
        m_Scenes[scene].ambientFade.active = 0;
    }
    for (int32_t channel : kLitChannels) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env == nullptr) break;
        KaEnvLightSet* set = env->CopyLightSetOnWrite();
        set->SetAmbientLight(m_Scenes[1].ambient);
        for (int32_t slot = 0; slot < KA_ENV_LIGHT_SLOTS; ++slot) set->SetLight(slot, nullptr);
    }
    for (LightScene& scene : m_Scenes) {
        for (LightRecord& record : scene.records) {
            record.enabled = 0;
            DetachMotion(record);
            record.motionFrame = 0.0f;
            record.motionSpeed = 1.0f;
            record.fade.active = 0;
        }
    }
    for (BGPointLight& light : m_BGLights) {
        light.intensity = 1.0f;
        light.phase = 0.0f;
        light.state = 0;
    }
}

// Pointers are nulled as they go, and only the constructor makes lights, so after this the setters
// find no light and return early.
void CLightMgr::ReleaseLights() {
    for (LightScene& scene : m_Scenes) {
        for (LightRecord& record : scene.records) {
            DetachMotion(record);
            LightRelease(record.light);
        }
        LightRelease(scene.ambient);
    }
}

void CLightMgr::Finish() {
    ReleaseLights();
    // Covers more than the lit channels because ApplySceneToChannel can put lights into any
    // channel; those without an environment are skipped.
    for (int32_t channel = 0; channel < kLightFinishChannels; ++channel) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env == nullptr) continue;
        KaEnvLightSet* set = env->CopyLightSetOnWrite();
        for (int32_t slot = 0; slot < KA_ENV_LIGHT_SLOTS; ++slot) set->SetLight(slot, nullptr);
        set->SetAmbientLight(nullptr);
    }
}

void CLightMgr::AdvanceMotions(float delta) {
    for (LightScene& scene : m_Scenes) {
        for (LightRecord& record : scene.records) {
            if (record.motion == nullptr) continue;
            record.motionFrame += delta * record.motionSpeed;
            // The overshoot is dropped, not carried over: with frames 0 to 60, 59.5 plus a delta
            // of 1 gives 60.5 and restarts at 0.
            if (record.motionFrame >= record.motion->GetEndFrame()) record.motionFrame = record.motion->GetStartFrame();
            record.motion->SetFrame(record.motionFrame);
            if (record.light != nullptr) record.light->ApplyMotion(record.motion);
        }
    }
    for (int32_t channel : kLightMotionChannels) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env == nullptr) continue;
        for (int32_t i = 0; i < kLightRecordCount; ++i) {
            const LightRecord& common = m_Scenes[0].records[i];
            if (common.motion != nullptr) PutRecord(env, 4 + i, common);
        }
        // Needed because SetLightScene stores any number it is given, and this one indexes the
        // scene array.
        if (!LightSceneValid(m_CurrentScene)) continue;
        for (int32_t i = 0; i < kLightRecordCount; ++i) {
            const LightRecord& current = m_Scenes[m_CurrentScene].records[i];
            if (current.motion != nullptr) PutRecord(env, i, current);
        }
    }
}

// Fades of every scene from 1 up advance, current or not, so a scene selected later shows its fade
// as far along as the time passed.
void CLightMgr::AdvanceFades(float delta) {
    for (int32_t scene = 1; scene < kLightSceneCount; ++scene) {
        LightScene& lit = m_Scenes[scene];
        if (lit.ambientFade.active) lit.ambientFade.elapsed += delta;
        LightAmbientFadeApply(lit.ambientFade, lit.ambient);
    }
    for (int32_t scene = 1; scene < kLightSceneCount; ++scene) {
        for (LightRecord& record : m_Scenes[scene].records) {
            if (record.fade.active) record.fade.elapsed += delta;
            LightFadeApply(record.fade, record.light);
        }
    }
}

// While the pause manager reports not running, motions and fades hold and no constants are
// written. Fades come after motions, so on a record with both the fade has the last word, and the
// constants are written once both are done.
void CLightMgr::Main() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    const float delta = FrameTimer_GetDeltaGS();
    AdvanceMotions(delta);
    AdvanceFades(delta);
    WriteConstants();
}

void CLightMgr::GetLightDirection(float out[4]) { std::memcpy(out, m_EntityDirection, sizeof m_EntityDirection); }

int32_t CLightMgr::GetLightParamA(float out[3]) {
    std::memcpy(out, m_EntityColourA, sizeof m_EntityColourA);
    return 1;
}

int32_t CLightMgr::GetLightParamB(float out[3]) {
    std::memcpy(out, m_EntityColourB, sizeof m_EntityColourB);
    return 1;
}
