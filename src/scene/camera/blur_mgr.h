// CBlurMgr: blurs the whole game picture by a level between 0 and 1. Channel 11's picture goes
// through the "Blur" shaders into channel 6, which is then laid over channel 11 with the level as
// alpha. The level moves toward a target at a set speed and can drop to 0 after a set time.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "scenegfx/post/ka_post_shader.h"

class CBlurMgr : public MlTask {
public:
    explicit CBlurMgr(MlTask* parent);
    ~CBlurMgr() override;

    void Main() override;
    void Draw() override;

    void SetLevel(float level) { m_Level = m_TargetLevel = level; }
    void SetTarget(float target, float speed) {
        m_TargetLevel = target;
        m_Speed = speed;
    }
    void SetTimer(float frames) {
        m_Timed = 1;
        m_Duration = frames;
    }
    float GetLevel() const { return m_Level; }
    float GetTargetLevel() const { return m_TargetLevel; }
    int32_t IsTimed() const { return m_Timed; }
    const KaPostShader& GetShaderProgram() const { return m_Shader; }

private:
    float m_Level = 0.0f;
    float m_TargetLevel = 0.0f;
    float m_Speed = 0.1f;
    int32_t m_Timed = 0;
    float m_Duration = 0.0f;
    float m_Elapsed = 0.0f;
    KaPostShader m_Shader{};
};

// Creates the blur task under the parent unless one exists.
void BlurMgr_Create(MlTask* parent);
// The blur task, or null.
CBlurMgr* BlurMgr_Get();
// Each does nothing without the task.
void BlurMgr_SetLevel(float level);
void BlurMgr_SetTarget(float target, float speed);
void BlurMgr_SetTimer(float frames);
