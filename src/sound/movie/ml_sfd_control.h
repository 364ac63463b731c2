// One movie player over the kit: a playlist of files, archive entries or memory blocks, the
// header analysis, the kit's player with its work memory, start, stop, looping, channels,
// volume, and the per-frame status check and frame fetch. Where frames go and where the work
// memory comes from is left to the subclasses.
#pragma once

#include <cstdint>

#include "platform/cri_movie/mwply.h"
#include "sound/movie/ml_sfd_base.h"

class MlSfdAnalyze;
class VoAfsManager;
class VoHeap;

inline constexpr int32_t MLSFD_ENTRY_FILE = 0;
inline constexpr int32_t MLSFD_ENTRY_AFS = 1;
inline constexpr int32_t MLSFD_ENTRY_MEMORY = 2;

inline constexpr int32_t MLSFD_SOUND_ADX = 0;
inline constexpr int32_t MLSFD_SOUND_AHX = 1;
inline constexpr int32_t MLSFD_SOUND_DOLBY = 2;
inline constexpr int32_t MLSFD_SOUND_MULTI = 3;

struct MlSfdEntry {
    int32_t kind;
    char* directory;
    char* fileName;
    char* path;
    VoAfsManager* partitionManager;
    int32_t fileNumber;
    const void* data;
    int32_t size;
    MlSfdEntry* next;
};

struct MlSfdStartParam {
    int32_t maxBitRate;
    int32_t framePoolCount;
    int32_t maxStreamCount;
    int32_t compositionMode;
    int32_t bufferFormat;
    int32_t soundType;
    int32_t reserved;
    // Used only without an analysis result.
    int32_t fileType;
    int32_t maxWidth;
    int32_t maxHeight;
};

class MlSfdControl : public MlSfdBase {
public:
    MlSfdControl();
    ~MlSfdControl() override;

    void Update() override;
    void Stop() override;
    virtual int32_t CreateFrameResources() = 0;
    virtual void OnFrame(MWPLY player, const MwsfdFrmObj* frame) = 0;
    virtual int32_t NeedsKitAllocator(int32_t size) = 0;
    virtual void* AllocWork(int32_t size, int32_t alignment) = 0;
    virtual void FreeWork(void* address) = 0;

    int32_t AddFile(const char* directory, const char* fileName);
    int32_t AddAfs(VoAfsManager* partitionManager, int32_t fileNumber);
    int32_t AddMemory(const void* data, int32_t size);

    int32_t Prepare();
    int32_t PrepareWithHeap(VoHeap* heap);
    int32_t PrepareWithBuffer(void* buffer);

    int32_t Start(const MlSfdStartParam* param, int32_t loop);
    void ReleaseLoop();

    int32_t SetAudioChannel(int32_t channel);
    int32_t SetVideoChannel(int32_t channel);
    int32_t GetAudioChannel() const { return m_AudioChannel; }
    int32_t GetVideoChannel() const { return m_VideoChannel; }
    void SetVolume(int32_t volume);
    int32_t GetVolume() const;
    void Pause(int32_t on);
    int32_t IsPaused() const;
    void SetLumiKey(int32_t in, int32_t out, int32_t key);
    MWPLY GetPlayer() const { return m_Player; }
    int32_t GetWorkSize(const MlSfdStartParam* param) const;

    const MwsfdFrmObj& GetCurrentFrame() const { return m_Frame; }
    const MwsfdCrePrm& GetPlayerParams() const { return m_Params; }
    const MlSfdAnalyze* GetAnalyzer() const { return m_Analyzer; }
    int32_t GetSoundType() const { return m_SoundType; }
    void Dump() const;
    // On-screen status blocks in the scene layer's debug text, one line every lineHeight pixels
    // from (x, y) at the character size (not called by the game's frame): the player's state and
    // settings, and the current frame record.
    void DrawStatus(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) const;
    void DrawFrameStatus(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) const;

protected:
    // Detaches sound, stops and destroys the player and frees the work blocks. The work part's
    // destructor calls it, while FreeWork still reaches the work part.
    void TearDownPlayer();
    void DetachSound();

private:
    enum class Prep { System, Heap, Buffer };
    int32_t PrepareWith(Prep how, VoHeap* heap, void* buffer);
    bool Refused() const;
    void AppendEntry(MlSfdEntry* entry);
    void BuildParams(const MlSfdStartParam* param, MwsfdCrePrm* out) const;
    bool AllocateWork(int32_t size);
    bool AttachSound();
    void ApplyChannels();
    bool StartPlaylist();
    void FetchFrame();

    MlSfdEntry* m_Playlist = nullptr;
    int32_t m_SoundType = MLSFD_SOUND_ADX;
    void* m_SoundWork = nullptr;
    int32_t m_SoundWorkSize = 0;
    MlSfdAnalyze* m_Analyzer = nullptr;
    MwsfdCrePrm m_Params{};
    MWPLY m_Player = nullptr;
    MwsfdFrmObj m_Frame{};
    int32_t m_LumiKey[3] = {0, 0, 0};  // in, out, key as last passed to the player
    int32_t m_AudioChannel = 0;
    int32_t m_VideoChannel = 0;
    void* m_Work = nullptr;
    int32_t m_WorkSize = 0;
};
