// Writes movie files for tests: the header block, then an MPEG program stream encoded at test
// time with the codec libraries (MPEG-1 video of flat-colour frames, MP2 audio tracks of sine
// tones), with options that damage the header block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct MovieColour {
    uint8_t y, u, v;
};

// From picture `atFrame` on, every audio track is encoded in this rate and channel count.
struct MovieAudioSwitch {
    int32_t atFrame;
    int32_t rate;
    int32_t channels;
};

struct MovieRecipe {
    int32_t width = 32;
    int32_t height = 32;
    int32_t fps = 30;  // whole frames per second (an MPEG-1 rate: 24, 25, 30, 50 or 60)
    int32_t frames = 4;
    // Colour of frame i: colours[i % size]; mid grey when empty.
    std::vector<MovieColour> colours;
    // The lower half of every picture in this colour instead (as alpha-full movies carry it).
    bool splitHalves = false;
    MovieColour lowerHalf{128, 128, 128};
    // Picture pixels (frame, x, y) that this answers true for take the luminance inkLuma
    // (over the frame's colour), as text drawn over the colour field.
    std::function<bool(int32_t, int32_t, int32_t)> ink;
    uint8_t inkLuma = 235;
    // One sine tone per audio track, in Hz; no tracks makes a video-only movie.
    std::vector<double> tones;
    int32_t audioRate = 44100;
    int32_t audioChannels = 2;
    std::vector<MovieAudioSwitch> audioSwitches;
    // Written into the header block instead of the real values when not negative.
    int32_t headerWidth = -1;
    int32_t headerHeight = -1;
    int32_t headerFileType = -1;
    // Header damage.
    bool badMagic = false;
    bool notPlayable = false;
    bool streamPastEnd = false;
    // The file is padded so that a whole header read fits inside it.
    bool padToHeaderRead = true;
};

// The file's bytes; empty (with the reason in `why`) when the libraries refuse the recipe.
std::vector<uint8_t> MakeMovie(const MovieRecipe& recipe, std::string* why = nullptr);

// Writes the bytes to a file; false on failure.
bool WriteMovieFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
