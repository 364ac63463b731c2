// One selectable full-screen effect over the main image (channel 11): monochrome, sepia,
// solarization, posterization, Gaussian blur, depth of field, Laplacian or radial blur, written
// into channel 37 at the display size, or into channel 38 at channel 11's size while the glare
// is on (the glare reads it there). Nothing in the game creates it.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/prim/ka_prim_batch.h"

class KaEnv;

enum PEffectProgram : int32_t {
    PEFFECT_MONOCHROME = 0,
    PEFFECT_SEPIA,
    PEFFECT_SOLARIZATION,
    PEFFECT_POSTERIZATION,
    PEFFECT_GAUSS_H,
    PEFFECT_GAUSS_V,
    PEFFECT_DOF,
    PEFFECT_LAPLACIAN,
    PEFFECT_RADIAL_BLUR,
    PEFFECT_PROGRAM_COUNT
};

struct PEffectBlurParams {
    float sigma, strength;
};
struct PEffectDofParams {
    float sigma, d0, d1, d2, d3;  // view distances: blur starts at d0, sharp d1..d2, full blur at d3
};
struct PEffectRadialParams {
    float centerX, centerY, sampleDist, sampleStrength;
};

class CPEffectMgr : public MlTask {
public:
    explicit CPEffectMgr(MlTask* parent);
    ~CPEffectMgr() override;

    void Main() override;
    void Draw() override;

    void BindConstants();
    void On() { m_On = 1; }
    void Off() {
        m_On = 0;
        m_FadeActive = 0;
    }
    bool IsOn() const { return m_On != 0; }
    void SetEffect(int32_t index) {
        m_Effect = index;
        m_FadeActive = 0;
    }
    int32_t GetEffect() const { return m_Effect; }
    int32_t GetOutputChannel() const;
    void SetBlur(const PEffectBlurParams& params);
    void SetDepthOfField(PEffectDofParams* params);
    void FadeMonochrome(float from, float to, uint32_t frames);
    void StartRadialBlur(float distFrames, float distTarget, float strengthFrames, float strengthTarget,
                         float rateFrames, float rateTarget);
    void StopRadialBlur();
    bool IsFading() const { return m_FadeActive != 0; }
    bool IsRadialRunning() const { return m_RadialRunning != 0; }

    KaPostShader& GetProgram(int32_t i) { return m_Programs[i]; }

private:
    KaEnv* SelectOutput();
    void UpdateRadialBlur();
    void QueuePass(KaEnv* env, int32_t program, KaTextureSurface* input, const KaPrimVertexPCT* quad);
    void ResetRadial();

    int32_t m_On = 0;
    int32_t m_FadeActive = 0;
    float m_FadeFrom = 0.0f, m_FadeTo = 0.0f;
    float m_FadeElapsed = 0.0f;
    uint32_t m_FadeFrames = 0;
    KaPrimVertexPCT m_WorkQuad[4] = {};
    KaPrimVertexPCT m_MainQuad[4] = {};
    KaPrimVertexPCT m_DisplayQuad[4] = {};
    const KaPrimVertexPCT* m_OutputQuad = nullptr;
    int32_t m_RadialRunning = 0;
    float m_RadialDistTime = 0.0f, m_RadialStrengthTime = 0.0f;
    float m_RadialDistFrames = 0.0f, m_RadialStrengthFrames = 0.0f;
    float m_RadialDistTarget = 0.0f, m_RadialStrengthTarget = 0.0f;
    float m_RadialRateTime = 0.0f;
    float m_RadialRateFrames = 0.0f;
    float m_RadialRateTarget = 0.0f;
    KaPostShader m_Programs[PEFFECT_PROGRAM_COUNT];
    int32_t m_Effect = -1;
};

CPEffectMgr* PEffectMgr_Get();
void PEffectMgr_Create(MlTask* parent);
void PEffectMgr_BindConstants();
void PEffectMgr_On();
void PEffectMgr_Off();
bool PEffectMgr_IsOn();  // false without a manager
// -1 without a manager; 38 while the glare is on, else 37.
int32_t PEffectMgr_GetOutputChannel();
void PEffectMgr_SetEffect(int32_t index);
// A sigma of 0 or below takes the glare's floor.
void PEffectMgr_SetBlur(const PEffectBlurParams* params);
// The distances are floored at 1 and put in order (each 0.01 past the one before), written back.
void PEffectMgr_SetDepthOfField(PEffectDofParams* params);
void PEffectMgr_SetMonochromeRate(float rate);
void PEffectMgr_SetSepiaRate(float rate);
void PEffectMgr_SetPosterizationDivs(float divs);
void PEffectMgr_SetSolarization(float first, float second, float third);
void PEffectMgr_SetRadialBlurParams(const PEffectRadialParams* params);
void PEffectMgr_FadeMonochrome(float from, float to, uint32_t frames);
void PEffectMgr_StartRadialBlur(float distFrames, float distTarget, float strengthFrames, float strengthTarget,
                                float rateFrames, float rateTarget);
void PEffectMgr_StopRadialBlur(float, float);
