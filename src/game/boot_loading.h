// The boot task (mode 0) that loads the game's resident data over many frames behind a text
// loading screen, and the error task (mode 10).
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class CModeCtrl;
class KaEnv;

inline constexpr int32_t BOOT_DONE = -1;
inline constexpr int32_t BOOT_TEXT_COLUMNS = 80;
inline constexpr int32_t BOOT_SHADER_SETTLE_FRAMES = 10;
inline constexpr int32_t BOOT_SPRITE_SWAP_COUNT = 53;

struct BootSpriteSwap {
    uint32_t target;
    uint32_t source;
};
extern const BootSpriteSwap kChineseSpriteSwap[BOOT_SPRITE_SWAP_COUNT];

// What the boot asks of its neighbours (shaders, compositor, 2D scenes, sprite sets); the
// default forwards to them, tests install their own.
class BootLoadingHooks {
public:
    virtual ~BootLoadingHooks() = default;
    // True when every shader variant is prepared; the fraction done 0..1.
    virtual bool GetShaderProgress(float* fraction);
    virtual void PrepareShaderVariants();
    virtual bool CompositorExists();
    virtual void CreateCompositor(MlTask* parent);
    virtual void AddTechnique(int32_t technique);
    virtual void ResetTechniques();
    virtual void LoadScene(uint32_t scene);
    virtual bool IsSceneLoading(uint32_t scene);
    virtual void RequestSpriteSet(uint32_t set);
    virtual bool IsSpriteSetLoading(uint32_t set);
    virtual void SwapSpriteImage(uint32_t target, uint32_t source);
    // This frame draws the loading screen the screen shows already: the frame end leaves the
    // screen as it is (on a software rasteriser, presenting a picture costs a frame's copy).
    virtual void HoldPicture();
};
// Null restores the default.
void BootLoading_SetHooks(BootLoadingHooks* hooks);
// True while the default (the neighbours themselves) is installed.
bool BootLoading_HooksAreDefault();

// Frames the boot waits in one state before it reports, once, what is still pending.
inline constexpr int32_t BOOT_WAIT_REPORT_FRAMES = 1800;

// One step of the boot: returns the next state, BOOT_DONE when booting is finished.
int32_t BootLoadingStep(int32_t state);
// The loading screen's figures, for tests.
int32_t BootLoading_GetProgress();
int32_t BootLoading_GetTextRows();

class CJvsCon : public MlTask {
public:
    explicit CJvsCon(MlTask* parent);
    void Pre() override;
    int32_t GetState() const { return m_State; }
    int32_t GetFrame() const { return m_Frame; }

private:
    int32_t m_Frame = 0;
    int32_t m_State = 0;
};

class CJvsErr : public MlTask {
public:
    explicit CJvsErr(MlTask* parent);
    void Pre() override;
    void Main() override;
    void Draw() override;
    float GetElapsed() const { return m_Elapsed; }

private:
    float m_Elapsed = 0.0f;
    KaEnv* m_Env = nullptr;
};
