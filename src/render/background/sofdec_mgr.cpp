/*
 * Plays one full-screen movie slot and composes its picture on a quad in the movie channel. Play
 * opens the file and lays out the quad. Main moves the slot from opening through ready to playing,
 * once the player has loaded and RequestStart has been called. Draw queues a black backdrop, the
 * picture or both, according to that state. Main and Draw share m_Slot and the shader programs.
 * Play must come before RequestStart, because it clears the request.
 */
#include "render/background/sofdec_mgr.h"

#include <cmath>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/base/vo_debug.h"
#include "game/game_setting.h"
#include "game/layout_screen.h"
#include "game/mode_ctrl.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/background/sofdec_player.h"
#include "render/render_channel_services.h"
#include "render/shader/shader_program_compile.h"
#include "render/shader_program_load.h"
#include "scene/shader/shader_program.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "xw/device/xw_device.h"

namespace {

CSofdecMgr* g_SofdecMgr = nullptr;

constexpr const char* kSofdecMovieNames[kSofdecMovieCount] = {
    "kv2_mov_trailer.sfd", "kv2_mov_demo_01.sfd", "kv2_mov_demo_02.sfd",
    "kv2_mov_demo_03.sfd", "kv2_mov_demo_04.sfd", "kv2_mov_demo_05.sfd",
    "kv2_mov_demo_06.sfd", "kv2_mov_tutorial_htp.sfd", "kv2_mov_title.sfd",
};
constexpr const char* kSofdecPixelShaders[3] = {"YUVCompose", "YUVComposeAlphFull", "YUVComposeLumiBlack"};
constexpr SofdecStartRecord kSofdecStartRecord{0x1E00000, 5, 1, 17, 3, 0, 0};
constexpr int32_t kSofdecAdvertiseVolumes[5] = {0, -60, -144, -288, -960};

bool SofdecFrameReady(const SofdecPlayer* player) { return (player->LoadFlags() & kSofdecPlayerFrameReady) != 0; }

}  // namespace

const char* SofdecMgr_GetMovieName(int32_t index) {
    return index >= 0 && index < kSofdecMovieCount ? kSofdecMovieNames[index] : nullptr;
}

CSofdecMgr* SofdecMgr_Get() { return g_SofdecMgr; }

int32_t SofdecMgr_TrackForLanguage(int32_t twoTrack, int32_t language) {
    return twoTrack != 0 && language == 0 ? 1 : 0;
}

int32_t SofdecMgr_AdvertiseVolume(int32_t setting, bool soundPresent) {
    // Settings outside the table (a damaged settings file) play at the table's first entry.
    const int32_t x = setting >= 0 && setting < 5 ? kSofdecAdvertiseVolumes[setting] : kSofdecAdvertiseVolumes[0];
    // The table value is turned into a gain and back: -60 gives 10^(-0.125), about 0.75, and 480 *
    // log10 of that is about -60 again. Without sound the gain is 0, which has no finite
    // logarithm, so that case goes straight to -960.
    const double gain = std::pow(10.0, x / 480.0) * (soundPresent ? 1.0 : 0.0);
    double volume = gain > 0.0 ? 48.0 * 10.0 * std::log10(gain) : -960.0;
    if (volume < -960.0) volume = -960.0;
    return static_cast<int32_t>(volume);
}

CSofdecMgr::CSofdecMgr(MlTask* parent) : MlTask(parent) {
    for (KaPostShader& program : m_Programs) ShaderProgram::Clear(&program);
    for (int32_t i = 0; i < 3; ++i) {
        KaPostShader& program = m_Programs[i];
        ShaderProgram_LoadVertexShader(&program, "YUVCompose", "main", nullptr);
        ShaderProgram_LoadPixelShader(&program, kSofdecPixelShaders[i], "main", nullptr);
        if (program.pixelConstants != nullptr) program.pixelHandles[0] = program.pixelConstants->GetConstantByName(nullptr, "Alpha");
        program.pixelValues[0] = 1.0f;
        // The vertex stage maps the quad's layout pixels onto the target.
        if (program.vertexConstants != nullptr) {
            program.vertexHandles[0] = program.vertexConstants->GetConstantByName(nullptr, "ScreenWidth");
            program.vertexHandles[1] = program.vertexConstants->GetConstantByName(nullptr, "ScreenHeight");
        }
    }
    uint32_t w = 0, h = 0;
    const int32_t aspect = App_GetLayoutScreenSize(&w, &h);
    // A negative offset means bars: a 1920 x 1200 layout gives (1080 - 1200) / 2 = -60, and a 1920
    // x 1080 one gives 0. The margin is 60 for both.
    if (aspect != 1 && w != 0) m_LetterboxOffset = (1080.0f - 1920.0f / float(w) * float(h)) * 0.5f;
    m_LetterboxMargin = float(w) / 1920.0f * 120.0f * 0.5f;
    g_SofdecMgr = this;
}

CSofdecMgr::~CSofdecMgr() {
    ReleasePlayer();
    // Unbinds the shaders from the device before the programs that own them are released.
    if (IDirect3DDevice9* device = xwGetDevice()) {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
    for (KaPostShader& program : m_Programs) ShaderProgram::Release(&program);
    if (g_SofdecMgr == this) g_SofdecMgr = nullptr;
}

void CSofdecMgr::ReleasePlayer() {
    if (m_Slot.player != nullptr) m_Slot.player->Release();
    m_Slot.player = nullptr;
}

// A bad slot or index is refused before the current movie is touched, but a file that fails to
// open has already cost the old one and leaves the slot idle. Fade settings are not reset, so a
// fade set before Play carries over.
int32_t CSofdecMgr::Play(int32_t slot, int32_t index, int32_t loop, int32_t layoutMode, int32_t twoTrack) {
    if (slot != 0 || index < 0 || index >= kSofdecMovieCount) return 0;
    ReleasePlayer();
    SofdecPlayer* player = SofdecPlayer_Open(kSofdecMovieDirectory, kSofdecMovieNames[index]);
    if (player == nullptr) {
        VoPrintWarning("SofdecMgr: movie \"%s\" could not be opened", kSofdecMovieNames[index]);
        m_Slot.state = SOFDEC_IDLE;
        return 0;
    }
    const float position[4] = {0.0f, 0.0f, -1.0f, 1.0f};
    player->SetDisplay(RenderChannel_GetEnv(kSofdecMovieChannel), 0xFFFF, position);
    m_Slot.player = player;
    m_Slot.twoTrack = twoTrack;
    m_Slot.loop = loop;
    m_Slot.state = SOFDEC_OPENING;
    m_Slot.startRequest = 0;
    m_Slot.pause = 0;
    m_Slot.playlist[0] = index;
    m_Slot.playlistCount = 1;
    // The size is captured here for the shader constants and the quad, so a later change of layout
    // shows only at the next Play.
    uint32_t w = 0, h = 0;
    App_GetLayoutScreenSize(&w, &h);
    const float W = float(w), H = float(h);
    for (KaPostShader& program : m_Programs) {
        program.vertexValues[0] = W;
        program.vertexValues[1] = H;
    }
    // g moves the top edge up and the bottom edge down, so negative values leave bars. At 1920 x
    // 1200, mode 1 has g = -60 and the picture spans y 60 to 1140; mode 2 adds the margin, so g =
    // -120 and it spans 120 to 1080.
    const float g = layoutMode == 0 ? 0.0f : layoutMode == 1 ? m_LetterboxOffset : m_LetterboxOffset - m_LetterboxMargin;
    m_Slot.quadCoversTarget = g >= 0.0f ? 1 : 0;
    for (int32_t i = 0; i < 4; ++i) {
        const bool right = (i & 1) != 0, bottom = (i & 2) != 0;
        m_Slot.quad[i] = {right ? W : 0.0f, bottom ? H + g : -g, -2.0f, right ? 1.0f : 0.0f, bottom ? 1.0f : 0.0f,
                          0xFFFFFFFFu};
    }
    return 1;
}

// Only notes the request; UpdateSlot acts on it when the player is ready. It may therefore come
// while the file is still opening. It also lifts the slot's own pause.
int32_t CSofdecMgr::RequestStart(int32_t slot) {
    if (slot != 0) return 0;
    m_Slot.startRequest = 1;
    m_Slot.pause = 0;
    return 1;
}

int32_t CSofdecMgr::IsPlaying(int32_t slot) const {
    if (slot != 0 || m_Slot.player == nullptr) return 0;
    if (m_Slot.state == SOFDEC_OPENING || m_Slot.state == SOFDEC_READY) return 1;
    if (m_Slot.state != SOFDEC_PLAYING) return 0;
    // Before its first picture the player knows neither the frame number nor the file's frame
    // count (both read 0, which would look like the last frame): the movie is still starting.
    if (!SofdecFrameReady(m_Slot.player)) return 1;
    // A last file of 900 frames ends at frame 899, or at time 930 if the frame number never gets
    // there. An earlier file has until time 1200, which leaves the player room to move on to the
    // next.
    const float n = float(m_Slot.player->GetFrameCount());
    if (m_Slot.playlistPosition >= m_Slot.playlistCount - 1) {
        if (float(m_Slot.player->GetFrameNumber()) >= n - 1.0f || m_Slot.time >= n + 30.0f) return 0;
    }
    return m_Slot.time >= n + 300.0f ? 0 : 1;
}

float CSofdecMgr::GetFrame(int32_t slot) const {
    if (slot != 0 || m_Slot.player == nullptr || m_Slot.state != SOFDEC_PLAYING) return -1.0f;
    return float(m_Slot.player->GetFrameNumber());
}

int32_t CSofdecMgr::Close(int32_t slot) {
    if (slot != 0) return 0;
    ReleasePlayer();
    m_Slot.state = SOFDEC_IDLE;
    m_Slot.startRequest = 0;
    m_Slot.fadeMode = 0;
    m_Slot.playlistCount = 0;
    m_Slot.playlistPosition = 0;
    return 1;
}

// Sets the starting alpha at once. UpdateFade then compares both times with the slot's time, which
// restarts with each file in the playlist.
void CSofdecMgr::SetFade(int32_t slot, int32_t mode, float startTime, float endTime) {
    if (slot != 0) return;
    m_Slot.fadeMode = mode;
    m_Slot.fadeStart = startTime;
    m_Slot.fadeEnd = endTime;
    if (mode == 1) m_Slot.alpha = 0.0f;
    if (mode == 2) m_Slot.alpha = 1.0f;
}

// A volume set with no player is lost, and outside game mode BeginPlayback replaces one set while
// the file was opening.
void CSofdecMgr::SetVolume(int32_t slot, int32_t volume) {
    if (slot == 0 && m_Slot.player != nullptr) m_Slot.player->SetVolume(volume);
}

void CSofdecMgr::QueueMovie(int32_t slot, int32_t index) {
    if (slot != 0 || index < 0 || index >= kSofdecMovieCount || m_Slot.player == nullptr) return;
    // Keeps the write below inside the fixed playlist array. IsPlaying relies on the count to
    // recognise the last file.
    if (m_Slot.playlistCount >= kSofdecMovieCount) return;
    m_Slot.player->QueueFile(kSofdecMovieDirectory, kSofdecMovieNames[index]);
    m_Slot.playlist[m_Slot.playlistCount++] = index;
}

void CSofdecMgr::Main() {
    if (m_Slot.player != nullptr) UpdateSlot();
}

// Runs once per opened movie, since it moves the state off opening. Playback is started and paused
// at once, so the player is held until the start request.
void CSofdecMgr::BeginPlayback() {
    SofdecPlayer* player = m_Slot.player;
    m_Slot.state = SOFDEC_READY;
    m_ProgramIndex = 0;
    player->Start(kSofdecStartRecord, m_Slot.loop);
    player->Pause(1);
    player->SetAudioChannel(SofdecMgr_TrackForLanguage(m_Slot.twoTrack, SysData_GetVoiceLanguage()));
    if (!ModeCtrl_IsGameMode()) ApplyAdvertiseVolume();
}

void CSofdecMgr::ApplyAdvertiseVolume() {
    m_Slot.player->SetVolume(SofdecMgr_AdvertiseVolume(GameSetting_GetAdvertiseSound(), SoundMgr_Exists() != 0.0f));
}

void CSofdecMgr::UpdateSlot() {
    SofdecPlayer* player = m_Slot.player;
    // If the start was requested early, this step and the next both run in the same Main, and the
    // slot goes from opening to playing in one update.
    if (m_Slot.state == SOFDEC_OPENING && (player->LoadFlags() & kSofdecPlayerBusy) == 0) BeginPlayback();
    if (m_Slot.state == SOFDEC_READY && m_Slot.startRequest != 0) {
        player->Pause(0);
        m_Slot.state = SOFDEC_PLAYING;
        m_Slot.time = 0.0f;
        m_Slot.playlistPosition = 0;
    }
    if (m_Slot.state != SOFDEC_PLAYING) return;
    // Recomputed on each update from the game's pause and the slot's own. While paused, the return
    // below freezes fade and time together.
    player->Pause(!g_CPauseMgr.IsRunning(1) || m_Slot.pause != 0 ? 1 : 0);
    if (player->IsPaused() != 0) return;
    UpdateFade();
    if (SofdecFrameReady(player)) {
        // Two game frames make one movie frame: a delta of 1 adds 0.5. Time stands still until the
        // first picture is ready.
        m_Slot.time += FrameTimer_GetDeltaGS() * 0.5f;
        const int32_t file = player->GetFileIndex();
        if (file != m_Slot.playlistPosition) {
            m_Slot.playlistPosition = file;
            m_Slot.time = 0.0f;
        }
    }
}

void CSofdecMgr::UpdateFade() {
    // The shader takes last update's alpha: the batch queued this frame carries it.
    m_Programs[m_ProgramIndex].pixelValues[0] = m_Slot.alpha;
    // The ramps divide only when start <= t < end, so end - start is above zero there. A fade from
    // 0 to 30 moves alpha by 1/30 per update, and the clamp holds it at the end value.
    const float t = m_Slot.time, start = m_Slot.fadeStart, end = m_Slot.fadeEnd;
    if (m_Slot.fadeMode == 1) {
        if (t < start)
            m_Slot.alpha = 0.0f;
        else if (t < end)
            m_Slot.alpha = std::fmin(m_Slot.alpha + 1.0f / (end - start), 1.0f);
        else
            m_Slot.alpha = 1.0f;
    } else if (m_Slot.fadeMode == 2) {
        if (t < start)
            m_Slot.alpha = 1.0f;
        else if (t < end)
            m_Slot.alpha = std::fmax(m_Slot.alpha - 1.0f / (end - start), 0.0f);
        else
            m_Slot.alpha = 0.0f;
    }
}

void CSofdecMgr::Draw() {
    if (m_Slot.player != nullptr) DrawSlot();
}

void CSofdecMgr::DrawSlot() {
    // A requested movie shows black while it opens and until its first picture arrives; one that
    // is merely ready shows nothing. With a fade or noBackdrop set no black is drawn, so what lies
    // beneath can show through.
    const bool shown = (m_Slot.state == SOFDEC_OPENING && m_Slot.startRequest != 0) || m_Slot.state == SOFDEC_PLAYING;
    const bool movie = m_Slot.state == SOFDEC_PLAYING && SofdecFrameReady(m_Slot.player);
    // An opaque picture over the whole target hides the backdrop and whatever lies under it.
    const bool covers = movie && m_Slot.fadeMode == 0 && m_Slot.noBackdrop == 0 && m_Slot.quadCoversTarget != 0;
    if (m_Slot.fadeMode == 0 && m_Slot.noBackdrop == 0 && shown && !covers) DrawBackdrop();
    if (movie && DrawMovie() && covers) RenderChannel_CoverDisplay(kSofdecMovieChannel);
}

// Sized in display pixels, unlike the movie quad, whose layout pixels are scaled by its vertex
// shader. The depth is -3 against the movie's -2.
void CSofdecMgr::DrawBackdrop() {
    KaEnv* env = RenderChannel_GetEnv(kSofdecMovieChannel);
    if (env == nullptr) return;
    KaSetCurrentEnv(env);
    uint32_t w = 0, h = 0;
    App_GetDisplayModeSize(&w, &h);
    KaPrimVertexPC quad[4];
    for (int32_t i = 0; i < 4; ++i)
        quad[i] = {(i & 1) != 0 ? float(w) : 0.0f, (i & 2) != 0 ? float(h) : 0.0f, -3.0f, 0xFF000000u};
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    KaPrimBegin();
    KaPrimSetType(4, 1);
    KaPrimAddVerticesPC(quad, 4, 4, &identity);
    KaPrimEnd();
}

bool CSofdecMgr::DrawMovie() {
    KaEnv* env = RenderChannel_Select(kSofdecMovieChannel);
    if (env == nullptr) return false;
    if (KaAttr* attr = env->CopyAttrOnWrite()) attr->layer = 0xFFFF;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    env->LoadMatrix(&identity);
    const bool fading = m_Slot.fadeMode != 0;
    KaPrimBegin();
    KaPrimSetTexAddress(3);
    // The second argument is 0 only with neither fade nor noBackdrop, the same two conditions
    // DrawSlot requires before it counts the picture as opaque.
    KaPrimSetType(21, fading || m_Slot.noBackdrop != 0 ? 1 : 0);
    KaPrimSetTexture(m_Slot.player->GetPlane(0));
    if (fading) KaPrimSetBlendMode(3);
    KaPrimSetShaderParam(&m_Programs[m_ProgramIndex]);
    KaPrimSetStageCount(2);
    KaPrimSetStageTexture(m_Slot.player->GetPlane(1), 0);
    KaPrimSetStageTexture(m_Slot.player->GetPlane(2), 1);
    KaPrimAddVerticesPCT(m_Slot.quad, 4, 4, &identity);
    KaPrimEnd();
    return true;
}
