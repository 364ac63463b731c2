// The lighting constants written into the channels' user parameter vectors: global colour and
// scale, the gun spot lights, the eight background point lights and the light scales; and the
// effect lights that drive scene 4's first three point lights.
#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "effect/core/qmx_env.h"
#include "framework/base/vo_debug.h"
#include "player/player_mgr_services.h"
#include "render/light/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/prim/ka_debug_shapes.h"

namespace {

constexpr int32_t kLightConstChannel = 11;
constexpr int32_t kLightScaleChannels[] = {11, 68, 16};
constexpr float kSpotPlaying = 2.5f;
constexpr int32_t kEffectSceneLights = 3;

// The environment's user vectors made writable for the frame, with their count.
struct LightVectors {
    float (*params)[4] = nullptr;
    int32_t count = 0;

    // An environment without user vectors leaves params null, and Set then drops every write.
    explicit LightVectors(KaEnv* env) : count(env->GetUserParamCount()) {
        if (count > 0) params = env->CopyUserParamsOnWrite();
    }
    void Set(int32_t index, float x, float y, float z, float w) {
        // An environment may have fewer vectors than the indices used here; writes past its count
        // are skipped. A negative index is not caught.
        if (params == nullptr || index >= count) return;
        params[index][0] = x;
        params[index][1] = y;
        params[index][2] = z;
        params[index][3] = w;
    }
    void Set(int32_t index, const float v[4]) { Set(index, v[0], v[1], v[2], v[3]); }
};

// The type is kept as a float because it shares a shader vector with the two ranges, hence the
// tolerance.
bool LightTypeIs(float type, float value) { return std::fabs(type - value) < 0.0001f; }

// The game camera's view, identity when there is none.
KaMatrix LightViewMatrix() {
    KaMatrix view;
    // Identity goes in first, so the matrix is valid even if the camera call leaves it untouched.
    KaMatrixIdentity(&view);
    CamCtrlMgr_GetViewMatrix(&view);
    return view;
}

// Row vector times the 3 x 3 part, plus the translation row when whole.
void LightTransform(const KaMatrix& m, const float v[3], bool whole, float out[3]) {
    // The matrix is stored row by row with the translation at 12 to 14. Positions need that row;
    // directions must leave it out or they would shift with the camera.
    for (int32_t c = 0; c < 3; ++c) {
        out[c] = v[0] * m.m[c] + v[1] * m.m[4 + c] + v[2] * m.m[8 + c] + (whole ? m.m[12 + c] : 0.0f);
    }
}

// One state of the random flicker: its duration (base + random(range) seconds), the frames before
// the end from which the intensity falls by fall per frame (0: no fall), and the intensity at the end.
struct LightRandomStep {
    float base, range, fallFrames, fall, endIntensity;
};
constexpr LightRandomStep kLightRandomSteps[6] = {
    {0.3f, 0.5f, 0.0f, 0.0f, 1.0f},   {0.05f, 0.05f, 2.0f, 0.1f, 0.0f},  {0.025f, 0.025f, 0.0f, 0.0f, 1.0f},
    {0.2f, 0.1f, 10.0f, 0.5f, 0.0f}, {2.0f, 0.5f, 0.0f, 0.0f, 1.0f},     {0.2f, 0.1f, 10.0f, 0.1f, 0.0f},
};

// Blink: frames each state waits and the intensity it then sets; state 5 goes back to 0.
constexpr float kLightBlinkWait[6] = {60.0f, 12.0f, 3.0f, 6.0f, 180.0f, 12.0f};
// Each value is set when its state's wait ends and holds through the next one. The light is thus
// off for 60 frames, on for 12, off for 3, on for 6, off for 180 and on for 12, then starts over.
constexpr float kLightBlinkIntensity[6] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};

}  // namespace

bool CLightMgr::BGIndexValid(int32_t index, const char* caller) {
    if (index >= 0 && index < kBGPointLightCount) return true;
    // One flag serves all callers, so the first bad index reported by one method silences the
    // message for the others as well.
    if (!m_BGIndexLogged) {
        VoPrintf("%s: background light %d is outside 0..7\n", caller, index);
        m_BGIndexLogged = true;
    }
    return false;
}

const BGPointLight* CLightMgr::GetBGPointLight(int32_t index) const {
    return index >= 0 && index < kBGPointLightCount ? &m_BGLights[index] : nullptr;
}

void CLightMgr::SetBGPointLight(int32_t index, const float position[3], const float colour[3], float type,
                                float range1, float range2, bool restartSequence, int32_t startState) {
    if (!BGIndexValid(index, "LightAddBGPointLight")) return;
    BGPointLight& light = m_BGLights[index];
    const float at[4] = {position[0], position[1], position[2], 1.0f};
    const float rgba[4] = {colour[0], colour[1], colour[2], 0.0f};
    const float settings[4] = {type, range1, range2, 0.0f};
    std::memcpy(light.position, at, sizeof at);
    std::memcpy(light.colour, rgba, sizeof rgba);
    std::memcpy(light.settings, settings, sizeof settings);
    // Spreads the pulsing lights over the cycle by an eighth of a turn each: index 2 starts at
    // 16384, a quarter turn. Types 4 and 5 count frames in the same field, so for them an index
    // above 0 starts past every wait and ends its first state on the first update.
    light.phase = float(index) * 8192.0f;
    // Without a restart the light keeps its place in the blink or flicker sequence, although its
    // phase is set anew.
    if (restartSequence) {
        light.state = startState;
        light.stepSeconds = 0.0f;
    }
}

void CLightMgr::RemoveBGPointLight(int32_t index) {
    if (!BGIndexValid(index, "LightRemoveBGPointLight")) return;
    BGPointLight& light = m_BGLights[index];
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(light.position, origin, sizeof origin);
    std::memset(light.colour, 0, sizeof light.colour);
    // A zeroed type is type 0, so the next animation step brings the intensity to 0; until then
    // GetOnOffChange still returns the old one.
    std::memset(light.settings, 0, sizeof light.settings);
    light.phase = 0.0f;
}

void CLightMgr::SetBGPointLightPos(int32_t index, float x, float y, float z) {
    if (!BGIndexValid(index, "LightSetBGPointLightPos")) return;
    BGPointLight& light = m_BGLights[index];
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.position[3] = 1.0f;
}

float CLightMgr::GetOnOffChange(int32_t index) {
    return BGIndexValid(index, "LightGetOnOffChange") ? m_BGLights[index].intensity : 0.0f;
}

void CLightMgr::AnimateBGLight(BGPointLight& light, float delta) {
    const float type = light.settings[0];
    if (LightTypeIs(type, 3.0f)) {
        light.intensity = 1.0f;
        return;
    }
    if (LightTypeIs(type, 0.0f)) {
        light.intensity = 0.0f;
        return;
    }
    // Steady on (type 3) and off (type 0) are settled above, so they take effect even during a
    // pause; the animated types hold their last intensity.
    if (m_BGPaused) return;
    if (LightTypeIs(type, 1.0f) || LightTypeIs(type, 2.0f)) {
        // A cycle is 65536 units, so at a delta of 1 type 1 repeats every 16 frames and type 2
        // every 128. The intensity swings between 0.6 and 1.
        const float step = LightTypeIs(type, 1.0f) ? 4096.0f : 512.0f;
        light.intensity = 0.8f + 0.2f * KaMathSinAng(int32_t(light.phase));
        light.phase += delta * step;
        if (light.phase >= 65536.0f) light.phase = 0.0f;
        if (light.intensity < 0.0f) light.intensity = 0.0f;
    } else if (LightTypeIs(type, 4.0f)) {
        // The start state comes from the caller unchecked and indexes the tables below, so
        // anything outside 0 to 5 begins at 0.
        if (light.state < 0 || light.state > 5) light.state = 0;
        light.phase += delta;
        if (light.phase >= kLightBlinkWait[light.state]) {
            light.intensity = kLightBlinkIntensity[light.state];
            light.state = light.state == 5 ? 0 : light.state + 1;
            light.phase = 0.0f;
        }
    } else if (LightTypeIs(type, 5.0f)) {
        if (light.state < 0 || light.state > 5) light.state = 0;
        const LightRandomStep& step = kLightRandomSteps[light.state];
        // The random length is drawn once per state; 0 marks it as not drawn yet, which is why it
        // is cleared whenever the state changes.
        if (light.stepSeconds == 0.0f) light.stepSeconds = step.base + KaMathRandFloat(step.range);
        light.phase += delta;
        // The table holds seconds and the phase counts frames at 60 per second: 0.3 seconds are 18
        // frames.
        const float end = light.stepSeconds * 60.0f;
        if (light.phase >= end) {
            // The end value is set outright, so the fall before it need not arrive there: state 1
            // falls from 1 to about 0.8 in two updates and then drops to 0.
            light.intensity = step.endIntensity;
            light.state = light.state == 5 ? 0 : light.state + 1;
            light.stepSeconds = 0.0f;
            light.phase = 0.0f;
        } else if (step.fallFrames > 0.0f && light.phase >= end - step.fallFrames) {
            // The fall is taken once per update and is not scaled by delta.
            light.intensity -= step.fall;
            if (light.intensity < 0.0f) light.intensity = 0.0f;
        }
    }
}

void CLightMgr::WriteBGConstants(KaEnv* env, float delta) {
    LightVectors vectors(env);
    vectors.Set(10, m_BGEnabled ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    // Only the switch in vector 10 is written while the lights are off: the other vectors keep
    // their old contents and the animations stand still.
    if (!m_BGEnabled) return;
    // This advances the timers, so it must run once a frame. WriteConstants ensures that by
    // calling it for a single channel.
    for (BGPointLight& light : m_BGLights) AnimateBGLight(light, delta);
    const KaMatrix view = LightViewMatrix();
    for (int32_t i = 0; i < kBGPointLightCount; ++i) {
        const BGPointLight& light = m_BGLights[i];
        float at[3];
        LightTransform(view, light.position, true, at);
        // The position is in view space, and its fourth component carries the intensity. Light 3
        // uses vectors 14, 22 and 30.
        vectors.Set(11 + i, at[0], at[1], at[2], light.intensity);
        vectors.Set(19 + i, light.settings);
        vectors.Set(27 + i, light.colour);
    }
}

void CLightMgr::SetSpotLightParam(float a, float b, float c, float d) {
    m_Spot[0] = a;
    m_Spot[1] = b;
    m_Spot[2] = c;
    m_Spot[3] = d;
}

void CLightMgr::SetSpotLightClamp(float value1, float value2, float target, float frames) {
    m_Clamp1 = value1;
    m_Clamp2 = value2;
    // Asking for the current target again cuts a running change short: the next write uses the
    // target itself.
    if (target == m_ClampTarget) {
        m_ClampRemaining = 0.0f;
        return;
    }
    // The new change starts from the old target, not from the value reached so far in
    // m_ClampCurrent.
    m_ClampPrevious = m_ClampTarget;
    m_ClampTarget = target;
    m_ClampRemaining = frames;
    m_ClampTotal = frames;
}

void CLightMgr::WriteSpotConstants(KaEnv* env, float delta) {
    LightVectors vectors(env);
    if (!m_SpotEnabled) {
        // Clears only the switch vector. The clamp countdown also stops here and goes on once the
        // spot lights are enabled again.
        vectors.Set(38, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const bool playing[2] = {PlayerMgr_IsPlaying(0, 0) != 0, PlayerMgr_IsPlaying(1, 0) != 0};
    const float weight[2] = {playing[0] ? kSpotPlaying : 0.0f, playing[1] ? kSpotPlaying : 0.0f};
    vectors.Set(37, m_Spot[0], m_Spot[1], weight[0], weight[1]);
    if (m_ClampRemaining > 0.0f) {
        // The total cannot be 0 here, as both are set to the same frame count and the remainder is
        // above 0. The value is taken before delta is subtracted: going from 0.8 to 0.4 in 30
        // frames, it is 0.6 with 15 left.
        const float left = m_ClampRemaining / m_ClampTotal;
        m_ClampCurrent = m_ClampTarget * (1.0f - left) + m_ClampPrevious * left;
        m_ClampRemaining -= delta;
        if (m_ClampRemaining < 0.0f) m_ClampRemaining = 0.0f;
    } else {
        m_ClampCurrent = m_ClampTarget;
    }
    // The first component is 1 when at least one player is playing; the separate weights in
    // vectors 37, 39 and 40 tell which.
    vectors.Set(38, playing[0] || playing[1] ? 1.0f : 0.0f, m_Clamp1, m_Clamp2, m_ClampCurrent);
    const KaMatrix view = LightViewMatrix();
    for (int32_t player = 0; player < 2; ++player) {
        float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        PlayerMgr_GetDirection(player, direction);
        float turned[3];
        LightTransform(view, direction, false, turned);
        vectors.Set(35 + player, turned[0], turned[1], turned[2], 0.0f);
    }
    for (int32_t player = 0; player < 2; ++player) vectors.Set(39 + player, 0.0f, 0.0f, 1.0f, weight[player]);
    for (int32_t i = 41; i <= 42; ++i) vectors.Set(i, 0.0f, m_Spot[2], m_Spot[3], 0.0f);
    for (int32_t i = 43; i <= 44; ++i) vectors.Set(i, 1.0f, 1.0f, 0.9f, 1.0f);
}

void CLightMgr::WriteConstants() {
    const float delta = FrameTimer_GetDeltaGS();
    // The global colour and scale go to every lit channel that has an environment; the spot and
    // background lights go to the one constant channel only.
    for (int32_t channel : kLitChannels) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) {
            LightVectors vectors(env);
            vectors.Set(0, m_GlobalColour[0], m_GlobalColour[1], m_GlobalColour[2], 0.0f);
            vectors.Set(1, m_GlobalScale);
        }
    }
    KaEnv* env = RenderChannel_GetEnv(kLightConstChannel);
    if (env == nullptr) return;
    WriteSpotConstants(env, delta);
    WriteBGConstants(env, delta);
}

void CLightMgr::RefreshEffectSceneLights() {
    const int32_t count = int32_t(m_EffectLights.size());
    for (int32_t i = 0; i < kEffectSceneLights; ++i) {
        if (i < count) {
            // The newest lights win: with five in the list, entries 4, 3 and 2 fill slots 0, 1 and
            // 2.
            const EffectLight& light = m_EffectLights[size_t(count - 1 - i)];
            SetPointLight(4, i, light.colour[0], light.colour[1], light.colour[2], light.position,
                          light.attenuationStart, light.attenuationEnd);
        } else {
            // Slots without an effect light are blacked out, or a removed light would go on
            // shining in the scene.
            const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            SetPointLight(4, i, 0.0f, 0.0f, 0.0f, origin, 0.0f, 0.0f);
        }
    }
}

int32_t CLightMgr::AddEffectLight(EffectLightOwner owner, float r, float g, float b, const float position[4],
                                  float start, float end) {
    if (RenderChannel_GetEnv(kLightConstChannel) == nullptr) return 0;
    EffectLight* record = nullptr;
    // A known owner's record is updated in place and keeps its age, so moving an old light does
    // not bring it back among the newest three.
    for (EffectLight& light : m_EffectLights) {
        if (light.owner == owner) {
            record = &light;
            break;
        }
    }
    if (record == nullptr) {
        m_EffectLights.push_back({});
        record = &m_EffectLights.back();
        record->owner = owner;
    }
    const float colour[4] = {r, g, b, 1.0f};
    std::memcpy(record->colour, colour, sizeof colour);
    // Copies four floats, so the caller's array must hold four.
    std::memcpy(record->position, position, sizeof record->position);
    record->attenuationStart = start;
    record->attenuationEnd = end;
    // In other scenes the light is only stored in the list, and scene 4's point lights stay as
    // they are.
    if (m_CurrentScene == 4) RefreshEffectSceneLights();
    return 1;
}

void CLightMgr::RemoveEffectLight(EffectLightOwner owner) {
    std::erase_if(m_EffectLights, [&](const EffectLight& light) { return light.owner == owner; });
    // Unlike adding, removal refreshes scene 4 whichever scene is current, so an ended effect
    // leaves no light behind there.
    RefreshEffectSceneLights();
}

void CLightMgr::Draw() {
    if (KaEnv* env = RenderChannel_GetEnv(kLightConstChannel)) {
        KaSetCurrentEnv(env);
        if (QmxEnv* runtimeEnv = env->GetRuntimeEnv()) g_QmxEnv = runtimeEnv;
        // Colour 0 without blending: it writes depth and leaves the channel transparent.
        const int32_t before = env->GetEntryCount();
        KaPrimAddEllipsoid(2.0f, 2.0f, 2.0f, 0, 10, 10, 1);
        // The difference in the entry count tells how many entries the ellipsoid added, without
        // assuming a number.
        RenderChannel_NoteTransparentEntries(kLightConstChannel, env->GetEntryCount() - before);
    }
    for (int32_t channel : kLightScaleChannels) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) {
            // The light scales are written while drawing, not in WriteConstants, and only to the
            // three channels listed for them.
            LightVectors(env).Set(45, m_DualParaboloidScale, m_SpecularScale, m_BGRGBScale, 0.0f);
        }
    }
}
