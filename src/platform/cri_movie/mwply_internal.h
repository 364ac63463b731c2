// The player record behind MWPLY and the kit-wide state the players share.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/cri_movie/movie_decoder.h"
#include "platform/cri_movie/mwply.h"

class IXAudio2;
class IXAudio2SourceVoice;
struct SwsContext;

namespace crimovie {

struct MovieEntry {
    enum Kind { kFile, kAfs, kMemory } kind = kFile;
    std::string path;
    int32_t partitionId = 0;
    int32_t fileNumber = 0;
    const void* address = nullptr;
    int32_t size = 0;
};

struct KitState {
    bool initialised = false;
    MwsfdInitPrm init{};
    int32_t timerChannel = 0;
    MwsfdAllocFn alloc = nullptr;
    MwsfdFreeFn free = nullptr;
    void* allocUser = nullptr;
    IXAudio2* engine = nullptr;
    std::vector<MwsfdPly*> players;
};

KitState& Kit();
// Seconds one kit step moves a player's clock.
double StepSeconds();
bool IsLivePlayer(MWPLY ply);
void StepPlayer(MwsfdPly* ply);

}  // namespace crimovie

struct MwsfdPly {
    MwsfdCrePrm prm{};
    void* kitWork = nullptr;  // taken through the allocation callbacks
    MwsfdFreeFn kitFree = nullptr;
    void* kitUser = nullptr;
    void* ahxWork = nullptr;
    int32_t status = MWE_PLY_STAT_STOP;

    std::vector<crimovie::MovieEntry> entries;
    size_t entryIndex = 0;
    bool loop = false;
    std::vector<crimovie::MovieEntry> chain;  // entries waiting for the seamless start
    bool chainLoop = false;
    std::unique_ptr<crimovie::MovieDecoder> decoder;

    double clock = 0.0;      // seconds since the start
    double fileStart = 0.0;  // clock at which the current file began
    int32_t shownInFile = 0;
    int32_t frameNumber = -1;
    int32_t concatCount = 0;
    crimovie::MoviePicture picture;
    bool pictureFresh = false;
    bool pictureTaken = false;    // mwPlyGetCurFrm handed the current picture out
    int32_t skippedPictures = 0;  // decoded, then replaced by the next before the game took them

    int32_t audioChannel = 0;
    int32_t videoChannel = 0;
    int32_t audioTracks = 0;
    int32_t videoTracks = 0;
    bool paused = false;
    int32_t volume = 0;
    int32_t lumiIn = 0, lumiOut = 0, lumiKey = 0;
    int32_t outPitch = 0;
    int32_t outHeight = 0;
    SwsContext* converter = nullptr;
    std::vector<uint8_t> converterInput;   // the planes with aligned rows and padding behind
    std::vector<uint8_t> converterOutput;  // the pixels the same way

    IXAudio2SourceVoice* voice = nullptr;
    std::deque<std::vector<float>> audioBuffers;  // submitted, kept alive until played
};
