// Players: creation, starts and chains, the per-step clock and decoding, and the queries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cri/cri_kit.h"
#include "platform/cri_movie/mwply_internal.h"
#include "platform/xaudio2/xaudio2.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace crimovie {

namespace {

std::unique_ptr<MovieSource> OpenEntrySource(const MovieEntry& e) {
    switch (e.kind) {
        case MovieEntry::kFile: return OpenFileSource(e.path.c_str());
        case MovieEntry::kAfs: return OpenAfsSource(e.partitionId, e.fileNumber);
        case MovieEntry::kMemory: return OpenMemorySource(e.address, e.size);
    }
    return nullptr;
}

std::string EntryName(const MovieEntry& e) {
    switch (e.kind) {
        case MovieEntry::kFile: return "'" + e.path + "'";
        case MovieEntry::kAfs:
            return "AFS entry " + std::to_string(e.fileNumber) + " of partition " + std::to_string(e.partitionId);
        case MovieEntry::kMemory: break;
    }
    return "memory";
}

// Submitted buffers are read in place by the engine, so the voice is stopped, flushed and
// destroyed before their memory is released.
void PlayerDropVoice(MwsfdPly* ply) {
    if (ply->voice != nullptr) {
        ply->voice->Stop();
        ply->voice->FlushSourceBuffers();
        ply->voice->DestroyVoice();
        ply->voice = nullptr;
    }
    ply->audioBuffers.clear();
}

// Without a voice the movie plays silently, as PlayerQueueAudio returns at once. The decoder's
// output format is the same for every file, so the voice made at the start is kept across loops
// and chain entries.
void PlayerMakeVoice(MwsfdPly* ply) {
    IXAudio2* engine = Kit().engine;
    if (engine == nullptr || ply->voice != nullptr || ply->decoder == nullptr || ply->decoder->AudioTrackCount() == 0)
        return;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = 48000;
    format.wBitsPerSample = 32;
    format.nBlockAlign = 8;
    format.nAvgBytesPerSec = 48000 * 8;
    if (engine->CreateSourceVoice(&ply->voice, &format) < 0) {
        ply->voice = nullptr;
        return;
    }
    // A pause set before the start still holds: the voice then stays stopped until mwPlyPause
    // turns it off.
    if (!ply->paused) ply->voice->Start();
}

// Volume is in tenths of a decibel, so the amplitude is 10^(volume / 200): 0 gives 1.0, -200 gives
// 0.1. The minimum gives exact silence instead of the tiny value the formula would leave.
float PlayerGain(int32_t volume) {
    if (volume <= MWD_OUTVOL_MIN) return 0.0f;
    return float(std::pow(10.0, double(volume) / 200.0));
}

// The gain is multiplied into the samples as they are queued, so a volume change is heard only in
// audio queued after it.
void PlayerQueueAudio(MwsfdPly* ply, const float* samples, int32_t frames) {
    if (ply->voice == nullptr || frames <= 0) return;
    // Buffers play in order, so those beyond the voice's queued count are finished and sit at the
    // front: with 5 held and 3 queued, the first 2 are freed.
    XAUDIO2_VOICE_STATE state{};
    ply->voice->GetState(&state);
    while (ply->audioBuffers.size() > state.BuffersQueued) ply->audioBuffers.pop_front();
    if (ply->audioBuffers.size() >= XAUDIO2_MAX_QUEUED_BUFFERS) return;  // the mix is not pulled: drop
    const float gain = PlayerGain(ply->volume);
    // Adding at the end of a deque leaves the other elements in place, so the sample pointers
    // already submitted stay valid.
    std::vector<float>& buffer = ply->audioBuffers.emplace_back(size_t(frames) * 2);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = samples[i] * gain;
    XAUDIO2_BUFFER submit{};
    submit.AudioBytes = UINT32(buffer.size() * sizeof(float));
    submit.pAudioData = reinterpret_cast<const BYTE*>(buffer.data());
    // A refused buffer is taken out again, or the list would no longer match the voice's queue.
    if (ply->voice->SubmitSourceBuffer(&submit) < 0) ply->audioBuffers.pop_back();
}

// Opens the entry at entryIndex in place of the current decoder, which is released first. On
// failure the decoder is left null, so callers must set the error status before anything uses it.
bool PlayerOpenEntry(MwsfdPly* ply) {
    ply->decoder.reset();
    std::string why;
    const MovieEntry& entry = ply->entries[ply->entryIndex];
    // The channels are read here, so a channel chosen during play takes effect when the next file,
    // or the next pass of a loop, is opened.
    ply->decoder = MovieDecoder::Open(OpenEntrySource(entry), ply->videoChannel, ply->audioChannel, &why);
    if (ply->decoder == nullptr) {
        cri::ReportError("MWSFD: movie %s can't be played (%s).", EntryName(entry).c_str(), why.c_str());
        return false;
    }
    ply->videoTracks = ply->decoder->VideoTrackCount();
    ply->audioTracks = ply->decoder->AudioTrackCount();
    return true;
}

// Common path of all the start calls: ends the running play, resets the clock and counters, then
// opens the first entry. An empty list ends in the error status.
void PlayerBegin(MwsfdPly* ply, std::vector<MovieEntry> entries, bool loop) {
    mwPlyStop(ply);
    ply->entries = std::move(entries);
    ply->entryIndex = 0;
    ply->loop = loop;
    ply->clock = ply->fileStart = 0.0;
    ply->shownInFile = 0;
    ply->frameNumber = -1;
    ply->concatCount = 0;
    ply->pictureFresh = false;
    ply->skippedPictures = 0;
    if (ply->entries.empty() || !PlayerOpenEntry(ply)) {
        ply->status = MWE_PLY_STAT_ERROR;
        return;
    }
    PlayerMakeVoice(ply);
    // Nothing is decoded yet; the first StepPlayer call moves on to playing and decodes the first
    // picture.
    ply->status = MWE_PLY_STAT_PREP;
}

// The next file of a chain or loop; false when play ends here.
bool PlayerAdvanceFile(MwsfdPly* ply) {
    if (ply->entryIndex + 1 < ply->entries.size()) {
        ++ply->entryIndex;
    } else if (ply->loop) {
        ply->entryIndex = 0;
    } else {
        return false;
    }
    // The next file begins where this one's pictures end, not at the current clock, so time
    // already run past the end counts for the new file. 300 pictures at 30 per second add 10
    // seconds. This needs the old decoder's rate and so comes before the open.
    ply->fileStart += ply->shownInFile / ply->decoder->FrameRate();
    ply->shownInFile = 0;
    ++ply->concatCount;
    // The result is still true when the open fails; the caller has to look at the status to tell.
    if (!PlayerOpenEntry(ply)) ply->status = MWE_PLY_STAT_ERROR;
    return true;
}

}  // namespace

// Moves the clock by one step, then decodes until the number of pictures taken from the current
// file matches the clock. One step may decode none, one or several pictures and may cross into the
// next file. Audio is queued as a side effect of NextPicture.
void StepPlayer(MwsfdPly* ply) {
    // The first step after a start adds no time and does not look at the pause, so the picture at
    // time 0 is decoded even for a paused player.
    if (ply->status == MWE_PLY_STAT_PREP) {
        ply->status = MWE_PLY_STAT_PLAYING;
    } else if (ply->status == MWE_PLY_STAT_PLAYING) {
        if (ply->paused) return;
        ply->clock += StepSeconds();
    } else {
        return;
    }
    const MovieAudioSink sink = [ply](const float* s, int32_t n) { PlayerQueueAudio(ply, s, n); };
    // Pictures due by now: the one at the file's start, then one per frame period.
    for (int guard = 0; guard < 100000; ++guard) {
        // At 30 pictures per second and 0.1 seconds into the file, 3 periods have passed and 4
        // pictures are due. The small addition keeps a product rounded to 2.9999999 from counting
        // as 2.
        const double due = std::floor((ply->clock - ply->fileStart) * ply->decoder->FrameRate() + 1e-6) + 1.0;
        if (ply->shownInFile >= due) return;
        // Each picture is decoded into the same record, so when several are due only the last
        // remains to be shown.
        if (ply->decoder->NextPicture(&ply->picture, sink)) {
            // A picture counts as skipped only if it was neither handed out nor released before
            // this one replaced it.
            if (ply->pictureFresh && !ply->pictureTaken) ++ply->skippedPictures;
            ply->pictureTaken = false;
            ++ply->shownInFile;
            ++ply->frameNumber;
            ply->pictureFresh = true;
            continue;
        }
        // NextPicture returns false both at the end and on an error, so the error is ruled out
        // before moving to the next file.
        if (ply->decoder->Failed()) {
            cri::ReportError("MWSFD: movie decoding failed.");
            ply->status = MWE_PLY_STAT_ERROR;
            return;
        }
        // A file with no picture would be opened again and again by a loop or a chain.
        if (ply->shownInFile == 0) {
            cri::ReportError("MWSFD: the movie ended without a picture.");
            ply->status = MWE_PLY_STAT_ERROR;
            return;
        }
        if (!PlayerAdvanceFile(ply)) {
            ply->status = MWE_PLY_STAT_PLAYEND;
            return;
        }
        // After a failed open the decoder is null and the next pass would use it. Otherwise the
        // loop goes on with the new file's start and rate, so its first picture can come in this
        // same step.
        if (ply->status == MWE_PLY_STAT_ERROR) return;
    }
}

}  // namespace crimovie

using crimovie::IsLivePlayer;
using crimovie::Kit;
using crimovie::MovieEntry;

// Creates a stopped player with a copy of the parameters. A caller's work block must be at least
// the calculated size; without one, the installed allocation callback has to supply it.
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* prm) {
    if (prm == nullptr || !Kit().initialised) return nullptr;
    auto* ply = new MwsfdPly();
    ply->prm = *prm;
    if (prm->work == nullptr) {
        const int32_t size = mwPlyCalcWorkCprmSfd(prm);
        if (Kit().alloc == nullptr || (ply->kitWork = Kit().alloc(Kit().allocUser, uint32_t(size))) == nullptr) {
            cri::ReportError("MWSFD: no work for the player.");
            delete ply;
            return nullptr;
        }
        ply->kitFree = Kit().free;
        ply->kitUser = Kit().allocUser;
    } else if (prm->wksize < mwPlyCalcWorkCprmSfd(prm)) {
        cri::ReportError("MWSFD: work of %d bytes is too small.", prm->wksize);
        delete ply;
        return nullptr;
    }
    // Listed only once everything has succeeded, so a failed creation leaves no entry behind.
    Kit().players.push_back(ply);
    return ply;
}

void mwPlyDestroy(MWPLY ply) {
    if (!IsLivePlayer(ply)) return;
    // mwPlyStop tests the handle itself, so it has to run before the player leaves the list.
    mwPlyStop(ply);
    auto& players = Kit().players;
    players.erase(std::find(players.begin(), players.end(), ply));
    sws_freeContext(ply->converter);
    // kitWork is set only for work taken through the callbacks; a block the caller supplied stays
    // the caller's to free.
    if (ply->kitWork != nullptr && ply->kitFree != nullptr) ply->kitFree(ply->kitUser, ply->kitWork);
    delete ply;
}

namespace {

MovieEntry FileEntry(const char* path) {
    MovieEntry e;
    e.path = path;
    return e;
}

MovieEntry AfsEntry(int32_t partitionId, int32_t fileNumber) {
    MovieEntry e;
    e.kind = MovieEntry::kAfs;
    e.partitionId = partitionId;
    e.fileNumber = fileNumber;
    return e;
}

}  // namespace

// A null path is ignored and leaves the current play running.
void mwPlyStartFname(MWPLY ply, const char* path) {
    if (IsLivePlayer(ply) && path != nullptr) crimovie::PlayerBegin(ply, {FileEntry(path)}, false);
}

void mwPlyStartFnameLp(MWPLY ply, const char* path) {
    if (IsLivePlayer(ply) && path != nullptr) crimovie::PlayerBegin(ply, {FileEntry(path)}, true);
}

void mwPlyStartAfs(MWPLY ply, int32_t partitionId, int32_t fileNumber) {
    if (IsLivePlayer(ply)) crimovie::PlayerBegin(ply, {AfsEntry(partitionId, fileNumber)}, false);
}

void mwPlyStartAfsLp(MWPLY ply, int32_t partitionId, int32_t fileNumber) {
    if (IsLivePlayer(ply)) crimovie::PlayerBegin(ply, {AfsEntry(partitionId, fileNumber)}, true);
}

// The block is not copied: it must stay valid for as long as the movie plays from it.
void mwPlyStartMem(MWPLY ply, const void* address, int32_t size) {
    if (!IsLivePlayer(ply)) return;
    MovieEntry e;
    e.kind = MovieEntry::kMemory;
    e.address = address;
    e.size = size;
    crimovie::PlayerBegin(ply, {e}, false);
}

// Adds to the waiting chain only; the current play is not touched until mwPlyStartSeamless takes
// the chain over.
void mwPlyEntryFname(MWPLY ply, const char* path) {
    if (IsLivePlayer(ply) && path != nullptr) ply->chain.push_back(FileEntry(path));
}

void mwPlyEntryAfs(MWPLY ply, int32_t partitionId, int32_t fileNumber) {
    if (IsLivePlayer(ply)) ply->chain.push_back(AfsEntry(partitionId, fileNumber));
}

// Sets the running play and the next seamless start alike. The other start calls set their own
// loop state and override it.
void mwPlySetLpFlg(MWPLY ply, int32_t loop) {
    if (!IsLivePlayer(ply)) return;
    ply->chainLoop = loop != 0;
    ply->loop = loop != 0;
}

void mwPlyStartSeamless(MWPLY ply) {
    if (!IsLivePlayer(ply)) return;
    std::vector<MovieEntry> chain;
    // The swap empties the waiting chain, so each seamless start needs its entries added anew,
    // while chainLoop is kept.
    chain.swap(ply->chain);
    crimovie::PlayerBegin(ply, std::move(chain), ply->chainLoop);
}

// Play does not stop here: the remaining entries run to the end of the list and the player then
// reaches PLAYEND. chainLoop is unchanged, so a later seamless start may loop again.
void mwPlyReleaseSeamless(MWPLY ply) {
    if (IsLivePlayer(ply)) ply->loop = false;
}

void mwPlyReleaseLp(MWPLY ply) {
    if (IsLivePlayer(ply)) ply->loop = false;
}

// The clock and counters keep their values until the next start, so the time and frame queries
// still answer after a stop.
void mwPlyStop(MWPLY ply) {
    if (!IsLivePlayer(ply)) return;
    crimovie::PlayerDropVoice(ply);
    ply->decoder.reset();
    ply->pictureFresh = false;
    ply->status = MWE_PLY_STAT_STOP;
}

int32_t mwPlyGetStat(MWPLY ply) {
    return IsLivePlayer(ply) ? ply->status : -1;
}

void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmObj* frame) {
    if (frame == nullptr) return;
    // Cleared before any test, so a caller with no picture to take sees a null bufadr.
    std::memset(frame, 0, sizeof *frame);
    if (!IsLivePlayer(ply) || !ply->pictureFresh || ply->status != MWE_PLY_STAT_PLAYING) return;
    // Points into the player's own picture without a copy. The next decoded picture overwrites it,
    // so the frame has to be used before the player is stepped again.
    frame->bufadr = ply->picture.planes.data();
    frame->buf_fmt = ply->prm.buf_fmt;
    frame->width = ply->picture.width;
    frame->height = ply->picture.height;
    frame->fno = ply->frameNumber;
    frame->concat_cnt = ply->concatCount;
    frame->nfrm_per_file = ply->decoder != nullptr ? ply->decoder->Info().frameCount : 0;
    // This is the player's clock, not a time stored with the picture: 1.5 seconds gives 1500.
    frame->time = int32_t(std::lround(ply->clock * MWD_TIME_SCALE));
    ply->pictureTaken = true;
}

// Drops only the mark; the pixels stay, but mwPlyGetCurFrm hands nothing out until another picture
// is decoded.
void mwPlyRelCurFrm(MWPLY ply) {
    if (IsLivePlayer(ply)) ply->pictureFresh = false;
}

int32_t mwPlyIsNextFrmReady(MWPLY ply) {
    return IsLivePlayer(ply) && ply->pictureFresh ? 1 : 0;
}

// Counts the pictures decoded since the start, over all loops and chain entries, rather than the
// length of the file. frameNumber starts at -1, so this is 0 before the first picture.
int32_t mwPlyGetTotalFrmNum(MWPLY ply) {
    return IsLivePlayer(ply) ? ply->frameNumber + 1 : 0;
}

int32_t mwPlyGetNumSkippedFrm(MWPLY ply) {
    return IsLivePlayer(ply) ? ply->skippedPictures : 0;
}

// Either pointer may be null. The scale is written even for an unknown handle, so dividing by it
// works.
void mwPlyGetTime(MWPLY ply, int32_t* time, int32_t* scale) {
    const bool live = IsLivePlayer(ply);
    if (time != nullptr) *time = live ? int32_t(std::lround(ply->clock * MWD_TIME_SCALE)) : 0;
    if (scale != nullptr) *scale = MWD_TIME_SCALE;
}

void mwPlySetAudioCh(MWPLY ply, int32_t channel) {
    if (!IsLivePlayer(ply) || channel < 0 || channel == ply->audioChannel) return;
    ply->audioChannel = channel;
}

int32_t mwPlyGetNumAudioCh(MWPLY ply) {
    return IsLivePlayer(ply) ? ply->audioTracks : 0;
}

void mwPlySetVideoCh(MWPLY ply, int32_t channel) {
    if (IsLivePlayer(ply) && channel >= 0) ply->videoChannel = channel;
}

int32_t mwPlyGetNumVideoCh(MWPLY ply) {
    return IsLivePlayer(ply) ? ply->videoTracks : 0;
}

// The voice is stopped but not flushed, so queued audio goes on from the same place afterwards.
// StepPlayer holds the clock meanwhile.
void mwPlyPause(MWPLY ply, int32_t on) {
    if (!IsLivePlayer(ply)) return;
    ply->paused = on != 0;
    if (ply->voice != nullptr) {
        if (ply->paused)
            ply->voice->Stop();
        else
            ply->voice->Start();
    }
}

int32_t mwPlyIsPause(MWPLY ply) {
    return IsLivePlayer(ply) && ply->paused ? 1 : 0;
}

void mwPlySetOutVol(MWPLY ply, int32_t volume) {
    if (!IsLivePlayer(ply)) return;
    ply->volume = volume < MWD_OUTVOL_MIN ? MWD_OUTVOL_MIN : (volume > 0 ? 0 : volume);
}

int32_t mwPlyGetOutVol(MWPLY ply) {
    return IsLivePlayer(ply) ? ply->volume : 0;
}

void mwPlySetLumiKey(MWPLY ply, int32_t in, int32_t out, int32_t key) {
    if (!IsLivePlayer(ply)) return;
    ply->lumiIn = in;
    ply->lumiOut = out;
    ply->lumiKey = key;
}

void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height) {
    if (!IsLivePlayer(ply)) return;
    ply->outPitch = pitch;
    ply->outHeight = height;
}

// Converts the whole picture through two padded scratch buffers kept on the player, then copies
// the visible rows to the output. The pitch and height must have been set beforehand.
void mwPlyFxCnvFrmARGB8888(MWPLY ply, const MwsfdFrmObj* frame, uint8_t* out) {
    if (!IsLivePlayer(ply) || frame == nullptr || frame->bufadr == nullptr || out == nullptr) return;
    const int32_t w = frame->width, h = frame->height;
    // A row needs 4 bytes per pixel: a width of 640 takes a pitch of at least 2560.
    if (w <= 0 || h <= 0 || ply->outPitch < w * 4 || ply->outHeight <= 0) {
        cri::ReportError("MWSFD: output pitch %d too small for %d pixels.", ply->outPitch, w);
        return;
    }
    const int32_t rows = h < ply->outHeight ? h : ply->outHeight;
    // The context is reused while the picture size stays the same and replaced when it changes, so
    // the returned pointer must be stored back.
    ply->converter = sws_getCachedContext(ply->converter, w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA,
                                          SWS_POINT, nullptr, nullptr, nullptr);
    if (ply->converter == nullptr) return;
    MwsfdYuvPlanes planes{};
    mwPlyCalcYuvPlanes(frame->bufadr, w, h, &planes);
    // The scaler reads rows in whole vector blocks, past a row's end and so past the frame buffer:
    // it reads a copy whose rows are aligned and padded.
    constexpr size_t kRowAlign = 64;
    // Rounds up to the next multiple of 64: a 720-byte luma row takes 768 and its 360-byte chroma
    // row 384.
    const size_t yPitch = (size_t(planes.y_pitch) + kRowAlign - 1) / kRowAlign * kRowAlign;
    const size_t uvPitch = (size_t(planes.uv_pitch) + kRowAlign - 1) / kRowAlign * kRowAlign;
    // An odd height rounds up, as in the packed planes: 5 luma rows have 3 chroma rows.
    const size_t chromaRows = size_t(h + 1) / 2;
    std::vector<uint8_t>& input = ply->converterInput;
    // The extra block at the end covers reads past the last row of V.
    input.assign(yPitch * size_t(h) + 2 * uvPitch * chromaRows + kRowAlign, 0);
    uint8_t* y = input.data();
    uint8_t* u = y + yPitch * size_t(h);
    uint8_t* v = u + uvPitch * chromaRows;
    for (size_t row = 0; row < size_t(h); ++row)
        std::memcpy(y + row * yPitch, planes.y + row * size_t(planes.y_pitch), size_t(planes.y_pitch));
    for (size_t row = 0; row < chromaRows; ++row) {
        std::memcpy(u + row * uvPitch, planes.u + row * size_t(planes.uv_pitch), size_t(planes.uv_pitch));
        std::memcpy(v + row * uvPitch, planes.v + row * size_t(planes.uv_pitch), size_t(planes.uv_pitch));
    }
    const uint8_t* src[3] = {y, u, v};
    const int srcStride[3] = {int(yPitch), int(uvPitch), int(uvPitch)};
    // Its rows are written in whole blocks too: into aligned rows, then the pixels of the rows the
    // output holds (a shorter output takes the top rows only).
    const size_t rowBytes = size_t(w) * 4;
    const size_t outputPitch = (rowBytes + kRowAlign - 1) / kRowAlign * kRowAlign;
    std::vector<uint8_t>& output = ply->converterOutput;
    // Sized for the full picture height even when the output is shorter, because the scaler writes
    // every row.
    output.resize(outputPitch * size_t(h) + kRowAlign);
    uint8_t* dst[1] = {output.data()};
    const int dstStride[1] = {int(outputPitch)};
    sws_scale(ply->converter, src, srcStride, 0, h, dst, dstStride);
    for (size_t row = 0; row < size_t(rows); ++row)
        std::memcpy(out + row * size_t(ply->outPitch), output.data() + row * outputPitch, rowBytes);
}

// For 5 x 3 pixels, Y takes 15 bytes, each chroma row 3 bytes and each chroma plane 2 rows, so U
// starts at 15 and V at 21. Unusable input gives null planes and zero pitches.
void mwPlyCalcYuvPlanes(const uint8_t* buffer, int32_t width, int32_t height, MwsfdYuvPlanes* out) {
    if (out == nullptr) return;
    *out = MwsfdYuvPlanes{};
    if (buffer == nullptr || width <= 0 || height <= 0) return;
    out->y = buffer;
    out->y_pitch = width;
    out->uv_pitch = (width + 1) / 2;
    out->u = buffer + size_t(width) * size_t(height);
    out->v = out->u + size_t(out->uv_pitch) * size_t((height + 1) / 2);
}

int32_t mwPlyGetAhxWorkSize() {
    return 16 * 1024;
}

// Too small a work block leaves the player unchanged. The track goes through mwPlySetAudioCh, so
// it is used from the next file opened, and a negative channel keeps the present one.
void mwPlyAttachAhx(MWPLY ply, void* work, int32_t size, int32_t channel) {
    if (!IsLivePlayer(ply) || work == nullptr || size < mwPlyGetAhxWorkSize()) return;
    ply->ahxWork = work;
    mwPlySetAudioCh(ply, channel);
}

// The audio track chosen at the attach stays selected.
void mwPlyDetachAhx(MWPLY ply) {
    if (IsLivePlayer(ply)) ply->ahxWork = nullptr;
}

void mwPlySetAhxAudioCh(MWPLY ply, int32_t channel) {
    mwPlySetAudioCh(ply, channel);
}
