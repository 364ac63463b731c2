// The kit's movie player over the codec libraries: header information, the stepped clock, the
// planes and the RGB conversion, loops and chains, refused and damaged movies, audio to the mixer.
#include "platform/cri_movie/mwply.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cri/cri_kit.h"
#include "platform/xaudio2/xaudio2.h"
#include "datakit/movie_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using testsupport::MakeMovie;
using testsupport::MovieColour;
using testsupport::MovieRecipe;

// Global because the error callback is a plain function that gets no pointer to the fixture. SetUp
// empties it, and tests that count messages empty it again right before the call they look at.
std::vector<std::string> g_KitErrors;
void KitErrorSink(void*, const char* message) {
    g_KitErrors.emplace_back(message);
}

// Brings the movie library up before each test and down after it. The settings made through these
// calls belong to no player, so whatever a test changes has to be undone here or it would reach
// the next test.
class MwPlyTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_KitErrors.clear();
        // Installed before the library starts, so messages from the start itself are collected
        // too.
        ADXERR_SetCallback(&KitErrorSink, nullptr);
        MwsfdInitPrm init{};
        // One mwPlyExecStep stands for one refresh at this rate. All step counts in these tests
        // rest on it: a picture of a movie at 30 a second lasts two steps.
        init.vhz = 60.0f;
        init.disp_cycle = 1;
        init.disp_latency = 2;
        mwPlyInitSfdFx(&init);
    }
    // Clears the allocation callbacks and the sound engine even when a failed assertion left a
    // test early. The error callback goes last, so messages from shutting down still have
    // somewhere to go.
    void TearDown() override {
        mwPlyFinishSfdFx();
        mwPlySetMallocFunc(nullptr, nullptr, nullptr);
        mwPlySetupSound(nullptr);
        ADXERR_SetCallback(nullptr, nullptr);
    }
    // Creates a player that works in the fixture's own memory. A test can have just one such
    // player at a time, because a second call would reassign the block the first one still uses.
    MWPLY Create(int32_t width = 32, int32_t height = 32, int32_t bufFmt = MWD_BUFFMT_YCC420_PLANE) {
        MwsfdCrePrm prm{};
        prm.ftype = 1;
        prm.max_width = width;
        prm.max_height = height;
        prm.nfrm_pool_wk = 2;
        prm.max_stm = 1;
        prm.buf_fmt = bufFmt;
        // The work size is worked out from the fields set above, so they must be filled in before
        // this call, and the work pointer follows once the block exists.
        prm.wksize = mwPlyCalcWorkCprmSfd(&prm);
        m_Work.assign(size_t(prm.wksize), 0);
        prm.work = m_Work.data();
        return mwPlyCreateSofdec(&prm);
    }
    // Backs the player's work area. It has to stay unchanged in size and place until the player is
    // destroyed.
    std::vector<uint8_t> m_Work;
};

// Three pictures, each in one flat colour, with lumas of 200, 40 and 120. They are far enough
// apart to tell which picture is showing despite coding losses.
MovieRecipe ColourRecipe() {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = 3;
    recipe.colours = {{200, 60, 160}, {40, 180, 90}, {120, 128, 128}};
    return recipe;
}

// Two tones make two audio tracks, which is where the expected stream count of 2 comes from. The
// rate is reported in thousandths, so 30000 means 30 pictures a second.
TEST_F(MwPlyTest, HeaderInformationComesFromTheFirstBytes) {
    MovieRecipe recipe = ColourRecipe();
    recipe.tones = {440.0, 880.0};
    recipe.audioRate = 48000;
    const std::vector<uint8_t> movie = MakeMovie(recipe);
    ASSERT_FALSE(movie.empty());
    MwsfdHdrInf info{};
    // The size passed is that of the header read and not of the movie, so everything expected
    // below has to be found within those bytes.
    mwPlyGetHdrInf(movie.data(), MWD_HDR_READ_SIZE, &info);
    EXPECT_EQ(info.playable, 1);
    EXPECT_EQ(info.ftype, 1);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 16);
    EXPECT_EQ(info.fps, 30000);
    EXPECT_EQ(info.frmnum, 3);
    EXPECT_EQ(info.a_sfreq, 48000);
    EXPECT_EQ(info.a_nch, 2);
    EXPECT_EQ(info.num_vstm, 1);
    EXPECT_EQ(info.num_astm, 2);
    EXPECT_TRUE(g_KitErrors.empty());
    // Without the count in the marker packet the first bytes can't tell it.
    recipe.countInMarker = false;
    // The same info structure is passed again, so a frame count of 0 also shows that the 3 from
    // the first call was overwritten.
    const std::vector<uint8_t> uncounted = MakeMovie(recipe);
    mwPlyGetHdrInf(uncounted.data(), MWD_HDR_READ_SIZE, &info);
    EXPECT_EQ(info.playable, 1);
    EXPECT_EQ(info.frmnum, 0);
    EXPECT_EQ(info.width, 32);
}

TEST_F(MwPlyTest, FirstBytesWithoutAPictureAreNotPlayable) {
    const std::vector<uint8_t> valid = MakeMovie(ColourRecipe());
    MovieRecipe padded = ColourRecipe();
    // The padding alone is as long as the header read, so the movie's own headers lie beyond the
    // bytes that are looked at.
    padded.leadPadding = MWD_HDR_READ_SIZE;
    std::vector<uint8_t> text(MWD_HDR_READ_SIZE);
    // The phrase is 21 characters long, so the index repeats it without ever reaching its
    // terminating zero.
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t("not a program stream "[i % 21]);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t size;
    } cases[] = {
        {"the pack header only", valid, 12},
        {"nothing but padding", MakeMovie(padded), MWD_HDR_READ_SIZE},
        {"text", text, MWD_HDR_READ_SIZE},
    };
    for (const Case& c : cases) {
        g_KitErrors.clear();
        MwsfdHdrInf info{};
        // A leftover value that the call has to clear: a refused header must not leave old
        // information behind.
        info.width = 99;
        mwPlyGetHdrInf(c.bytes.data(), c.size, &info);
        EXPECT_EQ(info.playable, 0) << c.name;
        EXPECT_EQ(info.width, 0) << c.name;
        EXPECT_EQ(g_KitErrors.size(), 1u) << c.name;
    }
    // A null pointer with a size that isn't zero is answered as not playable too.
    MwsfdHdrInf info{};
    mwPlyGetHdrInf(nullptr, 64, &info);
    EXPECT_EQ(info.playable, 0);
}

// Follows one movie from stop through preparation to its end. The time of the first step is 0, so
// step n stands at (n - 1) / 60 of a second.
TEST_F(MwPlyTest, TheClockMovesOneVSyncPerStepAndPicturesFollowTheFrameRate) {
    const std::vector<uint8_t> movie = MakeMovie(ColourRecipe());
    MWPLY ply = Create();
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_STOP);
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    // Starting alone shows nothing. Until the first step the player stays in preparation and hands
    // out a frame with a null buffer.
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_PREP);
    MwsfdFrmObj frame{};
    mwPlyGetCurFrm(ply, &frame);
    EXPECT_EQ(frame.bufadr, nullptr);

    std::vector<int32_t> frameNumbers;
    int32_t steps = 0;
    // The limit of 50 steps turns a player that never ends into a failed check instead of a hang.
    while (mwPlyGetStat(ply) != MWE_PLY_STAT_PLAYEND && steps < 50) {
        mwPlyExecStep();
        ++steps;
        mwPlyGetCurFrm(ply, &frame);
        // On a step without a new picture the buffer is null. That is why the list below holds
        // each number once although each picture stays for two steps.
        if (frame.bufadr != nullptr) {
            frameNumbers.push_back(frame.fno);
            EXPECT_EQ(frame.width, 32);
            EXPECT_EQ(frame.height, 16);
            EXPECT_EQ(frame.buf_fmt, MWD_BUFFMT_YCC420_PLANE);
            mwPlyRelCurFrm(ply);
        }
    }
    // 30 pictures a second at 60 steps a second: a new picture every second step, and the end
    // once the last one has had its time.
    EXPECT_EQ(frameNumbers, (std::vector<int32_t>{0, 1, 2}));
    // Pictures 0, 1 and 2 come on steps 1, 3 and 5. Step 7 stands at 6/60 of a second, exactly
    // where three pictures at 30 a second end.
    EXPECT_EQ(steps, 7);
    int32_t time = 0, scale = 0;
    mwPlyGetTime(ply, &time, &scale);
    EXPECT_EQ(scale, MWD_TIME_SCALE);
    // The same 6/60 of a second, counted in thousandths.
    EXPECT_EQ(time, 100);
    EXPECT_EQ(mwPlyGetTotalFrmNum(ply), 3);
    mwPlyDestroy(ply);
    // A handle that has been destroyed is still answered, with a negative status.
    EXPECT_LT(mwPlyGetStat(ply), 0);
}

// Pictures replaced before the game took them are counted: none when every picture is taken,
// all but the last when none is, and the count starts again with the next start.
TEST_F(MwPlyTest, PicturesReplacedBeforeTheyWereTakenAreCountedAsSkipped) {
    const std::vector<uint8_t> movie = MakeMovie(ColourRecipe());
    MWPLY ply = Create();
    ASSERT_NE(ply, nullptr);
    // Both passes use the same player, so the second one also shows that a movie can be started
    // again after it has played to its end.
    for (bool taking : {true, false}) {
        SCOPED_TRACE(taking ? "taking every picture" : "taking none");
        mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
        for (int steps = 0; mwPlyGetStat(ply) != MWE_PLY_STAT_PLAYEND && steps < 50; ++steps) {
            mwPlyExecStep();
            MwsfdFrmObj frame{};
            // When nothing is taken the frame keeps its null buffer from the initialiser, so the
            // release below is left out as well.
            if (taking) mwPlyGetCurFrm(ply, &frame);
            if (frame.bufadr != nullptr) mwPlyRelCurFrm(ply);
        }
        EXPECT_EQ(mwPlyGetTotalFrmNum(ply), 3);
        // With none taken, picture 1 replaces picture 0 and picture 2 replaces picture 1. Nothing
        // replaces the last one, so the count is 2 and not 3.
        EXPECT_EQ(mwPlyGetNumSkippedFrm(ply), taking ? 0 : 2);
    }
    mwPlyDestroy(ply);
    EXPECT_EQ(mwPlyGetNumSkippedFrm(ply), 0);
}

// Checks the planes against the recipe's colours, then the RGB output against values computed from
// those same planes, so coding losses don't add to the error of the conversion.
TEST_F(MwPlyTest, PlanesHoldTheFixtureColoursAndTheRgbConversionFollows) {
    const MovieRecipe recipe = ColourRecipe();
    const std::vector<uint8_t> movie = MakeMovie(recipe);
    MWPLY ply = Create();
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    for (int32_t i = 0; i < recipe.frames; ++i) {
        mwPlyExecStep();
        // The first picture is due on the first step and each later one two steps after the one
        // before it.
        if (i > 0) mwPlyExecStep();
        MwsfdFrmObj frame{};
        mwPlyGetCurFrm(ply, &frame);
        ASSERT_NE(frame.bufadr, nullptr) << i;
        MwsfdYuvPlanes planes{};
        mwPlyCalcYuvPlanes(frame.bufadr, frame.width, frame.height, &planes);
        // The planes have no row padding: the luma pitch is the width and the chroma pitch is half
        // of it. The fixed 32 and 16 in the index sums below depend on this.
        EXPECT_EQ(planes.y_pitch, 32);
        EXPECT_EQ(planes.uv_pitch, 16);
        const MovieColour c = recipe.colours[size_t(i)];
        for (int32_t y = 0; y < frame.height; y += 5)
            for (int32_t x = 0; x < frame.width; x += 7) EXPECT_NEAR(planes.y[y * 32 + x], c.y, 4) << i;
        EXPECT_NEAR(planes.u[3 * 16 + 5], c.u, 4) << i;
        // Row 7, column 15 is the last sample of the 16 by 8 chroma plane, so a plane that is
        // misplaced or too short would show here.
        EXPECT_NEAR(planes.v[7 * 16 + 15], c.v, 4) << i;

        // Four bytes per pixel, B G R A; a pitch short of that is refused.
        std::vector<uint8_t> rgb(size_t(frame.width) * 4 * size_t(frame.height), 0);
        // The pitch is in bytes, so 32 pixels need 128.
        mwPlyFxSetOutBufPitchHeight(ply, frame.width * 4, frame.height);
        mwPlyFxCnvFrmARGB8888(ply, &frame, rgb.data());
        // The BT.601 conversion for video range. The first colour, 200/60/160, gives a yv of about
        // 214, so red comes to 265 and is clamped to 255, green to about 215 and blue to about 77.
        const double yv = 1.164 * (planes.y[0] - 16);
        const double r = yv + 1.596 * (planes.v[0] - 128);
        const double g = yv - 0.392 * (planes.u[0] - 128) - 0.813 * (planes.v[0] - 128);
        const double b = yv + 2.017 * (planes.u[0] - 128);
        auto clampByte = [](double v) { return v < 0 ? 0.0 : (v > 255 ? 255.0 : v); };
        // The pixel in row 5, column 9. The picture has one flat colour, so the plane samples at
        // index 0 serve for it as well.
        const size_t px = size_t(5 * frame.width + 9) * 4;
        EXPECT_NEAR(rgb[px + 0], clampByte(b), 6) << i;
        EXPECT_NEAR(rgb[px + 1], clampByte(g), 6) << i;
        EXPECT_NEAR(rgb[px + 2], clampByte(r), 6) << i;
        EXPECT_EQ(rgb[px + 3], 255) << i;
        mwPlyRelCurFrm(ply);
    }
    // 32 pixels at three bytes make a pitch of 96, short of the 128 needed. The fill value shows
    // whether the refused conversion wrote anything.
    std::vector<uint8_t> untouched(32 * 3 * 16, 0x5A);
    mwPlyExecStep();
    mwPlyExecStep();
    mwPlyFxSetOutBufPitchHeight(ply, 32 * 3, 16);
    // This frame is filled in by hand and not taken from the player. Source and destination are
    // the same block, which is harmless only as long as the call is refused.
    MwsfdFrmObj frame{};
    frame.bufadr = untouched.data();
    frame.width = 32;
    frame.height = 16;
    // Emptied here so that the single message expected below can only come from the refused call.
    g_KitErrors.clear();
    mwPlyFxCnvFrmARGB8888(ply, &frame, untouched.data());
    EXPECT_EQ(untouched[0], 0x5A);
    EXPECT_EQ(g_KitErrors.size(), 1u);
    mwPlyDestroy(ply);
}

// 4:2:0 chroma of an odd picture size covers the last column and row: its planes are
// (width + 1) / 2 by (height + 1) / 2, and the conversion reads inside the frame buffer.
TEST_F(MwPlyTest, OddPictureSizesKeepWholeChromaPlanes) {
    MovieRecipe recipe;
    recipe.width = 17;
    recipe.height = 15;
    recipe.frames = 1;
    recipe.colours = {{200, 60, 160}};
    // The lower half gets a colour of its own. With one flat colour, a chroma row read from the
    // wrong place would look right.
    recipe.splitHalves = true;
    recipe.lowerHalf = {60, 200, 40};
    std::string why;
    const std::vector<uint8_t> movie = MakeMovie(recipe, &why);
    ASSERT_FALSE(movie.empty()) << why;
    MWPLY ply = Create();
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    mwPlyExecStep();
    MwsfdFrmObj frame{};
    mwPlyGetCurFrm(ply, &frame);
    ASSERT_NE(frame.bufadr, nullptr);
    // Asserted and not merely expected, because the plane sizes and indexes below are written out
    // for 17 by 15.
    ASSERT_EQ(frame.width, 17);
    ASSERT_EQ(frame.height, 15);
    MwsfdYuvPlanes planes{};
    mwPlyCalcYuvPlanes(frame.bufadr, frame.width, frame.height, &planes);
    EXPECT_EQ(planes.uv_pitch, 9);
    // The U plane is (17 + 1) / 2 = 9 samples wide and (15 + 1) / 2 = 8 rows high, so V starts 72
    // bytes after it.
    ASSERT_EQ(planes.v - planes.u, 9 * 8);
    // The last chroma sample of each plane (right-most column, bottom row) is the lower half's.
    EXPECT_NEAR(planes.u[7 * 9 + 8], recipe.lowerHalf.u, 8);
    EXPECT_NEAR(planes.v[7 * 9 + 8], recipe.lowerHalf.v, 8);
    // The right-most sample of the top row still belongs to the upper half, so the extra column is
    // right there too.
    EXPECT_NEAR(planes.u[0 * 9 + 8], recipe.colours[0].u, 8);

    // The conversion over an exact copy of the frame buffer.
    std::vector<uint8_t> exact(planes.y, planes.v + 9 * 8);
    // 17 * 15 = 255 luma bytes and two chroma planes of 72 make 399. A buffer of exactly this size
    // leaves no slack that could hide a read past the end.
    ASSERT_EQ(exact.size(), size_t(17 * 15 + 2 * 9 * 8));
    MwsfdFrmObj copy = frame;
    copy.bufadr = exact.data();
    std::vector<uint8_t> rgb(size_t(17) * 4 * 15, 0);
    mwPlyFxSetOutBufPitchHeight(ply, 17 * 4, 15);
    mwPlyFxCnvFrmARGB8888(ply, &copy, rgb.data());
    // Row 14, column 16 is the bottom right pixel. It depends on the last chroma column and the
    // last chroma row at once.
    const size_t lastPixel = (size_t(14) * 17 + 16) * 4;
    const size_t firstRowEnd = size_t(16) * 4;
    // Lower half green-ish (G high, R low), upper half magenta-ish (R and B high, G low).
    EXPECT_GT(rgb[lastPixel + 1], rgb[lastPixel + 2]);
    EXPECT_LT(rgb[firstRowEnd + 1], rgb[firstRowEnd + 2]);
    mwPlyRelCurFrm(ply);
    mwPlyDestroy(ply);
}

// The conversion reads the frame buffer alone, whatever the picture width: the copy it is given
// here ends right before an inaccessible page.
TEST_F(MwPlyTest, TheRgbConversionReadsInsideTheFrameBuffer) {
    MovieRecipe recipe;
    recipe.width = 40;
    recipe.height = 16;
    recipe.frames = 1;
    recipe.colours = {{60, 200, 40}};
    const std::vector<uint8_t> movie = MakeMovie(recipe);
    ASSERT_FALSE(movie.empty());
    // The player is made for pictures up to 64 by 32 while the movie is 40 by 16, so the frame
    // size and the player's limits differ on purpose.
    MWPLY ply = Create(64, 32);
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    mwPlyExecStep();
    MwsfdFrmObj frame{};
    mwPlyGetCurFrm(ply, &frame);
    ASSERT_NE(frame.bufadr, nullptr);
    MwsfdYuvPlanes planes{};
    mwPlyCalcYuvPlanes(frame.bufadr, frame.width, frame.height, &planes);
    // From Y to V covers the luma and the U plane, and V is as large as U. For 40 by 16 that is
    // 800 + 160 = 960 bytes.
    const size_t bytes = size_t(planes.v - planes.y) + size_t(planes.v - planes.u);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // The bytes rounded up to whole pages, plus one page for the guard. With pages of 4096, 960
    // bytes give a mapping of 8192.
    const size_t mapped = (bytes + page - 1) / page * page + page;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* base = static_cast<uint8_t*>(map);
    ASSERT_EQ(mprotect(base + mapped - page, page, PROT_NONE), 0);
    // Placed so that the last chroma byte is the last accessible one. In the 4096 byte example the
    // copy starts at offset 3136, and reading one byte past its end would fault.
    uint8_t* copy = base + mapped - page - bytes;
    std::memcpy(copy, frame.bufadr, bytes);
    MwsfdFrmObj guarded = frame;
    guarded.bufadr = copy;
    std::vector<uint8_t> rgb(size_t(40) * 4 * 16, 0);
    mwPlyFxSetOutBufPitchHeight(ply, 40 * 4, 16);
    mwPlyFxCnvFrmARGB8888(ply, &guarded, rgb.data());
    // The output lies in a vector of its own, so the mapping can go before the pixels are checked.
    munmap(map, mapped);
    // Green-ish everywhere, the last pixel included (G high, R low), opaque.
    const size_t last = rgb.size() - 4;
    EXPECT_GT(rgb[last + 1], rgb[last + 2]);
    EXPECT_EQ(rgb[last + 3], 255);
    mwPlyRelCurFrm(ply);
    mwPlyDestroy(ply);
}

// A looping movie whose stream yields no picture is refused at the file's end instead of being
// opened again for every picture a step is due. The fixture is a damaged movie a fuzzer found:
// its headers name a video track, and decoding gives no picture.
TEST_F(MwPlyTest, LoopingMoviesWithoutAPictureEndInTheErrorStatus) {
    const std::string hex =
        "534644484000000001000000020000002000000010000000a861000003000000000000000000000001000000000000004000000000080000"
        "0000000000000000000001ba2100010001800867000001bb00098008670021ffe0e0e6000001e000ee3100037bb11100035f91000001b302"
        "001013ffffe038000001b80008004000000100000ffff80000010113fa452f9bd2f9d041c30461004af704e07bd00411d046f904a0404efd"
        "bfa452f9bd201070c1184012bdc1381e01047411be41281013ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff000001b8ffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffff0000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000ffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7fff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffff000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000005346444840000000010000000100000010000000100000003075000006000000007d000002000000010000000200000040000000"
        "002800000000000000000000000001ba2100010001800da7000001bb000f800da70821ffe0e0e6c0c020c1c020000001e001003100037701"
        "1100035f91000001b301001015ffffe038000001b80008004000000100000001c1000ffff80000010113fa45294bf3bbe820000001b30100"
        "101543d087a1d0dd0d0d836c763ad8b60360d8a14c361b0d86592c9e6f341209e6f30fc3f0c062f7ea27af513d7a1ef43d0d00d07b1ec389"
        "c6d8b61ec7b3468180c06030cb65b3d9e080433d9e8fa3e61b0e1013d4489ea243d087a1d0dd0d0d836c763ad8b60360d8a14c361b0d8659"
        "2c9e6f341209e6f30fc3f0c062f7ea27af513d7a1ef43d0d00d07b1ec34589c61ef43d0d00d07b1ec389c6d8b61ec7b3468180c06030cb65"
        "b3d9e080433d9e8fa3e61b0e1013d4489ea243d087a1d0dd0d0d836c763ad8b60360d8a14c361b0d86592c9e6f341209e6f30fc3f0c062f7"
        "fffd84c475464654445b2dac800000b3c3f3fff18e5d6a775ec6ef6b2d9fc7476b82b7f58f2de1c24ca2da4d24b64b66c9fdfdfdf7df7bde"
        "f7bd6c7bdeeeeb62d8b63bbbbbad8eeeeeeeeedb6bfc03dbeecaf741f06ad8f7c1d9d6c5b16c7677765b1de1d99d99b6d7c69f933e591df5"
        "00e0659c804f29015a7e09cc12234ea98da05cc90e047ed4b4fca3073deb1c1ef8875b16c5b1e1d9dd638777776776db59c8bd7c2d5f45f0"
        "0e0875f6baa745886b0f3bbbe8271dca9063771bb390fafc52af7b967c12ae8d5992941114899766c1e39f84d8c2ae5a6721f5f8a55ef72c"
        "f8255d1ab325282229132ecd83c73f09b1855cb4ce43ebf14abdee59f04aba35664a504452265d9b078e7e13630ab9699c87d7e2952e40b3"
        "e0956d7caa34a088a46f3b360f1cfc26c61572d3390fafc52a5c8167c1000001c107fa2100036c6ffffd880455333343224433223232336d"
        "26e36c900000000000000aa000000000000ff3a7c4e9f1208208427dd09f75a8f16a3c56dcd5b7366dc99b72630e98c3a72ef9cbbe6b2d9a"
        "cb67b2e9ecba732d9ccb6831de0c77772e1dcb8832d60cdb6f9f36df36df36db6db6dbe7cdb6dad8db6dfff5b6dad81d8e07637767767787"
        "7846db6f9f2d8b636db6f9f36df36df36db6db6dbe7cdb6da36db6db6dad439b10e6c6016018de8de52a0610231ec7998ccd1a66073ce403"
        "81cc46218313299470454221108861821860222222eeeeee5b1b6f9f2d8b636db6f9f36df36df36db6db6dbe7cdb6dad8db6db6dadeba7fa"
        "e9f222222eeeeee55716f1db6db6db6df36db6b636db6db6b5b8f76e3dda2da2d3753754a52848963d8f13099a34cc661e7201c0e6237a13"
        "606265328e08a8542a104f2293c8a5a25a310f10eb62d8f9f2d8b636db6f9f34da6db7cdb6db6db6";
    std::vector<uint8_t> movie;
    // Each pair of hex digits becomes one byte. The test on i + 1 keeps substr from taking half a
    // pair at the end.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) movie.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    MWPLY ply = Create();
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    // Starting still accepts this movie, so the failure can only come out while stepping. This
    // makes sure that the case is reached at all.
    ASSERT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_PREP);
    mwPlySetLpFlg(ply, 1);
    // Four steps are enough for a player that gives up at the end of the file. One that kept
    // opening the movie again would still be short of the error status here.
    for (int i = 0; i < 4 && mwPlyGetStat(ply) != MWE_PLY_STAT_ERROR; ++i) mwPlyExecStep();
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_ERROR);
    EXPECT_EQ(mwPlyGetTotalFrmNum(ply), 0);
    ASSERT_FALSE(g_KitErrors.empty());
    // Only the last message is compared, since others may have been reported before it.
    EXPECT_NE(g_KitErrors.back().find("without a picture"), std::string::npos) << g_KitErrors.back();
    mwPlyDestroy(ply);
}

// Two movies of two pictures each, so each file lasts four steps. The loop is checked for a gap in
// its status at the seams, the chain for the order of its pictures.
TEST_F(MwPlyTest, LoopsAndChainsRestartWithoutLeavingPlay) {
    testsupport::TempDir dir;
    MovieRecipe a = ColourRecipe();
    a.frames = 2;
    MovieRecipe b = ColourRecipe();
    b.frames = 2;
    b.colours = {{30, 128, 128}};
    // The second file is written in capitals and later asked for in small letters, which on a
    // case-sensitive file system only works if the player searches the directory.
    const std::string pathA = dir.Path() + "/a.sfd", pathB = dir.Path() + "/B.SFD";
    ASSERT_TRUE(testsupport::WriteMovieFile(pathA, MakeMovie(a)));
    ASSERT_TRUE(testsupport::WriteMovieFile(pathB, MakeMovie(b)));

    MWPLY ply = Create();
    mwPlyStartFnameLp(ply, pathA.c_str());
    MwsfdFrmObj frame{};
    int32_t lastConcat = 0;
    for (int i = 0; i < 20; ++i) {
        mwPlyExecStep();
        // Checked on every step, so even one step in another status at a restart would fail.
        EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_PLAYING) << i;
        mwPlyGetCurFrm(ply, &frame);
        if (frame.bufadr != nullptr) lastConcat = frame.concat_cnt;
        // Called on steps without a new picture too: releasing when no frame was handed out has to
        // be allowed.
        mwPlyRelCurFrm(ply);
    }
    // Step 0 starts the first pass and a new one begins at steps 4, 8, 12 and 16, so the counter
    // has gone from 0 to 4.
    EXPECT_EQ(lastConcat, 4);  // 20 steps of 4-step files
    mwPlyReleaseLp(ply);
    // Once the loop is released the movie needs at most the rest of its pass, so eight steps leave
    // plenty of room.
    for (int i = 0; i < 8 && mwPlyGetStat(ply) == MWE_PLY_STAT_PLAYING; ++i) mwPlyExecStep();
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_PLAYEND);

    // A chain plays its entries in order, the second found by a case-insensitive path.
    const std::string lower = dir.Path() + "/b.sfd";
    mwPlyEntryFname(ply, pathA.c_str());
    mwPlyEntryFname(ply, lower.c_str());
    // The loop flag is cleared before the chain starts, so that it ends after its second entry.
    mwPlySetLpFlg(ply, 0);
    mwPlyStartSeamless(ply);
    std::vector<int> lumas;
    for (int i = 0; i < 12 && mwPlyGetStat(ply) != MWE_PLY_STAT_PLAYEND; ++i) {
        mwPlyExecStep();
        mwPlyGetCurFrm(ply, &frame);
        // Dividing by ten hides small coding errors: 200 gives 20, 40 gives 4 and 30 gives 3. It
        // cuts off rather than rounds, so a luma of 199 would already give 19.
        if (frame.bufadr != nullptr) lumas.push_back(frame.bufadr[0] / 10);
        mwPlyRelCurFrm(ply);
    }
    EXPECT_EQ(lumas, (std::vector<int>{20, 4, 3, 3}));
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_PLAYEND);
    mwPlyDestroy(ply);
}

TEST_F(MwPlyTest, PausedPlayersHoldTheirClock) {
    const std::vector<uint8_t> movie = MakeMovie(ColourRecipe());
    MWPLY ply = Create();
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    // Before the pause there has to be one step, which gets the player out of preparation and sets
    // its time to 0.
    mwPlyExecStep();
    mwPlyPause(ply, 1);
    EXPECT_EQ(mwPlyIsPause(ply), 1);
    for (int i = 0; i < 10; ++i) mwPlyExecStep();
    int32_t time = -1;
    // The scale pointer may be null when only the time is wanted.
    mwPlyGetTime(ply, &time, nullptr);
    EXPECT_EQ(time, 0);
    // A pause is no status of its own: the player still reports that it is playing.
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_PLAYING);
    mwPlyPause(ply, 0);
    mwPlyExecStep();
    mwPlyGetTime(ply, &time, nullptr);
    // One step after the pause is 1/60 of a second, 16.67 thousandths, rounded to 17. The ten
    // steps made during the pause are not caught up.
    EXPECT_EQ(time, 17);
    mwPlyDestroy(ply);
}

// A player needs work memory either from the caller or from the callbacks. Both ways of failing to
// supply it end in a null handle.
TEST_F(MwPlyTest, WorkComesFromTheCallerOrTheAllocationCallbacks) {
    struct Calls {
        int allocs = 0, frees = 0;
        uint32_t size = 0;
        std::vector<uint8_t> block;
    } calls;
    // The lambdas capture nothing so that they convert to plain function pointers. Their state
    // comes in through the user pointer given as the last argument.
    mwPlySetMallocFunc(
        [](void* user, uint32_t size) -> void* {
            auto* c = static_cast<Calls*>(user);
            ++c->allocs;
            c->size = size;
            // The block belongs to the vector in Calls and the free callback merely counts, so the
            // memory remains valid until the end of the test.
            c->block.assign(size, 0);
            return c->block.data();
        },
        [](void* user, void*) { ++static_cast<Calls*>(user)->frees; }, &calls);
    // Work pointer and work size stay zero here, which is what sends the creation to the
    // callbacks.
    MwsfdCrePrm prm{};
    prm.max_width = 64;
    prm.max_height = 32;
    MWPLY ply = mwPlyCreateSofdec(&prm);
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(calls.allocs, 1);
    // The size asked of the callback must equal what a caller would compute for the same
    // parameters.
    EXPECT_EQ(int32_t(calls.size), mwPlyCalcWorkCprmSfd(&prm));
    mwPlyDestroy(ply);
    EXPECT_EQ(calls.frees, 1);

    mwPlySetMallocFunc(nullptr, nullptr, nullptr);
    EXPECT_EQ(mwPlyCreateSofdec(&prm), nullptr);  // neither work nor callbacks
    std::vector<uint8_t> small(16);
    prm.work = small.data();
    prm.wksize = 16;
    EXPECT_EQ(mwPlyCreateSofdec(&prm), nullptr);  // too little work
}

// Three kinds of broken content go through one player, then a file that doesn't exist. Each start
// follows an error, so it also shows that the error status doesn't block the next movie.
TEST_F(MwPlyTest, RefusedMoviesEndInTheErrorStatus) {
    std::vector<uint8_t> text(4096);
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t("not a program stream "[i % 21]);
    std::vector<uint8_t> noStream = MakeMovie(ColourRecipe());
    // The first 64 bytes stay as they were and everything after them is zeroed, so the beginning
    // still looks like a movie.
    for (size_t i = 64; i < noStream.size(); ++i) noStream[i] = 0;
    // Every video packet's start code made a padding packet's: no picture is left.
    std::vector<uint8_t> noVideo = MakeMovie(ColourRecipe());
    // Just the stream id in the last byte changes. Packet lengths and positions stay valid, so the
    // file still parses but has no video in it.
    for (size_t i = 0; i + 4 <= noVideo.size(); ++i)
        if (noVideo[i] == 0 && noVideo[i + 1] == 0 && noVideo[i + 2] == 1 && noVideo[i + 3] == 0xE0) noVideo[i + 3] = 0xBE;
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"not a program stream", &text}, {"stream zeroed", &noStream}, {"no video packets", &noVideo}};
    MWPLY ply = Create();
    for (const Case& c : cases) {
        g_KitErrors.clear();
        mwPlyStartMem(ply, c.bytes->data(), int32_t(c.bytes->size()));
        // Bad content held in memory is given a few steps to be refused; the missing file further
        // down fails as soon as it is started.
        for (int i = 0; i < 4; ++i) mwPlyExecStep();
        EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_ERROR) << c.name;
        ASSERT_FALSE(g_KitErrors.empty()) << c.name;
        // The first message is compared, so the refusal must be reported before anything else.
        EXPECT_NE(g_KitErrors[0].find("movie memory can't be played"), std::string::npos) << g_KitErrors[0];
    }
    mwPlyStartFname(ply, "/nonexistent/movie.sfd");
    EXPECT_EQ(mwPlyGetStat(ply), MWE_PLY_STAT_ERROR);
    mwPlyDestroy(ply);
}

// Plays a damaged copy for `steps` steps, taking and releasing every frame; the player ends in
// a valid status.
void PlayDamagedCopy(MWPLY ply, std::vector<uint8_t>& bytes, int steps) {
    mwPlyStartMem(ply, bytes.data(), int32_t(bytes.size()));
    for (int s = 0; s < steps; ++s) {
        mwPlyExecStep();
        MwsfdFrmObj frame{};
        mwPlyGetCurFrm(ply, &frame);
        // Runs on every step, whether or not a frame was handed out.
        mwPlyRelCurFrm(ply);
    }
    const int32_t stat = mwPlyGetStat(ply);
    EXPECT_TRUE(stat == MWE_PLY_STAT_PLAYING || stat == MWE_PLY_STAT_PLAYEND || stat == MWE_PLY_STAT_ERROR);
    // Callers pass a buffer that lives for one round, so playback is stopped before that buffer
    // goes away.
    mwPlyStop(ply);
}

TEST_F(MwPlyTest, DamagedMoviesNeverCrashOrHang) {
    MovieRecipe recipe = ColourRecipe();
    recipe.tones = {500.0};
    const std::vector<uint8_t> valid = MakeMovie(recipe);
    const std::string text(valid.begin(), valid.end());
    // A fixed seed makes each run damage the same bytes, so a failing round can be repeated by its
    // number in the trace.
    testsupport::SeededMutator mutator(1970);
    // The player is kept through all rounds, so anything one damaged movie leaves behind in it
    // meets the next one.
    MWPLY ply = Create();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // Rounds alternate between two kinds of damage, and every fifth round passes a different
        // last argument, so both kinds get it.
        const bool header = i % 2 == 0;
        const std::string damaged = mutator.Damage(text, header ? 4 : 24, header ? 64 : 0, i % 5 == 0);
        std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        MwsfdHdrInf info{};
        // The header reader gets the whole damaged movie here, more than the usual header size,
        // and its answer isn't checked: it only has to return.
        mwPlyGetHdrInf(bytes.data(), int32_t(bytes.size()), &info);
        PlayDamagedCopy(ply, bytes, 12);
    }
    mwPlyDestroy(ply);
}

// Offsets of the audio frame headers (MPEG-1 layer II sync words) from the second sector on.
std::vector<size_t> AudioFrameHeaders(const std::vector<uint8_t>& movie) {
    std::vector<size_t> at;
    // The mask ignores the lowest bit of the second byte, which says whether a checksum follows,
    // so FF FC and FF FD both match. Stopping four bytes before the end keeps a header's remaining
    // bytes inside the movie.
    for (size_t i = 2048; i + 4 <= movie.size(); ++i)
        if (movie[i] == 0xFF && (movie[i + 1] & 0xFE) == 0xFC) at.push_back(i);
    return at;
}

// Aims the damage at the audio headers, because random damage seldom hits them. What they hold
// decides the layout and rate of the decoded samples, so a change there reaches the conversion in
// the middle of a track.
TEST_F(MwPlyTest, DamagedAudioFrameHeadersNeverCrashOrHang) {
    MovieRecipe recipe = ColourRecipe();
    recipe.frames = 8;
    recipe.tones = {500.0};
    recipe.audioSwitches = {{4, 48000, 1}};
    recipe.adxAudio = false;
    const std::vector<uint8_t> valid = MakeMovie(recipe);
    const std::vector<size_t> headers = AudioFrameHeaders(valid);
    // Also keeps the remainder below from dividing by zero if no header was found.
    ASSERT_GT(headers.size(), 8u);
    testsupport::SeededMutator mutator(2024);
    MWPLY ply = Create();
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        // Each round starts from the undamaged movie, so damage doesn't add up and a round can be
        // understood on its own.
        std::vector<uint8_t> bytes = valid;
        // The layout, rate and bit-rate fields of a few frames, the first time only the mode.
        for (uint32_t n = 1 + mutator.Next() % 3; n > 0; --n) {
            const size_t at = headers[mutator.Next() % headers.size()];
            // In the first round just the two mode bits are set, which declares a single channel
            // and leaves a header that is otherwise valid.
            if (i == 0) {
                bytes[at + 3] |= 0xC0;  // mono
                continue;
            }
            // Starts at byte 1, 2 or 3 and rewrites from there to byte 3. The first sync byte is
            // never touched, while a start at 1 can break the rest of the sync word.
            for (size_t b = 1 + mutator.Next() % 3; b < 4; ++b) bytes[at + b] = uint8_t(mutator.Next());
        }
        // Eight pictures of two steps each make 16 steps, so playback passes the audio switch at
        // picture 4.
        PlayDamagedCopy(ply, bytes, 16);
    }
    mwPlyDestroy(ply);
}

// The loudest sample in the next stretch of the mix. Rendering uses up queued sound, so each call
// moves the mixer on and two calls in a row look at different stretches.
double MixPeak(IXAudio2MasteringVoice* master, int frames) {
    std::vector<float> mix(size_t(frames) * 2);
    xaudio2::RenderMix(master, mix.data(), UINT32(frames));
    double peak = 0.0;
    for (float s : mix) peak = std::max(peak, double(std::fabs(s)));
    return peak;
}

TEST_F(MwPlyTest, TheChosenAudioTrackReachesTheMixerAndTheLowestVolumeIsSilent) {
    // In manual mode the mix moves on only when the test renders it, so the sound doesn't depend
    // on a device or on real time.
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Manual, 2, 48000);
    IXAudio2* engine = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_XAudio2, nullptr, CLSCTX_INPROC_SERVER, IID_IXAudio2,
                               reinterpret_cast<void**>(&engine)),
              0);
    ASSERT_EQ(engine->Initialize(), 0);
    IXAudio2MasteringVoice* master = nullptr;
    ASSERT_EQ(engine->CreateMasteringVoice(&master, 2, 48000), 0);
    // The player needs the engine before the movie starts, because that is where its sound goes.
    mwPlySetupSound(engine);

    MovieRecipe recipe = ColourRecipe();
    recipe.frames = 12;
    recipe.tones = {440.0, 1000.0};
    const std::vector<uint8_t> movie = MakeMovie(recipe);
    MWPLY ply = Create();
    // Tracks count from 0, so this picks the second tone, and it is picked before the start.
    mwPlySetAudioCh(ply, 1);
    mwPlyStartMem(ply, movie.data(), int32_t(movie.size()));
    EXPECT_EQ(mwPlyGetNumAudioCh(ply), 2);
    for (int i = 0; i < 12; ++i) mwPlyExecStep();
    // 12 steps stand for 0.2 seconds, or 9600 frames at 48 kHz, so the 4800 frames rendered here
    // lie within the stretch already played.
    EXPECT_GT(MixPeak(master, 4800), 0.2);

    mwPlySetOutVol(ply, -2000);
    // The lowest volume is read back as the named limit, whatever value was asked for.
    EXPECT_EQ(mwPlyGetOutVol(ply), MWD_OUTVOL_MIN);
    MixPeak(master, 48000);  // what was queued at full volume plays out
    // The movie lasts 24 steps and only 20 have been made after this, so it is still playing and
    // the silence below isn't just the end of its sound.
    for (int i = 0; i < 8; ++i) mwPlyExecStep();
    // Compared with exactly zero: the lowest volume has to mute the sound and not merely make it
    // very quiet.
    EXPECT_EQ(MixPeak(master, 2400), 0.0);
    mwPlyDestroy(ply);
    // The library lets go of the engine before the voice and the engine are torn down, so it can't
    // hold on to a released one.
    mwPlySetupSound(nullptr);
    master->DestroyVoice();
    engine->Release();
    // The device mode applies to the whole process, so it is set back for the tests that follow.
    xaudio2::SetDeviceModeForTest(xaudio2::DeviceMode::Sdl);
}

}  // namespace
