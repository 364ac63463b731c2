/*
 * Records gun input into a demo recording of several blocks, plays it back and checks that the
 * same input, trigger presses and random generator states return. TapeFrame computes frame i's
 * input from i alone, so the tests can work out the expected values again during playback.
 * RecordNineFrames is the common source: some tests play its file through GunDemoTape, others
 * damage it and expect either a faithful read or a refusal that leaves the caller's blocks
 * untouched. Where the gun manager does the recording or replay, the tests run a frame before they
 * look at the demo mode.
 */
#include "cabinet/gun/gun_demo_recording.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/mouse_input.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/game_random.h"
#include "cabinet/gun/gun_mgr.h"
#include "scenegfx/math/ka_random.h"
#include "support/cabinet/gun_rig.h"
#include "support/framework/print_capture.h"

using testsupport::GunRig;

namespace {

namespace fs = std::filesystem;

// Reading is destructive: the setters return the state they replace, so this leaves the generator
// at zero. A test that needs the state again has to put it back.
uint64_t TakeState(uint64_t (*set)(uint32_t, uint32_t)) {
    return set(0, 0);
}

// The low half goes first: 0x0123456789ABCDEF is passed as 0x89ABCDEF, 0x01234567.
void PutState(uint64_t (*set)(uint32_t, uint32_t), uint64_t state) {
    set(static_cast<uint32_t>(state), static_cast<uint32_t>(state >> 32));
}

// Frame i's input: aim, trigger, swing fields and the four generator states.
struct TapeInput {
    GunRecord record{};
    uint64_t seeds[4] = {};
};

// The trigger is off in frames 0, 3 and 6, so a nine-frame tape has presses at 1, 4 and 7. YSwing,
// SwingRate and Swing are set in one frame each (4, 5 and 6), so a mixed-up field shows.
TapeInput TapeFrame(int i) {
    TapeInput f;
    f.record.ShotX = static_cast<uint8_t>(13 * i + 1);
    f.record.ShotY = static_cast<uint8_t>(250 - 7 * i);
    f.record.ShotOn = (i % 3) != 0;
    f.record.YSwing = i == 4;
    f.record.SWOn = i % 2;
    f.record.Swing = i == 6;
    f.record.SwingRate = i == 5 ? 0.5f : 0.0f;
    f.record.ReloadOn = 1;  // not recorded
    for (int w = 0; w < 4; ++w) f.seeds[w] = 0x0123456789ABCDEFull * static_cast<uint64_t>(i + 1) + static_cast<uint64_t>(w);
    return f;
}

void PutStates(const TapeInput& f) {
    PutState(KaMathSetFloatSeed, f.seeds[0]);
    PutState(KaMathSetIntSeed, f.seeds[1]);
    PutState(GameSetFloatSeed, f.seeds[2]);
    PutState(GameSetIntSeed, f.seeds[3]);
}

std::vector<uint8_t> ReadTape(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteTape(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DemoRecordingTest : public testing::Test {
protected:
    void SetUp() override {
        g_CPauseMgr.Init();
        m_Folder = fs::temp_directory_path() / ("gun_demo_recording_" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // Frames 0..8 recorded, frame 3 captured twice (the first time while the game is paused, with
    // another aim): 9 frames, two full blocks and one of a single frame.
    fs::path RecordNineFrames() {
        const fs::path path = m_Folder / "play.bin";
        GunDemoRecorder recorder;
        std::string error;
        EXPECT_TRUE(recorder.Open(path.string(), &error)) << error;
        for (int i = 0; i < 9; ++i) {
            // Passing false stores the frame without moving on, so the next Capture overwrites it.
            // Frame 40 wraps to aim (9, 226), unlike frame 3's (40, 229), and would be seen on
            // playback if it stayed.
            if (i == 3) {
                TapeInput paused = TapeFrame(40);
                PutStates(paused);
                recorder.Capture(paused.record, false);
            }
            const TapeInput f = TapeFrame(i);
            // Capture is given only the record and takes the four states from the generators
            // themselves, so they have to be set first.
            PutStates(f);
            recorder.Capture(f.record, true);
            EXPECT_EQ(TakeState(GameSetIntSeed), f.seeds[3]) << "capturing left the generator as it was";
        }
        EXPECT_EQ(recorder.Frames(), 9u);
        EXPECT_TRUE(recorder.Close());
        return path;
    }

    fs::path m_Folder;
};

TEST_F(DemoRecordingTest, RecordedFramesPlayBackInOrderWithTheirStatesAndPresses) {
    const fs::path path = RecordNineFrames();
    EXPECT_EQ(fs::file_size(path), 3u * GUN_DEMO_BLOCK_SIZE);
    std::vector<GunDemoBlock> blocks;
    std::string error;
    ASSERT_TRUE(GunDemoRecording_Read(path.string(), &blocks, &error)) << error;
    GunDemoTape tape(blocks);
    EXPECT_EQ(tape.Frames(), 12u);
    bool wasOn = false;
    // Frames 9 to 11 fill the last block with frame 8, and playing on holds it.
    for (int played = 0; played < 14; ++played) {
        const int i = played < 9 ? played : 8;
        const TapeInput want = TapeFrame(i);
        GunRecord record{};
        record.ReloadOn = 7;
        tape.Play(&record, true);
        EXPECT_EQ(record.ShotX, want.record.ShotX) << played;
        EXPECT_EQ(record.ShotY, want.record.ShotY) << played;
        EXPECT_EQ(record.ShotOn, want.record.ShotOn) << played;
        EXPECT_EQ(record.YSwing, want.record.YSwing) << played;
        EXPECT_EQ(record.SWOn, want.record.SWOn) << played;
        EXPECT_EQ(record.Swing, want.record.Swing) << played;
        EXPECT_EQ(record.SwingRate, want.record.SwingRate != 0.0f ? 2.0f : 0.0f) << played;
        // A press is the change from off to on. Frames 7 and 8 both have the trigger on, so
        // holding frame 8 to the end gives no further press.
        EXPECT_EQ(record.ShotPress, want.record.ShotOn && !wasOn) << played;
        EXPECT_EQ(record.ReloadOn, 7) << "fields a recording does not hold stay";
        // TakeState zeroed the generators in the round before, so these checks hold only if Play
        // sets all four each time, held frames included.
        EXPECT_EQ(TakeState(KaMathSetFloatSeed), want.seeds[0]) << played;
        EXPECT_EQ(TakeState(KaMathSetIntSeed), want.seeds[1]) << played;
        EXPECT_EQ(TakeState(GameSetFloatSeed), want.seeds[2]) << played;
        EXPECT_EQ(TakeState(GameSetIntSeed), want.seeds[3]) << played;
        wasOn = want.record.ShotOn != 0;
    }
}

TEST_F(DemoRecordingTest, APausedReplayRepeatsItsFrameWithoutANewPress) {
    const fs::path path = RecordNineFrames();
    std::vector<GunDemoBlock> blocks;
    std::string error;
    ASSERT_TRUE(GunDemoRecording_Read(path.string(), &blocks, &error)) << error;
    GunDemoTape tape(blocks);
    GunRecord record{};
    tape.Play(&record, true);  // frame 0: trigger off
    for (int paused = 0; paused < 3; ++paused) {
        // With false the tape shows the current frame and stays on it. The press is judged against
        // frame 0, the last one moved past, so it remains 1 through the pause.
        tape.Play(&record, false);
        EXPECT_EQ(record.ShotX, TapeFrame(1).record.ShotX);
        EXPECT_EQ(record.ShotPress, 1) << "the press of frame 1 while it is held";
    }
    tape.Play(&record, true);
    tape.Play(&record, true);
    EXPECT_EQ(record.ShotX, TapeFrame(2).record.ShotX);
    EXPECT_EQ(record.ShotPress, 0) << "frame 2 keeps the trigger on";
}

// Through the gun manager: a recording of the first player's live input made in DEMOMODE_REC
// replays into the game record in DEMOMODE_PLAY, while bank 1 keeps the live input.
TEST_F(DemoRecordingTest, TheGunManagerRecordsItsLiveInputAndReplaysIt) {
    const fs::path path = m_Folder / "live.bin";
    const uint8_t held[] = {0, 1, 1, 0, 1, 0, 0};
    std::vector<uint64_t> states;
    {
        // Leaving this scope ends the manager, which closes the recording; the file has to be read
        // after it.
        GunRig rig(false);
        std::string error;
        ASSERT_TRUE(GunMgr_StartDemoRecording(path.string(), &error)) << error;
        for (size_t i = 0; i < std::size(held); ++i) {
            g_MouseInput.position = {100.0f + 200.0f * static_cast<float>(i), 540.0f, 0.0f};
            g_MouseInput.held = held[i];
            // Set before Frame so that the manager records it: 1000 + i is what the replay must
            // restore over the 5 put in below.
            PutState(GameSetFloatSeed, 1000 + i);
            rig.Frame();
            EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_REC);
            states.push_back(1000 + i);
        }
    }
    std::vector<GunDemoBlock> blocks;
    std::string error;
    ASSERT_TRUE(GunDemoRecording_Read(path.string(), &blocks, &error)) << error;
    ASSERT_EQ(blocks.size(), 2u) << "seven frames closed into two blocks when the manager ended";

    GunRig rig(false);
    ASSERT_TRUE(GunMgr_StartDemoReplay(path.string(), &error)) << error;
    // The live aim is far right of the last recorded x, 1300, and the live trigger is off, so
    // recorded and live input cannot be confused.
    g_MouseInput.position = {1900.0f, 10.0f, 0.0f};
    g_MouseInput.held = 0;
    for (size_t i = 0; i < std::size(held); ++i) {
        PutState(GameSetFloatSeed, 5);
        rig.Frame();
        const GunRecord& game = *GunMgr_GetRecord(0, 0);
        EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_PLAY);
        EXPECT_EQ(game.ShotOn, held[i]) << i;
        EXPECT_EQ(game.ShotPress, held[i] && (i == 0 || !held[i - 1])) << i;
        // Frame i is in block i / 4, its ShotX at twice its place there: frame 5 is block 1, byte
        // 2.
        const uint8_t recordedX = blocks[i / 4][(i % 4) * 2];
        EXPECT_EQ(game.ShotX, recordedX) << i;
        EXPECT_NE(game.ShotX, GunMgr_GetRecord(0, 1)->ShotX) << "bank 1 keeps the live aim";
        EXPECT_EQ(TakeState(GameSetFloatSeed), states[i]) << i;
    }
}

TEST_F(DemoRecordingTest, BadRecordingsAreRefusedWithAMessageAndTheModeStays) {
    const std::vector<uint8_t> good = ReadTape(RecordNineFrames());
    // Overwrites bytes in a copy of the good recording. Offset plus the byte count must stay
    // within its 492 bytes, as std::copy does not grow the vector.
    auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(offset));
        return copy;
    };
    std::vector<uint8_t> nanSwing(4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nanSwing.data(), &nan, 4);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The good file is 3 * 164 = 492 bytes, so one byte less or more is not a whole number of
    // blocks. The first NaN lands in recorded frame 5, the second in frame 10, which is only
    // filling, so filling is checked too. Messages count frames within the block. The last case is
    // all zeros, whose swing values pass, and is one block over the limit.
    const Case cases[] = {
        {{}, "this one 0 bytes"},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), "this one 491 bytes"},
        {[&] {
             std::vector<uint8_t> longer = good;
             longer.push_back(0);
             return longer;
         }(),
         "this one 493 bytes"},
        {with(GUN_DEMO_BLOCK_SIZE + 148 + 4, nanSwing), "block 1 (frames 4 to 7): frame 1's swing"},
        {with(2 * GUN_DEMO_BLOCK_SIZE + 148 + 8, nanSwing), "block 2 (frames 8 to 11): frame 2's swing"},
        {std::vector<uint8_t>((kGunDemoRecordingMaxBlocks + 1) * GUN_DEMO_BLOCK_SIZE, 0),
         "at most 54000 blocks"},
    };
    for (const Case& c : cases) {
        std::vector<GunDemoBlock> blocks(1);
        std::string error;
        EXPECT_FALSE(GunDemoRecording_Parse(c.bytes.data(), c.bytes.size(), &blocks, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(blocks.size(), 1u) << "a refused recording changed the blocks";
    }

    // The replay refuses the file before anything changes, naming it.
    const fs::path bad = m_Folder / "bad.bin";
    // cases[3] is the NaN in block 1; the message looked for below depends on that position in the
    // table.
    WriteTape(bad, cases[3].bytes);
    GunRig rig(false);
    std::string error;
    EXPECT_FALSE(GunMgr_StartDemoReplay(bad.string(), &error));
    EXPECT_NE(error.find("bad.bin: block 1"), std::string::npos) << error;
    EXPECT_FALSE(GunMgr_StartDemoReplay((m_Folder / "none.bin").string(), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(GunMgr_StartDemoRecording((m_Folder / "no/such/folder.bin").string(), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    rig.Frame();
    EXPECT_EQ(GunMgr_GetDemoMode(), DEMOMODE_NONE);
}

TEST_F(DemoRecordingTest, TheEnvironmentStartsOneOfRecordAndReplayAndReportsRefusals) {
    const fs::path good = RecordNineFrames();
    const fs::path bad = m_Folder / "short.bin";
    WriteTape(bad, std::vector<uint8_t>(100, 0));
    struct Case {
        const char* record;
        const char* play;
        int32_t mode;
        const char* message;  // nullptr: no error
    };
    // The table keeps only the char pointer, so the string needs a name that outlives it.
    const std::string recordTo = (m_Folder / "new.bin").string();
    const Case cases[] = {
        {nullptr, nullptr, DEMOMODE_NONE, nullptr},
        {recordTo.c_str(), nullptr, DEMOMODE_REC, nullptr},
        {nullptr, good.c_str(), DEMOMODE_PLAY, nullptr},
        {nullptr, bad.c_str(), DEMOMODE_NONE, "short.bin: a gun demo recording is a whole number"},
        {recordTo.c_str(), good.c_str(), DEMOMODE_NONE, "both set"},
    };
    for (const Case& c : cases) {
        GunRig rig(false);
        if (c.record != nullptr) setenv(kGunDemoRecordVariable, c.record, 1);
        if (c.play != nullptr) setenv(kGunDemoPlayVariable, c.play, 1);
        testsupport::PrintCapture capture;
        GunMgr_StartDemoFromEnvironment();
        rig.Frame();
        // Environment variables outlive the case: a record path left set would make the replay
        // case after it look as if both were given.
        unsetenv(kGunDemoRecordVariable);
        unsetenv(kGunDemoPlayVariable);
        EXPECT_EQ(GunMgr_GetDemoMode(), c.mode) << (c.message ? c.message : "");
        // A case without a message must print no error; "rror" matches both Error and error.
        if (c.message != nullptr) EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        else EXPECT_EQ(capture.Text().find("rror"), std::string::npos) << capture.Text();
    }
}

// Damaged copies of a recording: read as the damaged bytes say or refused, never misread.
TEST_F(DemoRecordingTest, DamagedRecordingsAreReadOrRefusedNeverMisread) {
    const std::vector<uint8_t> good = ReadTape(RecordNineFrames());
    std::mt19937 random(1364);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        // Every fifth copy is cut to between 0 and 492 bytes, never made longer. A cut that leaves
        // a partial block has to be refused, and so does one to 0, since an empty recording is not
        // accepted.
        if (round % 5 == 0) damaged.resize(random() % (damaged.size() + 1));
        std::vector<GunDemoBlock> blocks;
        std::string error;
        if (GunDemoRecording_Parse(damaged.data(), damaged.size(), &blocks, &error)) {
            // An ASSERT, because the loop indexes the damaged bytes by block and a surplus block
            // would read past their end.
            ASSERT_EQ(blocks.size() * GUN_DEMO_BLOCK_SIZE, damaged.size()) << round;
            for (size_t b = 0; b < blocks.size(); ++b) {
                uint8_t back[GUN_DEMO_BLOCK_SIZE];
                // Format undoes Parse's reordering, so the whole block compares with the file,
                // generator states and kept bytes included.
                GunDemoFile_Format(blocks[b], back);
                EXPECT_EQ(std::memcmp(back, damaged.data() + b * GUN_DEMO_BLOCK_SIZE, GUN_DEMO_BLOCK_SIZE), 0) << round;
            }
        } else {
            EXPECT_FALSE(error.empty()) << round;
            EXPECT_TRUE(blocks.empty()) << round;
        }
    }
}

}  // namespace
