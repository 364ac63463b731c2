// ALSA's library writes its configuration errors to standard error itself ("ALSA lib
// confmisc.c:855:(parse_card) cannot find card '0'", a handful at every start on a machine without
// a sound card). While SDL opens its audio device, a scope takes them instead: the caller logs
// them, and the terminal shows one line of ours when no device opens.
#pragma once

#include <string>

namespace xaudio2 {

class AlsaErrorCapture {
public:
    // Installs the handler when ALSA's library can be loaded; otherwise captures nothing.
    AlsaErrorCapture();
    // Gives ALSA its own handler back.
    ~AlsaErrorCapture();
    AlsaErrorCapture(const AlsaErrorCapture&) = delete;
    AlsaErrorCapture& operator=(const AlsaErrorCapture&) = delete;

    bool Active() const { return m_Library != nullptr; }
    // The messages taken so far, one a line, and how many.
    std::string Text() const;
    int Count() const;

private:
    void* m_Library = nullptr;
};

}  // namespace xaudio2
