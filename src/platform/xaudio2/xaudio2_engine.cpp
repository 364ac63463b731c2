#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32/debug_output.h"
#include "platform/xaudio2/alsa_errors.h"
#include "platform/xaudio2/xaudio2_internal.h"

namespace xaudio2 {
namespace {

std::atomic<int> g_ComUsers{0};
DeviceMode g_Mode = DeviceMode::Sdl;
UINT32 g_ManualChannels = 2;
UINT32 g_ManualRate = 48000;

constexpr UINT32 kFallbackChannels = 2;
constexpr UINT32 kFallbackRate = 48000;
constexpr UINT32 kDeviceFrames = 512;

void DeviceCallback(void* user, Uint8* stream, int length) {
    auto* master = static_cast<MasteringVoice*>(user);
    UINT32 frames = static_cast<UINT32>(length) / (master->channels() * sizeof(float));
    master->engine()->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

void Log(const char* format, ...) {
    char text[512];
    int prefix = std::snprintf(text, sizeof text, "[xaudio2] ");
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + prefix, sizeof text - prefix - 1, format, args);
    va_end(args);
    std::strcat(text, "\n");
    OutputDebugStringA(text);
}

// The one line a machine without sound shows on the terminal (a warning); what ALSA said while
// SDL tried its device goes to the log only.
void ReportNoDevice(const char* why, const AlsaErrorCapture& alsa) {
    if (alsa.Count() > 0) {
        Log("ALSA reported %d error(s) while SDL opened the audio device:", alsa.Count());
        OutputDebugStringA(alsa.Text().c_str());
    }
    const win32::OutputLevelScope warning(win32::OutputLevel::kWarning);
    Log("no sound device (%s): the game plays without sound", why);
}

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

void SetDeviceModeForTest(DeviceMode mode, UINT32 manualChannels, UINT32 manualRate) {
    g_Mode = mode;
    g_ManualChannels = manualChannels;
    g_ManualRate = manualRate;
}

bool IsNullMasteringVoice(IXAudio2MasteringVoice* voice) {
    return voice != nullptr && static_cast<MasteringVoice*>(voice)->null();
}

void RenderMix(IXAudio2MasteringVoice* voice, float* out, UINT32 frames) {
    static_cast<MasteringVoice*>(voice)->engine()->Mix(out, frames);
}

// --- mastering voice ---

void MasteringVoice::GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) {
    *details = {0, m_Channels, m_Rate};
}

HRESULT MasteringVoice::SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) {
    return XAUDIO2_E_INVALID_CALL;  // a mastering voice has no destination
}

HRESULT MasteringVoice::SetVolume(float volume, UINT32) {
    std::lock_guard lock(m_Engine->mixLock());
    m_Volume = volume;
    return S_OK;
}

bool MasteringVoice::OpenDevice() {
    const AlsaErrorCapture alsa;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNoDevice(SDL_GetError(), alsa);
        return false;
    }
    SDL_AudioSpec deviceSpec{};
    bool known = SDL_GetDefaultAudioInfo(nullptr, &deviceSpec, 0) == 0;
    if (m_Channels == XAUDIO2_DEFAULT_CHANNELS) m_Channels = known ? deviceSpec.channels : kFallbackChannels;
    if (m_Rate == XAUDIO2_DEFAULT_SAMPLERATE) m_Rate = known ? static_cast<UINT32>(deviceSpec.freq) : kFallbackRate;

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(m_Rate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(m_Channels);
    want.samples = kDeviceFrames;
    want.callback = DeviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_Device == 0) {
        ReportNoDevice(SDL_GetError(), alsa);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(m_Device, 0);
    return true;
}

void MasteringVoice::CloseDevice() {
    if (m_Device == 0) return;
    SDL_CloseAudioDevice(m_Device);  // waits for a running callback
    m_Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MasteringVoice::DestroyVoice() {
    CloseDevice();
    m_Engine->ForgetMaster(this);
    delete this;
}

// --- engine ---

Engine::~Engine() {
    while (!m_Voices.empty()) m_Voices.back()->DestroyVoice();
    if (m_Master != nullptr) m_Master->DestroyVoice();
}

ULONG Engine::AddRef() {
    return ++m_Refs;
}

ULONG Engine::Release() {
    ULONG left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

HRESULT Engine::Initialize(UINT32 flags, UINT32) {
    if (flags != 0) return E_INVALIDARG;
    m_Initialised = true;
    return S_OK;
}

HRESULT Engine::CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 inputChannels, UINT32 inputSampleRate,
                                     UINT32, UINT32 deviceIndex, const XAUDIO2_EFFECT_CHAIN* effects) {
    if (voice == nullptr) return E_POINTER;
    *voice = nullptr;
    if (!m_Initialised || m_Master != nullptr || deviceIndex != 0 || effects != nullptr ||
        inputChannels > XAUDIO2_MAX_CHANNELS)
        return XAUDIO2_E_INVALID_CALL;
    MasteringVoice* master = nullptr;
    switch (g_Mode) {
        case DeviceMode::Sdl:
            master = new MasteringVoice(this, inputChannels, inputSampleRate, false);
            if (!master->OpenDevice()) {
                delete master;
                master = new MasteringVoice(this, inputChannels != 0 ? inputChannels : kFallbackChannels,
                                            inputSampleRate != 0 ? inputSampleRate : kFallbackRate, true);
            }
            break;
        case DeviceMode::Null:
            Log("no audio device (forced): using a null mastering voice");
            master = new MasteringVoice(this, inputChannels != 0 ? inputChannels : kFallbackChannels,
                                        inputSampleRate != 0 ? inputSampleRate : kFallbackRate, true);
            break;
        case DeviceMode::Manual:
            master = new MasteringVoice(this, inputChannels != 0 ? inputChannels : g_ManualChannels,
                                        inputSampleRate != 0 ? inputSampleRate : g_ManualRate, false);
            break;
    }
    m_Master = master;
    *voice = master;
    return S_OK;
}

HRESULT Engine::CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32,
                                  float maxFrequencyRatio, IXAudio2VoiceCallback* callback,
                                  const XAUDIO2_VOICE_SENDS* sends, const XAUDIO2_EFFECT_CHAIN* effects) {
    if (voice == nullptr || format == nullptr) return E_POINTER;
    *voice = nullptr;
    if (m_Master == nullptr || m_Master->null()) return XAUDIO2_E_INVALID_CALL;
    // Callbacks, sends and effects are not offered by the stand-in.
    if (callback != nullptr || sends != nullptr || effects != nullptr) return XAUDIO2_E_INVALID_CALL;
    bool isFloat = format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
        const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
        isFloat = SameGuid(extensible->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    }
    UINT32 channels = format->nChannels;
    if (!isFloat || format->wBitsPerSample != 32 || channels == 0 || channels > XAUDIO2_MAX_CHANNELS ||
        format->nBlockAlign != channels * 4 || format->nSamplesPerSec == 0 || maxFrequencyRatio <= 0.0f)
        return XAUDIO2_E_INVALID_CALL;
    auto* source = new SourceVoice(this, channels, format->nSamplesPerSec, maxFrequencyRatio, m_Master->channels());
    {
        std::lock_guard lock(m_MixLock);
        m_Voices.push_back(source);
    }
    *voice = source;
    return S_OK;
}

void Engine::Forget(SourceVoice* voice) {
    std::lock_guard lock(m_MixLock);
    m_Voices.erase(std::remove(m_Voices.begin(), m_Voices.end(), voice), m_Voices.end());
}

void Engine::ForgetMaster(MasteringVoice* voice) {
    std::lock_guard lock(m_MixLock);
    if (m_Master == voice) m_Master = nullptr;
}

void Engine::Mix(float* out, UINT32 frames) {
    std::lock_guard lock(m_MixLock);
    if (m_Master == nullptr) return;
    UINT32 channels = m_Master->channels();
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
    for (SourceVoice* voice : m_Voices) voice->MixInto(out, frames, channels, m_Master->rate(), m_Master->volume());
}

}  // namespace xaudio2

using xaudio2::g_ComUsers;

HRESULT CoInitializeEx(void*, DWORD) {
    return g_ComUsers++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (g_ComUsers > 0) --g_ComUsers;
}

HRESULT CoCreateInstance(const GUID& classId, void*, DWORD context, const GUID& interfaceId, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!xaudio2::SameGuid(classId, CLSID_XAudio2) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    if (!xaudio2::SameGuid(interfaceId, IID_IXAudio2)) return E_NOINTERFACE;
    *object = static_cast<IXAudio2*>(new xaudio2::Engine());
    return S_OK;
}
