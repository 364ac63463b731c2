// Sound archives, sound-effect banks' cue sheets and the attract movies, all synthesized.
#include <cmath>
#include <stdexcept>
#include <vector>

#include "datakit/adx_encoder.h"
#include "datakit/afs_writer.h"
#include "datakit/movie_writer.h"
#include "render/background/sofdec_mgr.h"
#include "sample_data/sample_font.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using namespace testsupport;

constexpr uint32_t kSampleRate = 22050;

// A short tune: notes of a major scale from `root` Hz, each `noteSeconds` long with a soft edge.
std::vector<int16_t> Tune(double root, int32_t notes, double noteSeconds) {
    static constexpr int32_t kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12};
    const uint32_t perNote = static_cast<uint32_t>(noteSeconds * kSampleRate);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(perNote) * static_cast<size_t>(notes));
    for (int32_t n = 0; n < notes; ++n) {
        const double frequency = root * std::pow(2.0, kSteps[(n * 3) % 8] / 12.0);
        for (uint32_t i = 0; i < perNote; ++i) {
            const double edge = std::min(1.0, std::min(i, perNote - i) / (0.01 * kSampleRate));
            const double t = double(i) / kSampleRate;
            samples.push_back(static_cast<int16_t>(6000.0 * edge * std::sin(2.0 * M_PI * frequency * t)));
        }
    }
    return samples;
}

std::string Adx(const std::vector<int16_t>& samples, bool loop) {
    AdxEncodeOptions options;
    options.sampleRate = kSampleRate;
    options.loop = loop;
    options.version = loop ? 3 : 5;
    return EncodeAdx({samples}, options);
}

std::string Archive(const std::string& stem, int32_t count, double root, int32_t notes, bool loop) {
    std::vector<AfsFile> files;
    for (int32_t i = 0; i < count; ++i) {
        files.push_back({stem + "_" + std::to_string(i) + ".adx",
                         Adx(Tune(root * std::pow(2.0, (i % 5) / 12.0), notes, 0.25), loop)});
    }
    return BuildAfs(files);
}

}  // namespace

void WriteSound(SampleWriter& out) {
    // Music streams loop; the jingles and the voice play once.
    out.Write("fs/afs/bgm.afs", Archive("bgm", 25, 220.0, 8, true));
    out.Write("fs/afs/jingle.afs", Archive("jingle", 4, 440.0, 4, false));
    out.Write("fs/afs/voice_en.afs", Archive("voice", 1, 330.0, 3, false));
}

namespace {

struct MovieLine {
    const char* text;
    int32_t scale;
    int32_t top;
};

// What each movie shows: its name large across the picture and a smaller line below.
struct MovieCard {
    MovieLine title, caption;
};

MovieCard CardOf(int32_t index) {
    static const std::string kDemoNames[6] = {"DEMO 1", "DEMO 2", "DEMO 3", "DEMO 4", "DEMO 5", "DEMO 6"};
    switch (index) {
        case 0:
            return {{"TRAILER", 5, 50}, {"TWIN GUN ARCADE", 2, 120}};
        case 7:
            return {{"HOW TO PLAY", 4, 56}, {"AIM AND SHOOT", 2, 120}};
        case 8:
            return {{"TITLE MOVIE", 4, 56}, {"TWIN GUN ARCADE", 2, 120}};
        default:
            return {{kDemoNames[(index - 1) % 6].c_str(), 5, 50}, {"SAMPLE PLAY", 2, 120}};
    }
}

bool LineInk(const MovieLine& line, int32_t width, int32_t x, int32_t y) {
    const int32_t left = (width - TextWidth(line.text, line.scale)) / 2;
    return TextPixel(line.text, line.scale, x - left, y - line.top);
}

}  // namespace

void WriteMovies(SampleWriter& out) {
    for (int32_t index = 0; index < kSofdecMovieCount; ++index) {
        MovieRecipe recipe;
        recipe.width = 320;
        recipe.height = 180;
        recipe.fps = 30;
        // The trailer runs three seconds, the others two.
        recipe.frames = index == 0 ? 90 : 60;
        const uint8_t shift = static_cast<uint8_t>(12 * index);
        // One colour field a second (luminance, blue and red difference): deep blue, orange, green.
        const MovieColour seconds[3] = {
            {70, uint8_t(190 - shift), 110}, {130, 70, uint8_t(190 - shift)}, {110, 90, 70}};
        for (const MovieColour& colour : seconds)
            recipe.colours.insert(recipe.colours.end(), recipe.fps, colour);
        // The card is the same on every frame: its ink is worked out once, not per frame and pixel.
        const MovieCard card = CardOf(index);
        std::vector<uint8_t> ink(static_cast<size_t>(recipe.width) * static_cast<size_t>(recipe.height));
        for (int32_t y = 0; y < recipe.height; ++y)
            for (int32_t x = 0; x < recipe.width; ++x)
                ink[static_cast<size_t>(y) * recipe.width + x] =
                    LineInk(card.title, recipe.width, x, y) || LineInk(card.caption, recipe.width, x, y);
        recipe.ink = [ink = std::move(ink), width = recipe.width, height = recipe.height](int32_t, int32_t x,
                                                                                          int32_t y) {
            return x >= 0 && y >= 0 && x < width && y < height &&
                   ink[static_cast<size_t>(y) * width + x] != 0;
        };
        recipe.tones = {261.6 + 30.0 * index};
        recipe.audioRate = 22050;
        recipe.audioChannels = 1;
        std::string why;
        const std::vector<uint8_t> bytes = MakeMovie(recipe, &why);
        if (bytes.empty()) throw std::runtime_error("movie " + std::to_string(index) + ": " + why);
        out.Write(std::string("fs/sfd/") + SofdecMgr_GetMovieName(index), bytes);
    }
}

}  // namespace sampledata
