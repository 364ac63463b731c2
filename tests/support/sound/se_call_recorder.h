// Records the sound-effect plays that reach the sound manager's call hook while no sound manager
// exists, installed for the recorder's lifetime.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_mgr_services.h"

namespace testsupport {

class SECallRecorder : public SoundMgrCalls {
public:
    SECallRecorder() { SoundMgr_SetCalls(this); }
    ~SECallRecorder() override { SoundMgr_SetCalls(nullptr); }
    SECallRecorder(const SECallRecorder&) = delete;
    SECallRecorder& operator=(const SECallRecorder&) = delete;

    int32_t GetReservedSEPort(int32_t) override { return 0; }
    void PlaySEOnPort(int32_t port, int32_t soundId, float volume) override { plays.push_back({port, soundId, volume}); }
    void PlayEntrySE() override {}

    struct Play {
        int32_t port;
        int32_t cue;
        float volume;
    };
    std::vector<Play> plays;
};

}  // namespace testsupport
