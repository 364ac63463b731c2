#include "datakit/movie_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/cri_movie/sfd_header.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace testsupport {

namespace {

constexpr size_t kMovieHeaderRead = 20480;
constexpr size_t kMovieSector = 2048;

struct MovieEncoders {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    std::vector<AVCodecContext*> audio;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~MovieEncoders() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        for (AVCodecContext*& a : audio) avcodec_free_context(&a);
        if (out != nullptr) {
            if (out->pb != nullptr) {
                uint8_t* buffer = nullptr;
                avio_close_dyn_buf(out->pb, &buffer);
                av_free(buffer);
            }
            avformat_free_context(out);
        }
    }
};

bool MovieDrain(MovieEncoders& e, AVCodecContext* codec, int streamIndex, const AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    while (avcodec_receive_packet(codec, e.packet) == 0) {
        av_packet_rescale_ts(e.packet, codec->time_base, e.out->streams[streamIndex]->time_base);
        e.packet->stream_index = streamIndex;
        if (av_interleaved_write_frame(e.out, e.packet) < 0) return false;
    }
    return true;
}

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
    c->max_b_frames = 0;
    c->bit_rate = 400000;
    c->thread_count = 1;
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

AVCodecContext* MovieOpenAudio(int32_t rate, int32_t channels) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = 128000;
    c->time_base = AVRational{1, rate};
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

bool MovieEncodeAudio(MovieEncoders& e, const MovieRecipe& recipe, size_t track, int64_t& at, int64_t until);

// Finishes each track's encoder and goes on in the new format, in the same streams.
bool MovieSwitchAudio(MovieEncoders& e, const MovieAudioSwitch& change, std::vector<int64_t>& audioAt,
                      int32_t fps) {
    for (size_t t = 0; t < e.audio.size(); ++t) {
        if (!MovieDrain(e, e.audio[t], int(t) + 1, nullptr)) return false;
        avcodec_free_context(&e.audio[t]);
        e.audio[t] = MovieOpenAudio(change.rate, change.channels);
        if (e.audio[t] == nullptr) return false;
        audioAt[t] = int64_t(change.atFrame) * change.rate / fps;
    }
    return true;
}

// Each picture follows the audio of its own period, so the stream stays interleaved.
bool MovieEncodeAll(MovieEncoders& e, const MovieRecipe& recipe) {
    std::vector<int64_t> audioAt(e.audio.size(), 0);
    for (int32_t i = 0; i < recipe.frames; ++i) {
        for (const MovieAudioSwitch& change : recipe.audioSwitches)
            if (change.atFrame == i && !MovieSwitchAudio(e, change, audioAt, recipe.fps)) return false;
        for (size_t t = 0; t < e.audio.size(); ++t) {
            const int64_t until = int64_t(i + 1) * e.audio[t]->sample_rate / recipe.fps;
            if (!MovieEncodeAudio(e, recipe, t, audioAt[t], until)) return false;
        }
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = recipe.width;
        e.frame->height = recipe.height;
        if (av_frame_get_buffer(e.frame, 0) < 0) return false;
        const MovieColour c = recipe.colours.empty() ? MovieColour{128, 128, 128}
                                                     : recipe.colours[size_t(i) % recipe.colours.size()];
        auto rowColour = [&](int y, int rows) {
            return recipe.splitHalves && y >= rows / 2 ? recipe.lowerHalf : c;
        };
        for (int y = 0; y < recipe.height; ++y)
            std::memset(e.frame->data[0] + y * e.frame->linesize[0], rowColour(y, recipe.height).y,
                        size_t(recipe.width));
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
    for (size_t t = 0; t < e.audio.size(); ++t)
        if (!MovieDrain(e, e.audio[t], int(t) + 1, nullptr)) return false;
    return MovieDrain(e, e.video, 0, nullptr);
}

// Encodes the track's samples from `at` up to `until`; returns the new position.
bool MovieEncodeAudio(MovieEncoders& e, const MovieRecipe& recipe, size_t track, int64_t& at, int64_t until) {
    AVCodecContext* c = e.audio[track];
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
            const double t = double(at + s) / c->sample_rate;
            const auto v = int16_t(std::lround(16000.0 * std::sin(2.0 * M_PI * recipe.tones[track] * t)));
            for (int ch = 0; ch < channels; ++ch) samples[s * channels + ch] = v;
        }
        e.frame->pts = at;
        if (!MovieDrain(e, c, int(track) + 1, e.frame)) return false;
    }
    return true;
}

}  // namespace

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
    avcodec_parameters_from_context(vs->codecpar, e.video);
    vs->time_base = e.video->time_base;
    for (size_t t = 0; t < recipe.tones.size(); ++t) {
        AVCodecContext* a = MovieOpenAudio(recipe.audioRate, recipe.audioChannels);
        if (a == nullptr) return fail("audio encoder refused the recipe");
        e.audio.push_back(a);
        AVStream* as = avformat_new_stream(e.out, nullptr);
        avcodec_parameters_from_context(as->codecpar, a);
        as->time_base = a->time_base;
    }
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (avformat_write_header(e.out, nullptr) < 0) return fail("muxer refused the streams");
    if (!MovieEncodeAll(e, recipe)) return fail("encoding failed");
    if (av_write_trailer(e.out) < 0) return fail("trailer refused");
    uint8_t* stream = nullptr;
    const int streamSize = avio_close_dyn_buf(e.out->pb, &stream);
    e.out->pb = nullptr;

    size_t offset = crimovie::kSfdBlockSize;
    if (recipe.padToHeaderRead && offset + size_t(streamSize) < kMovieHeaderRead)
        offset = kMovieHeaderRead - size_t(streamSize);
    std::vector<uint8_t> file(offset + size_t(streamSize), 0);
    std::memcpy(file.data() + offset, stream, size_t(streamSize));
    av_free(stream);
    // Whole sectors, as archived movies are.
    file.resize((file.size() + kMovieSector - 1) / kMovieSector * kMovieSector, 0);

    crimovie::SfdHeader h;
    h.fileType = recipe.headerFileType >= 0 ? recipe.headerFileType : (recipe.tones.empty() ? 2 : 1);
    h.width = recipe.headerWidth >= 0 ? recipe.headerWidth : recipe.width;
    h.height = recipe.headerHeight >= 0 ? recipe.headerHeight : recipe.height;
    h.frameRate1000 = recipe.fps * 1000;
    h.frameCount = recipe.frames;
    h.audioRate = recipe.tones.empty() ? 0 : recipe.audioRate;
    h.audioChannels = recipe.tones.empty() ? 0 : recipe.audioChannels;
    h.videoTracks = 1;
    h.audioTracks = int32_t(recipe.tones.size());
    h.streamOffset = uint32_t(offset);
    h.streamSize = uint32_t(streamSize) + (recipe.streamPastEnd ? uint32_t(file.size()) : 0u);
    crimovie::WriteSfdHeader(h, file.data());
    if (recipe.badMagic) file[0] = 'X';
    if (recipe.notPlayable) file[8] = 0;
    return file;
}

bool WriteMovieFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
