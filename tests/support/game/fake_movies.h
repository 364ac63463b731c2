// A recording movie manager for tests of the game modes: every call as a line of text, and the
// playing answer a test sets.
#pragma once

#include <string>
#include <vector>

#include "render/background/sofdec_mgr.h"

namespace testsupport {

class FakeMovies : public SofdecMgrTarget {
public:
    FakeMovies() { SofdecMgr_SetTarget(this); }
    ~FakeMovies() override { SofdecMgr_SetTarget(nullptr); }

    int32_t Play(int32_t slot, int32_t movie, int32_t, int32_t, int32_t) override {
        calls.push_back("open " + std::to_string(slot) + " " + std::to_string(movie));
        return 1;
    }
    int32_t Start(int32_t slot) override {
        calls.push_back("start " + std::to_string(slot));
        return 1;
    }
    int32_t IsPlaying(int32_t) override { return playing ? 1 : 0; }
    float GetFrame(int32_t) override { return -1.0f; }
    int32_t Close(int32_t slot) override {
        calls.push_back("close " + std::to_string(slot));
        return 1;
    }
    void SetFade(int32_t, int32_t, float, float) override {}
    void SetVolume(int32_t slot, int32_t volume) override {
        calls.push_back("volume " + std::to_string(slot) + " " + std::to_string(volume));
    }

    bool playing = false;
    std::vector<std::string> calls;
};

}  // namespace testsupport
