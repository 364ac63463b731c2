// The movie tasks of the attract loop: the common movie watch, the trailer, the tutorial and the
// demo movies.
#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/attract_tasks.h"
#include "game/game_setting.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "game/sprite_image_swap.h"
#include "render/light_mgr.h"
#include "render/background/sofdec_mgr.h"
#include "scenegfx/system/ka_system.h"
#include "sound/sound_mgr.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

// Both counters outlive the tasks: CDemo's constructor advances the index and CTutorial's
// destructor flips the variant.
int32_t g_AttractDemoIndex = 0;
int32_t g_AttractTutorialVariant = 0;

constexpr int32_t kTutorialCaptionSlot = 75;
constexpr int32_t kTutorialMovieVolume = -57;

struct TutorialSoundMark {
    float frame;
    int32_t cue;
};
// The frames belong to the caption animation and must ascend, because CTutorial::Main looks at
// just the next mark: a smaller frame placed after a larger one would have to wait for the larger.
constexpr TutorialSoundMark kTutorialSoundMarks[] = {
    {105, 0xA005C},  {165, 0xA0047},  {240, 0xA0047},  {315, 0xA0047},  {390, 0xA005C},
    {2001, 0xA005C}, {2227, 0xA005C}, {2296, 0xA0046}, {2356, 0xA0046},
};
constexpr int32_t kTutorialSoundMarkCount = static_cast<int32_t>(sizeof(kTutorialSoundMarks) / sizeof(kTutorialSoundMarks[0]));

void AttractOpenMovie(int32_t movie) { SofdecMgr_Open(kAttractMovieSlot, movie, 0, 0, 0); }

void AttractClearBlack() {
    const float black[3] = {0.0f, 0.0f, 0.0f};
    KaSetClearColor(black);
}

}  // namespace

// The order matters, since CTutorial swaps a leading part of this list: 1 entry for language 0,
// all 10 for language 1 and the first 7 for the others.
const uint32_t kTutorialCaptionSprites[kTutorialCaptionCount] = {
    0x2005C,                                              // every language
    0x2005A, 0x20060, 0x20061, 0x20062, 0x20063, 0x20065,  // languages other than 0
    0x2005B, 0x2005D, 0x2005E,                            // language 1
};

// Hands out a reference to a static table, so what a caller writes stays and is used by the next
// CTutorial. At the start just positions 7 to 9 of language 1 have sources, matching the last row
// of the sprite list.
TutorialCaptionTable& Tutorial_CaptionImages() {
    static TutorialCaptionTable table = {
        {}, {0, 0, 0, 0, 0, 0, 0, 0x1A0C81, 0x1A0C83, 0x1A0C84}, {}, {}, {}, {}, {},
    };
    return table;
}

int32_t Attract_GetDemoIndex() { return g_AttractDemoIndex; }
int32_t Attract_GetTutorialVariant() { return g_AttractTutorialVariant; }
void Attract_ResetCounters() { g_AttractDemoIndex = g_AttractTutorialVariant = 0; }

CAttractMovieTask::CAttractMovieTask(MlTask* parent) : MlTask(parent) {
    LightMgr_Create(this);
    ModeCtrl_ApplyLights();
    CreditMgr_SetDisplayVisible(1);
}

// Runs after a derived destructor's body, so the derived tasks need not stop the movie layer
// themselves.
CAttractMovieTask::~CAttractMovieTask() {
    SofdecMgr_StopLayer(kAttractMovieSlot);
    LightMgr_ResetAll();
}

void CAttractMovieTask::EndMode() { ModeCtrl_AdvanceToNext(); }

// Repeats the start call on each frame until WatchMovieEnd has seen the movie playing.
void CAttractMovieTask::RequestPlay() {
    if (!m_MovieStarted) SofdecMgr_Start(kAttractMovieSlot);
}

// A silent slot counts as the movie's end only after playback has been seen. Without
// m_MovieStarted, the frames before playback begins would end the mode at once.
void CAttractMovieTask::WatchMovieEnd() {
    if (SofdecMgr_IsPlaying(kAttractMovieSlot) != 0) {
        m_MovieStarted = true;
    } else if (m_MovieStarted) {
        EndMode();
    }
    // Time also runs before playback begins, so a movie that does not start still ends the mode at
    // the limit.
    m_Elapsed += FrameTimer_GetDeltaGS();
    if (m_Elapsed > kAttractMovieTimeLimit) EndMode();
}

CTrailer::CTrailer(MlTask* parent, int32_t stopArgument) : CAttractMovieTask(parent) {
    AttractClearBlack();
    SofdecMgr_StopLayer(kAttractMovieSlot);
    SoundMgr_StopAll(stopArgument);
    AttractOpenMovie(kAttractMovieTrailer);
}

void CTrailer::Main() {
    RequestPlay();
    WatchMovieEnd();
}

// Keeps its own copy of the variant, so the movie, message and captions agree for the whole life
// of the task.
CTutorial::CTutorial(MlTask* parent) : CAttractMovieTask(parent), m_Variant(g_AttractTutorialVariant) {
    SofdecMgr_StopLayer(kAttractMovieSlot);
    AttractOpenMovie(m_Variant == 0 ? kAttractMovieTrailer : kAttractMovieHowToPlay);
    SofdecMgr_SetVolume(kAttractMovieSlot, kTutorialMovieVolume);
    CreditMgr_SetDisplayVisible(1);
    PanelMgr_PlayLedPattern(LED_PATTERN_ADV_MOVIE);
    const int32_t language = GameSetting_GetLanguage();
    if (language >= 0 && language < kTutorialLanguageCount) {
        const int32_t captions = language == 0 ? 1 : language == 1 ? kTutorialCaptionCount : 7;
        for (int32_t i = 0; i < captions; ++i) {
            const uint32_t source = Tutorial_CaptionImages()[language][i];
            // With the starting table, language 1 swaps entries 7 to 9 and leaves the first seven
            // sprites as they are.
            if (source != 0) SpriteImageSwap(kTutorialCaptionSprites[i], source);
        }
    }
    ShellMgr_SendByte(GAME_MSG_ATTRACT_VIDEO, m_Variant == 0 ? 7 : 8);
    if (m_Variant == 1) FrameCapture_Request("how_to_play", 60);
}

CTutorial::~CTutorial() {
    A2dMgr_ReleaseSlot(kTutorialCaptionSlot);
    // Flipped on destruction, so the next visit shows the other movie even if this one was cut
    // short.
    g_AttractTutorialVariant = g_AttractTutorialVariant == 0 ? 1 : 0;
}

void CTutorial::Pre() {
    if (JobMgr_GetPendingCount() == 0) m_Ready = true;
}

void CTutorial::Main() {
    // Returning here also skips WatchMovieEnd, so the time limit and the sound marks stand still
    // as well.
    if (!m_Ready || !g_CPauseMgr.IsRunning(3)) return;
    // This branch repeats until WatchMovieEnd has noted playback; the marks are looked at from the
    // following call on.
    if (!m_MovieStarted) {
        RequestPlay();
        if (m_Variant == 1) A2dMgr_CreateSlot(kTutorialCaptionSlot, 0x20000, 7, 0);
    } else if (m_Variant == 1 && m_NextMark < kTutorialSoundMarkCount) {
        // One mark per frame, so a step over several marks plays them on the following frames.
        const TutorialSoundMark& mark = kTutorialSoundMarks[m_NextMark];
        if (A2dMgr_GetFrame(kTutorialCaptionSlot) >= mark.frame) {
            SoundMgr_PlaySE(mark.cue, 1.0f);
            ++m_NextMark;
        }
    }
    WatchMovieEnd();
}

// One index picks everything: index 4 shows the stage 3 LED pattern, sends 5, opens movie 5 and
// leaves 5 for the next demo. After index 5 the counter wraps to 0.
CDemo::CDemo(MlTask* parent) : CAttractMovieTask(parent) {
    const int32_t index = g_AttractDemoIndex;
    SoundMgr_StopAll(1);
    PanelMgr_PlayLedPattern(index <= 1 ? LED_PATTERN_STAGE1 : index <= 3 ? LED_PATTERN_STAGE2 : LED_PATTERN_STAGE3);
    ShellMgr_SendByte(GAME_MSG_ATTRACT_VIDEO, index + 1);
    AttractOpenMovie(kAttractMovieFirstDemo + index);
    g_AttractDemoIndex = (index + 1) % kAttractDemoCount;
}

void CDemo::Main() {
    RequestPlay();
    WatchMovieEnd();
    const int32_t limit = ModeCtrl_GetModeFrameLimit(-1);
    // A second limit set by the mode, where 0 means none. WatchMovieEnd has already added this
    // frame to m_Elapsed.
    if (limit != 0 && m_Elapsed > static_cast<float>(limit)) EndMode();
}

MlTask* CTrailer_Create(MlTask* parent, int32_t argument) { return new CTrailer(parent, argument); }
MlTask* CTutorial_Create(MlTask* parent) { return new CTutorial(parent); }
MlTask* CDemo_Create(MlTask* parent) { return new CDemo(parent); }
