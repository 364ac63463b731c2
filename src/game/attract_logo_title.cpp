// The logo and title modes of the attract loop, and the ending screen.
#include "app/frame_timer.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/attract_tasks.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "game/sprite_image_swap.h"
#include "render/light_mgr.h"
#include "render/background/sofdec_mgr.h"
#include "scenegfx/system/ka_system.h"
#include "sound/sound_mgr.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr int32_t kLogoSlot = 72;
constexpr uint32_t kLogoSprite = 0x2005F;
// The logo image of languages 1-6.
constexpr uint32_t kLogoLanguageSprites[6] = {0x1A0C1D, 0x200C1D, 0x1E0C1D, 0x240C1D, 0x260C1D, 0x220C1D};
// These are frames of the slot's animation, not elapsed time, so the messages keep step with the
// picture.
constexpr float kLogoSecondMessageFrame = 240.0f;
constexpr float kLogoThirdMessageFrame = 450.0f;

constexpr int32_t kTitleSlotTop = 73;
constexpr int32_t kTitleSlotBottom = 74;
constexpr int32_t kTitleSlotGlow = 625;
constexpr int32_t kTitleBgmCue = 1;
constexpr float kTitleBgmVolume = 1.1f;
constexpr int32_t kTitleSound = 0xA0000;
constexpr float kTitleSoundVolume = 1.9f;
constexpr int32_t kEndingScreenRequest = 8;

CEndingScreen* g_EndingScreen = nullptr;

}  // namespace

CLogo::CLogo(MlTask* parent) : MlTask(parent) {
    CreditMgr_SetDisplayVisible(1);
    PanelMgr_PlayLedPattern(LED_PATTERN_ADV_LOGO);
    A2dMgr_CreateSlot(kLogoSlot, 0x20000, 7, 0);
    const int32_t language = GameSetting_GetLanguage();
    // Languages 1 to 6 use table entries 0 to 5, so language 3 takes 0x1E0C1D; any other value
    // keeps the sprite's own image.
    if (language >= 1 && language <= 6) SpriteImageSwap(kLogoSprite, kLogoLanguageSprites[language - 1]);
}

CLogo::~CLogo() { A2dMgr_ReleaseSlot(kLogoSlot); }

// Sends the first logo message once. Main waits for the flag set here, so values 3 and 4 cannot go
// out before value 1.
void CLogo::Pre() {
    if (m_Ready) return;
    ShellMgr_SendByte(GAME_MSG_ATTRACT_LOGO, 1);
    m_Ready = true;
}

void CLogo::Main() {
    if (!m_Ready) return;
    const float frame = A2dMgr_GetFrame(kLogoSlot);
    if (m_Step == 0 && frame >= kLogoSecondMessageFrame) {
        ShellMgr_SendByte(GAME_MSG_ATTRACT_LOGO, 3);
        m_Step = 1;
    }
    // This is not an else branch: if the animation jumps past frame 450 in one step, both messages
    // go out in the same call, still in order.
    if (m_Step == 1 && frame >= kLogoThirdMessageFrame) {
        ShellMgr_SendByte(GAME_MSG_ATTRACT_LOGO, 4);
        m_Step = 2;
    }
    if (A2dMgr_IsEnded(kLogoSlot)) ModeCtrl_AdvanceToNext();
}

CTitle::CTitle(MlTask* parent) : CAttractMovieTask(parent) {
    SoundMgr_StopAll(1);
    PanelMgr_PlayLedPattern(LED_PATTERN_ADV_TITLE);
    // A waiting credit entry skips the movie; state 1 lets the first Pre build the title at once.
    if (ModeCtrl_GetCreditEntry() != 0) {
        m_State = 1;
    } else {
        m_State = 0;
        SofdecMgr_Open(kAttractMovieSlot, kAttractMovieTitle, 0, 0, 0);
        SofdecMgr_Start(kAttractMovieSlot);
    }
    SoundMgr_PlayBGM(kTitleBgmCue, 0.0f, 0.0f, 0.0f, false);
    SoundMgr_SetBGMVolume(kTitleBgmVolume);
    ShellMgr_SendByte(GAME_MSG_ATTRACT_VIDEO, 9);
}

CTitle::~CTitle() {
    SoundMgr_StopBGMNow();
    ModeCtrl_SetCreditEntry(0);
    // Pre may not have created these slots yet if the mode ends during the movie; they are
    // released all the same. The base destructor then stops the movie layer.
    for (int32_t slot : {kTitleSlotTop, kTitleSlotBottom, kTitleSlotGlow}) A2dMgr_ReleaseSlot(slot);
}

// Waits in state 0 while the movie plays, then builds the title once. The end of the movie leaves
// the music running, while a credit entry cuts both movie and music.
void CTitle::Pre() {
    if (m_State == 0) {
        if (SofdecMgr_IsPlaying(kAttractMovieSlot) == 0) {
            SofdecMgr_StopLayer(kAttractMovieSlot);
            m_State = 1;
        } else if (ModeCtrl_GetCreditEntry() != 0) {
            SofdecMgr_StopLayer(kAttractMovieSlot);
            m_State = 1;
            SoundMgr_StopBGMNow();
        } else {
            return;
        }
    }
    if (m_Ready) return;
    A2dMgr_CreateSlot(kTitleSlotTop, 0x20000, 1, 0);
    A2dMgr_CreateSlot(kTitleSlotBottom, 0x20000, 1, 0);
    A2dMgr_CreateSlot(kTitleSlotGlow, 0x20000, 28, 0);
    A2dMgr_SetSpeed(kTitleSlotGlow, 0.5f);
    A2dMgr_PlayFrames(kTitleSlotGlow, 0.0f, 29.0f);
    // Needed when the constructor already found the credit entry: the branch above was skipped
    // then, but the music had been started.
    if (ModeCtrl_GetCreditEntry() != 0) SoundMgr_StopBGMNow();
    ModeCtrl_SetCreditEntry(0);
    SoundMgr_PlaySE(kTitleSound, kTitleSoundVolume);
    ShellMgr_SendByte(GAME_MSG_ATTRACT_LOGO, 2);
    m_Ready = true;
}

void CTitle::Main() {
    if (!m_Ready) return;
    // States 1, 2 and 3 are handled in separate calls: start the hold, count its 600 frames down,
    // then wait for the out-animation. Nothing here leaves state 3, so the request to move on
    // repeats while the task lives.
    if (m_State == 1) {
        m_State = 2;
        m_Hold = kTitleHoldFrames;
    } else if (m_State == 2) {
        if (m_Hold > 0.0f) m_Hold -= FrameTimer_GetDeltaNOGS();
        if (m_Hold <= 0.0f) {
            // The ranges run backwards, 30 to 0 and 80 to 50, so the top slot dropping below frame
            // 1 marks the end.
            A2dMgr_PlayFrames(kTitleSlotTop, 30.0f, 0.0f);
            A2dMgr_PlayFrames(kTitleSlotBottom, 80.0f, 50.0f);
            m_State = 3;
        }
        return;
    }
    // An empty slot (no 2D data) has no out-animation to wait for.
    if (m_State == 3 && (!A2dMgr_IsSlotUsed(kTitleSlotTop) || A2dMgr_GetFrame(kTitleSlotTop) < 1.0f))
        ModeCtrl_AdvanceToNext();
}

CEndingScreen::CEndingScreen(MlTask* parent) : MlTask(parent) {
    // Registers itself as the current screen, so that EndingScreen_Finish can reach it without a
    // pointer.
    g_EndingScreen = this;
    m_Finish = 0;
    SoundMgr_StopAll(0);
    const float black[3] = {0.0f, 0.0f, 0.0f};
    KaSetClearColor(black);
    m_Ready = true;
}

CEndingScreen::~CEndingScreen() {
    // A newer ending screen may have taken the pointer already, and it must stay registered.
    if (g_EndingScreen == this) g_EndingScreen = nullptr;
}

void CEndingScreen::Main() {
    // Idles until Finish raises the flag, then sends the request and ends the task itself.
    if (!m_Ready || m_Finish == 0) return;
    GmMgr_Request(kEndingScreenRequest);
    Kill();
}

MlTask* EndingScreen_Create(MlTask* parent) { return new CEndingScreen(parent); }

void EndingScreen_Finish() {
    if (g_EndingScreen != nullptr) g_EndingScreen->Finish();
}

MlTask* CLogo_Create(MlTask* parent) { return new CLogo(parent); }
MlTask* CTitle_Create(MlTask* parent) { return new CTitle(parent); }
