// The kit's stream players: ADX players (one stream of 1 or 2 channels, adx_format.h) and AIX
// players (several ADX tracks together, aix_format.h), and the stream output that mixes every
// playing player into one stereo 48 kHz XAudio2 source voice.
//
// A start opens the file (by AFS partition and entry, by name, or from memory) and reads it at
// the following server steps (ADXM_ExecServer); the player then plays. Players are mixed by the
// output's thread; without a source voice the caller paces them with ADXXAUDIO2_AdvanceWithoutDevice.
// Every call takes the stream lock.
//
// Loops: the player's loop flag (adxt_SetLpFlg, on at creation) allows looping. A plain start
// loops over the file's loop section when it has one and plays once otherwise; the "Lp" starts
// loop over the loop section or, when the file has none, over the whole file. With the flag off
// every start plays once. adxt_GetLpCnt counts the passes through the loop end.
#pragma once

#include <cstdint>

struct CriStreamPlayer;
using ADXT = CriStreamPlayer*;
using AIXP = CriStreamPlayer*;
class IXAudio2;

// ADX player status.
inline constexpr int32_t ADXT_STAT_STOP = 0;
inline constexpr int32_t ADXT_STAT_DECINFO = 1;  // header being read
inline constexpr int32_t ADXT_STAT_PREP = 2;
inline constexpr int32_t ADXT_STAT_PLAYING = 3;
inline constexpr int32_t ADXT_STAT_DECEND = 4;
inline constexpr int32_t ADXT_STAT_PLAYEND = 5;
inline constexpr int32_t ADXT_STAT_ERROR = 6;

// AIX player status.
inline constexpr int32_t AIXP_STAT_STOP = 0;
inline constexpr int32_t AIXP_STAT_PREP = 1;
inline constexpr int32_t AIXP_STAT_PLAYING = 2;
inline constexpr int32_t AIXP_STAT_PLAYEND = 3;
inline constexpr int32_t AIXP_STAT_ERROR = 4;

// Error codes of a player.
inline constexpr int32_t ADXT_ERR_OK = 0;
inline constexpr int32_t ADXT_ERR_FILE = -1;      // the file cannot be opened or read
inline constexpr int32_t ADXT_ERR_DATA = -2;      // the stream is damaged or unsupported
inline constexpr int32_t ADXT_ERR_UNDERRUN = -3;  // the next seamless entry was not read in time

inline constexpr int32_t ADXT_PAN_AUTO = -128;
inline constexpr int32_t ADXT_VOL_SILENT = -960;  // tenths of a decibel
inline constexpr int32_t ADXT_MAX_PLAYERS = 16;
inline constexpr int32_t ADXT_MAX_ENTRIES = 16;

// Work bytes a player needs at least (the callers' own sizes add an input buffer).
int32_t adxt_MinWorkSize(int32_t maxChannels);
int32_t aixp_MinWorkSize(int32_t maxTracks, int32_t maxChannels);

// Null (with a kit error) when the work is too small, the channel count is not 1 or 2, or
// ADXT_MAX_PLAYERS players exist.
ADXT adxt_Create(int32_t maxChannels, void* work, int32_t workSize);
ADXT adxt_Create3D(void* work, int32_t workSize);
void adxt_Destroy(ADXT player);
void adxt_StartAfs(ADXT player, int32_t partition, int32_t file);
void adxt_StartAfsLp(ADXT player, int32_t partition, int32_t file);
// Sectors [first, first + count) of a named file; count <= 0: to its end.
void adxt_StartFnameRange(ADXT player, const char* path, int32_t firstSector, int32_t sectorCount);
void adxt_StartFnameRangeLp(ADXT player, const char* path, int32_t firstSector, int32_t sectorCount);
// A stream of `size` bytes in the caller's memory, read in place until the stop.
void adxt_StartMem2(ADXT player, const void* data, int32_t size);
// Entry `index` of an AFS image of `size` bytes in the caller's memory.
void adxt_StartMemIdx(ADXT player, const void* afs, int32_t size, int32_t index);
void adxt_Stop(ADXT player);
int32_t adxt_GetStat(ADXT player);
int32_t adxt_GetErrCode(ADXT player);
// Tenths of a decibel: the gain is 10^(volume / 200); ADXT_VOL_SILENT and below are silent.
void adxt_SetOutVol(ADXT player, int32_t volume);
int32_t adxt_GetOutVol(ADXT player);
// -15 (left) .. 15 (right), or ADXT_PAN_AUTO: a mono stream in the centre, a stereo stream's
// channels on their own sides.
void adxt_SetOutPan(ADXT player, int32_t channel, int32_t pan);
int32_t adxt_GetOutPan(ADXT player, int32_t channel);
void adxt_SetReloadSct(ADXT player, int32_t sectors);
void adxt_SetLpFlg(ADXT player, int32_t flag);
int32_t adxt_GetLpFlg(ADXT player);
int32_t adxt_GetLpCnt(ADXT player);
void adxt_Pause(ADXT player, int32_t on);
int32_t adxt_GetStatPause(ADXT player);
// Samples played (`count`) in units of 1 / `scale` seconds.
void adxt_GetTime(ADXT player, int32_t* count, int32_t* scale);
// Samples per channel of the playing stream once its header is read, else 0.
int32_t adxt_GetNumSmpl(ADXT player);
// Seamless playback: entered AFS files play one after another without a gap; with the seamless
// loop flag the first follows the last again.
void adxt_EntryAfs(ADXT player, int32_t partition, int32_t file);
void adxt_ResetEntry(ADXT player);
int32_t adxt_GetNumEntry(ADXT player);
void adxt_SetSeamlessLp(ADXT player, int32_t flag);
void adxt_StartSeamless(ADXT player);
// Key for encrypted streams; kept for the next start. The stand-in plays no encrypted data.
void adxt_SetKeyString(ADXT player, const char* key);
void adxt_AttachExtraBuffer(ADXT player, void* buffer, int32_t size);
void adxt_DetachExtraBuffer(ADXT player);
// Players of each kind streaming from a file (preparing or playing).
int32_t adxt_GetNumOpenStreams();

AIXP aixp_Create(int32_t maxTracks, int32_t maxChannels, void* work, int32_t workSize);
AIXP aixp_Create3D(int32_t maxTracks, void* work, int32_t workSize);
void aixp_Destroy(AIXP player);
void aixp_StartFname(AIXP player, const char* path);
void aixp_StartAfs(AIXP player, int32_t partition, int32_t file);
void aixp_Stop(AIXP player);
int32_t aixp_GetStat(AIXP player);
// Loop over samples [start, end) of every track (end 0: to the end) while the switch is on.
void aixp_SetLpSmpl(AIXP player, int32_t start, int32_t end);
void aixp_SetLpSw(AIXP player, int32_t on);
void aixp_SetOutVol(AIXP player, int32_t volume);
int32_t aixp_GetOutVol(AIXP player);
// Tracks outside the player's count are ignored (get: ADXT_VOL_SILENT).
void aixp_SetTrackVol(AIXP player, int32_t track, int32_t volume);
int32_t aixp_GetTrackVol(AIXP player, int32_t track);
void aixp_Pause(AIXP player, int32_t on);
int32_t aixp_GetNumOpenStreams();

// The stream output over the shared engine: a stereo 48 kHz float source voice kept four
// 512-frame buffers ahead by its thread. The output holds a reference on the engine until
// ADXXAUDIO2_ShutdownSound, so either of the engine's owner and the kit may go first. 1 when the
// voice was made; 0 without one (no device): players are then paced by the caller.
int32_t ADXXAUDIO2_SetupSound(IXAudio2* engine);
// Streams advance by `samples` 48 kHz frames when the output has no source voice.
void ADXXAUDIO2_AdvanceWithoutDevice(int32_t samples);

namespace cri {

inline constexpr int32_t kStreamOutputRate = 48000;
inline constexpr int32_t kStreamOutputFrames = 512;
inline constexpr int32_t kStreamOutputBuffers = 4;

// Mixes `frames` stereo frames of every player into `out` (interleaved; null: advance only).
void MixStreams(float* out, int32_t frames);
// One server step of every player (part of ADXM_ExecServer).
int32_t StreamServerStep();
// Stops every player (part of ADXT_Finish).
void StopAllStreams();
bool StreamOutputHasVoice();
// Without the thread, tests top the voice's queue up themselves.
void SetStreamOutputThreadForTest(bool run);
void ServiceStreamOutput();

}  // namespace cri
