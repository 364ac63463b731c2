// The kit's movie player. It runs non-threaded: every player decodes on the calling thread, and
// its clock advances one V-Sync period (times the display cycle) at each mwPlyExecStep, which
// the caller makes once per game frame for every player. There is no wall clock.
//
// Pictures are kept as decoded (Y, U and V planes of 4:2:0, packed one after another in the
// frame buffer); the RGB conversion writes 32-bit pixels. The chosen audio track is resampled to
// 48 kHz stereo and queued on a source voice of the engine given to mwPlySetupSound.
#pragma once

#include <cstdint>

class IXAudio2;

struct MwsfdPly;
using MWPLY = MwsfdPly*;

// Player status.
inline constexpr int32_t MWE_PLY_STAT_STOP = 0;
inline constexpr int32_t MWE_PLY_STAT_PREP = 1;
inline constexpr int32_t MWE_PLY_STAT_PLAYING = 2;
inline constexpr int32_t MWE_PLY_STAT_PLAYEND = 3;
inline constexpr int32_t MWE_PLY_STAT_ERROR = 4;

// Buffer formats.
inline constexpr int32_t MWD_BUFFMT_DEFAULT = 0;
inline constexpr int32_t MWD_BUFFMT_YCC420_MB = 1;
inline constexpr int32_t MWD_BUFFMT_RGB32_MB = 2;
inline constexpr int32_t MWD_BUFFMT_YCC420_PLANE = 3;

// Composition modes.
inline constexpr int32_t MWD_COMPO_AUTO = 0;
inline constexpr int32_t MWD_COMPO_OPAQ = 17;
inline constexpr int32_t MWD_COMPO_ALPHFULL = 33;
inline constexpr int32_t MWD_COMPO_ALPHLUMI = 49;
inline constexpr int32_t MWD_COMPO_ALPH3 = 65;
inline constexpr int32_t MWD_COMPO_Z = 257;

inline constexpr int32_t MWD_OUTVOL_MIN = -960;
inline constexpr int32_t MWD_HDR_READ_SIZE = 20480;
inline constexpr int32_t MWD_TIME_SCALE = 1000;  // mwPlyGetTime counts milliseconds

struct MwsfdInitPrm {
    float vhz;
    int32_t disp_cycle;
    int32_t disp_latency;
    int32_t dec_svr;
    int32_t rsv[4];
};
static_assert(sizeof(MwsfdInitPrm) == 32);

struct MwsfdCrePrm {
    int32_t ftype;
    int32_t max_bps;
    int32_t max_width;
    int32_t max_height;
    int32_t nfrm_pool_wk;
    int32_t max_stm;
    uint8_t* work;
    int32_t wksize;
    int32_t compo_mode;
    int32_t buf_fmt;
    int32_t rsv[11];
};

struct MwsfdFrmObj {
    uint8_t* bufadr;  // null while no frame is held
    int32_t buf_fmt;
    int32_t width;
    int32_t height;
    int32_t fno;           // frame number since the start
    int32_t concat_cnt;    // files finished since the start (loops and chain entries)
    int32_t nfrm_per_file; // frames of the current file
    int32_t time;          // presentation time, in units of MWD_TIME_SCALE
    int32_t rsv[8];
};

// The header-information record: 20 words.
struct MwsfdHdrInf {
    int32_t playable;     // 0
    int32_t ftype;        // 1
    int32_t width;        // 2
    int32_t height;       // 3
    int32_t rsv4[2];      // 4, 5
    int32_t fps;          // 6: frames per second x 1000
    int32_t frmnum;       // 7
    int32_t rsv8[6];      // 8..13
    int32_t a_sfreq;      // 14
    int32_t a_nch;        // 15
    int32_t num_vstm;     // 16
    int32_t num_astm;     // 17
    int32_t rsv18[2];     // 18, 19
};
static_assert(sizeof(MwsfdHdrInf) == 80);

struct MwsfdYuvPlanes {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int32_t y_pitch;
    int32_t uv_pitch;
};

using MwsfdAllocFn = void* (*)(void* user, uint32_t size);
using MwsfdFreeFn = void (*)(void* user, void* address);

void mwPlyInitSfdFx(const MwsfdInitPrm* prm);
void mwPlyFinishSfdFx();
// Kit parameters; 61 is the timer channel. Unknown ids read 0.
void mwPlySetParam(int32_t id, int32_t value);
int32_t mwPlyGetParam(int32_t id);
// Advances every live player's clock by one display period and decodes up to it.
void mwPlyExecStep();
// Queues movie audio on source voices of this engine; null turns audio output off.
void mwPlySetupSound(IXAudio2* engine);

// Fills the record from the first bytes of a movie (sfd_stream.h); playable 0 (with a message)
// when they hold no readable video track.
void mwPlyGetHdrInf(const uint8_t* buffer, int32_t size, MwsfdHdrInf* out);

int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* prm);
// Installed callbacks give the work of a player created without a work block; a player keeps
// the callbacks it was created with for the free at its destruction.
void mwPlySetMallocFunc(MwsfdAllocFn alloc, MwsfdFreeFn free, void* user);
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* prm);
void mwPlyDestroy(MWPLY ply);

void mwPlyStartFname(MWPLY ply, const char* path);
void mwPlyStartFnameLp(MWPLY ply, const char* path);
void mwPlyStartAfs(MWPLY ply, int32_t partitionId, int32_t fileNumber);
void mwPlyStartAfsLp(MWPLY ply, int32_t partitionId, int32_t fileNumber);
void mwPlyStartMem(MWPLY ply, const void* address, int32_t size);
void mwPlyEntryFname(MWPLY ply, const char* path);
void mwPlyEntryAfs(MWPLY ply, int32_t partitionId, int32_t fileNumber);
void mwPlySetLpFlg(MWPLY ply, int32_t loop);
void mwPlyStartSeamless(MWPLY ply);
void mwPlyReleaseSeamless(MWPLY ply);
void mwPlyReleaseLp(MWPLY ply);
void mwPlyStop(MWPLY ply);

// Negative for an unknown handle.
int32_t mwPlyGetStat(MWPLY ply);
void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmObj* frame);
void mwPlyRelCurFrm(MWPLY ply);
int32_t mwPlyIsNextFrmReady(MWPLY ply);
int32_t mwPlyGetTotalFrmNum(MWPLY ply);
// Pictures decoded since the start and replaced by the next before mwPlyGetCurFrm took them (the
// player decodes every picture; these are the ones never shown).
int32_t mwPlyGetNumSkippedFrm(MWPLY ply);
void mwPlyGetTime(MWPLY ply, int32_t* time, int32_t* scale);

void mwPlySetAudioCh(MWPLY ply, int32_t channel);
int32_t mwPlyGetNumAudioCh(MWPLY ply);
void mwPlySetVideoCh(MWPLY ply, int32_t channel);
int32_t mwPlyGetNumVideoCh(MWPLY ply);
void mwPlyPause(MWPLY ply, int32_t on);
int32_t mwPlyIsPause(MWPLY ply);
// Tenths of a decibel, 0 (full) to -960 (silence).
void mwPlySetOutVol(MWPLY ply, int32_t volume);
int32_t mwPlyGetOutVol(MWPLY ply);
void mwPlySetLumiKey(MWPLY ply, int32_t in, int32_t out, int32_t key);

// The AHX decoder: its work size, and attaching it with the audio track it plays.
int32_t mwPlyGetAhxWorkSize();
void mwPlyAttachAhx(MWPLY ply, void* work, int32_t size, int32_t channel);
void mwPlyDetachAhx(MWPLY ply);
void mwPlySetAhxAudioCh(MWPLY ply, int32_t channel);

// The RGB conversion's output: bytes per row and rows.
void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height);
// Converts the held frame into 32-bit pixels (B, G, R, A in memory) at the set pitch and height.
void mwPlyFxCnvFrmARGB8888(MWPLY ply, const MwsfdFrmObj* frame, uint8_t* out);
// The plane addresses and pitches of a frame buffer of that picture size.
void mwPlyCalcYuvPlanes(const uint8_t* buffer, int32_t width, int32_t height, MwsfdYuvPlanes* out);
