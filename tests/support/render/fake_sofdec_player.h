// A movie player for the movie compositor's tests: flags a test sets (atomically, as the
// decoder threads do), three plane textures it hands over, and a log of every call.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "render/background/sofdec_player.h"

namespace testsupport {

// Replaces the movie player so that a test can steer its user and inspect what it was told. Open
// logs the path and publishes the new player through Last; later calls store their arguments in
// public fields, and the getters answer with what the test put there. Start and QueueFile also add
// to one log, which shows their order. Release deletes the object, so a player must not be touched
// after it.
class FakeSofdecPlayer : public SofdecPlayer {
public:
    // The player the factory made last; null after it was released.
    static FakeSofdecPlayer*& Last() {
        static FakeSofdecPlayer* last = nullptr;
        return last;
    }
    static std::vector<std::string>& Opened() {
        // The list outlives the players and nothing here empties it, so entries add up across
        // tests in one process unless a test clears it.
        static std::vector<std::string> opened;
        return opened;
    }
    static SofdecPlayer* Open(const char* directory, const char* fileName) {
        Opened().push_back(std::string(directory) + "/" + fileName);
        Last() = new FakeSofdecPlayer;
        return Last();
    }

    ~FakeSofdecPlayer() override {
        // Releasing an older player leaves Last pointing at the newer one.
        if (Last() == this) Last() = nullptr;
    }
    void Release() override { delete this; }
    // The acquire pairs with the atomic updates in the setters, so a plane stored before the
    // frame-ready flag is set is visible to a thread that sees the flag.
    uint32_t LoadFlags() const override { return flags.load(std::memory_order_acquire); }
    void SetDisplay(KaEnv* e, int32_t group, const float* position) override {
        env = e;
        sortGroup = group;
        for (int i = 0; i < 4; ++i) displayPos[i] = position[i];
    }
    void Start(const SofdecStartRecord& r, int32_t l) override {
        calls.push_back("start");
        record = r;
        loop = l;
    }
    void Pause(int32_t on) override { paused = on; }
    int32_t IsPaused() const override { return paused; }
    void SetAudioChannel(int32_t channel) override { audioChannel = channel; }
    void SetVolume(int32_t v) override { volume = v; }
    void QueueFile(const char* directory, const char* fileName) override {
        calls.push_back(std::string("queue ") + directory + "/" + fileName);
    }
    int32_t GetFrameNumber() const override { return frameNumber; }
    int32_t GetFileIndex() const override { return fileIndex; }
    int32_t GetFrameCount() const override { return frameCount; }
    KaTextureSurface* GetPlane(int32_t plane) const override { return plane >= 0 && plane < 3 ? planes[plane] : nullptr; }

    // Changes its own bit in one atomic step, so a concurrent change to the other flag is not
    // lost.
    void SetBusy(bool busy) { busy ? flags.fetch_or(kSofdecPlayerBusy) : flags.fetch_and(~kSofdecPlayerBusy); }
    void SetFrameReady(bool ready) {
        ready ? flags.fetch_or(kSofdecPlayerFrameReady) : flags.fetch_and(~kSofdecPlayerFrameReady);
    }

    // A new player is busy with no frame ready until the test changes the flags.
    std::atomic<uint32_t> flags{kSofdecPlayerBusy};
    KaEnv* env = nullptr;
    int32_t sortGroup = 0;
    float displayPos[4] = {};
    SofdecStartRecord record{};
    // Stays -1 until Start, so a loop value of 0 can be told from no start.
    int32_t loop = -1;
    int32_t paused = 0;
    int32_t audioChannel = -1;
    int32_t volume = 1;  // untouched
    int32_t frameNumber = 0;
    int32_t fileIndex = 0;
    int32_t frameCount = 100;
    KaTextureSurface* planes[3] = {};
    std::vector<std::string> calls;
};

}  // namespace testsupport
