#include "render/background/sofdec_player.h"

#include <atomic>

#include "framework/base/vo_debug.h"
#include "sound/movie/ml_sfd_server.h"
#include "sound/movie/ml_sfd_simple.h"

namespace {

class SofdecKitMovie : public MlSfdSimple {
public:
    SofdecKitMovie(const char* directory, const char* fileName) : MlSfdSimple(directory, fileName) {}
    uint32_t LoadFlagsAcquire() { return std::atomic_ref<uint32_t>(m_Flags).load(std::memory_order_acquire); }
};

class SofdecKitPlayer : public SofdecPlayer {
public:
    SofdecKitPlayer(const char* directory, const char* fileName)
        : m_Movie(new SofdecKitMovie(directory, fileName)) {
        // The work comes from the framework's allocator: the movie server deletes a released
        // movie only after its countdown, so a per-slot area would be shared by the old movie
        // and the next one opened into the slot.
        m_Movie->m_PlaneFlag = 1;
        if (!m_Movie->IsFailed()) m_Movie->Prepare();
    }
    ~SofdecKitPlayer() override {
        m_Movie->Release();
        // The movie server deletes a registered movie once its countdown has run; one it never
        // took (no server was up) is left to nobody, so it goes here.
        if (MlSfdServer_IsIdRegistered(m_Movie->GetId()) == 0) {
            m_Movie->SetTtl(-1);
            delete m_Movie;
        }
    }
    void Release() override { delete this; }
    uint32_t LoadFlags() const override { return m_Movie->LoadFlagsAcquire(); }
    void SetDisplay(KaEnv* env, int32_t sortGroup, const float* position) override {
        m_Movie->SetEnv(env);
        m_Movie->SetSortGroup(sortGroup);
        m_Movie->SetPos(position);
    }
    void Start(const SofdecStartRecord& r, int32_t loop) override {
        const MlSfdStartParam param{r.maxBitRate,    r.framePoolCount, r.maxStreamCount, r.compositionMode,
                                    r.bufferFormat,  r.soundType,      r.reserved,       0,
                                    0,               0};
        if (m_Movie->Start(&param, loop) == 0) VoPrintWarning("SofdecMgr: the movie did not start");
    }
    void Pause(int32_t on) override { m_Movie->Pause(on); }
    int32_t IsPaused() const override { return m_Movie->IsPaused(); }
    void SetAudioChannel(int32_t channel) override { m_Movie->SetAudioChannel(channel); }
    void SetVolume(int32_t volume) override { m_Movie->SetVolume(volume); }
    void QueueFile(const char* directory, const char* fileName) override { m_Movie->AddFile(directory, fileName); }
    int32_t GetFrameNumber() const override { return m_Movie->GetCurrentFrame().fno; }
    int32_t GetFileIndex() const override { return m_Movie->GetCurrentFrame().concat_cnt; }
    int32_t GetFrameCount() const override { return m_Movie->GetCurrentFrame().nfrm_per_file; }
    KaTextureSurface* GetPlane(int32_t plane) const override {
        switch (plane) {
            case 0: return m_Movie->m_MainTexture;
            case 1: return m_Movie->m_UTexture;
            case 2: return m_Movie->m_VTexture;
            default: return nullptr;
        }
    }

private:
    SofdecKitMovie* m_Movie;
};

SofdecPlayer* SofdecOpenKitPlayer(const char* directory, const char* fileName) {
    return new SofdecKitPlayer(directory, fileName);
}

SofdecPlayerFactory g_SofdecPlayerFactory = &SofdecOpenKitPlayer;

}  // namespace

void SofdecPlayer_SetFactory(SofdecPlayerFactory factory) {
    g_SofdecPlayerFactory = factory != nullptr ? factory : &SofdecOpenKitPlayer;
}

SofdecPlayer* SofdecPlayer_Open(const char* directory, const char* fileName) {
    return g_SofdecPlayerFactory(directory, fileName);
}
