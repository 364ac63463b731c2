/*
 * Tests ADX audio decoding, the AIX multi-track container and the player calls built on them.
 * Streams come from the test encoder fed with sine tones, or are laid out byte by byte where the
 * expected result should not depend on that encoder. Format tests parse and decode directly and
 * expect damaged copies to be refused with a telling reason. Player tests start a stream, pull
 * output by hand through cri::MixStreams, and read back status, time and signal energy. Playback
 * moves only as frames are mixed, and file streams also need ADXM_ExecServer calls before they are
 * ready.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/cri/adx_format.h"
#include "platform/cri/aix_format.h"
#include "platform/cri/cri_kit.h"
#include "platform/cri/cri_stream.h"
#include "datakit/adx_encoder.h"
#include "support/platform/win32/temp_dir.h"

using testsupport::AdxEncodeOptions;
using testsupport::EncodeAdx;
using testsupport::SineSamples;

namespace {

// Channel c carries a sine of 440 * (c + 1) Hz, so a stereo tone has 440 Hz on one side and 880 Hz
// on the other and the channels can be told apart.
std::string Tone(uint32_t samples, const AdxEncodeOptions& options = {}, uint32_t channels = 1) {
    std::vector<std::vector<int16_t>> pcm;
    for (uint32_t c = 0; c < channels; ++c) pcm.push_back(SineSamples(samples, 440.0 * (c + 1), options.sampleRate, 12000.0));
    return EncodeAdx(pcm, options);
}

// Points into the string's own storage, so it is valid only while the string lives and is not
// changed.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The sum of squares is exactly 0 for digital silence, which lets tests compare with 0.0. A gain g
// scales it by g * g.
double Energy(const std::vector<float>& mix) {
    double sum = 0.0;
    for (float v : mix) sum += static_cast<double>(v) * v;
    return sum;
}

// A player over a fixed work area; destroyed at the end.
struct Player {
    // work has to stay declared before handle, whose initialiser uses it. The destructor's body
    // runs before the members go, so the player is destroyed while its work area still exists.
    explicit Player(int32_t channels = 2) : work(200000), handle(adxt_Create(channels, work.data(), static_cast<int32_t>(work.size()))) {}
    ~Player() { adxt_Destroy(handle); }
    // Returns interleaved left and right samples, two floats per frame whatever the player's
    // channel count. MixStreams is given no player, so it isn't limited to this one.
    std::vector<float> Mix(int32_t frames) {
        std::vector<float> out(2 * static_cast<size_t>(frames), 0.0f);
        cri::MixStreams(out.data(), frames);
        return out;
    }
    std::vector<uint8_t> work;
    ADXT handle;
};

TEST(AdxFormat, CoefficientsAndFirstSamplesOfABlockWorkedByHand) {
    // Cutoff 500 Hz: c = (a - sqrt((a + b)(a - b))) / b with a = sqrt 2 - cos(2 pi 500 / rate),
    // b = sqrt 2 - 1; c1 = 8192 c and c2 = -4096 c^2, each to the nearest integer.
    struct Case {
        uint32_t rate;
        int32_t c1, c2;
    } cases[] = {{48000, 7400, -3343}, {44100, 7334, -3283}, {32000, 7034, -3020}, {22050, 6569, -2634}};
    int32_t c1 = 0, c2 = 0;
    for (const Case& c : cases) {
        cri::AdxCoefficients(500, c.rate, &c1, &c2);
        EXPECT_EQ(c1, c.c1) << c.rate;
        EXPECT_EQ(c2, c.c2) << c.rate;
    }
    // The loop above left the 22050 Hz pair in c1 and c2, while the block below is worked with the
    // 48000 Hz pair.
    cri::AdxCoefficients(500, 48000, &c1, &c2);
    // Scale 256; nibbles 7, -8, 0: 7 * 256, then -8 * 256 + (7400 * 1792) >> 12, then the
    // prediction alone.
    uint8_t block[18] = {0x01, 0x00, 0x78, 0x00};
    cri::AdxHistory history;
    int16_t out[32];
    // An 18-byte block is a 2-byte scale and 16 bytes of two nibbles each, which gives the 32
    // samples. The history starts at zero, so the first sample has no prediction added.
    cri::DecodeAdxBlock(block, c1, c2, &history, out);
    EXPECT_EQ(out[0], 1792);
    EXPECT_EQ(out[1], -2048 + ((7400 * 1792) >> 12));
    // With numbers: 7400 * 1792 >> 12 is 3237, so the second sample is -2048 + 3237 = 1189. The
    // third is (7400 * 1189 - 3343 * 1792) >> 12 = 685.
    EXPECT_EQ(out[2], (7400 * out[1] + -3343 * 1792) >> 12);
}

TEST(AdxFormat, EncodedTonesDecodeCloseToTheirSource) {
    struct Case {
        uint32_t channels, rate, version;
    } cases[] = {{1, 48000, 3}, {2, 44100, 4}, {1, 22050, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz v" << c.version);
        AdxEncodeOptions options;
        options.sampleRate = c.rate;
        options.version = c.version;
        std::vector<std::vector<int16_t>> pcm;
        // 1000 samples end inside a block (31 * 32 = 992), so the header's count has to say where
        // the sound stops. Each channel gets its own pitch, which exposes swapped channels.
        for (uint32_t ch = 0; ch < c.channels; ++ch) pcm.push_back(SineSamples(1000, 300.0 + 200 * ch, c.rate, 12000.0));
        const std::string adx = EncodeAdx(pcm, options);
        cri::AdxHeader header{};
        std::string error;
        ASSERT_TRUE(cri::ParseAdxHeader(Bytes(adx), adx.size(), &header, &error)) << error;
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_EQ(header.samples, 1000u);
        EXPECT_FALSE(header.loops);
        const auto decoded = testsupport::DecodeAdxForTest(adx);
        ASSERT_EQ(decoded.size(), c.channels);
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            double noise = 0.0, signal = 0.0;
            for (size_t i = 0; i < 1000; ++i) {
                noise += std::pow(decoded[ch][i] - pcm[ch][i], 2.0);
                signal += std::pow(pcm[ch][i], 2.0);
            }
            // The coding is lossy, so the samples aren't compared one by one: 20 dB means that the
            // error's energy stays below a hundredth of the signal's.
            EXPECT_GT(10.0 * std::log10(signal / noise), 20.0) << "channel " << ch;
        }
    }
}

TEST(AdxFormat, LoopSectionsOfBothVersionsAreRead) {
    // The two header versions keep the loop fields at different offsets, yet the same points must
    // come out.
    for (uint32_t version : {3u, 4u}) {
        AdxEncodeOptions options;
        options.version = version;
        options.loop = true;
        options.loopStart = 100;
        options.loopEnd = 900;
        const std::string adx = Tone(1000, options);
        cri::AdxHeader header{};
        ASSERT_TRUE(cri::ParseAdxHeader(Bytes(adx), adx.size(), &header, nullptr));
        EXPECT_TRUE(header.loops);
        EXPECT_EQ(header.loopStart, 100u);
        EXPECT_EQ(header.loopEnd, 900u);
    }
}

TEST(AdxFormat, DamagedHeadersAreRefusedWithTheirReason) {
    AdxEncodeOptions looping;
    looping.loop = true;
    looping.loopStart = 64;
    const std::string good = Tone(640, looping);
    // Each case overwrites one byte of a good header. The fields are big-endian, so changing a
    // first byte makes a huge value: 0x10 at offset 12 turns 640 samples into 268436096, far more
    // than the data holds.
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* reason;
    } cases[] = {
        {"magic", 0, 0x7F, "not an ADX stream"},
        {"data offset", 2, 0xFF, "data offset"},
        {"encoding", 4, 4, "encoding"},
        {"block size", 5, 16, "block layout"},
        {"bits", 6, 8, "block layout"},
        {"no channels", 7, 0, "channel count"},
        {"three channels", 7, 3, "channel count"},
        {"rate", 8, 0xFF, "sample rate"},
        {"samples", 12, 0x10, "data ends inside block"},
        {"cutoff", 16, 0xFF, "cutoff"},
        {"version", 18, 2, "version"},
        {"encrypted", 19, 0x08, "encrypted"},
        {"loop end past the data", 36, 0x01, "loop points"},
        {"loop start past the end", 28, 0x01, "loop points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        // Always starts from the fresh copy, so the damage of one case can't leak into the next.
        bad[c.at] = static_cast<char>(c.value);
        cri::AdxHeader header{};
        std::string error;
        EXPECT_FALSE(cri::ParseAdxHeader(Bytes(bad), bad.size(), &header, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    cri::AdxHeader header{};
    // The last byte belongs to the last block, so a stream shorter by one is already refused.
    EXPECT_FALSE(cri::ParseAdxHeader(Bytes(good), good.size() - 1, &header, &error));
    EXPECT_NE(error.find("data ends inside block"), std::string::npos) << error;
}

// A hand-laid multi-track stream: two mono tracks of one block per segment, two segments (the
// second's header chunks repeat the first's), an end chunk with a negative sequence number.
struct GoldenAix {
    std::string bytes;
    std::string expected[2];  // each track's gathered ADX stream
};

// Stores the value big-endian: 0x1234 in two bytes gives 12 34, and higher bits are dropped. The
// string must already reach past at + bytes, because nothing here grows it.
void AixPut(std::string* s, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) (*s)[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// Builds a 32-byte mono header without a loop section, independent of the encoder under test. The
// offset field counts from byte 4, so 28 puts the first block at 32, and the closing "(c)CRI"
// fills bytes 26 to 31.
std::string AdxHeaderBytes(uint32_t samples) {
    std::string h(32, '\0');
    AixPut(&h, 0, 0x8000, 2);
    AixPut(&h, 2, 28, 2);  // the first block at 32
    h[4] = 3;
    // An 18-byte block at 4 bits a sample holds (18 - 2) * 2 = 32 samples, the length of one
    // segment in the golden stream.
    h[5] = 18;
    h[6] = 4;
    h[7] = 1;
    AixPut(&h, 8, 22050, 4);
    AixPut(&h, 12, samples, 4);
    AixPut(&h, 16, 500, 2);
    h[18] = 5;
    h.replace(26, 6, "(c)CRI");
    return h;
}

// A chunk is a 16-byte head followed by its data. The size field leaves out the tag and itself: 32
// bytes of data are stored as 8 + 32 = 40, and the next chunk starts 48 bytes on.
std::string AixChunk(const char* tag, int track, int sequence, const std::string& data) {
    std::string c(16, '\0');
    c.replace(0, 4, tag);
    AixPut(&c, 4, static_cast<uint32_t>(8 + data.size()), 4);
    c[8] = static_cast<char>(track);
    c[9] = 2;
    AixPut(&c, 10, data.size() > 32 ? 0 : 32, 2);
    // A sequence of -1 is stored as 0xFFFFFFFF.
    AixPut(&c, 12, static_cast<uint32_t>(sequence), 4);
    return c + data;
}

// Returns the stream together with what each track should gather from it, so that the parser is
// checked against bytes laid by hand. The chunk order matters: track headers come first in track
// order, then the numbered block chunks.
GoldenAix MakeGoldenAix() {
    std::string header(0x80, '\0');
    header.replace(0, 4, "AIXF");
    // The size counts from byte 8, so 0x78 + 8 = 0x80 is where the chunks start.
    AixPut(&header, 4, 0x78, 4);  // chunks from 0x80
    AixPut(&header, 8, 0x01000014, 4);
    AixPut(&header, 12, 0x00000800, 4);
    AixPut(&header, 24, 2, 2);  // two segments
    for (int s = 0; s < 2; ++s) {
        // Segment entries are 16 bytes each from 0x20, with the sample count at +8 and the rate at
        // +12.
        AixPut(&header, 0x20 + 16 * s + 8, 32, 4);  // samples
        AixPut(&header, 0x20 + 16 * s + 12, 22050, 4);
    }
    header[0x50] = 2;  // tracks
    for (int t = 0; t < 2; ++t) {
        // Track entries are 8 bytes each from 0x58. This rate has to agree with the track's own
        // ADX header, or the stream is refused.
        AixPut(&header, 0x58 + 8 * t, 22050, 4);
        header[0x5C + 8 * t] = 1;
    }
    std::string blocks[2][2];
    for (int t = 0; t < 2; ++t)
        for (int s = 0; s < 2; ++s) {
            // The fill bytes are 0x11 and 0x33 for the first track, 0x22 and 0x44 for the second.
            // With four different values, a block gathered into the wrong track or in the wrong
            // order shows up in the comparison.
            blocks[t][s] = std::string(18, static_cast<char>(0x11 * (1 + t + 2 * s)));
            // The first byte of a scale is kept 0 because a set top bit would mark the end of the
            // stream.
            blocks[t][s][0] = 0;
            blocks[t][s][1] = static_cast<char>(4 + t);  // scale
        }
    // Each segment's header announces its own 32 samples, and the same header is used again for
    // the second segment.
    const std::string adx = AdxHeaderBytes(32);
    GoldenAix g;
    g.bytes = header + AixChunk("AIXP", 0, 0, adx) + AixChunk("AIXP", 1, 0, adx) + AixChunk("AIXP", 0, 1, blocks[0][0]) +
              AixChunk("AIXP", 1, 1, blocks[1][0]) + AixChunk("AIXP", 0, -1, std::string(18, '\0')) +
              std::string("AIXE\0\0\0\0", 8) + AixChunk("AIXP", 0, 0, adx) + AixChunk("AIXP", 1, 0, adx) +
              AixChunk("AIXP", 0, 2, blocks[0][1]) + AixChunk("AIXP", 1, 2, blocks[1][1]) +
              std::string("AIXE\0\0\0\0", 8);
    // A gathered track has one header followed by its blocks in order. The header's count is the
    // sum, 64, and neither the repeated header nor the chunk numbered -1 leaves any bytes behind.
    for (int t = 0; t < 2; ++t) g.expected[t] = AdxHeaderBytes(64) + blocks[t][0] + blocks[t][1];
    return g;
}

TEST(AixFormat, AHandLaidStreamGathersEachTrackFromItsChunks) {
    const GoldenAix golden = MakeGoldenAix();
    std::vector<cri::AixTrack> tracks;
    std::string error;
    ASSERT_TRUE(cri::ParseAixContainer(Bytes(golden.bytes), golden.bytes.size(), &tracks, &error)) << error;
    ASSERT_EQ(tracks.size(), 2u);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(std::string(tracks[t].stream.begin(), tracks[t].stream.end()), golden.expected[t]);
        EXPECT_EQ(tracks[t].header.samples, 64u);  // both segments
        EXPECT_EQ(tracks[t].header.sampleRate, 22050u);
        EXPECT_EQ(tracks[t].header.dataOffset, 32u);
    }
}

TEST(AixFormat, DamagedStreamsAreRefusedWithTheirReason) {
    const std::string good = MakeGoldenAix().bytes;
    // Works on a copy of the good stream, so each case differs from it in a single field.
    auto with = [&](size_t at, uint32_t value, int bytes) {
        std::string s = good;
        AixPut(&s, at, value, bytes);
        return s;
    };
    const size_t chunks = 0x80;
    // A header chunk takes 48 bytes, so with two tracks the first block chunk starts at 128 + 2 *
    // 48 = 224. The two cut cases end there and 10 bytes later.
    const size_t headerChunk = 16 + 32;
    AdxEncodeOptions slower;
    slower.sampleRate = 24000;
    // The reasons are fragments looked for inside the message, which ties each case to its own
    // check. The empty chunk's size of 8, for example, covers just the rest of its head and leaves
    // no data.
    struct Case {
        const char* name;
        std::string data;
        const char* reason;
    } cases[] = {
        {"magic", "AIXX" + good.substr(4), "not a multi-track"},
        {"short", good.substr(0, 31), "not a multi-track"},
        {"version", with(8, 0x01000015, 4), "header version"},
        {"header past the end", with(4, 0x7FFFFFFF, 4), "header runs past"},
        {"no segments", with(24, 0, 2), "no segments"},
        {"segment table too long", with(24, 6, 2), "segment table"},
        {"no tracks", with(0x50, 0, 1), "track count"},
        {"nine tracks", with(0x50, 9, 1), "track count"},
        {"chunk past the end", with(chunks + 4, 0x10000, 4), "runs past the end"},
        {"unknown chunk", with(chunks, 0x41495851, 4), "unknown chunk at 128"},
        {"empty chunk", with(chunks + 4, 8, 4), "is empty"},
        {"wrong track count", with(chunks + 9, 3, 1), "names no track"},
        {"headers out of order", with(chunks + 8, 1, 1), "out of track order"},
        {"list differs", with(0x58, 24000, 4), "differs from the track list"},
        {"damaged track", with(chunks + 16 + 4, 2, 1), "track 0: unsupported encoding"},
        {"cut inside a chunk", good.substr(0, chunks + 2 * headerChunk + 10), "runs past the end"},
        {"blocks missing", good.substr(0, chunks + 2 * headerChunk), "track 0: the data ends inside block"},
        {"rates differ", testsupport::BuildAix({Tone(320), Tone(320, slower)}), "sample rate"},
        {"not ADX", testsupport::BuildAix({"not a stream"}), "not a multi-track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cri::AixTrack> tracks;
        std::string error;
        EXPECT_FALSE(cri::ParseAixContainer(Bytes(c.data), c.data.size(), &tracks, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused stream hands out no tracks, not even those read before the fault was met.
        EXPECT_TRUE(tracks.empty());
    }
}

TEST(AixFormat, WrittenStreamsGiveBackEveryTrack) {
    AdxEncodeOptions looped;
    looped.version = 4;
    looped.loop = true;
    looped.loopStart = 100;
    looped.loopEnd = 3000;
    // The tracks take 157, 100 and 1 blocks, so they run out at different points and the later
    // chunks carry fewer tracks. The last is shorter than a block, and the second adds stereo and
    // a loop section.
    const std::vector<std::string> sources = {Tone(5000), Tone(3200, looped, 2), Tone(31)};
    // With 7, neither 157 nor 100 divides evenly, which leaves a short chunk at the end of both
    // longer tracks.
    for (uint32_t chunkBlocks : {1u, 7u, 64u}) {
        SCOPED_TRACE(chunkBlocks);
        const std::string aix = testsupport::BuildAix(sources, chunkBlocks);
        std::vector<cri::AixTrack> tracks;
        std::string error;
        ASSERT_TRUE(cri::ParseAixContainer(Bytes(aix), aix.size(), &tracks, &error)) << error;
        ASSERT_EQ(tracks.size(), sources.size());
        for (size_t t = 0; t < sources.size(); ++t)
            EXPECT_EQ(std::string(tracks[t].stream.begin(), tracks[t].stream.end()), sources[t]) << t;
        EXPECT_TRUE(tracks[1].header.loops);
        EXPECT_EQ(tracks[1].header.loopStart, 100u);
        EXPECT_EQ(tracks[1].header.loopEnd, 3000u);
    }
}

// Damaged and cut copies of valid streams either are refused with a reason or play to their
// end inside their bytes (the sanitizers watch the reads).
TEST(StreamReaders, SeededMutationsAreRefusedOrPlayWithinTheirBytes) {
    AdxEncodeOptions looping;
    looping.loop = true;
    looping.loopStart = 32;
    looping.loopEnd = 600;
    const std::string adx = Tone(640, looping, 2);
    const std::string aix = testsupport::BuildAix({Tone(320), Tone(320, {}, 2)});
    // The fixed seed gives the same sequence of damage on every run.
    std::mt19937 random(20240611);
    std::vector<uint8_t> work(400000);
    // Both players live in the one buffer, 200000 bytes each, so it has to outlast them.
    ADXT adxPlayer = adxt_Create(2, work.data(), 200000);
    AIXP aixPlayer = aixp_Create(2, 2, work.data() + 200000, 200000);
    ASSERT_NE(adxPlayer, nullptr);
    ASSERT_NE(aixPlayer, nullptr);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        const bool isAix = round % 2 == 1;
        std::string copy = isAix ? aix : adx;
        // Every fifth round cuts the copy short, possibly to nothing. Those rounds alternate
        // between even and odd, so both formats get cut.
        if (round % 5 == 0) {
            copy.resize(random() % copy.size());
        } else {
            // ADX: the header; AIX: anywhere, its chunk heads lie all through the file.
            const size_t span = isAix ? copy.size() : std::min<size_t>(copy.size(), 64);
            // Flips one to four bytes. The XOR value runs from 1 to 255, never 0, so each flip
            // really changes the byte it hits.
            for (int flips = 1 + random() % 4; flips > 0; --flips) copy[random() % span] ^= static_cast<char>(1 + random() % 255);
        }
        // An exact-size heap copy, so a read past it is caught.
        std::vector<uint8_t> exact(copy.begin(), copy.end());
        std::string error;
        bool ok;
        if (isAix) {
            std::vector<cri::AixTrack> tracks;
            ok = cri::ParseAixContainer(exact.data(), exact.size(), &tracks, &error);
        } else {
            cri::AdxHeader header{};
            ok = cri::ParseAdxHeader(exact.data(), exact.size(), &header, &error);
        }
        if (!ok) {
            ++refused;
            // Holds for both parsers: a refusal has to say why.
            EXPECT_FALSE(error.empty());
            continue;
        }
        if (isAix) continue;  // AIX players start from files only
        // Damage may leave a valid loop section, and with looping on such a stream would never
        // reach its end.
        adxt_SetLpFlg(adxPlayer, 0);
        adxt_StartMem2(adxPlayer, exact.data(), static_cast<int32_t>(exact.size()));
        // The null output still moves the stream on. The limit of 100 steps turns a stream that
        // never ends into a failed check instead of a hang.
        for (int step = 0; step < 100 && adxt_GetStat(adxPlayer) != ADXT_STAT_PLAYEND; ++step) cri::MixStreams(nullptr, 48000);
        EXPECT_EQ(adxt_GetStat(adxPlayer), ADXT_STAT_PLAYEND);
        // The player reads from exact, so it must be stopped before that buffer goes at the end of
        // the round.
        adxt_Stop(adxPlayer);
    }
    // Guards the test itself: had no copy been refused, the damage would not be reaching the
    // checks.
    EXPECT_GT(refused, 0);
    adxt_Destroy(adxPlayer);
    aixp_Destroy(aixPlayer);
}

TEST(AdxPlayer, LoopVariantsAndTheLoopFlag) {
    AdxEncodeOptions looping;
    looping.loop = true;
    looping.loopStart = 160;
    testsupport::TempDir dir;
    const std::string withLoop = dir.Write("loop.adx", Tone(480, looping));
    const std::string plain = dir.Write("plain.adx", Tone(480));
    // Plain and Lp starts differ only for a file without a loop section, which the Lp start
    // repeats as a whole. With the loop flag off, the listed starts end after one pass.
    struct Case {
        const char* name;
        const std::string* path;
        bool lpStart;
        int32_t loopFlag;
        int32_t status;     // after four lengths of the file
        int32_t loopCount;
    } cases[] = {
        {"plain start, file loop", &withLoop, false, 1, ADXT_STAT_PLAYING, 5},
        {"plain start, no loop section", &plain, false, 1, ADXT_STAT_PLAYEND, 0},
        {"plain start, flag off", &withLoop, false, 0, ADXT_STAT_PLAYEND, 0},
        {"Lp start, file loop", &withLoop, true, 1, ADXT_STAT_PLAYING, 5},
        {"Lp start, no loop section", &plain, true, 1, ADXT_STAT_PLAYING, 3},
        {"Lp start, flag off", &plain, true, 0, ADXT_STAT_PLAYEND, 0},
    };
    // File streams need the file system set up first; it is shut down again once the last stream
    // is closed.
    ADXPC_SetupFileSystem(nullptr);
    Player player(1);
    ASSERT_NE(player.handle, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adxt_SetLpFlg(player.handle, c.loopFlag);
        if (c.lpStart)
            adxt_StartFnameRangeLp(player.handle, c.path->c_str(), 0, 0);
        else
            adxt_StartFnameRange(player.handle, c.path->c_str(), 0, 0);
        // Starting only registers the request: the stream counts as open at once, but its header
        // isn't known yet. The two server calls below open and read the file, after which the
        // player is ready.
        EXPECT_EQ(adxt_GetStat(player.handle), ADXT_STAT_DECINFO);
        EXPECT_EQ(adxt_GetNumOpenStreams(), 1);
        ADXM_ExecServer();  // open
        ADXM_ExecServer();  // read
        EXPECT_EQ(adxt_GetStat(player.handle), ADXT_STAT_PREP);
        EXPECT_EQ(adxt_GetNumSmpl(player.handle), 480);
        (void)player.Mix(480 * 4);
        EXPECT_EQ(adxt_GetStat(player.handle), c.status);
        // 1920 frames are mixed. The file loop runs from 160 to 480, so it wraps at 480, 800,
        // 1120, 1440 and 1760, five times. Repeating the whole file wraps at 480, 960 and 1440;
        // the end reached at exactly 1920 isn't counted until more is asked for.
        EXPECT_EQ(adxt_GetLpCnt(player.handle), c.loopCount);
        // Closes the stream, so that the next case again finds exactly one open.
        adxt_Stop(player.handle);
        EXPECT_EQ(adxt_GetStat(player.handle), ADXT_STAT_STOP);
        EXPECT_EQ(adxt_GetNumOpenStreams(), 0);
    }
    ADXPC_ShutdownFileSystem();
}

TEST(AdxPlayer, WorkTooSmallAndPlayerLimitGiveNoPlayer) {
    std::vector<uint8_t> work(200000);
    // One byte below the minimum is refused, while the exact minimum is accepted further down,
    // which pins the limit from both sides.
    EXPECT_EQ(adxt_Create(2, work.data(), adxt_MinWorkSize(2) - 1), nullptr);
    EXPECT_EQ(adxt_Create(3, work.data(), 200000), nullptr);
    EXPECT_EQ(adxt_Create(2, nullptr, 200000), nullptr);
    ADXT player = adxt_Create(2, work.data(), adxt_MinWorkSize(2));
    EXPECT_NE(player, nullptr);
    adxt_Destroy(player);
}

TEST(AdxPlayer, OutputVolumeIsTenthsOfADecibel) {
    std::vector<int16_t> flat(960, 8000);
    const std::string adx = EncodeAdx({flat});
    Player player(1);
    struct Case {
        int32_t volume;
        double gain;
    } cases[] = {{0, 1.0}, {-200, 0.1}, {-60, std::pow(10.0, -0.3)}, {-959, std::pow(10.0, -959 / 200.0)}, {-960, 0.0}};
    // The reference is mixed before any volume is set, so it has the default volume, which the
    // case 0 must match.
    adxt_StartMem2(player.handle, adx.data(), static_cast<int32_t>(adx.size()));
    const std::vector<float> reference = player.Mix(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        adxt_SetOutVol(player.handle, c.volume);
        EXPECT_EQ(adxt_GetOutVol(player.handle), c.volume);
        // Restarting makes every mix cover the same first 400 frames, so the gain is the only
        // difference from the reference.
        adxt_StartMem2(player.handle, adx.data(), static_cast<int32_t>(adx.size()));
        const std::vector<float> mix = player.Mix(400);
        // Energy grows with the square of the gain, hence the root. At -200, which is -20 dB, the
        // energy ratio is 0.01 and the gain 0.1.
        EXPECT_NEAR(std::sqrt(Energy(mix) / Energy(reference)), c.gain, 1e-4);
    }
}

TEST(AdxPlayer, MonoPansAndStereoChannelsLandOnTheirSides) {
    const std::string mono = Tone(960);
    std::vector<std::vector<int16_t>> leftOnly = {SineSamples(960, 440, 48000, 12000), std::vector<int16_t>(960, 0)};
    const std::string stereo = EncodeAdx(leftOnly);
    Player player(2);
    // Returns the energy of the left and right output. Mixing 800 of the 960 frames keeps the
    // stream's end out of the measurement.
    auto sides = [&](const std::string& data) {
        adxt_StartMem2(player.handle, data.data(), static_cast<int32_t>(data.size()));
        std::vector<float> mix = player.Mix(800);
        double left = 0, right = 0;
        for (size_t i = 0; i < mix.size(); i += 2) {
            left += mix[i] * mix[i];
            right += mix[i + 1] * mix[i + 1];
        }
        return std::pair{left, right};
    };
    // Pan -15 puts a mono stream fully on the left; the right may hold at most a millionth of its
    // energy.
    adxt_SetOutPan(player.handle, 0, -15);
    auto [l1, r1] = sides(mono);
    EXPECT_LT(r1, l1 * 1e-6);
    // Automatic pan depends on the stream: mono lands equally on both sides, while stereo sends
    // its first channel left and its second right. The stereo source's second channel is silent,
    // so hardly anything may reach the right.
    adxt_SetOutPan(player.handle, 0, ADXT_PAN_AUTO);
    auto [l2, r2] = sides(mono);
    EXPECT_NEAR(l2 / r2, 1.0, 1e-3);
    auto [l3, r3] = sides(stereo);
    EXPECT_LT(r3, l3 * 1e-6);
}

TEST(AdxPlayer, DamagedMemoryStreamFailsAndThePlayerStaysUsable) {
    std::string adx = Tone(480);
    const std::string good = adx;
    // Byte 4 is the encoding, which the message below names as unsupported.
    adx[4] = 9;
    std::string messages;
    // The callback is given the address of the local string, so it has to be cleared before
    // messages goes out of scope.
    ADXERR_SetCallback([](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &messages);
    Player player(1);
    adxt_StartMem2(player.handle, adx.data(), static_cast<int32_t>(adx.size()));
    // A memory stream is parsed during the start call, so the error shows without a server call or
    // any mixing.
    EXPECT_EQ(adxt_GetStat(player.handle), ADXT_STAT_ERROR);
    EXPECT_EQ(adxt_GetErrCode(player.handle), ADXT_ERR_DATA);
    EXPECT_NE(messages.find("damaged stream (memory): unsupported encoding"), std::string::npos) << messages;
    adxt_StartMem2(player.handle, good.data(), static_cast<int32_t>(good.size()));
    // A new start clears the previous error, so the same player can be used again without being
    // recreated.
    EXPECT_EQ(adxt_GetErrCode(player.handle), ADXT_ERR_OK);
    (void)player.Mix(10);
    EXPECT_EQ(adxt_GetStat(player.handle), ADXT_STAT_PLAYING);
    ADXERR_SetCallback(nullptr, nullptr);
}

TEST(AdxPlayer, PauseHoldsThePositionAndTimeCountsStreamSamples) {
    AdxEncodeOptions options;
    options.sampleRate = 24000;
    const std::string adx = Tone(4800, options);
    Player player(1);
    adxt_StartMem2(player.handle, adx.data(), static_cast<int32_t>(adx.size()));
    (void)player.Mix(960);
    int32_t count = 0, scale = 0;
    adxt_GetTime(player.handle, &count, &scale);
    EXPECT_EQ(scale, 24000);
    // Output runs at 48000 frames a second, so 960 frames last 20 ms, which is 480 samples of a
    // 24000 Hz stream. The time is count / scale seconds and counts in the stream's rate, not the
    // output's.
    EXPECT_EQ(count, 480);
    adxt_Pause(player.handle, 1);
    // A paused player adds exact silence and doesn't move on, so the count afterwards is
    // unchanged.
    EXPECT_EQ(Energy(player.Mix(960)), 0.0);
    adxt_GetTime(player.handle, &count, &scale);
    EXPECT_EQ(count, 480);
    adxt_Pause(player.handle, 0);
    EXPECT_GT(Energy(player.Mix(960)), 0.0);
}

// The player stops at an end-marker block (a scale with its top bit set), looping or not: the
// stream's time stands at the block's first sample and nothing after it sounds.
TEST(AdxPlayer, AnEndMarkerBlockEndsPlaybackThere) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "plain");
        AdxEncodeOptions options;
        options.loop = loop;
        std::string adx = Tone(4800, options);
        cri::AdxHeader header{};
        ASSERT_TRUE(cri::ParseAdxHeader(Bytes(adx), adx.size(), &header, nullptr));
        const uint32_t markerBlock = 50;
        // Sets the top bit of the block's scale, whose first byte lies at this offset. The stream
        // has 4800 / 32 = 150 blocks, so two thirds of it follow the marker.
        adx[cri::AdxBlockOffset(header, markerBlock, 0)] |= static_cast<char>(0x80);
        Player player(1);
        adxt_StartMem2(player.handle, adx.data(), static_cast<int32_t>(adx.size()));
        // Mixes exactly up to the marker: 50 * 32 = 1600 frames.
        const std::vector<float> before = player.Mix(static_cast<int32_t>(markerBlock * 32));
        EXPECT_GT(Energy(before), 0.0);
        // 3200 samples of tone lie behind the marker, so a player that missed it, or looped past
        // it, would be heard here.
        EXPECT_EQ(Energy(player.Mix(4800)), 0.0);
        EXPECT_EQ(adxt_GetStat(player.handle), ADXT_STAT_PLAYEND);
        int32_t count = 0, scale = 0;
        adxt_GetTime(player.handle, &count, &scale);
        // The time stays at 1600 although 4800 more frames were mixed.
        EXPECT_EQ(count, static_cast<int32_t>(markerBlock * 32));
        adxt_Stop(player.handle);
    }
}

}  // namespace
