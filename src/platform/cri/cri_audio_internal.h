// The audio runtime's objects, shared by its source files. Each object lives in memory from the
// heap it was created on.
#pragma once

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/cri/cri_audio.h"
#include "platform/cri/cue_sheet_format.h"

namespace cri {

std::recursive_mutex& AudioLock();
// Records the reason, calls the error callback and returns the code.
CriError AudioError(CriError code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CountLive(int delta);

struct PlayerParams {
    float volume = 1.0f;
    float pitch = 0.0f;
    float panA = 0.0f;
    float panB = 0.0f;
    float controls[CRIAUPLAYER_MAX_CONTROLS] = {};
};

template <typename T, typename... Args>
T* HeapNew(CriAuHeapHn heap, Args&&... args) {
    void* memory = criAuHeap_Alloc(heap, nullptr, sizeof(T), alignof(T));
    if (memory == nullptr) return nullptr;
    CountLive(1);
    return new (memory) T(std::forward<Args>(args)...);
}

template <typename T>
void HeapDelete(CriAuHeapHn heap, T* object) {
    object->~T();
    criAuHeap_Free(heap, object);
    CountLive(-1);
}

}  // namespace cri

struct CriAuCueSheet {
    CriAuHeapHn heap;
    bool loaded = false;
    cri::CueSheetInfo info;
    std::vector<CriAuSoundObject*> attachedTo;
};

struct CriAuPlayer {
    CriAuHeapHn heap;
    CriAuSoundObject* object;
    CriAuCueSheet* selectedSheet = nullptr;
    const cri::CueInfo* selected = nullptr;
    CriAuCueSheet* playingSheet = nullptr;
    const cri::CueInfo* playing = nullptr;
    cri::PlayerParams params;
    cri::PlayerParams applied;
    bool paused = false;
    CriAuPlayerStatus status = CRIAUPLAYER_STATUS_STOP;
    double position = 0.0;  // frames into the playing cue
};

struct CriAuSoundObject {
    CriAuHeapHn heap;
    CriAuBasicSoundRenderer* renderer;
    std::string name;
    int32_t maxCueSheets;
    std::vector<CriAuCueSheet*> sheets;  // in attach order
    std::vector<CriAuPlayer*> players;
};

struct CriAuBasicSoundRenderer {
    CriAuHeapHn heap;
    CriAuBasicSoundRendererConfig config;
    std::vector<CriAuSoundObject*> objects;
    int32_t voices = 0;
};

namespace cri {

// Stops a player and forgets the cues it holds from `sheet` (every sheet when null).
void ForgetSheet(CriAuPlayer* player, const CriAuCueSheet* sheet);
// Mixes one player into the renderer's buffers (null buffers: advance only).
void RenderPlayer(CriAuPlayer* player, float samplingRate, int32_t channels, float* const* buffers,
                  int32_t samples);

}  // namespace cri
