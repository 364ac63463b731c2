/*
 * The player lives inside the scene object, so playback starts in the constructor, advances with
 * each Pre and ends with the destructor.
 */
#include "render/background/movie_cri_proxy.h"

MovieCRIProxy::MovieCRIProxy(const char* path, int32_t loop) : SceneObj("") {
    m_Player.Open(path, nullptr);
    m_Player.Play(loop != 0 ? MOVIE_TEXTURE_LOOP : 0);
}

MovieCRIProxy::~MovieCRIProxy() {
    m_Player.Close();
}

void MovieCRIProxy::Pre() {
    m_Player.Update();
}

MovieCRIProxy* NewMovieCRIProxy(const char* path, int32_t loop) {
    return new MovieCRIProxy(path, loop);
}
