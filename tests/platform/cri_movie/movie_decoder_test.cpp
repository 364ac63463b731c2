// The movie decoder's audio path: a track whose frames change channel layout and rate still
// reaches the sink as 48 kHz stereo, and every picture is still decoded.
#include "platform/cri_movie/movie_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "datakit/movie_writer.h"

namespace {

using testsupport::MakeMovie;
using testsupport::MovieRecipe;

struct DecodedMovie {
    int pictures = 0;
    bool failed = false;
    std::vector<float> stereo;  // interleaved, 48 kHz
};

DecodedMovie DecodeAll(const std::vector<uint8_t>& movie) {
    DecodedMovie out;
    std::string why;
    auto decoder = crimovie::MovieDecoder::Open(crimovie::OpenMemorySource(movie.data(), int64_t(movie.size())), 0, 0, &why);
    if (decoder == nullptr) {
        out.failed = true;
        return out;
    }
    const crimovie::MovieAudioSink sink = [&](const float* samples, int32_t frames) {
        out.stereo.insert(out.stereo.end(), samples, samples + size_t(frames) * 2);
    };
    crimovie::MoviePicture picture;
    while (decoder->NextPicture(&picture, sink)) ++out.pictures;
    out.failed = decoder->Failed();
    return out;
}

double ChannelPeak(const std::vector<float>& stereo, double fromSeconds, double toSeconds, int channel) {
    const size_t from = size_t(fromSeconds * 48000), to = std::min(stereo.size() / 2, size_t(toSeconds * 48000));
    double peak = 0.0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, double(std::fabs(stereo[i * 2 + size_t(channel)])));
    return peak;
}

TEST(MovieDecoderAudio, LayoutAndRateSwitchesInsideOneTrackArriveAs48kHzStereo) {
    MovieRecipe recipe;
    recipe.frames = 16;
    recipe.fps = 30;
    recipe.tones = {440.0};
    recipe.audioRate = 44100;
    recipe.audioChannels = 1;
    // Mono to stereo, 44.1 to 48 kHz, then stereo back to mono at another rate.
    recipe.audioSwitches = {{4, 44100, 2}, {8, 48000, 2}, {12, 32000, 1}};
    std::string why;
    const std::vector<uint8_t> movie = MakeMovie(recipe, &why);
    ASSERT_FALSE(movie.empty()) << why;

    const DecodedMovie decoded = DecodeAll(movie);
    EXPECT_FALSE(decoded.failed);
    EXPECT_EQ(decoded.pictures, recipe.frames);
    const double seconds = double(decoded.stereo.size() / 2) / 48000.0;
    const double length = double(recipe.frames) / recipe.fps;
    // Each encoder ends on a whole frame of 1152 samples, so a little more than the length.
    EXPECT_GE(seconds, length - 0.05);
    EXPECT_LE(seconds, length + 0.2);
    // The tone is heard on both sides in the middle of every segment, in the right place.
    for (int segment = 0; segment < 4; ++segment) {
        const double from = (segment * 4 + 1) / 30.0, to = (segment * 4 + 3) / 30.0;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_GT(ChannelPeak(decoded.stereo, from, to, channel), 0.2) << "segment " << segment << " channel " << channel;
    }
    for (float s : decoded.stereo) ASSERT_TRUE(std::isfinite(s));
}

}  // namespace
