/*
 * Keeps the audio runtime's object graph and turns control calls into player state for rendering.
 * A renderer lists sound objects, and each of those lists its players and attached cue sheets;
 * sheets hold links back to the objects. A sheet is loaded and attached, a cue is selected and the
 * player started, and the render call hands the players to RenderPlayer. Settings gather in params
 * and are copied to applied by Start or Update. Players hold bare pointers into a sheet's cues, so
 * a sheet is detached, which clears them, before its data goes. One recursive lock guards the
 * graph.
 */
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/cri/cri_audio_internal.h"

namespace cri {
namespace {

CriAuErrorCallback g_ErrorCallback = nullptr;
bool g_Initialized = false;
// One text per thread, so a failure on one thread doesn't replace the message another is about to
// read.
thread_local std::string t_LastError;
// Atomic because GetAudioCounters reads the counters, and criAu_ExecuteMain raises one, without
// taking the lock.
std::atomic<uint64_t> g_Renders{0};
std::atomic<uint64_t> g_MainExecutions{0};
std::atomic<int32_t> g_Live{0};

bool Attached(const CriAuSoundObject* object, const CriAuCueSheet* sheet) {
    return std::find(object->sheets.begin(), object->sheets.end(), sheet) != object->sheets.end();
}

// Cue selection checks shared by index and id selection.
CriError Select(CriAuPlayer* player, CriAuCueSheet* sheet, const CueInfo* cue) {
    const int32_t limit = player->object->renderer->config.maxVoiceChannels;
    if (static_cast<int32_t>(cue->channels) > limit)
        return AudioError(CRIERR_LIMIT, "player: cue %u has %u channels, the renderer takes %d", cue->id,
                          cue->channels, limit);
    // Changes only the selection: a cue already playing carries on until the next start, and a
    // refused cue leaves the earlier selection as it was.
    player->selectedSheet = sheet;
    player->selected = cue;
    return CRIERR_OK;
}

}  // namespace

// Built at the first call, so it is ready even during static initialisation. Recursive because
// locked functions call each other: destroying a renderer destroys its objects, which destroy
// their players, each taking the lock again.
std::recursive_mutex& AudioLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Returns the given code so a caller can report and leave in one statement. Text past 511
// characters is cut off.
CriError AudioError(CriError code, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_LastError = text;
    // The text lives on this function's stack, so a callback that keeps it must copy it. The
    // functions below report with the lock held: the callback may call them on the same thread,
    // but must not wait for another thread that needs the lock.
    if (g_ErrorCallback != nullptr) g_ErrorCallback(text);
    return code;
}

void CountLive(int delta) {
    g_Live += delta;
}

// Clears the player's pointers into a sheet; a null sheet clears them whatever sheet they belong
// to. Playing and selected are tested apart, since a player may play a cue from one sheet while
// one from another is selected. Volume and the other settings stay.
void ForgetSheet(CriAuPlayer* player, const CriAuCueSheet* sheet) {
    if (sheet == nullptr || player->playingSheet == sheet) {
        player->playing = nullptr;
        player->playingSheet = nullptr;
        player->status = CRIAUPLAYER_STATUS_STOP;
        player->position = 0.0;
    }
    if (sheet == nullptr || player->selectedSheet == sheet) {
        player->selected = nullptr;
        player->selectedSheet = nullptr;
    }
}

// Copies everything under one lock, so the values belong to the same moment. They are matched to
// PlayerView by position, so the two orders must change together. An id of 0 is given when there
// is no cue.
PlayerView GetPlayerView(CriAuPlayerHn player) {
    std::lock_guard lock(AudioLock());
    return {player->selected != nullptr ? player->selected->id : 0,
            player->playing != nullptr ? player->playing->id : 0,
            player->params.volume,
            player->params.pitch,
            player->params.panA,
            player->params.panB,
            player->applied.volume,
            player->applied.pitch,
            player->applied.controls[0],
            player->params.controls[0],
            player->paused,
            player->status,
            player->position};
}

AudioCounters GetAudioCounters() {
    return {g_Renders, g_MainExecutions, g_Live};
}

}  // namespace cri

using cri::AudioError;
using cri::AudioLock;

void criAu_SetErrorCallback(CriAuErrorCallback callback) {
    std::lock_guard lock(AudioLock());
    cri::g_ErrorCallback = callback;
}

CriError criAu_Initialize() {
    std::lock_guard lock(AudioLock());
    if (cri::g_Initialized) return AudioError(CRIERR_INVALID_STATE, "audio runtime already initialised");
    cri::g_Initialized = true;
    return CRIERR_OK;
}

// Clears only the flag: renderers and sheets made earlier stay, and their owner still has to
// destroy them.
void criAu_Finalize() {
    std::lock_guard lock(AudioLock());
    cri::g_Initialized = false;
}

bool criAu_IsInitialized() {
    std::lock_guard lock(AudioLock());
    return cri::g_Initialized;
}

// The pointer leads into the calling thread's own text and may go stale at that thread's next
// error.
const char* criAu_GetLastError() {
    return cri::t_LastError.c_str();
}

void criAu_ExecuteMain() {
    ++cri::g_MainExecutions;
}

// --- renderer ---

CriError criAuBasicSoundRenderer_Create(CriAuHeapHn heap, const CriAuBasicSoundRendererConfig* config,
                                        CriAuBasicSoundRendererHn* renderer) {
    std::lock_guard lock(AudioLock());
    if (renderer == nullptr || config == nullptr || heap == nullptr)
        return AudioError(CRIERR_INVALID_PARAMETER, "renderer: missing argument");
    *renderer = nullptr;
    if (!cri::g_Initialized) return AudioError(CRIERR_INVALID_STATE, "renderer: audio runtime not initialised");
    // The rate test is a negated comparison so that NaN, for which > is false, is refused along
    // with zero and negative rates.
    if (!(config->samplingRate > 0.0f) || config->maxObjects <= 0 || config->maxVoices <= 0 ||
        config->maxVoiceChannels <= 0)
        return AudioError(CRIERR_INVALID_PARAMETER, "renderer: bad configuration");
    auto* made = cri::HeapNew<CriAuBasicSoundRenderer>(heap);
    if (made == nullptr) return CRIERR_FAILED_TO_ALLOCATE_MEMORY;
    made->heap = heap;
    made->config = *config;
    *renderer = made;
    return CRIERR_OK;
}

// Destroying a sound object takes it off renderer->objects, which is what ends the loop. Objects
// go first because their clean-up still uses the renderer.
void criAuBasicSoundRenderer_Destroy(CriAuBasicSoundRendererHn renderer) {
    if (renderer == nullptr) return;
    std::lock_guard lock(AudioLock());
    while (!renderer->objects.empty()) criAuSoundObject_Destroy(renderer->objects.back());
    cri::HeapDelete(renderer->heap, renderer);
}

int32_t criAuBasicSoundRenderer_Render(CriAuBasicSoundRendererHn renderer, int32_t channels, float* const* buffers,
                                       int32_t samples) {
    if (renderer == nullptr || samples <= 0) return 0;
    channels = std::clamp(channels, 0, CRIAU_RENDERER_CHANNELS);
    if (buffers == nullptr) channels = 0;
    // Silence is written first, so the output is defined even when there are no players.
    for (int32_t c = 0; c < channels; ++c) std::fill(buffers[c], buffers[c] + samples, 0.0f);
    // Held for the whole block, so no player, object or sheet can be removed while in use; control
    // calls from other threads wait until the block is done.
    std::lock_guard lock(AudioLock());
    ++cri::g_Renders;
    for (CriAuSoundObject* object : renderer->objects)
        for (CriAuPlayer* player : object->players)
            cri::RenderPlayer(player, renderer->config.samplingRate, channels, buffers, samples);
    return samples;
}

// --- sound objects ---

CriError criAuSoundObject_Create(CriAuHeapHn heap, CriAuBasicSoundRendererHn renderer, const char* name,
                                 int32_t maxCueSheets, CriAuSoundObjectHn* object) {
    std::lock_guard lock(AudioLock());
    if (object == nullptr || renderer == nullptr || heap == nullptr || maxCueSheets <= 0)
        return AudioError(CRIERR_INVALID_PARAMETER, "sound object: bad argument");
    *object = nullptr;
    if (static_cast<int32_t>(renderer->objects.size()) >= renderer->config.maxObjects)
        return AudioError(CRIERR_LIMIT, "sound object: the renderer holds %d objects", renderer->config.maxObjects);
    auto* made = cri::HeapNew<CriAuSoundObject>(heap);
    if (made == nullptr) return CRIERR_FAILED_TO_ALLOCATE_MEMORY;
    made->heap = heap;
    made->renderer = renderer;
    made->name = name != nullptr ? name : "";
    made->maxCueSheets = maxCueSheets;
    renderer->objects.push_back(made);
    *object = made;
    return CRIERR_OK;
}

// Players go first, since each removes itself from object->players and gives its voice back
// through object->renderer. The sheets then drop their links, or a later release would try to
// detach a freed object.
void criAuSoundObject_Destroy(CriAuSoundObjectHn object) {
    if (object == nullptr) return;
    std::lock_guard lock(AudioLock());
    while (!object->players.empty()) criAuPlayer_Destroy(object->players.back());
    for (CriAuCueSheet* sheet : object->sheets)
        sheet->attachedTo.erase(std::remove(sheet->attachedTo.begin(), sheet->attachedTo.end(), object),
                                sheet->attachedTo.end());
    auto& list = object->renderer->objects;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    cri::HeapDelete(object->heap, object);
}

// The link is kept on both sides: object->sheets serves cue lookup, and sheet->attachedTo lets a
// sheet find the objects to leave when it is released.
CriError criAuSoundObject_AttachCueSheet(CriAuSoundObjectHn object, CriAuCueSheetHn sheet) {
    std::lock_guard lock(AudioLock());
    if (object == nullptr || sheet == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "attach: missing argument");
    if (!sheet->loaded) return AudioError(CRIERR_INVALID_STATE, "attach: the cue sheet holds no data");
    // Tested before the limit, so attaching a sheet again succeeds even on a full object and adds
    // no second link.
    if (cri::Attached(object, sheet)) return CRIERR_OK;
    if (static_cast<int32_t>(object->sheets.size()) >= object->maxCueSheets)
        return AudioError(CRIERR_LIMIT, "attach: %s holds %d cue sheets", object->name.c_str(), object->maxCueSheets);
    object->sheets.push_back(sheet);
    sheet->attachedTo.push_back(object);
    return CRIERR_OK;
}

CriError criAuSoundObject_DetachCueSheet(CriAuSoundObjectHn object, CriAuCueSheetHn sheet) {
    std::lock_guard lock(AudioLock());
    if (object == nullptr || sheet == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "detach: missing argument");
    if (!cri::Attached(object, sheet)) return AudioError(CRIERR_INVALID_STATE, "detach: the sheet is not attached");
    // Players may hold pointers to this sheet's cues, which can be freed once it is detached. One
    // that is playing from the sheet stops here.
    for (CriAuPlayer* player : object->players) cri::ForgetSheet(player, sheet);
    object->sheets.erase(std::remove(object->sheets.begin(), object->sheets.end(), sheet), object->sheets.end());
    sheet->attachedTo.erase(std::remove(sheet->attachedTo.begin(), sheet->attachedTo.end(), object),
                            sheet->attachedTo.end());
    return CRIERR_OK;
}

// --- players ---

CriError criAuPlayer_Create(CriAuHeapHn heap, CriAuSoundObjectHn object, CriAuPlayerHn* player) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr || object == nullptr || heap == nullptr)
        return AudioError(CRIERR_INVALID_PARAMETER, "player: missing argument");
    *player = nullptr;
    CriAuBasicSoundRenderer* renderer = object->renderer;
    // Voices are counted over the whole renderer, not per object: with maxVoices 8, objects
    // holding 5 and 3 players leave no room for another in either. A player keeps its voice from
    // creation to destruction, playing or not.
    if (renderer->voices >= renderer->config.maxVoices)
        return AudioError(CRIERR_LIMIT, "player: the renderer holds %d players", renderer->config.maxVoices);
    auto* made = cri::HeapNew<CriAuPlayer>(heap);
    if (made == nullptr) return CRIERR_FAILED_TO_ALLOCATE_MEMORY;
    made->heap = heap;
    made->object = object;
    object->players.push_back(made);
    ++renderer->voices;
    *player = made;
    return CRIERR_OK;
}

void criAuPlayer_Destroy(CriAuPlayerHn player) {
    if (player == nullptr) return;
    std::lock_guard lock(AudioLock());
    auto& list = player->object->players;
    list.erase(std::remove(list.begin(), list.end(), player), list.end());
    --player->object->renderer->voices;
    cri::HeapDelete(player->heap, player);
}

CriError criAuPlayer_SetCueIndex(CriAuPlayerHn player, CriAuCueSheetHn sheet, int32_t index) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr || sheet == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "cue index: missing argument");
    if (!cri::Attached(player->object, sheet)) return AudioError(CRIERR_INVALID_STATE, "cue index: sheet not attached");
    if (index < 0 || index >= static_cast<int32_t>(sheet->info.cues.size()))
        return AudioError(CRIERR_INVALID_PARAMETER, "cue index %d: the sheet has %zu cues", index,
                          sheet->info.cues.size());
    // The pointer stays good because the cue list changes only in loading, which needs an unloaded
    // sheet, and in release, which detaches first.
    return cri::Select(player, sheet, &sheet->info.cues[index]);
}

// Searches the sheets in the order they were attached and takes the first match. The same id in a
// later sheet can be reached only by index, and a first match with too many channels fails without
// a further search.
CriError criAuPlayer_SetCueId(CriAuPlayerHn player, uint32_t cueId) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "cue id: missing player");
    for (CriAuCueSheet* sheet : player->object->sheets)
        for (const cri::CueInfo& cue : sheet->info.cues)
            if (cue.id == cueId) return cri::Select(player, sheet, &cue);
    return AudioError(CRIERR_INVALID_PARAMETER, "cue id %u: in no attached sheet", cueId);
}

// Goes to params and waits there for Start or Update. The value is not limited here, and a null
// player is ignored.
void criAuPlayer_SetVolume(CriAuPlayerHn player, float volume) {
    std::lock_guard lock(AudioLock());
    if (player != nullptr) player->params.volume = volume;
}

void criAuPlayer_SetPitch(CriAuPlayerHn player, float cents) {
    std::lock_guard lock(AudioLock());
    if (player != nullptr) player->params.pitch = cents;
}

void criAuPlayer_SetPan(CriAuPlayerHn player, float panA, float panB) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr) return;
    player->params.panA = panA;
    player->params.panB = panB;
}

CriError criAuPlayer_SetControl(CriAuPlayerHn player, int32_t index, float value) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr || index < 0 || index >= CRIAUPLAYER_MAX_CONTROLS)
        return AudioError(CRIERR_INVALID_PARAMETER, "control %d: out of range", index);
    player->params.controls[index] = value;
    return CRIERR_OK;
}

CriError criAuPlayer_SetControlByName(CriAuPlayerHn player, const char* name, float value) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr || name == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "control: missing argument");
    // The selected sheet comes first, because settings made before a start belong to the coming
    // cue. The playing sheet serves when there is no selection, as after the selected cue's sheet
    // was detached.
    const CriAuCueSheet* sheet = player->selectedSheet != nullptr ? player->selectedSheet : player->playingSheet;
    if (sheet != nullptr) {
        const auto& names = sheet->info.controls;
        for (size_t m = 0; m < names.size(); ++m) {
            if (names[m] == name) {
                player->params.controls[m] = value;
                return CRIERR_OK;
            }
        }
    }
    return AudioError(CRIERR_INVALID_PARAMETER, "control \"%s\": not in the cue's sheet", name);
}

// Starts from the beginning even when the player is already playing, and lifts a pause. Settings
// made beforehand take part without a call to Update.
CriError criAuPlayer_Start(CriAuPlayerHn player) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "start: missing player");
    if (player->selected == nullptr) {
        player->status = CRIAUPLAYER_STATUS_ERROR;
        return AudioError(CRIERR_INVALID_STATE, "start: no cue selected");
    }
    player->playing = player->selected;
    player->playingSheet = player->selectedSheet;
    player->applied = player->params;
    player->position = 0.0;
    player->paused = false;
    player->status = CRIAUPLAYER_STATUS_PREP;
    return CRIERR_OK;
}

// Keeps the selection and the settings, so another start plays the same cue again.
void criAuPlayer_Stop(CriAuPlayerHn player) {
    std::lock_guard lock(AudioLock());
    if (player == nullptr) return;
    player->playing = nullptr;
    player->playingSheet = nullptr;
    player->position = 0.0;
    player->status = CRIAUPLAYER_STATUS_STOP;
}

// Sets a flag only: the status doesn't change, so GetStatus can't tell a pause, and a pause set
// before Start is cleared by it.
void criAuPlayer_Pause(CriAuPlayerHn player, bool paused) {
    std::lock_guard lock(AudioLock());
    if (player != nullptr) player->paused = paused;
}

CriAuPlayerStatus criAuPlayer_GetStatus(CriAuPlayerHn player) {
    std::lock_guard lock(AudioLock());
    return player != nullptr ? player->status : CRIAUPLAYER_STATUS_ERROR;
}

// Copies all settings together under the lock that rendering holds for a block, so a volume and a
// pitch set before one update reach the same block.
void criAuPlayer_Update(CriAuPlayerHn player) {
    std::lock_guard lock(AudioLock());
    if (player != nullptr) player->applied = player->params;
}

// --- cue sheets ---

CriError criAuCueSheet_Create(CriAuHeapHn heap, CriAuCueSheetHn* sheet) {
    std::lock_guard lock(AudioLock());
    if (sheet == nullptr || heap == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "cue sheet: missing argument");
    *sheet = cri::HeapNew<CriAuCueSheet>(heap);
    if (*sheet == nullptr) return CRIERR_FAILED_TO_ALLOCATE_MEMORY;
    (*sheet)->heap = heap;
    return CRIERR_OK;
}

CriError criAuCueSheet_LoadFromMemory(CriAuCueSheetHn sheet, const void* data, uint32_t size) {
    std::lock_guard lock(AudioLock());
    if (sheet == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "cue sheet: missing sheet");
    // Replacing loaded data would leave players pointing at freed cues, so the sheet has to be
    // released first.
    if (sheet->loaded) return AudioError(CRIERR_INVALID_STATE, "cue sheet: already loaded");
    std::string reason;
    // Parsed into a local first, so refused data leaves the sheet empty and ready for another
    // load.
    cri::CueSheetInfo info;
    if (!cri::ParseCueSheet(static_cast<const uint8_t*>(data), size, &info, &reason))
        return AudioError(CRIERR_INVALID_PARAMETER, "cue sheet refused: %s", reason.c_str());
    sheet->info = std::move(info);
    sheet->loaded = true;
    return CRIERR_OK;
}

// Each detach shortens attachedTo, which ends the loop, and makes the players forget the cues
// before these are freed. The handle stays valid and can be loaded again.
CriError criAuCueSheet_Release(CriAuCueSheetHn sheet) {
    std::lock_guard lock(AudioLock());
    if (sheet == nullptr) return AudioError(CRIERR_INVALID_PARAMETER, "cue sheet: missing sheet");
    if (!sheet->loaded) return AudioError(CRIERR_INVALID_STATE, "cue sheet: nothing loaded");
    while (!sheet->attachedTo.empty()) criAuSoundObject_DetachCueSheet(sheet->attachedTo.back(), sheet);
    sheet->info = {};
    sheet->loaded = false;
    return CRIERR_OK;
}

// Detaches as a release does, but also takes a sheet that was never loaded, and frees the handle
// itself.
void criAuCueSheet_Destroy(CriAuCueSheetHn sheet) {
    if (sheet == nullptr) return;
    std::lock_guard lock(AudioLock());
    while (!sheet->attachedTo.empty()) criAuSoundObject_DetachCueSheet(sheet->attachedTo.back(), sheet);
    cri::HeapDelete(sheet->heap, sheet);
}

// A sheet without data has an empty cue list, so it gives 0 just as a null one does.
int32_t criAuCueSheet_GetNumCues(CriAuCueSheetHn sheet) {
    std::lock_guard lock(AudioLock());
    return sheet != nullptr ? static_cast<int32_t>(sheet->info.cues.size()) : 0;
}
