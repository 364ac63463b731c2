// The glare: the bright areas of the main image (channel 11, or the post-effect result in
// channel 38 while the post-effect manager is on) extracted into a 256 x 256 image, blurred by
// an eight-tap Gaussian horizontally and vertically, and composed with the main image into
// channel 34. Parameters move linearly over a number of frames; intensity 0 switches it off.
// Nothing in the game creates it.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/prim/ka_prim_batch.h"

struct GlareParams {
    float sigma;      // kernel width in texels of the 256 x 256 image; floored at 0.05
    float intensity;  // the eight weights add up to half of it; 0 or less switches the glare off
    float threshold;  // brightness threshold of the extraction
};

inline constexpr float kGlareSigmaFloor = 0.05f;

// Kernel weights exp(-(i + 0.5)^2 / (2 sigma^2)) scaled to add up to intensity / 2 (all 0 when
// the sum is not positive).
void GlareMgr_ComputeWeights(float sigma, float intensity, float weights[8]);
// The quad of w x h target pixels the full-screen passes draw.
void GlareMgr_MakeQuad(float w, float h, KaPrimVertexPCT quad[4]);
// Sets the rectangle, offset and aspect of a channel's screen and camera so that a quad of its
// target's pixels covers it. The aspect goes to the camera the channel is bound to.
void GlareMgr_FitChannel(int32_t channel, float w, float h);

class CGlareMgr : public MlTask {
public:
    explicit CGlareMgr(MlTask* parent);
    ~CGlareMgr() override;

    void Main() override;
    void Draw() override;

    void SetParams(GlareParams* params);
    void BindConstants();
    void StartTransition(const GlareParams* target, float frames);
    void On() { m_On = 1; }
    void Off() { m_On = 0; }
    void StopTransition() { m_TransitionActive = 0; }
    int32_t IsOn() const { return m_On; }
    int32_t IsTransitioning() const { return m_TransitionActive; }

    const GlareParams& GetCurrent() const { return m_Current; }
    const float* GetWeights() const { return m_Weights; }
    const KaPostShader& GetProgram(int32_t i) const { return m_Programs[i]; }

private:
    int32_t m_On = 0;
    int32_t m_TransitionActive = 0;
    float m_Elapsed = 0.0f;
    float m_Duration = 0.0f;
    GlareParams m_Start{};
    GlareParams m_Slope{};
    float m_Weights[8] = {};
    float m_TexelW = 0.0f, m_TexelW8 = 0.0f, m_TexelH = 0.0f, m_TexelH8 = 0.0f;
    KaPrimVertexPCT m_SmallQuad[4] = {};
    KaPrimVertexPCT m_FullQuad[4] = {};
    KaPostShader m_Programs[4];
    GlareParams m_Current{};
};

CGlareMgr* GlareMgr_Get();
void GlareMgr_Create(MlTask* parent);
void GlareMgr_BindConstants();
// A record (may be null) is applied first; then the glare draws and channel 11 gets a target at
// the display size.
void GlareMgr_On(GlareParams* params);
void GlareMgr_Off();
int32_t GlareMgr_IsOn();  // 0 without a manager
void GlareMgr_SetParams(GlareParams* params);
void GlareMgr_StartTransition(const GlareParams* target, float frames);
void GlareMgr_StopTransition();
int32_t GlareMgr_IsTransitioning();
// Copies the parameters in force and returns the on flag; 0 and out untouched without a manager.
int32_t GlareMgr_GetParams(GlareParams* out);
