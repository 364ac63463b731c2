// The movie decoder: a movie muxed by libavformat plays as libavcodec decodes it, and a track
// whose frames change channel layout and rate still reaches the sink as 48 kHz stereo.
#include "platform/cri_movie/movie_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "datakit/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using testsupport::MakeMovie;
using testsupport::MovieColour;
using testsupport::MovieRecipe;

// What one full playthrough yields. The pixels are not kept, only how many pictures came, so this
// suits tests that look at the sound and the count.
struct DecodedMovie {
    int pictures = 0;
    bool failed = false;
    std::vector<float> stereo;  // interleaved, 48 kHz
};

// A movie that can't be opened comes back as failed with no pictures and no samples, so callers
// check the failed flag before they trust the other two fields.
DecodedMovie DecodeAll(const std::vector<uint8_t>& movie) {
    DecodedMovie out;
    std::string why;
    auto decoder = crimovie::MovieDecoder::Open(crimovie::OpenMemorySource(movie.data(), int64_t(movie.size())), 0, 0, &why);
    if (decoder == nullptr) {
        out.failed = true;
        return out;
    }
    // A sink frame is one left and right pair, so twice as many floats as frames are appended. A
    // call with 1024 frames adds 2048 floats.
    const crimovie::MovieAudioSink sink = [&](const float* samples, int32_t frames) {
        out.stereo.insert(out.stereo.end(), samples, samples + size_t(frames) * 2);
    };
    // One picture object is reused for the whole movie. The sound arrives through the sink while
    // NextPicture runs, so the samples are complete only once the loop has ended.
    crimovie::MoviePicture picture;
    while (decoder->NextPicture(&picture, sink)) ++out.pictures;
    // NextPicture returns false at the end of the movie as well as on an error, and only Failed()
    // tells the two apart.
    out.failed = decoder->Failed();
    return out;
}

// The loudest absolute sample of one channel between two times. At 0.5 seconds the first frame is
// 24000, whose right sample sits at index 48001. The end is clamped to what was decoded, so a
// window past the end yields 0 and fails any check for a minimum level.
double ChannelPeak(const std::vector<float>& stereo, double fromSeconds, double toSeconds, int channel) {
    const size_t from = size_t(fromSeconds * 48000), to = std::min(stereo.size() / 2, size_t(toSeconds * 48000));
    double peak = 0.0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, double(std::fabs(stereo[i * 2 + size_t(channel)])));
    return peak;
}

// libavcodec's own decode of a movie held in memory: the Y plane of every picture, the ADX
// samples of the first audio track (planar 16-bit).
struct LibavDecode {
    // Rows are stored without the padding libavcodec keeps between them, so a picture here
    // compares byte for byte with a tightly packed plane.
    std::vector<std::vector<uint8_t>> luma;
    std::vector<std::vector<int16_t>> audio;
    int width = 0;
    // The demuxer's name, then the codec name of each stream picked for decoding, in stream order
    // and separated by spaces.
    std::string codecs;
};

// Read position over a movie held by the caller. The bytes are borrowed, so the vector has to
// outlive the AVIOContext that calls Read.
struct LibavInput {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    static int Read(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<LibavInput*>(opaque);
        const size_t n = std::min(size_t(size), self->bytes->size() - self->at);
        // libavformat wants an explicit end-of-file code from a read callback; a return of 0
        // doesn't count as the end.
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buf, self->bytes->data() + self->at, n);
        self->at += n;
        return int(n);
    }
};

// Demuxes the first video and first audio stream and decodes both to the end. If the movie can't
// be opened the result stays empty, which the caller's checks on codecs and sizes then catch.
LibavDecode DecodeWithLibav(const std::vector<uint8_t>& movie) {
    LibavDecode out;
    LibavInput input{&movie};
    // The I/O buffer has to come from av_malloc because libavformat may free it and allocate
    // another while probing.
    AVIOContext* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(4096)), 4096, 0, &input, &LibavInput::Read,
                                         nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // With custom I/O, avformat_close_input leaves the AVIOContext alone, which is why it is freed
    // separately at the end.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVCodecContext* codecs[2] = {};
    int streams[2] = {-1, -1};  // video, audio
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) == 0 && avformat_find_stream_info(format, nullptr) >= 0) {
        out.codecs = format->iformat->name;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* par = format->streams[i]->codecpar;
            const int k = par->codec_type == AVMEDIA_TYPE_VIDEO ? 0 : par->codec_type == AVMEDIA_TYPE_AUDIO ? 1 : -1;
            // Only the first stream of each kind that opened is used; later audio tracks and other
            // stream types are passed over.
            if (k < 0 || streams[k] >= 0) continue;
            out.codecs += std::string(" ") + avcodec_get_name(par->codec_id);
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            codecs[k] = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(codecs[k], par);
            if (avcodec_open2(codecs[k], codec, nullptr) == 0) streams[k] = int(i);
        }
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // Takes every frame the decoder has ready. It runs after each packet, so the decoder's
        // output never piles up to the point where it would refuse the next packet.
        auto drain = [&](int k) {
            while (avcodec_receive_frame(codecs[k], frame) == 0) {
                if (k == 0) {
                    out.width = frame->width;
                    std::vector<uint8_t> y;
                    // linesize can be larger than the width, so each row is copied on its own from
                    // its start.
                    for (int row = 0; row < frame->height; ++row)
                        y.insert(y.end(), frame->data[0] + row * frame->linesize[0],
                                 frame->data[0] + row * frame->linesize[0] + frame->width);
                    out.luma.push_back(std::move(y));
                } else if (frame->format == AV_SAMPLE_FMT_S16P) {
                    // In a planar format each channel has its own data pointer. The resize keeps
                    // the samples already gathered, so each frame extends the channels instead of
                    // replacing them.
                    out.audio.resize(size_t(frame->ch_layout.nb_channels));
                    for (size_t c = 0; c < out.audio.size(); ++c) {
                        const auto* samples = reinterpret_cast<const int16_t*>(frame->data[c]);
                        out.audio[c].insert(out.audio[c].end(), samples, samples + frame->nb_samples);
                    }
                }
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            for (int k = 0; k < 2; ++k)
                if (packet->stream_index == streams[k] && avcodec_send_packet(codecs[k], packet) >= 0) drain(k);
            av_packet_unref(packet);
        }
        // A null packet puts a decoder into draining mode. Without it the pictures that libavcodec
        // holds back for reordering would be lost and the count would fall short.
        for (int k = 0; k < 2; ++k)
            if (streams[k] >= 0 && avcodec_send_packet(codecs[k], nullptr) >= 0) drain(k);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    for (AVCodecContext*& c : codecs) avcodec_free_context(&c);
    avformat_close_input(&format);
    // Freed through io->buffer and not through the pointer first allocated, since that one may
    // have been replaced.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

TEST(MovieDecoder, AMovieMuxedByLibavformatPlaysAsLibavcodecDecodesIt) {
    MovieRecipe recipe;
    recipe.width = 48;
    recipe.height = 32;
    recipe.frames = 12;
    recipe.colours = {{40, 128, 128}, {120, 90, 200}, {200, 160, 60}};
    // A one pixel wide bar in rows 8 to 23 that moves one column right per picture. It makes
    // pictures of the same colour differ, so a repeated or swapped picture can't pass.
    recipe.ink = [](int32_t frame, int32_t x, int32_t y) { return x == 4 + frame && y >= 8 && y < 24; };
    recipe.tones = {440.0};
    // The sink's own format: the resampler only converts, so the samples can be held to libavcodec's.
    recipe.audioRate = 48000;
    recipe.audioChannels = 2;
    // Both runs expect the same frame count of 12. With the marker count absent the decoder has to
    // arrive at it another way.
    for (bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "picture count in the marker" : "picture count from the length");
        recipe.countInMarker = counted;
        std::string why;
        const std::vector<uint8_t> movie = MakeMovie(recipe, &why);
        ASSERT_FALSE(movie.empty()) << why;
        const LibavDecode reference = DecodeWithLibav(movie);
        ASSERT_EQ(reference.codecs, "mpeg mpeg1video adpcm_adx");
        ASSERT_EQ(reference.luma.size(), size_t(recipe.frames));
        ASSERT_EQ(reference.audio.size(), 2u);

        auto decoder = crimovie::MovieDecoder::Open(crimovie::OpenMemorySource(movie.data(), int64_t(movie.size())), 0, 0, &why);
        ASSERT_NE(decoder, nullptr) << why;
        EXPECT_EQ(decoder->Info().frameCount, recipe.frames);
        EXPECT_EQ(decoder->Info().width, recipe.width);
        EXPECT_EQ(decoder->Info().frameRate1000, 30000);
        EXPECT_EQ(decoder->Info().audioRate, 48000);
        EXPECT_EQ(decoder->Info().fileType, 1);
        std::vector<float> heard;
        const crimovie::MovieAudioSink sink = [&](const float* samples, int32_t frames) {
            heard.insert(heard.end(), samples, samples + size_t(frames) * 2);
        };
        crimovie::MoviePicture picture;
        int pictures = 0;
        while (decoder->NextPicture(&picture, sink)) {
            // Stops the test before a surplus picture would index past the end of the reference
            // list.
            ASSERT_LT(pictures, recipe.frames);
            // The Y plane comes first in the picture's buffer and has no row padding, so the first
            // 48 * 32 = 1536 bytes are the luma.
            const std::vector<uint8_t> luma(picture.planes.begin(), picture.planes.begin() + recipe.width * recipe.height);
            EXPECT_EQ(luma, reference.luma[size_t(pictures)]) << "picture " << pictures;
            // The frame's colour with its ink column, as encoded.
            const MovieColour colour = recipe.colours[size_t(pictures) % recipe.colours.size()];
            // Row 2 lies above the ink and column 30 is right of its furthest column, 15, so this
            // pixel shows the plain colour. Colours repeat every three pictures: picture 4 uses
            // entry 1, with a luma of 120.
            EXPECT_NEAR(luma[size_t(2 * recipe.width + 30)], colour.y, 4) << "picture " << pictures;
            // Row 16 crosses the bar. The tolerance is wider than for the flat colour because
            // lossy coding blurs a line one pixel wide.
            EXPECT_NEAR(luma[size_t(16 * recipe.width + 4 + pictures)], recipe.inkLuma, 24) << "picture " << pictures;
            ++pictures;
        }
        EXPECT_FALSE(decoder->Failed());
        EXPECT_EQ(pictures, recipe.frames);
        ASSERT_EQ(heard.size(), reference.audio[0].size() * 2);
        size_t differing = 0;
        // The sink's samples are interleaved and the reference is planar, so index 7 is frame 3 of
        // channel 1. Dividing a 16-bit value by 32768 is exact in a float, which allows a
        // comparison without tolerance.
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i] != reference.audio[i % 2][i / 2] / 32768.0f) ++differing;
        EXPECT_EQ(differing, 0u);
        // And the tone is there: a 440 Hz sine of amplitude 16000 through ADX.
        EXPECT_NEAR(*std::max_element(reference.audio[0].begin(), reference.audio[0].end()), 16000, 1200);
    }
}

// Four segments of four pictures each, with the first in 44.1 kHz mono. The sink is told nothing
// about the switches, so the length and the position of the tone show whether each segment was
// converted with its own rate and layout.
TEST(MovieDecoderAudio, LayoutAndRateSwitchesInsideOneTrackArriveAs48kHzStereo) {
    MovieRecipe recipe;
    recipe.frames = 16;
    recipe.fps = 30;
    recipe.tones = {440.0};
    recipe.audioRate = 44100;
    recipe.audioChannels = 1;
    // Mono to stereo, 44.1 to 48 kHz, then stereo back to mono at another rate.
    recipe.audioSwitches = {{4, 44100, 2}, {8, 48000, 2}, {12, 32000, 1}};
    recipe.adxAudio = false;  // MP2: an ADX track keeps its header's format
    std::string why;
    const std::vector<uint8_t> movie = MakeMovie(recipe, &why);
    ASSERT_FALSE(movie.empty()) << why;

    const DecodedMovie decoded = DecodeAll(movie);
    EXPECT_FALSE(decoded.failed);
    EXPECT_EQ(decoded.pictures, recipe.frames);
    const double seconds = double(decoded.stereo.size() / 2) / 48000.0;
    // 16 pictures at 30 a second last about 0.533 seconds.
    const double length = double(recipe.frames) / recipe.fps;
    // Each encoder ends on a whole frame of 1152 samples, so a little more than the length.
    EXPECT_GE(seconds, length - 0.05);
    // Each segment can run over by less than one frame of 1152 samples: about 26 ms twice at 44.1
    // kHz, 24 ms at 48 kHz and 36 ms at 32 kHz, together some 112 ms.
    EXPECT_LE(seconds, length + 0.2);
    // The tone is heard on both sides in the middle of every segment, in the right place.
    for (int segment = 0; segment < 4; ++segment) {
        // Takes the middle two of a segment's four pictures, to stay clear of the switches.
        // Segment 2 is checked from 9/30 to 11/30 of a second, which is 0.3 to about 0.367.
        const double from = (segment * 4 + 1) / 30.0, to = (segment * 4 + 3) / 30.0;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_GT(ChannelPeak(decoded.stereo, from, to, channel), 0.2) << "segment " << segment << " channel " << channel;
    }
    // ChannelPeak can't notice a NaN, because std::max keeps the old peak when the comparison is
    // false, so every sample is checked here.
    for (float s : decoded.stereo) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
