// The kit's audio runtime as the sound-effect package manager calls it: a heap, the basic sound
// renderer that mixes into six planar float channels, named sound objects with players, cue
// sheets loaded from memory (format: cue_sheet_format.h), and the kit's file system.
//
// Every call takes the kit's lock (created by criAu_Initialize), so players may be changed on one
// thread while another renders. Failures return an error code, report the reason through the
// error callback and keep it for criAu_GetLastError.
#pragma once

#include <cstdint>

using CriError = int32_t;
inline constexpr CriError CRIERR_OK = 0;
inline constexpr CriError CRIERR_NG = -1;
inline constexpr CriError CRIERR_INVALID_PARAMETER = -2;
inline constexpr CriError CRIERR_FAILED_TO_ALLOCATE_MEMORY = -3;
inline constexpr CriError CRIERR_INVALID_STATE = -4;
inline constexpr CriError CRIERR_LIMIT = -5;

using CriAuErrorCallback = void (*)(const char* message);

// Renderer channels, planar, in this order.
inline constexpr int32_t CRIAU_RENDERER_CHANNELS = 6;
enum : int32_t {
    CRIAU_CH_FRONT_LEFT = 0,
    CRIAU_CH_FRONT_RIGHT = 1,
    CRIAU_CH_SURROUND_LEFT = 2,
    CRIAU_CH_SURROUND_RIGHT = 3,
    CRIAU_CH_CENTER = 4,
    CRIAU_CH_LFE = 5,
};

enum CriAuPlayerStatus : int32_t {
    CRIAUPLAYER_STATUS_STOP = 0,
    CRIAUPLAYER_STATUS_PREP = 1,  // started, not rendered yet
    CRIAUPLAYER_STATUS_PLAYING = 2,
    CRIAUPLAYER_STATUS_PLAYEND = 3,
    CRIAUPLAYER_STATUS_ERROR = 4,  // started without a cue
};

inline constexpr int32_t CRIAUPLAYER_MAX_CONTROLS = 8;

struct CriAuHeap;
struct CriAuBasicSoundRenderer;
struct CriAuSoundObject;
struct CriAuPlayer;
struct CriAuCueSheet;
using CriAuHeapHn = CriAuHeap*;
using CriAuBasicSoundRendererHn = CriAuBasicSoundRenderer*;
using CriAuSoundObjectHn = CriAuSoundObject*;
using CriAuPlayerHn = CriAuPlayer*;
using CriAuCueSheetHn = CriAuCueSheet*;

// Allocation functions of a heap that uses the caller's allocator.
struct CriAuAllocatorFunctions {
    void* (*allocate)(void* object, uint32_t size);
    void* (*allocateAligned)(void* object, uint32_t size, uint32_t alignment);
    void* (*allocateNamed)(void* object, const char* name, uint32_t size, uint32_t alignment);
    void (*free)(void* object, void* memory);
    void* object;
};

// Renderer set-up: output rate; the most sound objects on it; the most players on it; the most
// channels one cue may have.
struct CriAuBasicSoundRendererConfig {
    float samplingRate;
    int32_t maxObjects;
    int32_t maxVoices;
    int32_t maxVoiceChannels;
};

void criAu_SetErrorCallback(CriAuErrorCallback callback);
CriError criAu_Initialize();
void criAu_Finalize();
bool criAu_IsInitialized();
// The reason of the calling thread's last failure ("" when none).
const char* criAu_GetLastError();
void criAu_ExecuteMain();

CriError criAuHeap_CreateWithAllocator(const CriAuAllocatorFunctions* functions, CriAuHeapHn* heap);
// A first-fit heap over the caller's work area; its bookkeeping lives outside the area.
CriError criAuHeap_Create(void* work, uint32_t size, CriAuHeapHn* heap);
void criAuHeap_Destroy(CriAuHeapHn heap);
// Null (with a report) when the heap cannot serve the request. The name is a label.
void* criAuHeap_Alloc(CriAuHeapHn heap, const char* name, uint32_t size, uint32_t alignment);
void criAuHeap_Free(CriAuHeapHn heap, void* memory);

CriError criAuBasicSoundRenderer_Create(CriAuHeapHn heap, const CriAuBasicSoundRendererConfig* config,
                                        CriAuBasicSoundRendererHn* renderer);
// Destroys the sound objects still on it.
void criAuBasicSoundRenderer_Destroy(CriAuBasicSoundRendererHn renderer);
// Mixes `samples` frames of every playing player into the first `channels` planar buffers
// (cleared first; at most six). With 0 channels the players only advance. Returns `samples`.
int32_t criAuBasicSoundRenderer_Render(CriAuBasicSoundRendererHn renderer, int32_t channels, float* const* buffers,
                                       int32_t samples);

// `maxCueSheets` limits the sheets attached at once.
CriError criAuSoundObject_Create(CriAuHeapHn heap, CriAuBasicSoundRendererHn renderer, const char* name,
                                 int32_t maxCueSheets, CriAuSoundObjectHn* object);
// Destroys the players still on it.
void criAuSoundObject_Destroy(CriAuSoundObjectHn object);
CriError criAuSoundObject_AttachCueSheet(CriAuSoundObjectHn object, CriAuCueSheetHn sheet);
// Players of the object that play or hold a cue of the sheet stop and forget it.
CriError criAuSoundObject_DetachCueSheet(CriAuSoundObjectHn object, CriAuCueSheetHn sheet);

CriError criAuPlayer_Create(CriAuHeapHn heap, CriAuSoundObjectHn object, CriAuPlayerHn* player);
void criAuPlayer_Destroy(CriAuPlayerHn player);
// Selects the cue for the next start: by its index in a sheet attached to the player's object, or
// by cue id in the attached sheets (the first attached sheet that has it).
CriError criAuPlayer_SetCueIndex(CriAuPlayerHn player, CriAuCueSheetHn sheet, int32_t index);
CriError criAuPlayer_SetCueId(CriAuPlayerHn player, uint32_t cueId);
// Parameters take effect at the next start or update. Volume is a factor (above 1 amplifies);
// pitch is in cents; pan A places a mono cue from -1 (left) to 1 (right); pan B moves the sound
// from the front (0) to the surround pair (1).
void criAuPlayer_SetVolume(CriAuPlayerHn player, float volume);
void criAuPlayer_SetPitch(CriAuPlayerHn player, float cents);
void criAuPlayer_SetPan(CriAuPlayerHn player, float panA, float panB);
CriError criAuPlayer_SetControl(CriAuPlayerHn player, int32_t index, float value);
// The control named so in the selected cue's sheet.
CriError criAuPlayer_SetControlByName(CriAuPlayerHn player, const char* name, float value);
CriError criAuPlayer_Start(CriAuPlayerHn player);
void criAuPlayer_Stop(CriAuPlayerHn player);
void criAuPlayer_Pause(CriAuPlayerHn player, bool paused);
CriAuPlayerStatus criAuPlayer_GetStatus(CriAuPlayerHn player);
// Applies the parameters set since the start to the playing sound.
void criAuPlayer_Update(CriAuPlayerHn player);

CriError criAuCueSheet_Create(CriAuHeapHn heap, CriAuCueSheetHn* sheet);
// Checks the sheet and plays its payloads in place: the memory stays valid until the release.
CriError criAuCueSheet_LoadFromMemory(CriAuCueSheetHn sheet, const void* data, uint32_t size);
// Forgets the data; players holding its cues stop. CRIERR_INVALID_STATE when nothing is loaded.
CriError criAuCueSheet_Release(CriAuCueSheetHn sheet);
// Detaches the sheet from every object first.
void criAuCueSheet_Destroy(CriAuCueSheetHn sheet);
int32_t criAuCueSheet_GetNumCues(CriAuCueSheetHn sheet);

// The kit's file system: nine configuration values (thread mode, then the limits of loaders,
// binders, groups, files, directories, streams, installers and the path length).
struct CriFsConfig {
    int32_t threadModel;
    int32_t numLoaders;
    int32_t numBinders;
    int32_t numGroupLoaders;
    int32_t numFiles;
    int32_t numInstallers;
    int32_t numDirectories;
    int32_t numStreams;
    int32_t maxPath;
};
// Work size = 512 + 64 x (sum of the eight limits) + the path length.
CriError criFs_CalculateWorkSize(const CriFsConfig* config, int32_t* size);
CriError criFs_Initialize(const CriFsConfig* config, void* work, int32_t size);
void criFs_Finalize();
void criFs_ExecuteMain();
// Lets the ADX file functions read through the file system.
CriError criFs_AttachAdxFileLayer();

namespace cri {

// What tests observe of a player.
struct PlayerView {
    uint32_t cueId;       // of the selected cue (0 without one)
    uint32_t playingCueId;
    float volume, pitch, panA, panB;                  // as set
    float appliedVolume, appliedPitch, appliedControl0;  // in effect
    float control0;
    bool paused;
    CriAuPlayerStatus status;
    double position;  // frames into the playing cue
};
PlayerView GetPlayerView(CriAuPlayerHn player);

struct AudioCounters {
    uint64_t renders;        // render calls
    uint64_t mainExecutions; // criAu_ExecuteMain calls
    int32_t liveObjects;     // renderers, sound objects, players and sheets not destroyed
};
AudioCounters GetAudioCounters();

struct FsState {
    bool up;
    bool adxAttached;
    CriFsConfig config;
    int32_t workSize;
    uint64_t executions;
};
const FsState& GetFsState();

}  // namespace cri
