/*
 * Encodes a short MPEG movie in memory from a recipe, with FFmpeg doing the pictures, the MP2
 * audio and the muxing. MakeMovie opens the muxer and encoders, then MovieEncodeAll goes picture
 * by picture, sending the audio of each period first; ADX audio is prepared whole and cut into
 * packets. Video is stream 0 and track t is stream t + 1. One frame and one packet are shared by
 * all steps, so each step must finish with them before the next begins. The marker, padding and
 * sector fill are applied to the finished bytes after the trailer.
 */
#include "datakit/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datakit/adx_encoder.h"
#include "platform/cri/adx_format.h"
#include "platform/cri_movie/sfd_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace testsupport {

namespace {

constexpr size_t kMovieSector = 2048;
// Ten sectors; the length that padToHeaderRead brings a shorter file up to.
constexpr size_t kMovieHeaderRead = 20480;

// One ADX audio track: the whole stream, written out in pieces as the pictures go.
struct AdxTrack {
    std::string bytes;
    cri::AdxHeader header{};
    // The first block not yet written. 0 also means that the header is still to go out.
    uint32_t nextBlock = 0;
};

// Owns every FFmpeg object of a run, so MakeMovie can return early at any point. The free
// functions used here accept null, which covers members not yet set.
struct MovieEncoders {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    std::vector<AVCodecContext*> audio;
    std::vector<AdxTrack> adx;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~MovieEncoders() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        for (AVCodecContext*& a : audio) avcodec_free_context(&a);
        if (out != nullptr) {
            // The output is still open only if the run stopped early; MakeMovie clears pb after
            // taking the bytes. Freeing the format context would not free this buffer.
            if (out->pb != nullptr) {
                uint8_t* buffer = nullptr;
                avio_close_dyn_buf(out->pb, &buffer);
                av_free(buffer);
            }
            avformat_free_context(out);
        }
    }
};

// Gives the encoder one frame and writes the packets that are ready. A null frame flushes it,
// after which the encoder takes no more input.
bool MovieDrain(MovieEncoders& e, AVCodecContext* codec, int streamIndex, const AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    while (avcodec_receive_packet(codec, e.packet) == 0) {
        // The muxer sets its own stream time base when the header is written. In a 1/90000 base,
        // picture 1 at 25 fps moves from 1 to 3600.
        av_packet_rescale_ts(e.packet, codec->time_base, e.out->streams[streamIndex]->time_base);
        e.packet->stream_index = streamIndex;
        // The muxer takes over the packet's data and leaves the packet blank, ready for reuse.
        if (av_interleaved_write_frame(e.out, e.packet) < 0) return false;
    }
    return true;
}

// Returns null if the encoder is absent or rejects the settings; otherwise the caller owns the
// context.
AVCodecContext* MovieOpenVideo(const MovieRecipe& recipe) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = recipe.width;
    c->height = recipe.height;
    c->time_base = AVRational{1, recipe.fps};
    c->framerate = AVRational{recipe.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 4;
    // Without B pictures, the coding order is the display order.
    c->max_b_frames = 0;
    c->bit_rate = 400000;
    c->thread_count = 1;
    // Freeing also sets c to null, so a failed open is returned as null.
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

AVCodecContext* MovieOpenAudio(int32_t rate, int32_t channels) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // Interleaved 16-bit samples; MovieEncodeAudio relies on this when it fills a single plane.
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = 128000;
    // One tick per sample, so a timestamp is simply a sample position.
    c->time_base = AVRational{1, rate};
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

bool MovieEncodeAudio(MovieEncoders& e, const MovieRecipe& recipe, size_t track, int64_t& at, int64_t until);

// The blocks of a track up to sample `until` as one packet, the header in front of the first.
bool MovieWriteAdx(MovieEncoders& e, size_t track, int64_t until) {
    AdxTrack& t = e.adx[track];
    // Rounds up, so a partly filled last block counts.
    const uint32_t blocks = (t.header.samples + cri::kAdxBlockSamples - 1) / cri::kAdxBlockSamples;
    // The + 1 includes the block that holds sample `until`. The min stops at the end of the track,
    // which lets the caller pass a huge `until` to write all that remains.
    const auto last = uint32_t(std::min<int64_t>(blocks, until / cri::kAdxBlockSamples + 1));
    if (last <= t.nextBlock) return true;
    // The first packet starts at byte 0 and so carries the header; later ones start at their
    // block. `to` is the offset of the first block left out.
    const size_t from = t.nextBlock == 0 ? 0 : cri::AdxBlockOffset(t.header, t.nextBlock, 0);
    const size_t to = cri::AdxBlockOffset(t.header, last, 0);
    if (av_new_packet(e.packet, int(to - from)) < 0) return false;
    std::memcpy(e.packet->data, t.bytes.data() + from, to - from);
    const int streamIndex = int(track) + 1;
    // The packet is stamped with the time of its first block, converted from samples to the
    // stream's units.
    e.packet->pts = e.packet->dts = av_rescale_q(int64_t(t.nextBlock) * cri::kAdxBlockSamples,
                                                 AVRational{1, int(t.header.sampleRate)},
                                                 e.out->streams[streamIndex]->time_base);
    e.packet->stream_index = streamIndex;
    t.nextBlock = last;
    return av_interleaved_write_frame(e.out, e.packet) >= 0;
}

// Finishes each track's encoder and goes on in the new format, in the same streams.
bool MovieSwitchAudio(MovieEncoders& e, const MovieAudioSwitch& change, std::vector<int64_t>& audioAt,
                      int32_t fps) {
    for (size_t t = 0; t < e.audio.size(); ++t) {
        // Flush before freeing, or samples still held by the old encoder would be lost.
        if (!MovieDrain(e, e.audio[t], int(t) + 1, nullptr)) return false;
        avcodec_free_context(&e.audio[t]);
        e.audio[t] = MovieOpenAudio(change.rate, change.channels);
        if (e.audio[t] == nullptr) return false;
        // The position restarts in samples of the new rate: a switch at picture 50 with 25 fps and
        // 48000 Hz continues at 96000, which is still second 2.
        audioAt[t] = int64_t(change.atFrame) * change.rate / fps;
    }
    return true;
}

// Each picture follows the audio of its own period, so the stream stays interleaved.
bool MovieEncodeAll(MovieEncoders& e, const MovieRecipe& recipe) {
    // The next sample to encode for each track. It can run ahead of the picture, since encoders
    // take whole frames.
    std::vector<int64_t> audioAt(e.audio.size(), 0);
    for (int32_t i = 0; i < recipe.frames; ++i) {
        // A switch applies before the audio of its picture is encoded, so the limit below already
        // uses the new rate.
        for (const MovieAudioSwitch& change : recipe.audioSwitches)
            if (change.atFrame == i && !MovieSwitchAudio(e, change, audioAt, recipe.fps)) return false;
        for (size_t t = 0; t < e.audio.size(); ++t) {
            // The end of this picture's period in samples: 44100 Hz at 25 fps gives 1764 for
            // picture 0.
            const int64_t until = int64_t(i + 1) * e.audio[t]->sample_rate / recipe.fps;
            if (!MovieEncodeAudio(e, recipe, t, audioAt[t], until)) return false;
        }
        for (size_t t = 0; t < e.adx.size(); ++t) {
            // The last picture asks for everything left, so no block is lost to rounding.
            const int64_t until = i + 1 == recipe.frames ? int64_t(UINT32_MAX) : int64_t(i + 1) * recipe.audioRate / recipe.fps;
            if (!MovieWriteAdx(e, t, until)) return false;
        }
        // Every picture gets a new buffer, because the encoder may still hold a reference to the
        // one before.
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = recipe.width;
        e.frame->height = recipe.height;
        if (av_frame_get_buffer(e.frame, 0) < 0) return false;
        // Colours repeat in turn: with three of them, picture 4 takes index 1. An empty list gives
        // mid grey.
        const MovieColour c = recipe.colours.empty() ? MovieColour{128, 128, 128}
                                                     : recipe.colours[size_t(i) % recipe.colours.size()];
        // Takes the plane's own row count, so luma and chroma split at the same place: for 48
        // rows, luma changes at row 24 and chroma at row 12 of 24.
        auto rowColour = [&](int y, int rows) {
            return recipe.splitHalves && y >= rows / 2 ? recipe.lowerHalf : c;
        };
        // Filled row by row, since linesize may be larger than the width.
        for (int y = 0; y < recipe.height; ++y)
            std::memset(e.frame->data[0] + y * e.frame->linesize[0], rowColour(y, recipe.height).y,
                        size_t(recipe.width));
        // Ink changes luma only; the chroma below keeps the background colour.
        if (recipe.ink) {
            for (int y = 0; y < recipe.height; ++y)
                for (int x = 0; x < recipe.width; ++x)
                    if (recipe.ink(i, x, y)) e.frame->data[0][y * e.frame->linesize[0] + x] = recipe.inkLuma;
        }
        // 4:2:0 chroma rounds up, so an odd last column or row has samples of its own.
        const int chromaWidth = (recipe.width + 1) / 2, chromaHeight = (recipe.height + 1) / 2;
        for (int y = 0; y < chromaHeight; ++y) {
            const MovieColour rc = rowColour(y, chromaHeight);
            std::memset(e.frame->data[1] + y * e.frame->linesize[1], rc.u, size_t(chromaWidth));
            std::memset(e.frame->data[2] + y * e.frame->linesize[2], rc.v, size_t(chromaWidth));
        }
        e.frame->pts = i;
        if (!MovieDrain(e, e.video, 0, e.frame)) return false;
    }
    // Flushes the audio encoders, then video, so that all packets are in before the trailer. ADX
    // tracks have no encoder to flush.
    for (size_t t = 0; t < e.audio.size(); ++t)
        if (!MovieDrain(e, e.audio[t], int(t) + 1, nullptr)) return false;
    return MovieDrain(e, e.video, 0, nullptr);
}

// Encodes the track's samples from `at` up to `until`; returns the new position.
bool MovieEncodeAudio(MovieEncoders& e, const MovieRecipe& recipe, size_t track, int64_t& at, int64_t until) {
    AVCodecContext* c = e.audio[track];
    // Advances by whole encoder frames and may pass `until`. With MP2's 1152 samples and a limit
    // of 1764, two frames bring `at` to 2304, and the next call goes on from there.
    for (; at < until; at += c->frame_size) {
        av_frame_unref(e.frame);
        e.frame->format = c->sample_fmt;
        e.frame->nb_samples = c->frame_size;
        e.frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&e.frame->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(e.frame, 0) < 0) return false;
        auto* samples = reinterpret_cast<int16_t*>(e.frame->data[0]);
        const int channels = c->ch_layout.nb_channels;
        for (int s = 0; s < c->frame_size; ++s) {
            // Time comes from the absolute position, so the sine runs on without a jump between
            // frames.
            const double t = double(at + s) / c->sample_rate;
            const auto v = int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * recipe.tones[track] * t)));
            for (int ch = 0; ch < channels; ++ch) samples[s * channels + ch] = v;
        }
        e.frame->pts = at;
        if (!MovieDrain(e, c, int(track) + 1, e.frame)) return false;
    }
    return true;
}

std::string MovieTone(const MovieRecipe& recipe, size_t track) {
    // The track is as long as the pictures: 50 at 25 fps and 48000 Hz make 96000 samples. Every
    // channel gets the same tone.
    const int64_t samples = int64_t(recipe.frames) * recipe.audioRate / recipe.fps;
    std::vector<std::vector<int16_t>> pcm(size_t(recipe.audioChannels));
    for (std::vector<int16_t>& channel : pcm)
        channel = SineSamples(uint32_t(samples), recipe.tones[track], uint32_t(recipe.audioRate), 16000.0);
    AdxEncodeOptions options;
    options.sampleRate = uint32_t(recipe.audioRate);
    options.version = 5;
    return EncodeAdx(pcm, options);
}

// The private stream 2 packet with the marker and the picture count, put behind the first pack's
// system header (where the demuxer meets it before any audio). False when there is no such header.
bool MovieInsertMarker(std::vector<uint8_t>* stream, int32_t frameCount, bool withCount) {
    static const uint8_t kSystemHeader[4] = {0, 0, 1, 0xBB};
    const auto at = std::search(stream->begin(), stream->end(), kSystemHeader, kSystemHeader + 4);
    if (at == stream->end() || stream->end() - at < 6) return false;
    // The two bytes after the start code hold a big-endian length that excludes the first 6 bytes:
    // a length of 12 puts the end at 18 from the start code.
    const size_t end = size_t(at - stream->begin()) + 6 + (size_t(at[4]) << 8 | at[5]);
    const size_t payload = withCount ? crimovie::kSfdInfoPayloadSize : crimovie::kSfdInfoTextSize;
    // The high length byte is fixed at 0, so the payload must stay below 256 bytes.
    std::vector<uint8_t> packet = {0, 0, 1, crimovie::kSfdInfoStreamId, 0, uint8_t(payload)};
    packet.resize(6 + payload, 0);
    // The text goes in without its terminator; the rest of the payload is zero from the resize.
    std::memcpy(packet.data() + 6, crimovie::kSfdInfoText, sizeof crimovie::kSfdInfoText - 1);
    // The count is stored high byte first: 300 becomes 0, 0, 1, 44.
    for (size_t i = 0; withCount && i < 4; ++i)
        packet[6 + crimovie::kSfdInfoTextSize + i] = uint8_t(uint32_t(frameCount) >> (24 - 8 * i));
    stream->insert(stream->begin() + std::ptrdiff_t(std::min(end, stream->size())), packet.begin(), packet.end());
    return true;
}

// A padding stream packet of `length` payload bytes at the end of `out`.
void MoviePadding(std::vector<uint8_t>* out, size_t length) {
    // The length field has 16 bits, so `length` may be at most 0xFFFF. The packet adds 6 bytes to
    // it.
    out->insert(out->end(), {0, 0, 1, 0xBE, uint8_t(length >> 8), uint8_t(length)});
    out->insert(out->end(), length, 0xFF);
}

}  // namespace

// Any failure returns an empty vector and, if `why` is given, a short reason. The pointer may be
// null.
std::vector<uint8_t> MakeMovie(const MovieRecipe& recipe, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why != nullptr) *why = reason;
        return std::vector<uint8_t>{};
    };
    av_log_set_level(AV_LOG_ERROR);
    MovieEncoders e;
    if (avformat_alloc_output_context2(&e.out, nullptr, "mpeg", nullptr) < 0) return fail("no mpeg muxer");
    if (avio_open_dyn_buf(&e.out->pb) < 0) return fail("no memory output");
    e.video = MovieOpenVideo(recipe);
    if (e.video == nullptr) return fail("video encoder refused the recipe");
    AVStream* vs = avformat_new_stream(e.out, nullptr);
    // Copied only after the encoder is open, because opening fills in parameters the muxer needs.
    avcodec_parameters_from_context(vs->codecpar, e.video);
    vs->time_base = e.video->time_base;
    for (size_t t = 0; t < recipe.tones.size(); ++t) {
        AVStream* as = avformat_new_stream(e.out, nullptr);
        if (recipe.adxAudio) {
            AdxTrack track;
            track.bytes = MovieTone(recipe, t);
            // The parsed header supplies the sample count, rate and block offsets that
            // MovieWriteAdx cuts by.
            if (!cri::ParseAdxHeader(reinterpret_cast<const uint8_t*>(track.bytes.data()), track.bytes.size(),
                                     &track.header, nullptr))
                return fail("audio encoder refused the recipe");
            e.adx.push_back(std::move(track));
            // The muxer knows no ADX: declared as MPEG audio it gets an MPEG audio stream id, which
            // readers take for ADX behind the marker.
            as->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
            as->codecpar->codec_id = AV_CODEC_ID_MP2;
            as->codecpar->sample_rate = recipe.audioRate;
            av_channel_layout_default(&as->codecpar->ch_layout, recipe.audioChannels);
            // ADX spends 18 bytes on 32 samples of a channel, so 48000 Hz stereo comes to 432000
            // bits per second.
            as->codecpar->bit_rate = int64_t(recipe.audioRate) * recipe.audioChannels * 18 * 8 / 32;
            as->time_base = AVRational{1, recipe.audioRate};
            continue;
        }
        AVCodecContext* a = MovieOpenAudio(recipe.audioRate, recipe.audioChannels);
        if (a == nullptr) return fail("audio encoder refused the recipe");
        e.audio.push_back(a);
        avcodec_parameters_from_context(as->codecpar, a);
        as->time_base = a->time_base;
    }
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    // Must come before encoding, since it settles the stream time bases that timestamps are
    // converted to.
    if (avformat_write_header(e.out, nullptr) < 0) return fail("muxer refused the streams");
    if (!MovieEncodeAll(e, recipe)) return fail("encoding failed");
    if (av_write_trailer(e.out) < 0) return fail("trailer refused");
    uint8_t* stream = nullptr;
    const int streamSize = avio_close_dyn_buf(e.out->pb, &stream);
    // Closing has already released the output and handed over its buffer; null keeps the
    // destructor from closing it again.
    e.out->pb = nullptr;
    std::vector<uint8_t> file(stream, stream + streamSize);
    av_free(stream);
    if (recipe.adxAudio && !MovieInsertMarker(&file, recipe.frames, recipe.countInMarker))
        return fail("no system header to put the marker behind");
    // Lead padding grows in full packets of 65541 bytes until it reaches the wanted size: 100000
    // gives two packets, 131082 bytes.
    std::vector<uint8_t> lead;
    while (int64_t(lead.size()) < recipe.leadPadding) MoviePadding(&lead, 0xFFFF);
    file.insert(file.begin(), lead.begin(), lead.end());
    // Takes off the 6 header bytes, so the file ends at exactly 20480. The payload is below 0xFFFF
    // here, so one packet is enough.
    if (recipe.padToHeaderRead && file.size() + 6 < kMovieHeaderRead) MoviePadding(&file, kMovieHeaderRead - file.size() - 6);
    // Whole sectors, as archived movies are.
    file.resize((file.size() + kMovieSector - 1) / kMovieSector * kMovieSector, 0);
    return file;
}

bool WriteMovieFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered bytes may only reach the disk then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
