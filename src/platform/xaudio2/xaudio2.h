// XAudio2 2.7 as far as the sound layer calls it: the engine created through COM, one mastering
// voice over the SDL audio device, and float source voices with a buffer queue and an output
// matrix. The mastering voice mixes every started source voice in the device callback, so several
// source voices share the device.
//
// The device is opened at its own channel count and rate (when SDL reports them; otherwise 2
// channels at 48000 Hz) in 32-bit float, so SDL never converts channels: the output matrix is the
// only down-mix. Source voices are resampled to the device rate by nearest-sample stepping.
//
// Without an audio device CreateMasteringVoice logs once and returns a null mastering voice: it
// reports its details, but source voices cannot be created on its engine.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

using UINT32 = uint32_t;
using UINT64 = uint64_t;

inline constexpr GUID CLSID_XAudio2 = {0x5A508685, 0xA254, 0x4FBA, {0x9B, 0x82, 0x9A, 0x24, 0xB0, 0x03, 0x06, 0xAF}};
inline constexpr GUID IID_IXAudio2 = {0x8BCF1F58, 0x9FE7, 0x4583, {0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT XAUDIO2_E_INVALID_CALL = static_cast<HRESULT>(0x88960001u);
inline constexpr HRESULT XAUDIO2_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88960004u);

inline constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
inline constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
inline constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
inline constexpr DWORD SPEAKER_FRONT_CENTER = 0x4;
inline constexpr DWORD SPEAKER_LOW_FREQUENCY = 0x8;
inline constexpr DWORD SPEAKER_BACK_LEFT = 0x10;
inline constexpr DWORD SPEAKER_BACK_RIGHT = 0x20;

inline constexpr UINT32 XAUDIO2_DEFAULT_CHANNELS = 0;
inline constexpr UINT32 XAUDIO2_DEFAULT_SAMPLERATE = 0;
inline constexpr UINT32 XAUDIO2_DEFAULT_PROCESSOR = 0xFFFFFFFFu;
inline constexpr UINT32 XAUDIO2_COMMIT_NOW = 0;
inline constexpr UINT32 XAUDIO2_MAX_QUEUED_BUFFERS = 64;
inline constexpr UINT32 XAUDIO2_MAX_CHANNELS = 64;
inline constexpr float XAUDIO2_DEFAULT_FREQ_RATIO = 2.0f;

#pragma pack(push, 2)
struct WAVEFORMATEX {
    WORD wFormatTag;       // 0
    WORD nChannels;        // 2
    DWORD nSamplesPerSec;  // 4
    DWORD nAvgBytesPerSec; // 8
    WORD nBlockAlign;      // 12
    WORD wBitsPerSample;   // 14
    WORD cbSize;           // 16
};
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;  // 0
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;            // 18
    DWORD dwChannelMask;  // 20
    GUID SubFormat;       // 24
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

struct XAUDIO2_BUFFER {
    UINT32 Flags;
    UINT32 AudioBytes;
    const BYTE* pAudioData;
    UINT32 PlayBegin;
    UINT32 PlayLength;
    UINT32 LoopBegin;
    UINT32 LoopLength;
    UINT32 LoopCount;
    void* pContext;
};

struct XAUDIO2_VOICE_STATE {
    void* pCurrentBufferContext;
    UINT32 BuffersQueued;  // including the one playing
    UINT64 SamplesPlayed;
};

struct XAUDIO2_VOICE_DETAILS {
    UINT32 CreationFlags;
    UINT32 InputChannels;
    UINT32 InputSampleRate;
};

class IXAudio2Voice {
public:
    virtual void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) = 0;
    // levels[destination * sourceChannels + source]; the destination is the mastering voice
    // (null means it). Without a call, a source voice maps channel n to channel n.
    virtual HRESULT SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                                    const float* levels, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels, UINT32 destinationChannels,
                                 float* levels) = 0;
    virtual HRESULT SetVolume(float volume, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void DestroyVoice() = 0;

protected:
    ~IXAudio2Voice() = default;
};

class IXAudio2MasteringVoice : public IXAudio2Voice {
protected:
    ~IXAudio2MasteringVoice() = default;
};

class IXAudio2SourceVoice : public IXAudio2Voice {
public:
    virtual HRESULT Start(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual HRESULT Stop(UINT32 flags = 0, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    // The data is read in place until the buffer has played; the caller keeps it alive.
    virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* wmaBuffer = nullptr) = 0;
    virtual HRESULT FlushSourceBuffers() = 0;
    virtual void GetState(XAUDIO2_VOICE_STATE* state) = 0;
    virtual HRESULT SetFrequencyRatio(float ratio, UINT32 operationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetFrequencyRatio(float* ratio) = 0;

protected:
    ~IXAudio2SourceVoice() = default;
};

class IXAudio2VoiceCallback;
struct XAUDIO2_VOICE_SENDS;
struct XAUDIO2_EFFECT_CHAIN;

class IXAudio2 {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Initialize(UINT32 flags = 0, UINT32 processor = XAUDIO2_DEFAULT_PROCESSOR) = 0;
    // Accepts 32-bit float PCM (WAVE_FORMAT_IEEE_FLOAT, or extensible with the float sub-format).
    virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags = 0,
                                      float maxFrequencyRatio = XAUDIO2_DEFAULT_FREQ_RATIO,
                                      IXAudio2VoiceCallback* callback = nullptr,
                                      const XAUDIO2_VOICE_SENDS* sends = nullptr,
                                      const XAUDIO2_EFFECT_CHAIN* effects = nullptr) = 0;
    virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice,
                                         UINT32 inputChannels = XAUDIO2_DEFAULT_CHANNELS,
                                         UINT32 inputSampleRate = XAUDIO2_DEFAULT_SAMPLERATE, UINT32 flags = 0,
                                         UINT32 deviceIndex = 0, const XAUDIO2_EFFECT_CHAIN* effects = nullptr) = 0;

protected:
    ~IXAudio2() = default;
};

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
// Knows one class: CLSID_XAudio2 with IID_IXAudio2 (an uninitialised engine).
HRESULT CoCreateInstance(const GUID& classId, void* outer, DWORD context, const GUID& interfaceId, void** object);

namespace xaudio2 {

bool SameGuid(const GUID& a, const GUID& b);

// How CreateMasteringVoice reaches a device. Tests pick Null (the no-device path) or Manual (no
// SDL device; the test pulls the mix with RenderMix).
enum class DeviceMode { Sdl, Null, Manual };
void SetDeviceModeForTest(DeviceMode mode, UINT32 manualChannels = 2, UINT32 manualRate = 48000);
// True for a mastering voice that has no device.
bool IsNullMasteringVoice(IXAudio2MasteringVoice* voice);
// Mixes the next `frames` frames of every started source voice into `out` (interleaved, the
// mastering voice's channel count), as the device callback does. For Manual mastering voices.
void RenderMix(IXAudio2MasteringVoice* voice, float* out, UINT32 frames);

}  // namespace xaudio2
