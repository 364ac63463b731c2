// Writes movie files (platform/cri_movie/sfd_stream.h): MPEG program streams muxed by libavformat
// from frames encoded at test time (MPEG-1 video of flat-colour frames, audio tracks of sine tones
// in ADX, or in MP2 for movies without the ADX marker).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct MovieColour {
    uint8_t y, u, v;
};

// From picture `atFrame` on, every audio track is encoded in this rate and channel count (MP2 only:
// an ADX stream keeps the format of its header).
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
    // ADX audio behind the marker packet (which also gives the picture count); false: MP2 audio
    // and no marker packet, a plain program stream.
    bool adxAudio = true;
    bool countInMarker = true;
    // Padding packets of at least this many bytes in front of the stream, so that a header read
    // of the first bytes meets no picture.
    int32_t leadPadding = 0;
    // A padding packet at the end makes the file as long as a whole header read at least.
    bool padToHeaderRead = true;
};

// The file's bytes; empty (with the reason in `why`) when the libraries refuse the recipe.
std::vector<uint8_t> MakeMovie(const MovieRecipe& recipe, std::string* why = nullptr);

// Writes the bytes to a file; false on failure.
bool WriteMovieFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace testsupport
