// Recording fakes of the stage-rendering services: 74 real channel environments with a target
// log, a light manager answering set values, and a shadow manager with settable maps and caster
// environments that logs every call in order. Each registers itself while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "render/light/shadow_mgr.h"

class KaEnv;

namespace testsupport {

class RecordingRenderChannels : public RenderChannelTargets {
public:
    explicit RecordingRenderChannels(int32_t entryCapacity = 16);
    ~RecordingRenderChannels() override;
    KaEnv* Env(int32_t channel) const { return m_Envs[size_t(channel)].get(); }
    // The channel of an environment, -1 for one that is not a channel's.
    int32_t ChannelOf(const KaEnv* env) const;

    int32_t CreateTarget(int32_t channel, int32_t width, int32_t height, int32_t format) override;
    int32_t DestroyTarget(int32_t channel) override;
    KaTextureSurface* GetTexture(int32_t channel) override;
    // No surfaces or frame buffers: the flush draws every channel into the bound target.
    KaTextureSurface* GetDepthTexture(int32_t) override { return nullptr; }
    KaFBOFrameBuffer* GetFrameBuffer(int32_t) override { return nullptr; }

    struct TargetCall {
        std::string op;  // "create" or "release"
        int32_t channel, width, height, format;
    };
    std::vector<TargetCall> targetCalls;
    // Channels whose colour surface was asked for (index + offset), in order.
    std::vector<int32_t> textureQueries;
    // What GetTexture hands out per channel (null by default).
    KaTextureSurface* textures[kRenderChannelCount] = {};

private:
    std::vector<std::unique_ptr<KaEnv>> m_Envs;
};

class RecordingLightMgr : public LightMgrTarget {
public:
    RecordingLightMgr();
    ~RecordingLightMgr() override;
    void SetLightScene(int32_t scene) override { scenes.push_back(scene); }
    void GetLightDirection(float out[4]) override;
    int32_t GetLightParamA(float out[3]) override;
    int32_t GetLightParamB(float out[3]) override;
    void Finish() override { ++finishCount; }

    std::vector<int32_t> scenes;
    float direction[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float paramA[3] = {};
    float paramB[3] = {};
    int32_t finishCount = 0;
};

class RecordingShadowMgr : public ShadowMgrTarget {
public:
    RecordingShadowMgr();
    ~RecordingShadowMgr() override;
    // Logged under the entity drawing's names (ResetMap, SetMapActive, GetCasterEnv, BeginCaster, ...).
    void ResetMap(int32_t map) override;
    int32_t EnableMap(int32_t map, int32_t count) override;
    int32_t IsMapEnabled(int32_t map) override;
    int32_t GetCascadeCount(int32_t map) override;
    KaEnv* GetCasterEnv(int32_t map, int32_t i) override;
    // Begin/End change the environment's flag word 0 as the manager does, and log.
    void BeginCasterPass(KaEnv* env) override;
    void EndCasterPass(KaEnv* env) override;
    void BeginReceive(KaEnv* env) override;
    void EndReceive(KaEnv* env) override;

    struct Call {
        std::string op;
        int32_t a, b;
        KaEnv* env;
    };
    // The calls named op, in order.
    std::vector<Call> CallsNamed(const std::string& op) const;

    std::vector<Call> calls;
    int32_t active[kShadowMapCount] = {};
    // Reported map counts; ResetMap and SetMapActive do not change them.
    int32_t counts[kShadowMapCount] = {};
    KaEnv* casters[kShadowMapCount][kShadowCasterEnvsPerMap] = {};
    int32_t enabled = 1;
    uint32_t receiverBits = 0x5u << 17;
};

}  // namespace testsupport
