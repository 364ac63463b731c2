// One movie file being decoded: its program stream (sfd_stream.h) demuxed by libavformat through
// the byte source, the chosen video track decoded to 4:2:0 planes and the chosen audio track
// resampled to 48 kHz stereo float.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cri_movie/movie_source.h"
#include "platform/cri_movie/sfd_stream.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace crimovie {

// A decoded picture: Y (width x height), then U and V ((width + 1) / 2 x (height + 1) / 2), packed.
struct MoviePicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> planes;
};

using MovieAudioSink = std::function<void(const float* interleavedStereo, int32_t frames)>;

class MovieDecoder {
public:
    ~MovieDecoder();
    // Null with the reason in `why` when the stream cannot be used. A negative audio channel opens
    // no audio decoder.
    static std::unique_ptr<MovieDecoder> Open(std::unique_ptr<MovieSource> source, int32_t videoChannel,
                                              int32_t audioChannel, std::string* why);

    // What the stream tells of itself; when its marker packet gives no picture count, the
    // pictures are counted at the open.
    const SfdInfo& Info() const { return m_Info; }
    int32_t VideoTrackCount() const { return int32_t(m_VideoStreams.size()); }
    int32_t AudioTrackCount() const { return int32_t(m_AudioStreams.size()); }
    // Frames per second of the video track (30 when the stream gives none).
    double FrameRate() const { return m_FrameRate; }

    // Decodes the next picture of the video track into `out`, passing the audio met on the way
    // to the sink. False at the end of the stream or on a decoding error (Failed tells).
    bool NextPicture(MoviePicture* out, const MovieAudioSink& audio);
    bool Failed() const { return m_Failed; }

private:
    MovieDecoder() = default;
    bool Init(std::unique_ptr<MovieSource> source, int32_t videoChannel, int32_t audioChannel, std::string* why);
    void FillInfo();
    int32_t CountPictures();
    bool OpenCodec(int streamIndex, AVCodecContext** out);
    bool ReceivePicture(MoviePicture* out);
    // Reads one packet: video is queued, audio decoded. False at the end or on failure.
    bool ReadPacket(const MovieAudioSink& audio);
    void DecodeAudio(const AVPacket* packet, const MovieAudioSink& audio);
    bool ResamplerFits(const AVFrame* frame) const;
    // Sets the resampler up for the frame's format after passing on what the old one holds.
    bool RebuildResampler(AVFrame* frame, const MovieAudioSink& audio);
    // Null input drains the resampler.
    void ConvertAudio(const uint8_t** input, int samples, const MovieAudioSink& audio);
    static int ReadBytes(void* opaque, uint8_t* buf, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    std::unique_ptr<MovieSource> m_Source;
    SfdInfo m_Info;
    int64_t m_StreamPos = 0;
    double m_FrameRate = 0.0;
    AVIOContext* m_Io = nullptr;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Video = nullptr;
    AVCodecContext* m_Audio = nullptr;
    SwrContext* m_Resampler = nullptr;
    AVChannelLayout m_ResamplerLayout{};
    int m_ResamplerFormat = -1;
    int m_ResamplerRate = 0;
    bool m_AudioFormatRefused = false;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    std::vector<int> m_VideoStreams;
    std::vector<int> m_AudioStreams;
    int m_VideoIndex = -1;
    int m_AudioIndex = -1;
    std::deque<AVPacket*> m_VideoQueue;
    int64_t m_Pictures = 0;
    double m_AudioSeconds = 0.0;
    bool m_InputEnded = false;
    bool m_Drained = false;
    bool m_Failed = false;
    std::vector<float> m_AudioOut;
};

}  // namespace crimovie
