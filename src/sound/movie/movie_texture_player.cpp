/*
 * Plays a movie file through the kit's decoder and copies its pictures into a Direct3D 9 texture.
 * Open reads the header, creates the decoder and sizes the texture; Play then starts the movie.
 * Update has to be called repeatedly: it moves the current picture into the texture and turns the
 * decoder's end or error into the stored state. Pause and Resume act on that stored state, so they
 * have no effect out of turn. Constructor and destructor keep a list of live players, which the
 * any-playing question walks.
 */
#include "sound/movie/movie_texture_player.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/memory/vo_memory.h"
#include "platform/win32/host_path.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "xw/texture/xw_texture.h"

namespace {

// Every player alive, for the question whether a movie is moving in a texture.
std::vector<const MovieTexturePlayer*> g_TexturePlayers;

constexpr int32_t kTexturePlayerDefaultWidth = 1920;
constexpr int32_t kTexturePlayerDefaultHeight = 1080;

// Kinds 0 to 2 map to the next number, kind 3 jumps to 5, and a kind outside 0 to 3 gives 0.
int32_t TexturePlayerFileType(int32_t kind) {
    switch (kind) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: return 5;
        default: return 0;
    }
}

// Walks from surface to unit to record; a missing surface or unit gives null, so CopyFrame can
// call this when no texture was made.
IDirect3DTexture9* TexturePlayerTexture(KaTextureSurface* surface) {
    if (surface == nullptr || surface->GetUnit() == nullptr) return nullptr;
    return xwGetRecordTexture(KaGetXwTexture(surface->GetUnit()));
}

}  // namespace

MovieTexturePlayer::MovieTexturePlayer() { g_TexturePlayers.push_back(this); }

MovieTexturePlayer::~MovieTexturePlayer() {
    Close();
    // Without this the list would keep a dangling pointer for MovieTexture_AnyPlaying to follow.
    std::erase(g_TexturePlayers, this);
}

bool MovieTexture_AnyPlaying() {
    for (const MovieTexturePlayer* player : g_TexturePlayers)
        if (player->GetState() == MOVIE_TEXTURE_PLAYING) return true;
    return false;
}

void MovieTexturePlayer::Close() {
    if (m_Texture != nullptr) m_Texture->Release();
    m_Texture = nullptr;
    // The decoder was created over m_Work, so it must be destroyed before that memory is freed.
    if (m_Decoder != nullptr) mwPlyDestroy(m_Decoder);
    m_Decoder = nullptr;
    VoMemFree(m_Work);
    m_Work = nullptr;
    m_Params = MwsfdCrePrm{};
    m_Header = MwsfdHdrInf{};
    m_Path.clear();
    m_State = MOVIE_TEXTURE_IDLE;
}

// Every failure leaves the state IDLE, as set by Close, so a later Play refuses.
bool MovieTexturePlayer::Open(const char* path, const CreateParams* params) {
    Close();
    m_Duration = -1.0f;
    if (path == nullptr) return false;
    m_Path = path;
    std::FILE* file = std::fopen(win32::ResolveHostPath(path).c_str(), "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> head(MWD_HDR_READ_SIZE, 0);
    const size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    mwPlyGetHdrInf(head.data(), int32_t(got), &m_Header);
    // Yields milliseconds, with fps counted in thousandths: 300 frames at 30000 give 300 * 1000000
    // / 30000 = 10000 ms. Without a frame rate the duration stays -1, meaning unknown.
    if (m_Header.fps > 0) m_Duration = float(double(m_Header.frmnum) * 1000000.0 / m_Header.fps);

    if (params != nullptr) {
        m_Params.ftype = TexturePlayerFileType(params->kind);
        m_Params.max_width = params->width;
        m_Params.max_height = params->height;
    } else {
        // Both sizes must be known; if either is missing, both fall back to 1920 by 1080.
        const bool sized = m_Header.width > 0 && m_Header.height > 0;
        m_Params.max_width = sized ? m_Header.width : kTexturePlayerDefaultWidth;
        m_Params.max_height = sized ? m_Header.height : kTexturePlayerDefaultHeight;
        m_Params.ftype = 3;
    }
    // The size is computed from the parameters filled in above, and wksize and work must both be
    // set before the same structure goes to mwPlyCreateSofdec.
    m_Params.wksize = mwPlyCalcWorkCprmSfd(&m_Params);
    m_Work = VoMemAllocAligned(size_t(m_Params.wksize), 64);
    m_Params.work = static_cast<uint8_t*>(m_Work);
    if (m_Work != nullptr) m_Decoder = mwPlyCreateSofdec(&m_Params);

    // The movie's own size wins over the decoder's limit: a 640 wide movie opened with width 1280
    // gets a 640 wide texture. The texture is made before the decoder is checked, so it can exist
    // after a failed Open until the next Close.
    const int32_t w = m_Header.width > 0 ? m_Header.width : m_Params.max_width;
    const int32_t h = m_Header.height > 0 ? m_Header.height : m_Params.max_height;
    if (w > 0 && h > 0) m_Texture = new KaTextureSurface(w, h, KaTextureKind(KA_KIND_DYNAMIC), nullptr, 0);
    if (m_Decoder == nullptr) return false;
    m_Volume = 1.0f;
    m_DecoderVolume = 0;
    m_State = MOVIE_TEXTURE_OPENED;
    return true;
}

bool MovieTexturePlayer::Play(int32_t flags) {
    if (m_Decoder == nullptr || m_State == MOVIE_TEXTURE_IDLE) return false;
    m_PlayFlags = flags;
    // Starts from the path Open kept, which is why Update can call Play again to loop the movie.
    mwPlyStartFname(m_Decoder, m_Path.c_str());
    m_State = MOVIE_TEXTURE_PLAYING;
    return true;
}

void MovieTexturePlayer::Pause() {
    if (m_State != MOVIE_TEXTURE_PLAYING) return;
    mwPlyPause(m_Decoder, 1);
    m_State = MOVIE_TEXTURE_PAUSED;
}

void MovieTexturePlayer::Resume() {
    if (m_State != MOVIE_TEXTURE_PAUSED) return;
    mwPlyPause(m_Decoder, 0);
    m_State = MOVIE_TEXTURE_PLAYING;
}

void MovieTexturePlayer::Stop() {
    if (m_Decoder == nullptr) return;
    mwPlyStop(m_Decoder);
    m_State = MOVIE_TEXTURE_STOPPED;
}

void MovieTexturePlayer::SetVolume(float volume) {
    if (volume >= 1.0f) {
        m_Volume = 1.0f;
        m_DecoderVolume = 0;
    } else if (volume <= 0.0f) {
        m_Volume = 0.0f;
        m_DecoderVolume = MWD_OUTVOL_MIN;
    } else {
        m_Volume = volume;
        // Tenths of a decibel: 0.5 gives 20 * log10(0.5) * 10 = -60.2, cut to -60. The branch
        // above keeps zero and negatives out of the logarithm.
        m_DecoderVolume = int32_t(20.0f * std::log10(volume) * 10.0f);
    }
    // A tiny volume above zero can compute to less than the minimum, so the result is clamped.
    if (m_DecoderVolume < MWD_OUTVOL_MIN) m_DecoderVolume = MWD_OUTVOL_MIN;
    if (m_DecoderVolume > 0) m_DecoderVolume = 0;
    // Without a decoder the values are only stored, and a successful Open sets them back to full
    // volume.
    if (m_Decoder != nullptr) mwPlySetOutVol(m_Decoder, m_DecoderVolume);
}

void MovieTexturePlayer::Update() {
    if (m_Decoder == nullptr) return;
    switch (mwPlyGetStat(m_Decoder)) {
        case MWE_PLY_STAT_PLAYING: CopyFrame(); break;
        case MWE_PLY_STAT_PLAYEND:
            if (m_PlayFlags & MOVIE_TEXTURE_LOOP)
                Play(m_PlayFlags);
            else
                m_State = MOVIE_TEXTURE_ENDED;
            break;
        case MWE_PLY_STAT_ERROR: m_State = MOVIE_TEXTURE_ERROR; break;
        default: break;
    }
}

void MovieTexturePlayer::CopyFrame() {
    mwPlyGetCurFrm(m_Decoder, &m_Frame);
    if (m_Frame.bufadr == nullptr) return;
    if (IDirect3DTexture9* texture = TexturePlayerTexture(m_Texture)) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (texture->GetLevelDesc(0, &desc) == D3D_OK && texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            // The kit refuses a picture wider than the lock's pitch and writes no more rows than it has.
            mwPlyFxSetOutBufPitchHeight(m_Decoder, locked.Pitch, int32_t(desc.Height));
            mwPlyFxCnvFrmARGB8888(m_Decoder, &m_Frame, static_cast<uint8_t*>(locked.pBits));
            texture->UnlockRect(0);
        }
    }
    // The picture goes back to the decoder even when the texture was missing or could not be
    // locked; otherwise its buffer would stay taken.
    mwPlyRelCurFrm(m_Decoder);
}

int32_t MovieTexturePlayer::GetState() const {
    // While the stored state is PLAYING the decoder is asked directly, so an end or error shows
    // before the next Update stores it.
    if (m_Decoder != nullptr && m_State == MOVIE_TEXTURE_PLAYING) {
        const int32_t status = mwPlyGetStat(m_Decoder);
        if (status == MWE_PLY_STAT_PLAYEND) return m_PlayFlags == MOVIE_TEXTURE_LOOP ? MOVIE_TEXTURE_PLAYING : MOVIE_TEXTURE_ENDED;
        if (status == MWE_PLY_STAT_ERROR) return MOVIE_TEXTURE_ERROR;
    }
    return m_State;
}

float MovieTexturePlayer::GetTime() const {
    if (m_Decoder == nullptr) return 0.0f;
    int32_t time = 0, scale = 1;
    mwPlyGetTime(m_Decoder, &time, &scale);
    // A time of 90 at scale 30 gives 3000 ms; a scale of 0 would divide by zero and gives 0
    // instead. The cap below applies only when the duration is known.
    float ms = scale > 0 ? float(double(time) * 1000.0 / scale) : 0.0f;
    if (m_Duration >= 0.0f && ms > m_Duration) ms = m_Duration;
    return ms;
}

void MovieTexturePlayer::SetAudioChannel(int32_t channel) {
    if (m_Decoder != nullptr) mwPlySetAudioCh(m_Decoder, channel);
}
