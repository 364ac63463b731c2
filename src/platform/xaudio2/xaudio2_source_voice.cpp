#include <algorithm>

#include "platform/xaudio2/xaudio2_internal.h"

namespace xaudio2 {

SourceVoice::SourceVoice(Engine* engine, UINT32 channels, UINT32 rate, float maxRatio, UINT32 outputChannels)
    : m_Engine(engine),
      m_Channels(channels),
      m_Rate(rate),
      m_OutputChannels(outputChannels),
      m_MaxRatio(maxRatio),
      m_Matrix(static_cast<size_t>(channels) * outputChannels, 0.0f) {
    for (UINT32 n = 0; n < channels && n < outputChannels; ++n) m_Matrix[n * channels + n] = 1.0f;
}

void SourceVoice::GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) {
    *details = {0, m_Channels, m_Rate};
}

HRESULT SourceVoice::SetOutputMatrix(IXAudio2Voice* destination, UINT32 sourceChannels,
                                     UINT32 destinationChannels, const float* levels, UINT32) {
    if (levels == nullptr || sourceChannels != m_Channels || destinationChannels != m_OutputChannels ||
        (destination != nullptr && dynamic_cast<MasteringVoice*>(destination) == nullptr))
        return XAUDIO2_E_INVALID_CALL;
    std::lock_guard lock(m_Engine->mixLock());
    m_Matrix.assign(levels, levels + static_cast<size_t>(sourceChannels) * destinationChannels);
    return S_OK;
}

void SourceVoice::GetOutputMatrix(IXAudio2Voice*, UINT32 sourceChannels, UINT32 destinationChannels,
                                  float* levels) {
    if (levels == nullptr || sourceChannels != m_Channels || destinationChannels != m_OutputChannels) return;
    std::lock_guard lock(m_Engine->mixLock());
    std::copy(m_Matrix.begin(), m_Matrix.end(), levels);
}

HRESULT SourceVoice::SetVolume(float volume, UINT32) {
    std::lock_guard lock(m_Engine->mixLock());
    m_Volume = volume;
    return S_OK;
}

void SourceVoice::DestroyVoice() {
    m_Engine->Forget(this);
    delete this;
}

HRESULT SourceVoice::Start(UINT32, UINT32) {
    std::lock_guard lock(m_Engine->mixLock());
    m_Started = true;
    return S_OK;
}

HRESULT SourceVoice::Stop(UINT32, UINT32) {
    std::lock_guard lock(m_Engine->mixLock());
    m_Started = false;
    return S_OK;
}

HRESULT SourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* wmaBuffer) {
    if (buffer == nullptr || wmaBuffer != nullptr || buffer->pAudioData == nullptr || buffer->AudioBytes == 0)
        return XAUDIO2_E_INVALID_CALL;
    const uint64_t blockAlign = static_cast<uint64_t>(m_Channels) * sizeof(float);
    if (buffer->AudioBytes % blockAlign != 0 || buffer->LoopCount != 0) return XAUDIO2_E_INVALID_CALL;
    const uint64_t total = buffer->AudioBytes / blockAlign;
    const uint64_t begin = buffer->PlayBegin;
    const uint64_t length = buffer->PlayLength != 0 ? buffer->PlayLength : total - std::min(begin, total);
    if (begin + length > total || length == 0) return XAUDIO2_E_INVALID_CALL;
    std::lock_guard lock(m_Engine->mixLock());
    if (m_Queue.size() >= XAUDIO2_MAX_QUEUED_BUFFERS) return XAUDIO2_E_INVALID_CALL;
    const auto* frames = reinterpret_cast<const float*>(buffer->pAudioData) + begin * m_Channels;
    m_Queue.push_back({frames, static_cast<UINT32>(length), buffer->pContext});
    return S_OK;
}

HRESULT SourceVoice::FlushSourceBuffers() {
    std::lock_guard lock(m_Engine->mixLock());
    // The buffer playing right now stays, as it does for a running voice.
    if (m_Started && !m_Queue.empty() && m_Position > 0.0) {
        m_Queue.erase(m_Queue.begin() + 1, m_Queue.end());
    } else {
        m_Queue.clear();
        m_Position = 0.0;
    }
    return S_OK;
}

void SourceVoice::GetState(XAUDIO2_VOICE_STATE* state) {
    std::lock_guard lock(m_Engine->mixLock());
    state->pCurrentBufferContext = m_Queue.empty() ? nullptr : m_Queue.front().context;
    state->BuffersQueued = static_cast<UINT32>(m_Queue.size());
    state->SamplesPlayed = m_Played;
}

HRESULT SourceVoice::SetFrequencyRatio(float ratio, UINT32) {
    if (!(ratio > 0.0f)) return XAUDIO2_E_INVALID_CALL;
    std::lock_guard lock(m_Engine->mixLock());
    m_Ratio = std::min(ratio, m_MaxRatio);
    return S_OK;
}

void SourceVoice::GetFrequencyRatio(float* ratio) {
    std::lock_guard lock(m_Engine->mixLock());
    *ratio = m_Ratio;
}

void SourceVoice::DropPlayedBuffers() {
    while (!m_Queue.empty() && m_Position >= m_Queue.front().count) {
        m_Position -= m_Queue.front().count;
        m_Queue.pop_front();
    }
    if (m_Queue.empty()) m_Position = 0.0;
}

void SourceVoice::MixInto(float* out, UINT32 frames, UINT32 outputChannels, UINT32 outputRate,
                          float masterVolume) {
    if (!m_Started || outputChannels != m_OutputChannels) return;
    const double step = static_cast<double>(m_Ratio) * m_Rate / outputRate;
    const float gain = m_Volume * masterVolume;
    for (UINT32 f = 0; f < frames; ++f) {
        DropPlayedBuffers();
        if (m_Queue.empty()) return;
        const Queued& front = m_Queue.front();
        const float* frame = front.frames + static_cast<size_t>(m_Position) * m_Channels;
        float* target = out + static_cast<size_t>(f) * outputChannels;
        for (UINT32 d = 0; d < outputChannels; ++d) {
            const float* row = m_Matrix.data() + static_cast<size_t>(d) * m_Channels;
            float sum = 0.0f;
            for (UINT32 s = 0; s < m_Channels; ++s) sum += row[s] * frame[s];
            target[d] += sum * gain;
        }
        m_Position += step;
        ++m_Played;
    }
    DropPlayedBuffers();
}

}  // namespace xaudio2
