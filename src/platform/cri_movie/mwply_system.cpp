// Kit-wide calls: initialisation, parameters, the step, the header information and the work.
#include <algorithm>
#include <string>

#include "platform/cri/cri_kit.h"
#include "platform/cri_movie/mwply_internal.h"
#include "platform/cri_movie/movie_decoder.h"
#include "platform/cri_movie/sfd_stream.h"

extern "C" {
#include <libavutil/log.h>
}

namespace crimovie {

namespace {
constexpr int32_t kParamTimerChannel = 61;
}

KitState& Kit() {
    static KitState state;
    return state;
}

double StepSeconds() {
    const KitState& kit = Kit();
    const double hz = kit.init.vhz > 0.0f ? double(kit.init.vhz) : 60.0;
    const int32_t cycle = kit.init.disp_cycle > 0 ? kit.init.disp_cycle : 1;
    return double(cycle) / hz;
}

bool IsLivePlayer(MWPLY ply) {
    const auto& players = Kit().players;
    return ply != nullptr && std::find(players.begin(), players.end(), ply) != players.end();
}

}  // namespace crimovie

using crimovie::Kit;

void mwPlyInitSfdFx(const MwsfdInitPrm* prm) {
    // The libraries' own log would repeat every damaged packet; the kit reports what it refuses.
    av_log_set_level(AV_LOG_FATAL);
    Kit().initialised = true;
    if (prm != nullptr) Kit().init = *prm;
}

void mwPlyFinishSfdFx() {
    crimovie::KitState& kit = Kit();
    while (!kit.players.empty()) mwPlyDestroy(kit.players.back());
    kit.initialised = false;
    kit.init = MwsfdInitPrm{};
    kit.timerChannel = 0;
}

void mwPlySetParam(int32_t id, int32_t value) {
    if (id == crimovie::kParamTimerChannel) Kit().timerChannel = value;
}

int32_t mwPlyGetParam(int32_t id) {
    return id == crimovie::kParamTimerChannel ? Kit().timerChannel : 0;
}

void mwPlyExecStep() {
    // A copy: a step may destroy nothing, but callbacks must not see a changing list.
    const std::vector<MwsfdPly*> players = Kit().players;
    for (MwsfdPly* ply : players) crimovie::StepPlayer(ply);
}

void mwPlySetupSound(IXAudio2* engine) {
    Kit().engine = engine;
}

void mwPlyGetHdrInf(const uint8_t* buffer, int32_t size, MwsfdHdrInf* out) {
    if (out == nullptr) return;
    *out = MwsfdHdrInf{};
    std::string why = "no bytes";
    std::unique_ptr<crimovie::MovieDecoder> decoder;
    if (buffer != nullptr && size > 0)
        decoder = crimovie::MovieDecoder::Open(crimovie::OpenMemorySource(buffer, size), 0, -1, &why);
    if (decoder == nullptr) {
        cri::ReportError("MWSFD: movie header not playable (%s).", why.c_str());
        return;
    }
    const crimovie::SfdInfo& h = decoder->Info();
    out->playable = 1;
    out->ftype = h.fileType;
    out->width = h.width;
    out->height = h.height;
    out->fps = h.frameRate1000;
    // Only the stream's information packet tells the count from the first bytes.
    out->frmnum = crimovie::FindSfdInfoPacket(buffer, size_t(size)).frameCount;
    out->a_sfreq = h.audioRate;
    out->a_nch = h.audioChannels;
    out->num_vstm = h.videoTracks;
    out->num_astm = h.audioTracks;
}

int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* prm) {
    if (prm == nullptr) return 0;
    // The kit's own budget: the picture pool, a read buffer for one second of the bit rate and
    // a fixed part; what the decoder itself allocates is not drawn from it.
    const int64_t w = std::clamp<int64_t>(prm->max_width, 16, crimovie::kSfdMaxPicture);
    const int64_t h = std::clamp<int64_t>(prm->max_height, 16, crimovie::kSfdMaxPicture);
    const int64_t pool = std::clamp<int64_t>(prm->nfrm_pool_wk, 1, 16) + 2;
    const int64_t stream = std::clamp<int64_t>(prm->max_bps, 0, 64 * 1024 * 1024) / 8;
    const int64_t streams = std::clamp<int64_t>(prm->max_stm, 1, 16);
    const int64_t total = w * h * 3 / 2 * pool + stream * streams + 65536;
    return int32_t(std::min<int64_t>(total, 0x7FFFFFFF));
}

void mwPlySetMallocFunc(MwsfdAllocFn alloc, MwsfdFreeFn free, void* user) {
    Kit().alloc = alloc;
    Kit().free = free;
    Kit().allocUser = user;
}
