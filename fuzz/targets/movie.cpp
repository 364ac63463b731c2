// Movies: the header information the game reads first, then a movie player started on the bytes
// in memory (looping or not) and stepped for a few frames (the decoder demuxes, decodes the video track and
// resamples the chosen audio track onto a source voice), each frame taken, converted to 32-bit
// pixels and released, and the queued movie audio pulled through the mixer. The conversion runs
// in the codec libraries, which the sanitizer does not see into: it reads a copy of the frame
// buffer (the size its plane layout gives) that ends at an inaccessible page.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "datakit/movie_writer.h"
#include "fuzz_target.h"
#include "platform/cri_movie/mwply.h"
#include "platform/xaudio2/xaudio2.h"

namespace fuzz_movie {

using testsupport::MakeMovie;
using testsupport::MovieRecipe;

std::vector<FuzzSeed> Seeds() {
    MovieRecipe stereo;
    stereo.width = 16;
    stereo.height = 16;
    stereo.frames = 3;
    stereo.colours = {{200, 60, 160}, {40, 180, 90}};
    stereo.tones = {440.0};
    stereo.padToHeaderRead = false;
    MovieRecipe switching = stereo;
    switching.frames = 6;
    switching.tones = {500.0, 1000.0};
    switching.audioRate = 32000;
    switching.audioSwitches = {{3, 48000, 1}};
    switching.adxAudio = false;  // MP2, which may change its format mid-stream
    MovieRecipe twoAdx = stereo;
    twoAdx.tones = {500.0, 1000.0};
    twoAdx.countInMarker = false;
    MovieRecipe silent = stereo;
    silent.width = 32;
    silent.fps = 25;
    silent.tones = {};
    silent.splitHalves = true;
    MovieRecipe odd = stereo;
    odd.width = 17;
    odd.height = 15;
    odd.splitHalves = true;
    std::vector<FuzzSeed> seeds;
    for (const auto& [name, recipe] : {std::pair{"stereo_tone.sfd", stereo}, std::pair{"two_tracks_switch.sfd", switching},
                                       std::pair{"two_adx_tracks_uncounted.sfd", twoAdx},
                                       std::pair{"video_only.sfd", silent},
                                       std::pair{"odd_size.sfd", odd}}) {
        std::vector<uint8_t> bytes = MakeMovie(recipe);
        if (!bytes.empty()) seeds.push_back({name, std::move(bytes)});
    }
    return seeds;
}

struct Setup {
    Setup() {
        FuzzQuietEngineOutput();
        MwsfdInitPrm init{};
        init.vhz = 60.0f;
        init.disp_cycle = 1;
        mwPlyInitSfdFx(&init);
        xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Manual, 2, 48000);
        if (CoCreateInstance(CLSID_XAudio2, nullptr, 0, IID_IXAudio2, reinterpret_cast<void**>(&engine)) == 0 &&
            engine->Initialize() == 0 && engine->CreateMasteringVoice(&master, 2, 48000) == 0)
            mwPlySetupSound(engine);
        MwsfdCrePrm prm{};
        prm.ftype = 1;
        prm.max_width = 64;
        prm.max_height = 64;
        prm.nfrm_pool_wk = 2;
        prm.max_stm = 1;
        prm.buf_fmt = MWD_BUFFMT_YCC420_PLANE;
        prm.wksize = mwPlyCalcWorkCprmSfd(&prm);
        work.assign(static_cast<size_t>(prm.wksize), 0);
        prm.work = work.data();
        player = mwPlyCreateSofdec(&prm);
    }
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    std::vector<uint8_t> work;
    MWPLY player = nullptr;
};

// A copy of `size` bytes that ends right before an inaccessible page.
class GuardedCopy {
public:
    GuardedCopy(const uint8_t* data, size_t size) {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        m_Length = (size + page - 1) / page * page + page;
        void* map = ::mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        m_Map = static_cast<uint8_t*>(map);
        ::mprotect(m_Map + m_Length - page, page, PROT_NONE);
        m_Data = m_Map + m_Length - page - size;
        std::memcpy(m_Data, data, size);
    }
    ~GuardedCopy() {
        if (m_Map != nullptr) ::munmap(m_Map, m_Length);
    }
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;
    uint8_t* data() const { return m_Data; }

private:
    uint8_t* m_Map = nullptr;
    uint8_t* m_Data = nullptr;
    size_t m_Length = 0;
};

// The frame buffer's extent as its plane layout gives it: Y, then U and V of one size.
size_t FrameBytes(const MwsfdFrmObj& frame) {
    MwsfdYuvPlanes planes{};
    mwPlyCalcYuvPlanes(frame.bufadr, frame.width, frame.height, &planes);
    if (planes.y == nullptr) return 0;
    return static_cast<size_t>(planes.v - planes.y) + static_cast<size_t>(planes.v - planes.u);
}

constexpr int kSteps = 8;
constexpr int32_t kMaxConvertedWidth = 256;
constexpr int32_t kMaxConvertedHeight = 256;

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    if (setup.player == nullptr) return;
    MwsfdHdrInf info{};
    mwPlyGetHdrInf(data, static_cast<int32_t>(std::min<size_t>(size, MWD_HDR_READ_SIZE)), &info);
    if (info.playable == 0) return;

    // The player reads the caller's memory in place: a copy of exactly the input's size.
    const std::vector<uint8_t> movie(data, data + size);
    mwPlySetAudioCh(setup.player, static_cast<int32_t>(size % 2));
    mwPlyStartMem(setup.player, movie.data(), static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)));
    // Every other movie loops, as attract loops do: the file is opened again at its end.
    mwPlySetLpFlg(setup.player, size % 3 == 0 ? 1 : 0);
    std::vector<uint8_t> pixels;
    std::vector<float> mix(2 * 800);
    uint32_t sum = 0;
    for (int step = 0; step < kSteps && mwPlyGetStat(setup.player) <= MWE_PLY_STAT_PLAYING; ++step) {
        mwPlyExecStep();
        MwsfdFrmObj frame{};
        mwPlyGetCurFrm(setup.player, &frame);
        if (frame.bufadr != nullptr) {
            const int32_t width = std::min(frame.width, kMaxConvertedWidth);
            const int32_t height = std::min(frame.height, kMaxConvertedHeight);
            pixels.assign(static_cast<size_t>(width) * 4 * static_cast<size_t>(height), 0);
            mwPlyFxSetOutBufPitchHeight(setup.player, width * 4, height);
            const GuardedCopy planes(frame.bufadr, FrameBytes(frame));
            MwsfdFrmObj copy = frame;
            copy.bufadr = planes.data();
            if (copy.bufadr != nullptr) mwPlyFxCnvFrmARGB8888(setup.player, &copy, pixels.data());
            sum += pixels.empty() ? 0u : pixels[0];
            mwPlyRelCurFrm(setup.player);
        }
        if (setup.master != nullptr) xaudio2::RenderMix(setup.master, mix.data(), 800);
    }
    mwPlyStop(setup.player);
    if (setup.master != nullptr) xaudio2::RenderMix(setup.master, mix.data(), 800);
    volatile uint32_t sink = sum + static_cast<uint32_t>(mix[0]);
    (void)sink;
}

}  // namespace fuzz_movie

VO_FUZZ_TARGET(movie)
