// CShadowMgr: the task behind the shadow free functions. Disabled until a receiver first
// enables a map; the first active Main creates the four caster targets (channels 2-5); every
// Main then places each enabled cascade's shadow camera from the scene's parallel light and the
// game camera (slot 9) and publishes the depth textures, texture matrices and colours to
// channel 11's receiver records, map-major within each cascade.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "render/light/shadow_mgr.h"
#include "scenegfx/post/ka_post_shader.h"
#include "xw/math/xw_math_types.h"

class KaCamera;
class KaTextureSurface;

struct ShadowMapRecord {
    int32_t enabled;
    int32_t cascadeCount;
    XwMatrix lightView;
    XwMatrix lightProjection;
    XwMatrix textureMatrix[kShadowCascadeSlots];
    float direction[4];  // the direction the light travels
    float farZ;
    float nearZ;
    float colour[3];
};

class CShadowMgr : public MlTask, public ShadowMgrTarget {
public:
    explicit CShadowMgr(MlTask* parent);
    ~CShadowMgr() override;

    void Main() override;
    void Draw() override {}

    void ResetMap(int32_t map) override;
    int32_t EnableMap(int32_t map, int32_t count) override;
    int32_t IsMapEnabled(int32_t map) override;
    int32_t GetCascadeCount(int32_t map) override;
    KaEnv* GetCasterEnv(int32_t map, int32_t cascade) override;
    void BeginCasterPass(KaEnv* env) override;
    void EndCasterPass(KaEnv* env) override;
    void BeginReceive(KaEnv* env) override;
    void EndReceive(KaEnv* env) override;
    void SetOrthoWindow(int32_t map, float window, float distance, int32_t cascade) override;
    void SetColor(float r, float g, float b) override;
    void SetupFromLight(const ShadowLightRecord& light, int32_t map, int32_t cascade) override;

    // 0, -2 (a compile failed) or -3 (a shader could not be created).
    int32_t CreateDisplayShaders();
    // A 256 x 256 thumbnail of the texture on channel 73: column from the left, row upwards from
    // the bottom edge of the display, one pixel apart. KaPrimEnd's result.
    int32_t DisplayMap(int32_t row, int32_t column, KaTextureSurface* texture);
    void ReleaseDisplayShaders();

    bool IsDisabled() const { return m_Disabled != 0; }
    bool TargetsReady() const { return m_TargetsReady != 0; }
    uint32_t GetReceiveFlags() const { return m_ReceiveFlags; }
    const ShadowMapRecord& GetMap(int32_t map) const { return m_Maps[map]; }
    const KaPostShader& GetDisplayProgram(int32_t index) const { return m_Display[index]; }
    // The orthographic window of a cascade, in world units.
    float GetWindow(int32_t map, int32_t cascade) const { return m_Window[map][cascade]; }

private:
    void UpdateReceiveFlags(int32_t map);
    void SetupScreen(int32_t map, int32_t cascade, float window);
    void InitTargets();
    // The shadow camera looks along direction at a focus distance units in front of the game
    // camera, from backOff units back along the light.
    void PlaceParallelCamera(KaCamera* shadowCamera, KaCamera* gameCamera, const float direction[4],
                             int32_t cascade);
    void OrthoProjection(XwMatrix* out, int32_t map, int32_t cascade, float nearZ, float farZ) const;
    void Publish();

    int32_t m_Disabled = 1;
    int32_t m_TargetsReady = 0;
    uint32_t m_ReceiveFlags = 0;
    ShadowMapRecord m_Maps[kShadowMapCount];
    float m_Window[kShadowMapCount][kShadowCascadeSlots];
    KaPostShader m_Display[2];
};

// Null while no manager exists.
CShadowMgr* ShadowMgr_Get();
