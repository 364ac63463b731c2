/*
 * Swaps in test doubles for the channel targets, the light manager and the shadow manager: each
 * constructor installs its object behind the service functions and each destructor takes it out
 * again. Code under test keeps calling the services, and its calls end up in public vectors that a
 * test reads, while the answers come from public arrays that a test sets. Uninstalling sets the
 * service to null whatever was installed, so two objects of one kind must not overlap in lifetime.
 */
#include "support/render/recording_render.h"

#include "scenegfx/env/ka_env.h"

namespace testsupport {

RecordingRenderChannels::RecordingRenderChannels(int32_t entryCapacity) {
    for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
        // Pushed in channel order, so the vector index is the channel number; Env and ChannelOf
        // both rely on that.
        m_Envs.push_back(std::make_unique<KaEnv>(entryCapacity));
        RenderChannel_RegisterEnv(channel, m_Envs.back().get());
    }
    RenderChannel_SetTargets(this);
}

RecordingRenderChannels::~RecordingRenderChannels() {
    // The services hold raw pointers into m_Envs, which is freed after this body, so the
    // registrations and the current environment are cleared first.
    RenderChannel_SetTargets(nullptr);
    for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) RenderChannel_RegisterEnv(channel, nullptr);
    KaSetCurrentEnv(nullptr);
}

int32_t RecordingRenderChannels::ChannelOf(const KaEnv* env) const {
    for (size_t i = 0; i < m_Envs.size(); ++i)
        if (m_Envs[i].get() == env) return int32_t(i);
    return -1;
}

// Creates nothing and still reports success; GetTexture goes on returning whatever the test put in
// textures.
int32_t RecordingRenderChannels::CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t format) {
    targetCalls.push_back({"create", channel, width, height, format});
    return 1;
}

int32_t RecordingRenderChannels::DestroyTarget(int32_t channel) {
    // The logged word is "release", not the method's name, so tests must search for that.
    targetCalls.push_back({"release", channel, 0, 0, 0});
    return 1;
}

KaTextureSurface* RecordingRenderChannels::GetTexture(int32_t channel) {
    textureQueries.push_back(channel);
    // The channel indexes the array unchecked and must lie in 0 to kRenderChannelCount - 1.
    return textures[channel];
}

RecordingLightMgr::RecordingLightMgr() { LightMgr_SetTarget(this); }
RecordingLightMgr::~RecordingLightMgr() { LightMgr_SetTarget(nullptr); }

void RecordingLightMgr::GetLightDirection(float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = direction[i];
}

int32_t RecordingLightMgr::GetLightParamA(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = paramA[i];
    return 1;
}

int32_t RecordingLightMgr::GetLightParamB(float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = paramB[i];
    return 1;
}

RecordingShadowMgr::RecordingShadowMgr() { ShadowMgr_SetTarget(this); }
RecordingShadowMgr::~RecordingShadowMgr() { ShadowMgr_SetTarget(nullptr); }

void RecordingShadowMgr::ResetMap(int32_t map) {
    calls.push_back({"ResetMap", map, 0, nullptr});
    if (map >= 0 && map < kShadowMapCount) active[map] = 0;
}

// Logged as "SetMapActive" with the raw count, but the state kept is only 0 or 1: EnableMap(0, 3)
// logs 3 and sets active[0] to 1. A map out of range is logged and otherwise ignored.
int32_t RecordingShadowMgr::EnableMap(int32_t map, int32_t count) {
    calls.push_back({"SetMapActive", map, count, nullptr});
    if (map >= 0 && map < kShadowMapCount) active[map] = count != 0 ? 1 : 0;
    return 1;
}

int32_t RecordingShadowMgr::IsMapEnabled(int32_t map) {
    return map >= 0 && map < kShadowMapCount ? active[map] : 0;
}

int32_t RecordingShadowMgr::GetCascadeCount(int32_t map) {
    return map >= 0 && map < kShadowMapCount ? counts[map] : 0;
}

// Unlike the map state calls, this one has no range check: map and i must both be valid indices.
// The logged env is null, even when a caster is returned.
KaEnv* RecordingShadowMgr::GetCasterEnv(int32_t map, int32_t i) {
    calls.push_back({"GetCasterEnv", map, i, nullptr});
    return casters[map][i];
}

void RecordingShadowMgr::BeginCasterPass(KaEnv* env) {
    calls.push_back({"BeginCaster", 0, 0, env});
    env->CopyAttrOnWrite()->flags0 |= kShadowCasterBit;
}

void RecordingShadowMgr::EndCasterPass(KaEnv* env) {
    calls.push_back({"EndCaster", 0, 0, env});
    env->CopyAttrOnWrite()->flags0 &= ~kShadowCasterBit;
}

void RecordingShadowMgr::BeginReceive(KaEnv* env) {
    calls.push_back({"BeginReceiver", 0, 0, env});
    // The call is already logged here, so a test with enabled at 0 still sees it while the flags
    // stay untouched.
    if (enabled == 0) return;
    KaAttr* attr = env->CopyAttrOnWrite();
    // Old receiver bits are cleared before the new ones go in, so a repeated call replaces them.
    // The second mask keeps stray bits of receiverBits out of the other flags.
    attr->flags0 = (attr->flags0 & ~kShadowReceiverBits) | (receiverBits & kShadowReceiverBits);
}

void RecordingShadowMgr::EndReceive(KaEnv* env) {
    calls.push_back({"EndReceiver", 0, 0, env});
    env->CopyAttrOnWrite()->flags0 &= ~kShadowReceiverBits;
}

std::vector<RecordingShadowMgr::Call> RecordingShadowMgr::CallsNamed(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

}  // namespace testsupport
