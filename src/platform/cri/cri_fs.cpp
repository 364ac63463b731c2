#include "platform/cri/cri_audio_internal.h"

namespace cri {
namespace {

FsState g_Fs{};

int64_t LimitSum(const CriFsConfig& c) {
    return int64_t{c.numLoaders} + c.numBinders + c.numGroupLoaders + c.numFiles + c.numInstallers +
           c.numDirectories + c.numStreams;
}

bool Valid(const CriFsConfig& c) {
    return c.numLoaders >= 0 && c.numBinders >= 0 && c.numGroupLoaders >= 0 && c.numFiles >= 0 &&
           c.numInstallers >= 0 && c.numDirectories >= 0 && c.numStreams >= 0 && c.maxPath > 0 &&
           c.maxPath <= 4096 && LimitSum(c) <= 100000;
}

}  // namespace

const FsState& GetFsState() {
    return g_Fs;
}

}  // namespace cri

using cri::g_Fs;

CriError criFs_CalculateWorkSize(const CriFsConfig* config, int32_t* size) {
    if (config == nullptr || size == nullptr || !cri::Valid(*config))
        return cri::AudioError(CRIERR_INVALID_PARAMETER, "file system: bad configuration");
    *size = static_cast<int32_t>(512 + 64 * (cri::LimitSum(*config)) + config->maxPath);
    return CRIERR_OK;
}

CriError criFs_Initialize(const CriFsConfig* config, void* work, int32_t size) {
    int32_t needed = 0;
    CriError error = criFs_CalculateWorkSize(config, &needed);
    if (error != CRIERR_OK) return error;
    if (g_Fs.up) return cri::AudioError(CRIERR_INVALID_STATE, "file system: already initialised");
    if (work == nullptr || size < needed)
        return cri::AudioError(CRIERR_INVALID_PARAMETER, "file system: work area of %d bytes, %d needed", size, needed);
    g_Fs.up = true;
    g_Fs.adxAttached = false;
    g_Fs.config = *config;
    g_Fs.workSize = size;
    return CRIERR_OK;
}

void criFs_Finalize() {
    g_Fs.up = false;
    g_Fs.adxAttached = false;
}

void criFs_ExecuteMain() {
    if (g_Fs.up) ++g_Fs.executions;
}

CriError criFs_AttachAdxFileLayer() {
    if (!g_Fs.up) return cri::AudioError(CRIERR_INVALID_STATE, "file system: not initialised");
    g_Fs.adxAttached = true;
    return CRIERR_OK;
}
