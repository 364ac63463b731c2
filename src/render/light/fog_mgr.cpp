/*
 * Writes distance fog into the attribute blocks of the fog channels' environments. The free
 * functions pass requests to the one live manager, which its constructor publishes in g_FogMgr.
 * SetParam either writes the new fog at once or records a start and a target, and Main then blends
 * between them each frame until the time runs out. Both routes end in FogWriteAll.
 */
#include "render/light/fog_mgr.h"

#include "app/frame_timer.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "script/check/check_stage_script_mgr.h"
#include "xw/math/xw_math_types.h"

namespace {

CFogMgr* g_FogMgr = nullptr;

constexpr int32_t kFogReferenceChannel = 11;

uint32_t FogColourByte(float component) {
    // Truncates, so 0.5 gives 127. The mask keeps an out-of-range component from spilling into its
    // neighbour's byte.
    return static_cast<uint32_t>(xwmath::TruncToInt32(component * 255.0f)) & 0xFFu;
}

void FogWriteEnv(KaEnv* env, const float rgb[3], float p1, float p2, float p3, float p4) {
    KaAttr* attr = env->CopyAttrOnWrite();
    // Writing values also switches fog on, so callers that must respect a switched-off fog have to
    // test for it first.
    attr->flags0 |= KA_ATTR_FOG;
    // Equal values would make a degenerate range; the previous range stays.
    if (p1 != p2) {
        attr->fogEnd = p2;
        attr->fogStart = p1;
        // The last two values are stored crosswise: p4 goes first and p3 second.
        attr->fogValues[0] = p4;
        attr->fogValues[1] = p3;
    }
    // Packed as red, green, blue from the high byte down: (1, 0.5, 0) gives 0xFF7F00.
    attr->fogColour = FogColourByte(rgb[0]) << 16 | FogColourByte(rgb[1]) << 8 | FogColourByte(rgb[2]);
}

void FogWriteAll(const float rgb[3], float p1, float p2, float p3, float p4) {
    for (int32_t channel : kFogChannels) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env != nullptr) FogWriteEnv(env, rgb, p1, p2, p3, p4);
    }
}

bool FogIsOn(const KaEnv* env) { return (env->GetAttr()->flags0 & KA_ATTR_FOG) != 0; }

}  // namespace

CFogMgr::CFogMgr(MlTask* parent) : MlTask(parent) { g_FogMgr = this; }

CFogMgr::~CFogMgr() {
    if (g_FogMgr == this) g_FogMgr = nullptr;
}

void CFogMgr::SetEnable(int32_t flag) {
    for (int32_t channel : kFogChannels) {
        KaEnv* env = RenderChannel_GetEnv(channel);
        if (env == nullptr) {
            // The reference channel is first in kFogChannels, so this leaves before any other
            // channel has been touched.
            if (channel == kFogReferenceChannel) return;
            continue;
        }
        KaAttr* attr = env->CopyAttrOnWrite();
        if (flag != 0) {
            attr->flags0 |= KA_ATTR_FOG;
        } else {
            attr->ModifyFlags(~KA_ATTR_FOG, 0, 0, 0);
        }
    }
}

int32_t CFogMgr::SetParam(float r, float g, float b, float p1, float p2, float p3, float p4, bool smooth,
                          float frames) {
    KaEnv* reference = RenderChannel_GetEnv(kFogReferenceChannel);
    if (reference == nullptr) return 0;
    // Values 3 and 4 are not blended: a timed change uses the new ones from its first frame.
    m_Value3 = p3;
    m_Value4 = p4;
    // A timed change needs fog that is already on to start from; otherwise the values are written
    // at once, even when smooth is set.
    if (smooth && FogIsOn(reference)) {
        const KaAttr* attr = reference->GetAttr();
        m_TransitionActive = 1;
        m_Total = m_Remaining = frames;
        m_Target[0] = r, m_Target[1] = g, m_Target[2] = b, m_Target[3] = p1, m_Target[4] = p2;
        // The start is read back from the environment, so a change requested during another one
        // continues from the fog as it stands.
        m_Start[0] = static_cast<float>((attr->fogColour >> 16) & 0xFFu) / 255.0f;
        m_Start[1] = static_cast<float>((attr->fogColour >> 8) & 0xFFu) / 255.0f;
        m_Start[2] = static_cast<float>(attr->fogColour & 0xFFu) / 255.0f;
        m_Start[3] = attr->fogStart;
        m_Start[4] = attr->fogEnd;
        return 1;
    }
    const float rgb[3] = {r, g, b};
    FogWriteAll(rgb, p1, p2, p3, p4);
    // Ends a running change, which would otherwise overwrite these values on the next Main.
    m_TransitionActive = 0;
    return 1;
}

void CFogMgr::Main() {
    KaEnv* reference = RenderChannel_GetEnv(kFogReferenceChannel);
    if (reference == nullptr || m_TransitionActive == 0) return;
    m_Remaining -= FrameTimer_GetDeltaGS();
    // A zero-length change lands on its target at once (t would be 0 / 0).
    float t = m_Total != 0.0f ? m_Remaining / m_Total : 0.0f;
    // Also true for a t that is not a number. With t at 0 the last blend lands exactly on the
    // target.
    if (!(t > 0.0f)) {
        t = 0.0f;
        m_TransitionActive = 0;
    }
    // The time keeps running while fog is off, but nothing is written, since FogWriteAll would
    // switch the fog back on.
    if (!FogIsOn(reference)) return;
    float v[5];
    // t is the share of time left, falling from 1 to 0: with 15 of 30 frames left, start and
    // target count half each.
    for (int32_t i = 0; i < 5; ++i) v[i] = m_Target[i] * (1.0f - t) + m_Start[i] * t;
    FogWriteAll(v, v[3], v[4], m_Value3, m_Value4);
}

CFogMgr* FogMgr_Get() { return g_FogMgr; }

MlTask* FogMgr_Create(MlTask* parent) { return new CFogMgr(parent); }

void FogMgr_SetEnable(int32_t flag) {
    if (g_FogMgr != nullptr) g_FogMgr->SetEnable(flag);
}

int32_t FogMgr_IsEnabled(int32_t channel) {
    if (g_FogMgr == nullptr) return 0;
    const KaEnv* env = RenderChannel_GetEnv(channel);
    return env != nullptr && FogIsOn(env) ? 1 : 0;
}

int32_t FogMgr_SetParam(float r, float g, float b, float p1, float p2, float p3, float p4, bool smooth,
                        float frames) {
    if (CheckStageScriptMgr_IsEnabled()) return 0;
    return g_FogMgr != nullptr ? g_FogMgr->SetParam(r, g, b, p1, p2, p3, p4, smooth, frames) : 0;
}

void FogMgr_Enable() {
    if (!CheckStageScriptMgr_IsEnabled()) FogMgr_SetEnable(1);
}

void FogMgr_Disable() {
    if (!CheckStageScriptMgr_IsEnabled()) FogMgr_SetEnable(0);
}
