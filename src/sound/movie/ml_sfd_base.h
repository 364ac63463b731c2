// The base of every movie object: its registration with the movie server, its identifier and
// the countdown that delays its deletion after a release.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

inline constexpr uint32_t MLSFD_TAG_SERVER = VoMakeTag("SDFS");
inline constexpr uint32_t MLSFD_TAG_BASE = VoMakeTag("BDFS");
inline constexpr uint32_t MLSFD_TAG_CONTROL = VoMakeTag("CDFS");
inline constexpr uint32_t MLSFD_TAG_ANALYZE = VoMakeTag("ADFS");
inline constexpr uint32_t MLSFD_TAG_DISPLAY = VoMakeTag("DDFS");
inline constexpr uint32_t MLSFD_TAG_WORK = VoMakeTag("WDFS");

inline constexpr uint32_t MLSFD_FLAG_PLAYING = 0x10000000u;
inline constexpr uint32_t MLSFD_FLAG_ENDED = 0x08000000u;
inline constexpr uint32_t MLSFD_FLAG_RELEASE = 0x00008000u;
inline constexpr uint32_t MLSFD_FLAG_LOOP = 0x00004000u;
inline constexpr uint32_t MLSFD_FLAG_AHX = 0x00002000u;
inline constexpr uint32_t MLSFD_FLAG_MULTI = 0x00000800u;

class MlSfdBase : public VoBase {
public:
    // Registers with the server; a refused registration marks the object failed.
    MlSfdBase();
    // Warns when deleted before its release ran out, then unregisters.
    ~MlSfdBase() override;

    // Stop, then ReleaseFrameResources, then the release request: the server deletes the
    // object once the countdown runs out.
    virtual void Release();
    virtual void ReleaseFrameResources() = 0;
    virtual void Update() = 0;
    virtual void Stop() = 0;

    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    // Counts down after a release request; true once the countdown is below 0.
    bool StepCountdown();
    int32_t GetTtl() const { return m_Ttl; }
    void SetTtl(int32_t frames) { m_Ttl = frames; }
    // The diagnostic text dump.
    void Dump() const;

private:
    int32_t m_Ttl = 0;
    int32_t m_Id = -1;
};
