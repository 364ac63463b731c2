// The stage light manager: five light scenes of four lights each fed into the light sets of the
// lit render channels, and the lighting constants (background point lights, effect lights, gun
// spot lights, light scales) written into the channels' user parameter vectors every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "render/light_mgr.h"

class KaEnv;
class KaLight;
class KaLightMotion;

inline constexpr int32_t kLightSceneCount = 5;
inline constexpr int32_t kLightRecordCount = 4;
inline constexpr int32_t kLitChannelCount = 7;
inline constexpr int32_t kLitChannels[kLitChannelCount] = {10, 11, 13, 16, 68, 0, 1};
inline constexpr int32_t kBGPointLightCount = 8;

// A colour and direction moving from a start to a target over a number of frames.
struct LightFade {
    int32_t active = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    float target[3] = {};
    float start[4] = {};
    float targetDirection[4] = {};
    float startDirection[4] = {};
};

struct LightRecord {
    int32_t enabled = 0;
    KaLight* light = nullptr;
    KaLightMotion* motion = nullptr;
    float motionFrame = 0.0f;
    float motionSpeed = 1.0f;
    LightFade fade;
};

struct LightScene {
    LightRecord records[kLightRecordCount];
    KaLight* ambient = nullptr;  // scenes 1 to 4
    LightFade ambientFade;
};

struct BGPointLight {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float settings[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // type, range 1, range 2, 0
    float intensity = 1.0f;
    float phase = 0.0f;  // types 4 and 5: the step timer in frames
    int32_t state = 0;
    float stepSeconds = 0.0f;  // type 5: the duration of the current state, 0 while unset
};

// What owns an effect light: an effect's address, or a key a script light drew at random. The
// kind keeps the two apart even when the numbers coincide.
enum class EffectLightOwnerKind : int32_t { Effect = 0, Script = 1 };
struct EffectLightOwner {
    intptr_t key = 0;
    EffectLightOwnerKind kind = EffectLightOwnerKind::Effect;
    bool operator==(const EffectLightOwner&) const = default;
};

struct EffectLight {
    EffectLightOwner owner;
    float colour[4] = {};
    float position[4] = {};
    float attenuationStart = 0.0f;
    float attenuationEnd = 0.0f;
};

class CLightMgr : public MlTask, public LightMgrTarget {
public:
    explicit CLightMgr(MlTask* parent);
    ~CLightMgr() override;

    void Main() override;
    void Draw() override;

    // LightMgrTarget: the drawing passes' view of the manager.
    void SetLightScene(int32_t scene) override;
    void GetLightDirection(float out[4]) override;
    int32_t GetLightParamA(float out[3]) override;
    int32_t GetLightParamB(float out[3]) override;
    void Finish() override;
    void SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, const float direction[4],
                          float frames, int32_t sourceScene, int32_t sourceIndex) override;
    void LightOff(int32_t scene, int32_t index) override;

    // Scenes and their lights. Setters return 1, or 0 for a refused scene or index.
    int32_t GetCurrentScene() const { return m_CurrentScene; }
    void ApplySceneToChannel(int32_t scene, int32_t channel);
    void ClearChannelLights(int32_t channel);
    int32_t SetPointLight(int32_t scene, int32_t index, float r, float g, float b, const float position[4],
                          float start, float end);
    int32_t SetAmbient(int32_t scene, float r, float g, float b, float frames);
    int32_t SetMotion(int32_t scene, int32_t index, int32_t bank, int32_t resource);
    int32_t SetMotionFrame(int32_t scene, int32_t index, float frame);
    int32_t ResetMotion(int32_t scene, int32_t index);
    float GetMotionFrame(int32_t scene, int32_t index) const;
    float GetMaxMotionFrame(int32_t scene, int32_t index) const;
    int32_t GetParallelLight(int32_t scene, int32_t index, float colour[3], float direction[4]) const;
    // Every light off without motion, white ambients, the background lights' animation restarted.
    void Reset();
    const LightRecord* GetRecord(int32_t scene, int32_t index) const;
    const LightScene& GetScene(int32_t scene) const { return m_Scenes[scene]; }

    // Background point lights (index 0 to 7; others change nothing and log once).
    void SetBGPointLight(int32_t index, const float position[3], const float colour[3], float type, float range1,
                         float range2, bool restartSequence, int32_t startState);
    void RemoveBGPointLight(int32_t index);
    void SetBGPointLightPos(int32_t index, float x, float y, float z);
    float GetOnOffChange(int32_t index);
    void SetBGPointLightEnable(int32_t flag) { m_BGEnabled = flag; }
    void SetBGPointLightPause(int32_t flag) { m_BGPaused = flag; }
    void SetBGPointLightRGBScale(float scale) { m_BGRGBScale = scale; }
    const BGPointLight* GetBGPointLight(int32_t index) const;

    // Effect lights.
    int32_t AddEffectLight(EffectLightOwner owner, float r, float g, float b, const float position[4], float start,
                           float end);
    void RemoveEffectLight(EffectLightOwner owner);
    const std::vector<EffectLight>& GetEffectLights() const { return m_EffectLights; }

    // Spot lights and scales.
    void EnableSpotLight(int32_t flag) { m_SpotEnabled = flag; }
    void SetSpotLightParam(float a, float b, float c, float d);
    void SetSpotLightClamp(float value1, float value2, float target, float frames);
    void SetSpecularScale(float scale) { m_SpecularScale = scale; }
    void SetDualparaboloidScale(float scale) { m_DualParaboloidScale = scale; }
    float GetCurrentClamp() const { return m_ClampCurrent; }

    // The constant step that ends Main.
    void WriteConstants();

private:
    LightRecord* Record(int32_t scene, int32_t index);
    void PutRecord(KaEnv* env, int32_t slot, const LightRecord& record);
    void DetachMotion(LightRecord& record);
    void ReleaseLights();
    void AdvanceFades(float delta);
    void AdvanceMotions(float delta);
    void RefreshEffectSceneLights();
    void WriteSpotConstants(KaEnv* env, float delta);
    void WriteBGConstants(KaEnv* env, float delta);
    void AnimateBGLight(BGPointLight& light, float delta);
    bool BGIndexValid(int32_t index, const char* caller);

    LightScene m_Scenes[kLightSceneCount];
    int32_t m_CurrentScene = 4;

    float m_GlobalColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_GlobalScale[4] = {1.0f, 1.0f, 1.0f, 4.0f};
    BGPointLight m_BGLights[kBGPointLightCount];
    int32_t m_BGEnabled = 0;
    int32_t m_BGPaused = 0;
    bool m_BGIndexLogged = false;
    std::vector<EffectLight> m_EffectLights;
    int32_t m_SpotEnabled = 0;
    float m_Spot[4] = {-0.98f, 20.0f, 40.0f, 50.0f};
    float m_Clamp1 = 0.8f;
    float m_Clamp2 = 0.8f;
    float m_ClampTarget = 0.8f;
    float m_ClampPrevious = 0.8f;
    float m_ClampRemaining = 30.0f;
    float m_ClampTotal = 30.0f;
    float m_ClampCurrent = 0.8f;
    float m_DualParaboloidScale = 1.0f;
    float m_SpecularScale = 1.0f;
    float m_BGRGBScale = 1.0f;
    float m_EntityDirection[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float m_EntityColourA[3] = {0.4f, 0.3f, 0.3f};
    float m_EntityColourB[3] = {0.3f, 0.3f, 0.4f};
};

// The live manager, or null.
extern CLightMgr* g_CLightMgr;
