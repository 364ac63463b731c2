/*
 * Takes a movie from a playlist to decoded pictures through the kit's player. Entries are added
 * first, an optional Prepare call reads the first entry's header, and Start then builds the
 * parameters, memory, player and sound before it starts the list. Update, called repeatedly,
 * follows the analysis and the player's status and hands new pictures to OnFrame. The flags tie
 * these steps together: BUSY covers the header analysis and later the wait for the first picture,
 * READY means a picture has arrived, and PLAYING locks the playlist.
 */
#include "sound/movie/ml_sfd_control.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/cri/vo_afs_manager.h"
#include "framework/file/vo_file_server.h"
#include "sound/movie/ml_sfd_analyze.h"

namespace {

char* ControlCopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(App_Alloc(length));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

// Zeroing the entry also leaves next null, which AppendEntry relies on, since it never sets the
// new entry's link itself.
MlSfdEntry* ControlNewEntry(int32_t kind) {
    auto* entry = static_cast<MlSfdEntry*>(App_Alloc(sizeof(MlSfdEntry)));
    if (entry != nullptr) {
        std::memset(entry, 0, sizeof *entry);
        entry->kind = kind;
        entry->fileNumber = -1;
    }
    return entry;
}

// The entry owns its three strings only; the partition manager and the memory block still belong
// to the caller.
void ControlFreeEntry(MlSfdEntry* entry) {
    App_Free(entry->directory);
    App_Free(entry->fileName);
    App_Free(entry->path);
    App_Free(entry);
}

// The kit passes back the user pointer given to mwPlySetMallocFunc in Start, which is the control,
// so its requests end in the subclass's AllocWork.
void* ControlKitAlloc(void* user, uint32_t size) {
    if (user == nullptr || size == 0) {
        VoPrintError("[mlsfd]err: illegal function call.\n");
        VoErrorTrap(nullptr);
    }
    return static_cast<MlSfdControl*>(user)->AllocWork(int32_t(size), 64);
}

void ControlKitFree(void* user, void* address) {
    if (user == nullptr || address == nullptr) {
        VoPrintError("[mlsfd]err: illegal function call.\n");
        VoErrorTrap(nullptr);
    }
    static_cast<MlSfdControl*>(user)->FreeWork(address);
}

[[noreturn]] void ControlNoDolby() {
    VoPrintError("[mlsfd]err: not support Dolby Digital on Windows, Linux(OpenAL).\n");
    VoErrorTrap(nullptr);
}

}  // namespace

MlSfdControl::MlSfdControl() {
    m_Tag = MLSFD_TAG_CONTROL;
}

// The subclass part is already gone here and FreeWork is pure virtual at this level. A subclass
// must therefore have called TearDownPlayer in its own destructor, so that this call finds null
// pointers and has no block left to free.
MlSfdControl::~MlSfdControl() {
    delete m_Analyzer;
    m_Analyzer = nullptr;
    TearDownPlayer();
    while (m_Playlist != nullptr) {
        MlSfdEntry* next = m_Playlist->next;
        ControlFreeEntry(m_Playlist);
        m_Playlist = next;
    }
    m_Tag = VO_TAG_DEAD;
}

// BUSY is not tested, so entries can still be added during the header analysis; they go to the
// tail and leave the analysed first entry in place.
bool MlSfdControl::Refused() const {
    return IsFailed() || (GetFlags() & MLSFD_FLAG_PLAYING) != 0;
}

void MlSfdControl::AppendEntry(MlSfdEntry* entry) {
    MlSfdEntry** tail = &m_Playlist;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = entry;
}

// A null directory counts as an empty one, while a null file name is refused.
int32_t MlSfdControl::AddFile(const char* directory, const char* fileName) {
    if (Refused() || fileName == nullptr) return 0;
    MlSfdEntry* entry = ControlNewEntry(MLSFD_ENTRY_FILE);
    if (entry == nullptr) return 0;
    entry->directory = ControlCopyText(directory != nullptr ? directory : "");
    entry->fileName = ControlCopyText(fileName);
    if (entry->directory == nullptr || entry->fileName == nullptr ||
        VoFileServerMakePath(&entry->path, entry->directory, entry->fileName) != 0 || entry->path == nullptr) {
        // The entry is dropped and the control can no longer play; the call still succeeds.
        ControlFreeEntry(entry);
        AddFlags(VO_FLAG_FAILED);
        return 1;
    }
    AppendEntry(entry);
    return 1;
}

int32_t MlSfdControl::AddAfs(VoAfsManager* partitionManager, int32_t fileNumber) {
    if (Refused() || partitionManager == nullptr) return 0;
    MlSfdEntry* entry = ControlNewEntry(MLSFD_ENTRY_AFS);
    if (entry == nullptr) return 0;
    entry->partitionManager = partitionManager;
    entry->fileNumber = fileNumber;
    AppendEntry(entry);
    return 1;
}

// Only the address is kept, so the block must stay valid through the analysis and playback. A
// memory entry has to be the only entry in the list, because StartPlaylist traps on one in a
// chain.
int32_t MlSfdControl::AddMemory(const void* data, int32_t size) {
    if (Refused() || data == nullptr || size == 0) return 0;
    MlSfdEntry* entry = ControlNewEntry(MLSFD_ENTRY_MEMORY);
    if (entry == nullptr) return 0;
    entry->data = data;
    entry->size = size;
    AppendEntry(entry);
    return 1;
}

int32_t MlSfdControl::Prepare() {
    return PrepareWith(Prep::System, nullptr, nullptr);
}

int32_t MlSfdControl::PrepareWithHeap(VoHeap* heap) {
    return PrepareWith(Prep::Heap, heap, nullptr);
}

int32_t MlSfdControl::PrepareWithBuffer(void* buffer) {
    return PrepareWith(Prep::Buffer, nullptr, buffer);
}

// Only the first entry is analysed. The analyzer is kept after a success, so its result serves
// every later Start and a second Prepare call returns 0; after a failure it is deleted and the
// call can be tried again.
int32_t MlSfdControl::PrepareWith(Prep how, VoHeap* heap, void* buffer) {
    if (Refused() || IsBusy() || m_Analyzer != nullptr || m_Playlist == nullptr) return 0;
    switch (m_Playlist->kind) {
        case MLSFD_ENTRY_FILE: m_Analyzer = new MlSfdAnalyze(m_Playlist->directory, m_Playlist->fileName); break;
        case MLSFD_ENTRY_AFS: m_Analyzer = new MlSfdAnalyze(m_Playlist->partitionManager, m_Playlist->fileNumber); break;
        case MLSFD_ENTRY_MEMORY: m_Analyzer = new MlSfdAnalyze(m_Playlist->data, m_Playlist->size); break;
        default: return 0;
    }
    if (m_Analyzer->IsFailed()) {
        delete m_Analyzer;
        m_Analyzer = nullptr;
        return 0;
    }
    int32_t buffered = 0;
    switch (how) {
        case Prep::System: buffered = m_Analyzer->AllocBuffer(); break;
        case Prep::Heap: buffered = m_Analyzer->SetBufferFromHeap(heap); break;
        case Prep::Buffer: buffered = m_Analyzer->SetBuffer(buffer); break;
    }
    if (buffered == 0 || m_Analyzer->StartRead() == 0) {
        delete m_Analyzer;
        m_Analyzer = nullptr;
        return 0;
    }
    // Start refuses to run while this is set; Update clears it once the analyzer has a result.
    AddFlags(VO_FLAG_BUSY);
    return 1;
}

// An analysis result replaces the caller's type and size: with a 640x480 header and a maxWidth of
// 320, the player is made for 640. Clearing the record first leaves work null and wksize 0, which
// AllocateWork fills in only when the control supplies the block.
void MlSfdControl::BuildParams(const MlSfdStartParam* param, MwsfdCrePrm* out) const {
    std::memset(out, 0, sizeof *out);
    out->compo_mode = param->compositionMode;
    out->max_bps = param->maxBitRate;
    out->nfrm_pool_wk = param->framePoolCount;
    out->max_stm = param->maxStreamCount;
    out->buf_fmt = param->bufferFormat;
    const MwsfdHdrInf* result = m_Analyzer != nullptr ? m_Analyzer->GetResult() : nullptr;
    if (result != nullptr) {
        out->ftype = result->ftype;
        out->max_width = result->width;
        out->max_height = result->height;
    } else {
        out->ftype = param->fileType;
        out->max_width = param->maxWidth;
        out->max_height = param->maxHeight;
    }
}

// Uses the same calculation as Start, so the answer holds only while the parameters and the
// analysis result stay the same. Returns -1 for a failed control or null parameters.
int32_t MlSfdControl::GetWorkSize(const MlSfdStartParam* param) const {
    if (IsFailed() || param == nullptr) return -1;
    MwsfdCrePrm params;
    BuildParams(param, &params);
    return mwPlyCalcWorkCprmSfd(&params);
}

// On failure, the blocks already obtained stay in the members, and the next Start or
// TearDownPlayer frees them.
bool MlSfdControl::AllocateWork(int32_t size) {
    // Zero means the control supplies one block for the whole player; otherwise the kit asks for
    // its memory through ControlKitAlloc.
    if (NeedsKitAllocator(size) == 0) {
        if (m_Work != nullptr) VoErrorTrap("[mlsfd]err: work exists.\n");
        m_WorkSize = size;
        m_Work = AllocWork(size, 64);
        if (m_Work == nullptr) return false;
        m_Params.work = static_cast<uint8_t*>(m_Work);
        m_Params.wksize = size;
    }
    switch (m_SoundType) {
        case MLSFD_SOUND_ADX: break;
        case MLSFD_SOUND_AHX: {
            const int32_t ahx = mwPlyGetAhxWorkSize();
            // A size of 0 leaves m_SoundWork null, which makes AttachSound fail and Start return
            // 0.
            if (ahx != 0) {
                m_SoundWork = AllocWork(ahx, 64);
                if (m_SoundWork == nullptr) return false;
                m_SoundWorkSize = ahx;
            }
            break;
        }
        // ControlNoDolby does not return, so this case cannot run on into the next one.
        case MLSFD_SOUND_DOLBY: ControlNoDolby();
        case MLSFD_SOUND_MULTI:
            VoPrintError("not support MultiChannel on Windows, Linux(OpenAL).");
            VoErrorTrap(nullptr);
        default: break;
    }
    return true;
}

bool MlSfdControl::AttachSound() {
    switch (m_SoundType) {
        case MLSFD_SOUND_ADX: return true;
        case MLSFD_SOUND_AHX:
            // The flag records that a decoder is attached, so a second attach without a detach is
            // refused.
            if (m_SoundWork == nullptr || (GetFlags() & MLSFD_FLAG_AHX)) return false;
            mwPlyAttachAhx(m_Player, m_SoundWork, m_SoundWorkSize, m_AudioChannel);
            AddFlags(MLSFD_FLAG_AHX);
            return true;
        case MLSFD_SOUND_DOLBY: ControlNoDolby();
        case MLSFD_SOUND_MULTI:
            if (m_SoundWork == nullptr || (GetFlags() & MLSFD_FLAG_MULTI)) return false;
            VoPrintError("Not Support mwPlyAttachMultiChannel() on Windows, Linux(OpenAL).");
            VoErrorTrap(nullptr);
        default: return false;
    }
}

// The flags make repeated calls harmless, which matters because Start, Stop, Update and
// TearDownPlayer all call it. It has to run before the player is destroyed, as the kit's detach
// call needs the player.
void MlSfdControl::DetachSound() {
    if (GetFlags() & MLSFD_FLAG_AHX) {
        if (m_Player != nullptr) mwPlyDetachAhx(m_Player);
        ClearFlags(MLSFD_FLAG_AHX);
    }
    if (GetFlags() & MLSFD_FLAG_MULTI) {
        VoPrintError("Not Support mwDetachMultiChannel() on Windows, Linux(OpenAL).");
        VoErrorTrap(nullptr);
    }
}

// Channels chosen while there was no player were only stored; this passes them to the new one.
void MlSfdControl::ApplyChannels() {
    switch (m_SoundType) {
        case MLSFD_SOUND_ADX: mwPlySetAudioCh(m_Player, m_AudioChannel); break;
        case MLSFD_SOUND_AHX:
        case MLSFD_SOUND_DOLBY: mwPlySetAhxAudioCh(m_Player, m_AudioChannel); break;
        case MLSFD_SOUND_MULTI: break;
        default: VoErrorTrap("[mlsfd]err: unknown sound type.\n");
    }
    mwPlySetVideoCh(m_Player, m_VideoChannel);
}

// A single entry is started directly, while two or more are queued in list order and started as
// one seamless chain. ReleaseLoop makes the same distinction, so the two must change together.
bool MlSfdControl::StartPlaylist() {
    const bool loop = (GetFlags() & MLSFD_FLAG_LOOP) != 0;
    const MlSfdEntry* e = m_Playlist;
    if (e->next == nullptr) {
        switch (e->kind) {
            case MLSFD_ENTRY_FILE: (loop ? mwPlyStartFnameLp : mwPlyStartFname)(m_Player, e->path); return true;
            case MLSFD_ENTRY_AFS:
                (loop ? mwPlyStartAfsLp : mwPlyStartAfs)(m_Player, e->partitionManager->GetPartitionId(), e->fileNumber);
                return true;
            case MLSFD_ENTRY_MEMORY: mwPlyStartMem(m_Player, e->data, e->size); return true;
            default: return false;
        }
    }
    for (; e != nullptr; e = e->next) {
        switch (e->kind) {
            case MLSFD_ENTRY_FILE: mwPlyEntryFname(m_Player, e->path); break;
            case MLSFD_ENTRY_AFS: mwPlyEntryAfs(m_Player, e->partitionManager->GetPartitionId(), e->fileNumber); break;
            default: VoErrorTrap("[mlsfd]err: memory entry in a chain.\n");
        }
    }
    mwPlySetLpFlg(m_Player, loop ? 1 : 0);
    mwPlyStartSeamless(m_Player);
    return true;
}

// A return of 0 after the old player is gone can leave a half-built new one behind; the next Start
// or TearDownPlayer clears it away.
int32_t MlSfdControl::Start(const MlSfdStartParam* param, int32_t loop) {
    if (Refused() || IsBusy() || param == nullptr || m_Playlist == nullptr) return 0;
    // The order matters: sound is detached while the player still exists, and the player is
    // destroyed before the work memory it runs in is freed.
    DetachSound();
    if (m_Player != nullptr) {
        Stop();
        mwPlyDestroy(m_Player);
        m_Player = nullptr;
    }
    ReleaseFrameResources();
    if (m_Work != nullptr) FreeWork(m_Work);
    m_Work = nullptr;
    if (m_SoundWork != nullptr) FreeWork(m_SoundWork);
    m_SoundWork = nullptr;
    ClearFlags(VO_FLAG_READY | MLSFD_FLAG_ENDED | MLSFD_FLAG_LOOP);

    BuildParams(param, &m_Params);
    m_SoundType = param->soundType;
    const int32_t size = mwPlyCalcWorkCprmSfd(&m_Params);
    if (!AllocateWork(size)) return 0;
    // Has to follow BuildParams, because the subclass takes the picture size and format from
    // m_Params.
    if (CreateFrameResources() == 0) return 0;
    if (m_Player != nullptr) return 0;
    // The callbacks must be in place before the player is created, since m_Params.work is null in
    // this case.
    if (NeedsKitAllocator(size) != 0) mwPlySetMallocFunc(&ControlKitAlloc, &ControlKitFree, this);
    m_Player = mwPlyCreateSofdec(&m_Params);
    if (m_Player == nullptr) return 0;
    if (!AttachSound()) return 0;
    // Keeps GetCurrentFrame from reporting a picture of the previous movie.
    std::memset(&m_Frame, 0, sizeof m_Frame);
    ApplyChannels();
    if (loop != 0) AddFlags(MLSFD_FLAG_LOOP);
    if (!StartPlaylist()) return 0;
    // BUSY now stands for the wait for the first picture; FetchFrame exchanges it for READY.
    AddFlags(VO_FLAG_BUSY | MLSFD_FLAG_PLAYING);
    return 1;
}

void MlSfdControl::Update() {
    if (IsFailed()) return;
    if (m_Analyzer != nullptr) {
        m_Analyzer->Update();
        // The PLAYING test separates the two uses of BUSY. The analyzer keeps its result during
        // playback, so without the test this would clear the BUSY set by Start, and FetchFrame
        // would then never set READY.
        if (IsBusy() && !(GetFlags() & MLSFD_FLAG_PLAYING) && m_Analyzer->GetResult() != nullptr)
            ClearFlags(VO_FLAG_BUSY);
    }
    if (m_Player != nullptr) {
        const int32_t status = mwPlyGetStat(m_Player);
        if (status < 0 || status > MWE_PLY_STAT_PLAYEND) {
            AddFlags(VO_FLAG_FAILED);
            return;
        }
        // Clearing PLAYING lets the playlist change and a new Start through. The player itself
        // stays until then, and READY is left alone, so the last picture can still be drawn.
        if (status == MWE_PLY_STAT_PLAYEND) {
            DetachSound();
            ClearFlags(MLSFD_FLAG_PLAYING | MLSFD_FLAG_LOOP);
            AddFlags(MLSFD_FLAG_ENDED);
        }
    }
    FetchFrame();
}

void MlSfdControl::FetchFrame() {
    if (!(GetFlags() & MLSFD_FLAG_PLAYING) || m_Player == nullptr) return;
    // The kit answers an empty record between pictures; the last picture's record stays the
    // current frame, or its number and the file's frame count would read 0 between pictures.
    MwsfdFrmObj frame;
    mwPlyGetCurFrm(m_Player, &frame);
    // No picture was handed out, so there is none to release.
    if (frame.bufadr == nullptr) return;
    m_Frame = frame;
    // Pictures in this format are released without reaching OnFrame, and READY is not set for
    // them.
    if (m_Params.buf_fmt != MWD_BUFFMT_YCC420_MB) {
        OnFrame(m_Player, &m_Frame);
        if (IsBusy()) {
            ClearFlags(VO_FLAG_BUSY);
            AddFlags(VO_FLAG_READY);
        }
    }
    // The kit may reuse the picture memory from here on, so OnFrame must copy the pixels before it
    // returns. The record stays in m_Frame, but its bufadr must not be read afterwards.
    mwPlyRelCurFrm(m_Player);
}

// The player is stopped but kept; only Start and TearDownPlayer destroy it. Without a player the
// flags stay untouched, so a first header analysis keeps its BUSY.
void MlSfdControl::Stop() {
    if (m_Player == nullptr) return;
    const int32_t status = mwPlyGetStat(m_Player);
    if (status == MWE_PLY_STAT_PREP || status == MWE_PLY_STAT_PLAYING) mwPlyStop(m_Player);
    DetachSound();
    ClearFlags(VO_FLAG_BUSY | MLSFD_FLAG_PLAYING | MLSFD_FLAG_ENDED | MLSFD_FLAG_LOOP);
}

// Refused keeps the list from growing during playback, so the test for a second entry gives the
// same answer here as it did in StartPlaylist.
void MlSfdControl::ReleaseLoop() {
    if (!(GetFlags() & MLSFD_FLAG_LOOP) || m_Player == nullptr) return;
    const int32_t status = mwPlyGetStat(m_Player);
    if (status != MWE_PLY_STAT_PREP && status != MWE_PLY_STAT_PLAYING) return;
    if (m_Playlist != nullptr && m_Playlist->next != nullptr)
        mwPlyReleaseSeamless(m_Player);
    else
        mwPlyReleaseLp(m_Player);
    ClearFlags(MLSFD_FLAG_LOOP);
}

// Each pointer is nulled after use, so a second call does nothing.
void MlSfdControl::TearDownPlayer() {
    DetachSound();
    if (m_Player != nullptr) {
        Stop();
        mwPlyDestroy(m_Player);
        m_Player = nullptr;
    }
    if (m_Work != nullptr) FreeWork(m_Work);
    m_Work = nullptr;
    if (m_SoundWork != nullptr) FreeWork(m_SoundWork);
    m_SoundWork = nullptr;
}

// Works for ADX sound only. The channel is checked against the movie's count once READY is set:
// with 2 channels, 1 is accepted and 2 is refused. Before that it is stored unchecked, for
// ApplyChannels to use if there is no player yet.
int32_t MlSfdControl::SetAudioChannel(int32_t channel) {
    if (m_SoundType != MLSFD_SOUND_ADX) return 0;
    if (channel == m_AudioChannel) return 1;
    if (IsReady() && m_Player != nullptr && channel >= mwPlyGetNumAudioCh(m_Player)) return 0;
    if (m_Player != nullptr) mwPlySetAudioCh(m_Player, channel);
    m_AudioChannel = channel;
    return 1;
}

// Follows the same rules as SetAudioChannel, but for every sound type.
int32_t MlSfdControl::SetVideoChannel(int32_t channel) {
    if (channel == m_VideoChannel) return 1;
    if (IsReady() && m_Player != nullptr && channel >= mwPlyGetNumVideoCh(m_Player)) return 0;
    if (m_Player != nullptr) mwPlySetVideoCh(m_Player, channel);
    m_VideoChannel = channel;
    return 1;
}

// Limits the value to MWD_OUTVOL_MIN up to 0, so 50 becomes 0. Without a player the value is
// dropped, not stored, so it has to be set after Start.
void MlSfdControl::SetVolume(int32_t volume) {
    if (m_Player == nullptr) return;
    mwPlySetOutVol(m_Player, volume < MWD_OUTVOL_MIN ? MWD_OUTVOL_MIN : (volume > 0 ? 0 : volume));
}

int32_t MlSfdControl::GetVolume() const {
    return m_Player != nullptr ? mwPlyGetOutVol(m_Player) : 0;
}

void MlSfdControl::Pause(int32_t on) {
    if (m_Player != nullptr) mwPlyPause(m_Player, on);
}

int32_t MlSfdControl::IsPaused() const {
    return m_Player != nullptr ? mwPlyIsPause(m_Player) : 0;
}

// Limits in and out to 0 to 255, so -5 becomes 0 and 300 becomes 255, while key passes unchanged.
// Start does not pass the stored values on again, so call this after each Start.
void MlSfdControl::SetLumiKey(int32_t in, int32_t out, int32_t key) {
    if (m_Player == nullptr || m_Params.compo_mode != MWD_COMPO_ALPHLUMI) return;
    auto clampByte = [](int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    m_LumiKey[0] = clampByte(in), m_LumiKey[1] = clampByte(out), m_LumiKey[2] = key;
    mwPlySetLumiKey(m_Player, m_LumiKey[0], m_LumiKey[1], m_LumiKey[2]);
}
