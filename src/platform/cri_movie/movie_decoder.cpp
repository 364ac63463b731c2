/*
 * Pulls a movie's pictures and sound out of an MPEG program stream through FFmpeg, reading the
 * bytes from a MovieSource by way of the ReadBytes and Seek callbacks. Open builds the decoder and
 * fills in the movie's description before handing it out. After that each NextPicture call drives
 * the work: it feeds queued video packets to the decoder, reads more when the queue is empty, and
 * passes sound met on the way to the caller's sink as 48 kHz stereo floats. Video and audio
 * decoding share m_Frame, and the demuxer's reads share m_Packet, so each use releases its
 * contents before the next. A set m_Failed is lasting and stops further pictures.
 */
#include "platform/cri_movie/movie_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cri/cri_kit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace crimovie {

namespace {

constexpr int kDecoderIoBuffer = 16384;
// Sound leaves the resampler at this rate, and m_AudioSeconds is counted with it.
constexpr int kDecoderOutRate = 48000;
// A stream that yields packets but never a picture is cut off rather than read forever.
constexpr int kDecoderMaxPacketsPerPicture = 4096;
// Seconds of sound to have delivered beyond the time of the latest picture.
constexpr double kDecoderAudioLead = 0.1;
// Bounds the video packets held while reading ahead for sound, so a stream whose sound stops early
// isn't pulled into memory whole.
constexpr size_t kDecoderMaxQueued = 1024;
// The bytes a header read takes: where the picture count is looked for.
constexpr int64_t kSfdInfoSearchBytes = 20480;

}  // namespace

// Also cleans up after an Init that stopped halfway, since the FFmpeg free functions used here
// accept pointers that are still null. The format context goes before m_Io, which it reads
// through. With custom I/O, closing the format leaves the I/O context to its owner, and the buffer
// is freed through m_Io because FFmpeg may have replaced the one first allocated.
MovieDecoder::~MovieDecoder() {
    for (AVPacket*& p : m_VideoQueue) av_packet_free(&p);
    av_packet_free(&m_Packet);
    av_frame_free(&m_Frame);
    swr_free(&m_Resampler);
    av_channel_layout_uninit(&m_ResamplerLayout);
    avcodec_free_context(&m_Video);
    avcodec_free_context(&m_Audio);
    if (m_Format != nullptr) avformat_close_input(&m_Format);
    if (m_Io != nullptr) {
        av_freep(&m_Io->buffer);
        avio_context_free(&m_Io);
    }
}

// When Init fails, the unique_ptr destroys the partly built decoder, which releases whatever had
// been set up, and the caller gets null with the reason in why.
std::unique_ptr<MovieDecoder> MovieDecoder::Open(std::unique_ptr<MovieSource> source, int32_t videoChannel,
                                                 int32_t audioChannel, std::string* why) {
    std::unique_ptr<MovieDecoder> decoder(new MovieDecoder());
    if (!decoder->Init(std::move(source), videoChannel, audioChannel, why)) return nullptr;
    return decoder;
}

int MovieDecoder::ReadBytes(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<MovieDecoder*>(opaque);
    const int64_t end = self->m_Source->Size();
    // FFmpeg expects AVERROR_EOF at the end, not a count of 0. Near the end the request is cut to
    // what is left: at position 49152 of 50000 bytes, a request for 16384 becomes 848.
    if (self->m_StreamPos >= end) return AVERROR_EOF;
    int64_t want = size;
    if (want > end - self->m_StreamPos) want = end - self->m_StreamPos;
    const int64_t got = self->m_Source->Read(self->m_StreamPos, buf, want);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    self->m_StreamPos += got;
    return int(got);
}

int64_t MovieDecoder::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MovieDecoder*>(opaque);
    const int64_t size = self->m_Source->Size();
    int64_t target;
    // AVSEEK_FORCE is a hint that may be combined with whence and is masked off before the choice.
    // AVSEEK_SIZE asks for the length and must not move the position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = self->m_StreamPos + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return -1;
    }
    // A target equal to size is allowed; the next read there reports the end.
    if (target < 0 || target > size) return -1;
    self->m_StreamPos = target;
    return target;
}

bool MovieDecoder::Init(std::unique_ptr<MovieSource> source, int32_t videoChannel, int32_t audioChannel,
                        std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (source == nullptr) return fail("no source");
    m_Source = std::move(source);
    if (m_Source->Size() <= 0) return fail("empty file");

    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kDecoderIoBuffer));
    if (ioBuffer == nullptr) return fail("out of memory");
    // The callbacks get this as their opaque pointer, so the decoder must stay at one address for
    // as long as m_Io exists; Open keeps it on the heap. The 0 and the null write callback make
    // the context read-only.
    m_Io = avio_alloc_context(ioBuffer, kDecoderIoBuffer, 0, this, &MovieDecoder::ReadBytes, nullptr,
                              &MovieDecoder::Seek);
    if (m_Io == nullptr) {
        // The buffer passes to m_Io only on success, so here it still has to be freed directly.
        av_free(ioBuffer);
        return fail("out of memory");
    }
    m_Format = avformat_alloc_context();
    if (m_Format == nullptr) return fail("out of memory");
    m_Format->pb = m_Io;
    m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* mpeg = av_find_input_format("mpeg");
    if (avformat_open_input(&m_Format, nullptr, mpeg, nullptr) < 0) {
        m_Format = nullptr;  // freed by the failed open
        return fail("program stream not readable");
    }
    if (avformat_find_stream_info(m_Format, nullptr) < 0) return fail("stream information not readable");
    // Channel numbers count tracks of one kind, not streams. If the streams are audio, video,
    // audio, the lists become {1} for video and {0, 2} for audio, and audio channel 1 means stream
    // 2.
    for (unsigned i = 0; i < m_Format->nb_streams; ++i) {
        const AVCodecParameters* par = m_Format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) m_VideoStreams.push_back(int(i));
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) m_AudioStreams.push_back(int(i));
    }
    if (m_VideoStreams.empty()) return fail("no video track");
    // An out-of-range video channel falls back to the first track, as there is nothing to show
    // without one.
    const int32_t v = videoChannel >= 0 && videoChannel < VideoTrackCount() ? videoChannel : 0;
    m_VideoIndex = m_VideoStreams[size_t(v)];
    if (!OpenCodec(m_VideoIndex, &m_Video)) return fail("video decoder not available");
    // Sound is optional: a channel out of range, such as a negative one, opens no audio decoder,
    // and a codec that can't be opened leaves the movie playing silently instead of failing Init.
    if (audioChannel >= 0 && audioChannel < AudioTrackCount()) {
        m_AudioIndex = m_AudioStreams[size_t(audioChannel)];
        if (!OpenCodec(m_AudioIndex, &m_Audio)) m_AudioIndex = -1;
    }
    m_Frame = av_frame_alloc();
    m_Packet = av_packet_alloc();
    if (m_Frame == nullptr || m_Packet == nullptr) return fail("out of memory");
    // Needs m_Packet and the chosen video index, because it may read the whole stream to count
    // pictures. That count reports a failed rewind through m_Failed, hence the check that follows.
    FillInfo();
    if (m_Failed) return fail("stream can't be read again from its start");
    // An unknown rate is taken as 30 pictures a second so that NextPicture can divide by it.
    m_FrameRate = m_Info.frameRate1000 > 0 ? m_Info.frameRate1000 / 1000.0 : 30.0;
    return true;
}

void MovieDecoder::FillInfo() {
    const AVStream* video = m_Format->streams[m_VideoIndex];
    m_Info.videoTracks = VideoTrackCount();
    m_Info.audioTracks = AudioTrackCount();
    m_Info.fileType = m_AudioStreams.empty() ? 2 : 1;
    if (video->codecpar->width <= kSfdMaxPicture && video->codecpar->height <= kSfdMaxPicture) {
        m_Info.width = video->codecpar->width;
        m_Info.height = video->codecpar->height;
    }
    // The average rate is preferred and the demuxer's base rate is the fallback. The result is in
    // thousandths: 30000/1001 becomes 29970. A rate above 240 is treated as unknown and not
    // stored.
    AVRational rate = video->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = video->r_frame_rate;
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240.0) m_Info.frameRate1000 = int32_t(std::lround(av_q2d(rate) * 1000.0));
    if (!m_AudioStreams.empty()) {
        // Describes the first audio track, whichever one was chosen for playing.
        const AVCodecParameters* audio = m_Format->streams[m_AudioStreams.front()]->codecpar;
        m_Info.audioRate = audio->sample_rate;
        m_Info.audioChannels = audio->ch_layout.nb_channels;
    }
    std::vector<uint8_t> head(size_t(std::min<int64_t>(m_Source->Size(), kSfdInfoSearchBytes)));
    // Read straight from the source and not through m_Io, so neither m_StreamPos nor the demuxer's
    // buffer is disturbed.
    const int64_t got = m_Source->Read(0, head.data(), int64_t(head.size()));
    m_Info.frameCount = got > 0 ? FindSfdInfoPacket(head.data(), size_t(got)).frameCount : 0;
    // Counting reads the stream to its end, so it is done only when the header gave no count.
    if (m_Info.frameCount == 0) m_Info.frameCount = CountPictures();
}

int32_t MovieDecoder::CountPictures() {
    // The demuxer's estimate of the length from the time stamps at both ends is not exact enough
    // for a count: the video packets are counted instead (the parser makes one per picture), and
    // the stream read again from its start.
    int64_t pictures = 0;
    while (av_read_frame(m_Format, m_Packet) >= 0) {
        if (m_Packet->stream_index == m_VideoIndex) ++pictures;
        av_packet_unref(m_Packet);
    }
    // With the byte flag the 0 is a file offset, not a time stamp. The counted packets never went
    // to a decoder, so the decoders need no flush after the rewind.
    if (av_seek_frame(m_Format, -1, 0, AVSEEK_FLAG_BYTE) < 0) {
        m_Failed = true;
        return 0;
    }
    return int32_t(std::min<int64_t>(pictures, INT32_MAX));
}

// Sets out only once the codec is open, so on failure the caller's pointer is unchanged and the
// context has already been freed.
bool MovieDecoder::OpenCodec(int streamIndex, AVCodecContext** out) {
    const AVCodecParameters* par = m_Format->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (ctx == nullptr) return false;
    // One thread keeps the codec from adding the delay of frame threading.
    ctx->thread_count = 1;
    if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    *out = ctx;
    return true;
}

// False has two meanings that callers tell apart by m_Failed: unset, the decoder has no picture
// ready; set, the picture was in a layout this code doesn't copy.
bool MovieDecoder::ReceivePicture(MoviePicture* out) {
    if (avcodec_receive_frame(m_Video, m_Frame) < 0) return false;
    const int w = m_Frame->width, h = m_Frame->height;
    const bool planar420 = m_Frame->format == AV_PIX_FMT_YUV420P || m_Frame->format == AV_PIX_FMT_YUVJ420P;
    if (!planar420 || w <= 0 || h <= 0) {
        av_frame_unref(m_Frame);
        m_Failed = true;
        return false;
    }
    // 4:2:0 chroma rounds up: an odd last column or row has a sample of its own.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    out->width = w;
    out->height = h;
    // The planes are packed without padding, luma first and then the two chroma planes. A 5 x 3
    // picture has 3 x 2 chroma planes, so it takes 15 + 2 * 6 = 27 bytes.
    out->planes.resize(size_t(w) * size_t(h) + 2 * size_t(cw) * size_t(ch));
    uint8_t* dst = out->planes.data();
    // Rows are copied one at a time because linesize may be larger than the width.
    for (int y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * w, m_Frame->data[0] + y * m_Frame->linesize[0], size_t(w));
    dst += size_t(w) * h;
    for (int p = 1; p <= 2; ++p) {
        for (int y = 0; y < ch; ++y)
            std::memcpy(dst + size_t(y) * cw, m_Frame->data[p] + y * m_Frame->linesize[p], size_t(cw));
        dst += size_t(cw) * ch;
    }
    av_frame_unref(m_Frame);
    return true;
}

// Compares against the input format remembered by the last successful RebuildResampler; with no
// resampler nothing fits.
bool MovieDecoder::ResamplerFits(const AVFrame* frame) const {
    return m_Resampler != nullptr && frame->format == m_ResamplerFormat && frame->sample_rate == m_ResamplerRate &&
           av_channel_layout_compare(&frame->ch_layout, &m_ResamplerLayout) == 0;
}

bool MovieDecoder::RebuildResampler(AVFrame* frame, const MovieAudioSink& audio) {
    // What the old resampler still holds belongs before the new format's first samples.
    if (m_Resampler != nullptr) {
        // A null input drains the samples the resampler has buffered. It has to come before
        // swr_free, which would discard them.
        ConvertAudio(nullptr, 0, audio);
        swr_free(&m_Resampler);
    }
    av_channel_layout_uninit(&m_ResamplerLayout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0 ||
        swr_alloc_set_opts2(&m_Resampler, &stereo, AV_SAMPLE_FMT_FLT, kDecoderOutRate, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(m_Resampler) < 0 || av_channel_layout_copy(&m_ResamplerLayout, &frame->ch_layout) < 0) {
        // Failure leaves no resampler behind, so the next frame doesn't fit either and tries a
        // rebuild again. Sound resumes once a frame arrives in a format that is accepted.
        swr_free(&m_Resampler);
        av_channel_layout_uninit(&m_ResamplerLayout);
        return false;
    }
    m_ResamplerFormat = frame->format;
    m_ResamplerRate = frame->sample_rate;
    return true;
}

void MovieDecoder::ConvertAudio(const uint8_t** input, int samples, const MovieAudioSink& audio) {
    // An upper bound that includes samples still buffered from earlier calls, so the output can
    // take everything. With 441 samples at 44100 Hz, about 480 frames come out, or 960 interleaved
    // floats.
    const int capacity = swr_get_out_samples(m_Resampler, samples);
    if (capacity <= 0) return;
    m_AudioOut.resize(size_t(capacity) * 2);
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(m_AudioOut.data())};
    const int got = swr_convert(m_Resampler, outPlanes, capacity, input, samples);
    if (got > 0) {
        // Counts the sound produced even without a sink, since NextPicture reads ahead until this
        // reaches its target. 480 frames add 0.01 seconds.
        m_AudioSeconds += double(got) / kDecoderOutRate;
        if (audio) audio(m_AudioOut.data(), got);
    }
}

void MovieDecoder::DecodeAudio(const AVPacket* packet, const MovieAudioSink& audio) {
    // A packet the decoder refuses is skipped without setting m_Failed, so damaged sound doesn't
    // stop the pictures.
    if (m_Audio == nullptr || avcodec_send_packet(m_Audio, packet) < 0) return;
    while (avcodec_receive_frame(m_Audio, m_Frame) == 0) {
        // The stream may change its layout, rate or sample format from one frame to the next.
        if (!ResamplerFits(m_Frame) && !RebuildResampler(m_Frame, audio)) {
            // Reported once per decoder, as the refusal would otherwise repeat for each frame.
            if (!m_AudioFormatRefused) {
                cri::ReportError("MWSFD: audio in a format the resampler refuses is dropped.");
                m_AudioFormatRefused = true;
            }
        } else {
            // Planar formats have one pointer per channel, and extended_data holds them all even
            // when there are more channels than the frame's data array has room for.
            ConvertAudio(const_cast<const uint8_t**>(m_Frame->extended_data), m_Frame->nb_samples, audio);
        }
        av_frame_unref(m_Frame);
    }
}

// Moves the demuxer on by one packet: video is queued, the chosen sound is decoded at once, other
// streams are dropped. False means the input ended or m_Failed was set.
bool MovieDecoder::ReadPacket(const MovieAudioSink& audio) {
    if (m_InputEnded) return false;
    // A read error is treated like the end of the stream, so pictures already queued can still be
    // shown.
    if (av_read_frame(m_Format, m_Packet) < 0) {
        m_InputEnded = true;
        return false;
    }
    if (m_Packet->stream_index == m_VideoIndex) {
        // The queue needs a reference of its own, because m_Packet is released below and used
        // again for the next read. Queued packets are freed after being sent, or by the
        // destructor.
        AVPacket* held = av_packet_clone(m_Packet);
        if (held == nullptr) m_Failed = true;
        else m_VideoQueue.push_back(held);
    } else if (m_Packet->stream_index == m_AudioIndex) {
        DecodeAudio(m_Packet, audio);
    }
    av_packet_unref(m_Packet);
    return !m_Failed;
}

bool MovieDecoder::NextPicture(MoviePicture* out, const MovieAudioSink& audio) {
    if (m_Failed) return false;
    bool got = false;
    for (int packets = 0; packets < kDecoderMaxPacketsPerPicture && !got; ++packets) {
        // The decoder is asked before it is given more, since it may still hold pictures from
        // earlier packets and can refuse input until they are taken.
        if (ReceivePicture(out)) {
            got = true;
            break;
        }
        if (m_Failed || m_Drained) return false;
        if (!m_VideoQueue.empty()) {
            AVPacket* next = m_VideoQueue.front();
            m_VideoQueue.pop_front();
            if (avcodec_send_packet(m_Video, next) < 0) m_Failed = true;
            av_packet_free(&next);
            continue;
        }
        // Reached with an empty queue, so when the input has ended the decoder has received every
        // video packet. The null packet starts draining and is sent just once; later calls collect
        // the remaining pictures at the top of the loop until m_Drained ends them.
        if (!ReadPacket(audio) && !m_Failed && m_InputEnded) {
            m_Drained = true;
            avcodec_send_packet(m_Video, nullptr);  // the pictures still held back
            if (ReceivePicture(out)) got = true;
            break;
        }
    }
    if (!got) {
        // Without draining, no picture means the packet limit was used up, which is a failure;
        // after draining it is the normal end of the movie.
        if (!m_Drained) m_Failed = true;
        return false;
    }
    // Counts delivered pictures to give the time the sound must reach. After picture 30 at 30
    // pictures a second, that is 1.0 + 0.1 = 1.1 seconds.
    ++m_Pictures;
    // The audio runs ahead of the pictures, as the stream may carry it later than they.
    const double due = m_Pictures / m_FrameRate + kDecoderAudioLead;
    // Video packets met while reading ahead stay queued for later calls. The loop stops when the
    // sound has caught up, the queue is full or ReadPacket returns false, and is skipped for a
    // movie played without sound.
    while (m_AudioIndex >= 0 && m_AudioSeconds < due && m_VideoQueue.size() < kDecoderMaxQueued && ReadPacket(audio)) {
    }
    return !m_Failed;
}

}  // namespace crimovie
