// MovieCRIProxy: the scene object that keeps a background's movie running. It owns the texture
// player and updates it once per frame; the frames reach the screen through the background's
// texture surface, so the proxy draws nothing.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "sound/movie/movie_texture_player.h"

class MovieCRIProxy : public SceneObj {
public:
    // Opens the movie and plays it (looping when loop is non-zero).
    MovieCRIProxy(const char* path, int32_t loop);
    // Closes the player.
    ~MovieCRIProxy() override;

    void Pre() override;
    void Draw() override {}

    MovieTexturePlayer* GetPlayer() { return &m_Player; }

private:
    MovieTexturePlayer m_Player;
};

// The caller holds the one reference.
MovieCRIProxy* NewMovieCRIProxy(const char* path, int32_t loop);
