/*
 * Plays the staff roll on two clocks. The frame of the roll slot decides the end, the fast-forward
 * window and the last music fade, while m_Elapsed times the movies and the earlier sound steps.
 * Holding start speeds up the roll but not m_Elapsed, so movies and cues keep their own times.
 * Start creates the slots and the movie player that Update relies on, and the destructor gives
 * them back.
 */
#include "ui/screens/ui_staffroll.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"
#include "player/player_mgr_services.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/texture/ka_texture.h"
#include "sound/movie/movie_texture_player.h"
#include "sound/sound_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"
#include "ui2d/sprite/spr_mgr.h"

const char* const kStaffrollMovies[kStaffrollMovieCount] = {
    "fs/sfd/kv2_mov_staffroll_01.sfd",
    "fs/sfd/kv2_mov_staffroll_02.sfd",
    "fs/sfd/kv2_mov_staffroll_03.sfd",
};

namespace {

constexpr int32_t kStaffrollSlots[4] = {696, 699, 697, 698};
constexpr int32_t kStaffrollRoll = 697;
constexpr int32_t kStaffrollFollower = 698;
constexpr uint32_t kStaffrollMovieSprite = 131147;
// Values of m_Elapsed at which each movie starts, in the order of kStaffrollMovies.
constexpr float kStaffrollMovieTimes[kStaffrollMovieCount] = {680.0f, 1860.0f, 3120.0f};
constexpr float kStaffrollEndFrame = 5672.0f;
constexpr float kStaffrollFollowFrame = 4365.0f;
constexpr float kStaffrollFastForward = 8.0f;

bool StaffrollRunning() {
    return g_CPauseMgr.IsRunning(3);
}

bool StaffrollStartHeld() {
    for (uint8_t player = 0; player < 2; ++player) {
        if (PlayerMgr_IsPlaying(player, 0) != 0 && GunMgr_IsStartOn(player, 0) != 0) return true;
    }
    return false;
}

}  // namespace

// Only the low byte counts, so 256 means no music. The seed feeds the random cue choice in
// StepSound.
UIStaffroll::UIStaffroll(int32_t withMusic) : m_WithMusic((withMusic & 0xFF) != 0 ? 1 : 0) {
    const uint64_t ticks = VoTimer1GetElapsedTicks();
    KaMathSetIntSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
}

// Also valid when Start never ran, as player and texture are then null. The sprite lets go of the
// texture before it is released.
UIStaffroll::~UIStaffroll() {
    if (m_Player != nullptr) {
        m_Player->Close();
        delete m_Player;
    }
    SprMgr_ResetSpriteImage(kStaffrollMovieSprite);
    if (m_Texture != nullptr) m_Texture->Release();
    UIMgr_EnableDisp(0);
    UIMgr_EnableDisp(1);
    for (int32_t slot : kStaffrollSlots) ui::Slots().ReleaseSlot(slot);
}

void UIStaffroll::Start() {
    // A call during a pause leaves m_Started at 0, so a later call can still start the roll.
    if (m_Started != 0 || !StaffrollRunning()) return;
    UIMgr_DisableDisp(0);
    UIMgr_DisableDisp(1);
    for (int32_t slot : kStaffrollSlots) ui::CreateStopSlot(slot, 7);
    m_Player = new MovieTexturePlayer();
    m_Started = 1;
    PanelMgr_PlayLedPattern(38);
}

void UIStaffroll::Update() {
    if (!StaffrollRunning() || m_Started == 0) return;
    m_Player->Update();
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(kStaffrollRoll);
    if (frame >= kStaffrollEndFrame) {
        m_Finished = 1;
        return;
    }
    // Brings the follower level with the roll at frame 4365. Its own frame is then past the limit,
    // so the jump is not repeated.
    if (frame >= kStaffrollFollowFrame && slots.GetFrame(kStaffrollFollower) < kStaffrollFollowFrame) {
        slots.SetFrame(kStaffrollFollower, frame);
    }
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    // The index test guards the array read after the third movie. At most one movie starts per
    // update.
    if (m_MovieIndex < kStaffrollMovieCount && m_Elapsed >= kStaffrollMovieTimes[m_MovieIndex])
        StartNextMovie();
    StepSound(frame);
    // Fast-forward works only between roll frames 480 and 5252, so the beginning and the ending
    // run at normal speed.
    m_Speed = frame >= 480.0f && frame < 5252.0f && StaffrollStartHeld() ? kStaffrollFastForward : 1.0f;
    slots.SetSpeed(696, m_Speed);
    slots.SetSpeed(kStaffrollRoll, m_Speed);
}

void UIStaffroll::StartNextMovie() {
    const char* path = kStaffrollMovies[m_MovieIndex];
    // Advanced before opening, so a movie that fails is passed over instead of being tried again
    // every frame.
    ++m_MovieIndex;
    m_Player->Open(path, nullptr);
    m_Player->SetVolume(0.0f);
    KaTextureSurface* surface = m_Player->GetTexture();
    // The sprite must not keep drawing with a list that is about to go.
    SprMgr_ResetSpriteImage(kStaffrollMovieSprite);
    if (m_Texture != nullptr) {
        m_Texture->Release();
        m_Texture = nullptr;
    }
    if (surface == nullptr) {
        VoPrintWarning("[UIStaffroll] movie %s did not open; the roll goes on without it\n", path);
        return;
    }
    m_Texture = new KaTexture(&surface, 1);
    m_Player->Play(MOVIE_TEXTURE_LOOP);
    SprMgr_SetSpriteImage(kStaffrollMovieSprite, m_Texture);
}

// Runs at most one step per update. The steps advance without music too, because the two
// spoken-for cue times and later fades depend on them.
void UIStaffroll::StepSound(float rollFrame) {
    switch (m_SoundStep) {
        case 0:
            if (m_WithMusic != 0) SoundMgr_SetBGMVolumeByLinear(0.0f, 1000);
            m_SoundStep = 1;
            break;
        case 1:
            if (m_Elapsed < 60.0f) break;
            if (m_WithMusic != 0) SoundMgr_PlayBGM(21, -1.0f, -1.0f, 1.0f, false);
            m_SoundStep = 2;
            break;
        case 2: {
            if (m_Elapsed < 660.0f) break;
            const int32_t r = KaMathRandInt(3);
            // The next wait depends on the cue drawn. Drawing 2 here and 0 in the next step puts
            // the second cue at 960 and the volume rise at 960 + 360 = 1320.
            m_NextCue = r == 2 ? 960.0f : 900.0f;
            SoundMgr_SetBGMVolumeByLinear(0.6f, 500);
            SoundMgr_PlaySE(0xE00B9 + r, 1.0f);
            m_SoundStep = 3;
            break;
        }
        case 3: {
            if (m_Elapsed < m_NextCue) break;
            const int32_t r = KaMathRandInt(3);
            m_NextCue += r == 2 ? 240.0f : 360.0f;
            SoundMgr_PlaySE(0xE00BC + r, 1.0f);
            m_SoundStep = 4;
            break;
        }
        case 4:
            if (m_Elapsed < m_NextCue) break;
            SoundMgr_SetBGMVolumeByLinear(0.9f, 500);
            m_SoundStep = 5;
            break;
        case 5:
            // Tied to the roll's frame, so the fade begins 120 frames before the end even after
            // fast-forwarding.
            if (rollFrame < 5552.0f) break;
            SoundMgr_SetBGMVolumeByLinear(0.0f, 2000);
            m_SoundStep = 6;
            break;
        default:
            break;
    }
}
