// Plays a movie file into a dynamic 32-bit texture of the scene layer, for movies drawn as part
// of a scene or a screen. It drives the kit's player directly; the movie server's frame steps
// its clock like every other player's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cri_movie/mwply.h"

class KaTextureSurface;

inline constexpr int32_t MOVIE_TEXTURE_IDLE = 0;
inline constexpr int32_t MOVIE_TEXTURE_OPENED = 1;
inline constexpr int32_t MOVIE_TEXTURE_STOPPED = 2;
inline constexpr int32_t MOVIE_TEXTURE_PLAYING = 3;
inline constexpr int32_t MOVIE_TEXTURE_ENDED = 4;
inline constexpr int32_t MOVIE_TEXTURE_PAUSED = 5;
inline constexpr int32_t MOVIE_TEXTURE_ERROR = -1;
inline constexpr int32_t MOVIE_TEXTURE_LOOP = 0x1;

class MovieTexturePlayer {
public:
    // What a caller may ask of the decoder instead of the header's values.
    struct CreateParams {
        int32_t kind;  // 0..3: the decoder's file type 1, 2, 3 or 5
        int32_t width;
        int32_t height;
    };

    MovieTexturePlayer();
    ~MovieTexturePlayer();
    MovieTexturePlayer(const MovieTexturePlayer&) = delete;
    MovieTexturePlayer& operator=(const MovieTexturePlayer&) = delete;

    // True when a decoder exists afterwards.
    bool Open(const char* path, const CreateParams* params);
    bool Play(int32_t flags);
    void Pause();
    void Resume();
    void Stop();
    void Close();
    void SetVolume(float volume);
    void Update();

    int32_t GetState() const;
    float GetTime() const;
    float GetDuration() const { return m_Duration; }
    float GetVolume() const { return m_Volume; }
    int32_t GetDecoderVolume() const { return m_DecoderVolume; }
    void SetAudioChannel(int32_t channel);
    KaTextureSurface* GetTexture() const { return m_Texture; }
    MWPLY GetDecoder() const { return m_Decoder; }
    int32_t GetPictureWidth() const { return m_Header.width; }
    int32_t GetPictureHeight() const { return m_Header.height; }
    const MwsfdCrePrm& GetCreateParams() const { return m_Params; }

private:
    void CopyFrame();

    int32_t m_State = MOVIE_TEXTURE_IDLE;
    float m_Volume = 1.0f;
    int32_t m_DecoderVolume = 0;
    float m_Duration = -1.0f;
    int32_t m_PlayFlags = 0;
    MwsfdHdrInf m_Header{};
    MwsfdCrePrm m_Params{};
    void* m_Work = nullptr;
    MWPLY m_Decoder = nullptr;
    MwsfdFrmObj m_Frame{};
    std::string m_Path;
    KaTextureSurface* m_Texture = nullptr;
};

// Whether any player's movie is playing into its texture (it moves on while the game is paused).
bool MovieTexture_AnyPlaying();
