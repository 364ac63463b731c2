/*
 * Drives the sound package manager, mostly through its ZoSe_ functions, which reach the one living
 * instance. The fixture creates and initialises a manager on a harness device. Cue sheets are
 * built in memory, copied into blocks from the manager's heap and loaded for an id, which play
 * requests then name together with a port and a cue. Results are read from the return values, the
 * player's view, the audio counters or the sound pulled from the device. A loaded sheet goes on
 * using its block, so the manager must release it before the block is freed. Tests without the
 * fixture cover failed starts, a missing instance and the service thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/chunk/vo_chunk.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_runtime_heap.h"
#include "platform/cri/cri_audio.h"
#include "platform/win32/thread.h"
#include "sound/cri_smp_sound_output_xaudio2.h"
#include "sound/sound_harness.h"
#include "sound/zo_se_package_manager_30win.h"
#include "datakit/bank_writer.h"
#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"
#include "datakit/cue_sheet_bank.h"
#include "datakit/cue_sheet_writer.h"
#include "support/platform/win32/test_thread.h"

using soundtest::DeviceHarness;
using testsupport::BuildCueBlock;
using testsupport::BuildCueSheet;
using testsupport::ConstantCueSheet;
using testsupport::CueSheetSpec;

namespace {

// The first two words are the limits of 32 sheets and 16 objects. The words not listed are zero,
// which the file system setup takes as a request for its defaults. The 1 in the seventh word
// matters: the same configuration with 0 there is one of the failing cases further down.
constexpr ZoSePackageManagerConfig kConfig = {{32, 16, 256, 0, 0, 0, 1}};

// Stays at 0, so the service thread sees no time pass and asks for its full sleep every round.
// Atomic because that thread reads it.
std::atomic<uint64_t> g_ClockUs{0};
std::atomic<int> g_Sleeps{0};
uint64_t FakeClock() {
    return g_ClockUs.load();
}
// Ignores the requested length but really sleeps 1 ms, so the service thread neither slows the
// tests nor spins.
void FakeSleep(uint32_t) {
    ++g_Sleeps;
    Sleep(1);
}

// Fills in neutral values for pitch, both pans and control. The cue argument is tried as an index
// first and then as a cue id.
ZoSePlayRequest Request(int32_t port, int32_t sheet, int32_t cue, float volume = 1.0f) {
    return {port, sheet, cue, volume, 0, 0.0f, 0.0f, 0.0f};
}

class PackageManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // Has to come before ZoSe_Initialize(), which starts the service thread that uses the
        // clock and the sleep.
        ZoSePackageManager30Win::SetServiceClockForTest(FakeClock, FakeSleep);
        // The constructor makes the object the instance that the ZoSe_ functions reach, and its
        // destructor clears that again.
        m_Manager = new ZoSePackageManager30Win();
        ASSERT_EQ(ZoSe_GetInstance(), m_Manager);
        ASSERT_EQ(ZoSe_Initialize(&kConfig), 1);
    }
    void TearDown() override {
        delete m_Manager;  // releases the sheets before their blocks go
        EXPECT_EQ(ZoSe_GetInstance(), nullptr);
        // The manager is gone by now and the ZoSe_ functions have no instance, so the blocks go
        // straight back to the runtime heap.
        for (void* block : m_Blocks) vomem::RuntimeRelease(block);
        // Checked after every test: an audio object left over, or the audio library still held,
        // fails the test that caused it.
        EXPECT_EQ(cri::GetAudioCounters().liveObjects, 0);
        EXPECT_FALSE(ZoAudio_IsAcquired());
        // The hooks are static and would otherwise stay in force for the tests that follow.
        ZoSePackageManager30Win::SetServiceClockForTest(nullptr, nullptr);
    }

    // A block in memory from the manager's heap, as the bank loader holds it.
    uint8_t* Block(const std::vector<uint8_t>& bytes) {
        auto* block = static_cast<uint8_t*>(ZoSe_Alloc(static_cast<uint32_t>(bytes.size())));
        EXPECT_NE(block, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        // Remembered so that TearDown() can free the block. It has to stay valid for as long as
        // the sheet loaded from it is registered.
        m_Blocks.push_back(block);
        return block;
    }
    int32_t Load(const CueSheetSpec& spec) { return ZoSe_LoadCueSheet(Block(BuildCueBlock(BuildCueSheet(spec)))); }
    // Gives null when there is no output or one of another class, so the callers rely on a
    // successful initialisation.
    CriSmpSoundOutputXAudio2* Output() { return dynamic_cast<CriSmpSoundOutputXAudio2*>(m_Manager->GetOutput()); }

    // Declared first and therefore destroyed last, so the device outlives the members declared
    // after it.
    DeviceHarness m_Device;
    ZoSePackageManager30Win* m_Manager = nullptr;
    std::vector<void*> m_Blocks;
};

TEST_F(PackageManagerTest, SheetIdsCountUpFrom256AndAreNeverHandedOutAgain) {
    const int32_t first = Load(ConstantCueSheet(1, 100, 64));
    const int32_t second = Load(ConstantCueSheet(1, 100, 64));
    EXPECT_EQ(first, 256);
    EXPECT_EQ(second, 257);
    EXPECT_EQ(ZoSe_ReleaseCueSheet(first), 1);
    EXPECT_EQ(ZoSe_ReleaseCueSheet(first), 0) << "already released";
    // Releasing 256 makes room but does not bring the number back: the next load gets 258, and the
    // count is 2 with 257 and 258 loaded.
    EXPECT_EQ(Load(ConstantCueSheet(1, 100, 64)), 258);
    EXPECT_EQ(m_Manager->GetCueSheetCount(), 2);
    ZoSePlayRequest released = Request(1, first, 0);
    EXPECT_EQ(ZoSe_Play(&released), 0);
    // Sheet 0 is what a refused load returns, so a caller that goes on with it gets a refused play
    // and not some other sheet.
    ZoSePlayRequest none = Request(1, 0, 0);
    EXPECT_EQ(ZoSe_Play(&none), 0);
    ZoSePlayRequest live = Request(1, second, 0);
    EXPECT_EQ(ZoSe_Play(&live), 1);
}

TEST_F(PackageManagerTest, The33rdSheetIsRefusedAndTheOthersStay) {
    std::vector<int32_t> ids;
    for (int n = 0; n < 32; ++n) ids.push_back(Load(ConstantCueSheet(static_cast<uint32_t>(n), 100, 8)));
    EXPECT_EQ(ids.back(), 256 + 31);
    testsupport::PrintCapture print;
    EXPECT_EQ(Load(ConstantCueSheet(99, 100, 8)), 0);
    EXPECT_NE(print.Text().find("[Zo]"), std::string::npos);
    EXPECT_EQ(m_Manager->GetCueSheetCount(), 32);
    ZoSePlayRequest request = Request(3, ids.front(), 0);
    EXPECT_EQ(ZoSe_Play(&request), 1);
    EXPECT_EQ(ZoSe_ReleaseCueSheet(ids[5]), 1);
    // The refused load used up no id. After one release the next sheet gets 288, the number right
    // after 287, though it takes the room of sheet 261.
    EXPECT_EQ(Load(ConstantCueSheet(99, 100, 8)), 256 + 32);
}

TEST_F(PackageManagerTest, CueSelectionTriesTheIndexThenTheSameNumberAsAnId) {
    CueSheetSpec spec = ConstantCueSheet(40, 100, 8);
    // The sheet now holds cue id 40 at index 0 and cue id 3 at index 1, so an index and an id can
    // never be confused in the results.
    spec.cues.push_back(ConstantCueSheet(3, 100, 8).cues[0]);
    const int32_t sheet = Load(spec);
    const int32_t other = Load(ConstantCueSheet(7, 100, 8));
    CriAuPlayerHn player = ZoSe_GetPlayer(16, 2);
    struct Case {
        int32_t sheet, cue;
        int32_t result;
        uint32_t selected;
    };
    const Case cases[] = {
        {sheet, 1, 1, 3},   // index 1
        {sheet, 0, 1, 40},  // index 0
        {sheet, 40, 1, 40}, // no index 40: cue id 40
        {sheet, 7, 1, 7},   // the id is looked up in every attached sheet
        {other, 0, 1, 7},
        {sheet, 8, 0, 7},   // neither: nothing changes
    };
    // The rows share one player and depend on their order: the last one is refused and has to find
    // id 7 still selected by the row before it.
    for (const Case& c : cases) {
        ZoSePlayRequest request = Request(2, c.sheet, c.cue);
        EXPECT_EQ(ZoSe_Play(&request), c.result) << c.cue;
        EXPECT_EQ(cri::GetPlayerView(player).cueId, c.selected) << c.cue;
    }
}

TEST_F(PackageManagerTest, PerObjectChecksRunInOrderAndOnlySomeCheckTheSheet) {
    const int32_t sheet = Load(ConstantCueSheet(1, 100, 64));
    struct Operation {
        const char* name;
        std::function<int32_t(const ZoSePlayRequest*)> call;
        bool checksSheet;
    };
    const std::vector<Operation> operations = {
        {"Play", ZoSe_Play, true},
        {"Update", ZoSe_Update, true},
        {"SetVolume", ZoSe_SetVolume, true},
        {"SetPitch", ZoSe_SetPitch, true},
        {"SetPan", ZoSe_SetPan, true},
        {"SetControl", ZoSe_SetControl, true},
        {"SetParameters", [](const ZoSePlayRequest* r) {
             // SetParameters takes the cue number as an id only. The requests carry index 0, so it
             // is replaced by 1, the id of the sheet's only cue.
             ZoSePlayRequest byId = *r;
             byId.cueNumber = 1;
             return ZoSe_SetParameters(&byId);
         }, true},
        {"Stop", ZoSe_Stop, false},
        {"GetStatus", [](const ZoSePlayRequest* r) {
             // Calls the method instead of ZoSe_GetStatus(), which returns the status itself and
             // so could not show whether the request was accepted.
             int32_t status = -1;
             return ZoSe_GetInstance()->GetStatus(r, &status);
         }, false},
    };
    for (const Operation& op : operations) {
        ZoSePlayRequest good = Request(4, sheet, 0);
        // Sheet 999 was never loaded. Stop and GetStatus accept it all the same, because they act
        // on the port alone.
        ZoSePlayRequest unknownSheet = Request(4, 999, 0);
        // With 16 objects the valid ports are 0 to 15, so 16 and -1 are the nearest values outside
        // on either side.
        ZoSePlayRequest port16 = Request(16, sheet, 0);
        ZoSePlayRequest negative = Request(-1, sheet, 0);
        EXPECT_EQ(op.call(&good), 1) << op.name;
        EXPECT_EQ(op.call(&unknownSheet), op.checksSheet ? 0 : 1) << op.name;
        EXPECT_EQ(op.call(&port16), 0) << op.name;
        EXPECT_EQ(op.call(&negative), 0) << op.name;
    }
    // Called directly, since the ZoSe_ functions would go to a manager by way of the instance.
    ZoSePackageManager30Win idle;  // never initialised
    ZoSePlayRequest good = Request(4, sheet, 0);
    int32_t status = -1;
    EXPECT_EQ(idle.Play(&good), 0);
    EXPECT_EQ(idle.Stop(&good), 0);
    EXPECT_EQ(idle.GetStatus(&good, &status), 0);
    // A refused GetStatus() leaves the output variable untouched, so callers have to look at the
    // return value first.
    EXPECT_EQ(status, -1);
    EXPECT_EQ(idle.Finalize(), 0);
}

TEST_F(PackageManagerTest, StatusesMapOntoPreparingPlayingAndFinished) {
    // 600 frames are more than one render of 512 and less than two, so the first render leaves 88
    // frames to play and the second runs past the end.
    const int32_t sheet = Load(ConstantCueSheet(1, 100, 600));
    ZoSePlayRequest request = Request(5, sheet, 0);
    // 0 is the answer for several states: never played, ended, stopped and failed all read alike,
    // while 1 is preparing and 2 is playing.
    EXPECT_EQ(ZoSe_GetStatus(&request), 0) << "never played";
    ASSERT_EQ(ZoSe_Play(&request), 1);
    EXPECT_EQ(ZoSe_GetStatus(&request), 1);
    Output()->SubmitBuffer();  // one render of 512 frames
    EXPECT_EQ(ZoSe_GetStatus(&request), 2);
    Output()->SubmitBuffer();  // past the 600 frames: ended
    EXPECT_EQ(criAuPlayer_GetStatus(ZoSe_GetPlayer(16, 5)), CRIAUPLAYER_STATUS_PLAYEND);
    EXPECT_EQ(ZoSe_GetStatus(&request), 0);
    ASSERT_EQ(ZoSe_Play(&request), 1);
    ASSERT_EQ(ZoSe_Stop(&request), 1);
    EXPECT_EQ(ZoSe_GetStatus(&request), 0);
    criAuPlayer_Stop(ZoSe_GetPlayer(16, 6));
    ZoSePlayRequest empty = Request(6, sheet, 0);
    ASSERT_NE(criAuPlayer_Start(ZoSe_GetPlayer(16, 6)), CRIERR_OK);  // a start without a cue: error status
    EXPECT_EQ(ZoSe_GetStatus(&empty), 0);
    ZoSe_Server();
}

TEST_F(PackageManagerTest, PlayedSoundReachesTheDeviceWithGainsAboveOne) {
    // A constant sample of 8192 out of 32768 is 0.25, which makes the expected output a plain
    // product of gains.
    const int32_t sheet = Load(ConstantCueSheet(1, 8192, 4096, true));  // 0.25
    Output()->ServiceQueue();  // the queue is full of silence before the play
    // Empties the queue of the silence rendered so far, so the next Pull() returns the buffer
    // rendered after the play.
    DeviceHarness::Pull(2048);
    ZoSePlayRequest request = Request(7, sheet, 0, 2.0f);
    ASSERT_EQ(ZoSe_Play(&request), 1);
    EXPECT_EQ(cri::GetPlayerView(ZoSe_GetPlayer(16, 7)).appliedVolume, 2.0f);
    Output()->SubmitBuffer();
    std::vector<float> mix = DeviceHarness::Pull(512);
    // 0.25 * 2 * 0.7071 is about 0.354. The volume of 2 has to reach the mix without being cut to
    // 1.
    const float front = 0.25f * 2.0f * std::sqrt(0.5f);  // centred mono on both fronts
    EXPECT_NEAR(mix[0], front, 1e-6);
    EXPECT_NEAR(mix[1], front, 1e-6);
    request.volume = 0.5f;
    ASSERT_EQ(ZoSe_SetVolume(&request), 1);
    ASSERT_EQ(ZoSe_Update(&request), 1);
    Output()->SubmitBuffer();
    // Going from volume 2 to 0.5 divides the output by four, to about 0.088, in the next rendered
    // buffer.
    EXPECT_NEAR(DeviceHarness::Pull(512)[0], front / 4, 1e-6);
    ZoSe_StopAll();
    Output()->SubmitBuffer();
    EXPECT_EQ(DeviceHarness::Pull(512)[0], 0.0f);
}

TEST_F(PackageManagerTest, ParametersReachThePlayer) {
    CueSheetSpec spec = ConstantCueSheet(1, 100, 64);
    // The control is named in the sheet, so the value set by a request and the one set by name
    // below can be seen to land in the same slot.
    spec.controls = {"PartControl"};
    const int32_t sheet = Load(spec);
    ZoSePlayRequest request{8, sheet, 1, 0.3f, -50, 0.25f, 0.75f, 0.6f};
    ASSERT_EQ(ZoSe_SetParameters(&request), 1);
    cri::PlayerView view = cri::GetPlayerView(ZoSe_GetPlayer(16, 8));
    EXPECT_EQ(view.cueId, 1u);
    // SetParameters only selects the cue and sets the values. Starting it would take a separate
    // play.
    EXPECT_EQ(view.playingCueId, 0u) << "not started";
    EXPECT_EQ(view.volume, 0.3f);
    EXPECT_EQ(view.pitch, -50.0f);
    EXPECT_EQ(view.panA, 0.25f);
    EXPECT_EQ(view.panB, 0.75f);
    EXPECT_EQ(view.control0, 0.6f);
    // The cue id in this sheet is 1. Play would accept 0 as an index, but here it is looked up as
    // an id and refused.
    request.cueNumber = 0;  // index 0 is no cue id
    EXPECT_EQ(ZoSe_SetParameters(&request), 0);
    request.pitch = 100;
    request.panA = -1.0f;
    request.control = 0.1f;
    ASSERT_EQ(ZoSe_SetPitch(&request), 1);
    ASSERT_EQ(ZoSe_SetPan(&request), 1);
    ASSERT_EQ(ZoSe_SetControl(&request), 1);
    // The view is a copy taken at the time of the call, so it has to be fetched again after the
    // setters.
    view = cri::GetPlayerView(ZoSe_GetPlayer(16, 8));
    EXPECT_EQ(view.pitch, 100.0f);
    EXPECT_EQ(view.panA, -1.0f);
    EXPECT_EQ(view.control0, 0.1f);
    EXPECT_EQ(criAuPlayer_SetControlByName(ZoSe_GetPlayer(16, 8), "PartControl", 0.9f), CRIERR_OK);
    EXPECT_EQ(cri::GetPlayerView(ZoSe_GetPlayer(16, 8)).control0, 0.9f);
}

TEST_F(PackageManagerTest, MalformedSheetsAreRefusedWithAMessageAndNothingLoadedIsLost) {
    const int32_t good = Load(ConstantCueSheet(1, 100, 64));
    const std::vector<uint8_t> valid = BuildCueBlock(BuildCueSheet(ConstantCueSheet(2, 100, 64)));
    CueSheetSpec pastEnd = ConstantCueSheet(2, 100, 64);
    // Moves the payload by four bytes while the sheet keeps its length, so the payload's end falls
    // outside.
    pastEnd.payloadOffsetShift = 4;
    CueSheetSpec tooMany = ConstantCueSheet(2, 100, 64);
    // Claims three cues where the sheet holds one.
    tooMany.cueCountOverride = 3;
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        // Passed on as the size of the block. In the first case it is 10 bytes less than the block
        // really holds, so the refusal comes from the size alone.
        uint64_t size;
    };
    const std::vector<uint8_t> pastEndBlock = BuildCueBlock(BuildCueSheet(pastEnd));
    const std::vector<uint8_t> tooManyBlock = BuildCueBlock(BuildCueSheet(tooMany));
    const std::vector<Case> cases = {
        {"truncated block", valid, valid.size() - 10},
        {"payload past the end", pastEndBlock, pastEndBlock.size()},
        {"cue count too large", tooManyBlock, tooManyBlock.size()},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from an earlier refusal cannot satisfy the
        // check.
        testsupport::PrintCapture print;
        EXPECT_EQ(ZoSe_LoadCueSheetChecked(Block(c.block), c.size), 0) << c.name;
        EXPECT_NE(print.Text().find("[Zo]"), std::string::npos) << c.name << ": " << print.Text();
    }
    EXPECT_EQ(m_Manager->GetCueSheetCount(), 1);
    ZoSePlayRequest request = Request(1, good, 0);
    EXPECT_EQ(ZoSe_Play(&request), 1);
    // The same valid block loads when its full size is given, and the three refusals used up no
    // ids: 257 follows 256.
    EXPECT_EQ(ZoSe_LoadCueSheetChecked(Block(valid), valid.size()), 257) << "the next id after the refusals";
}

TEST_F(PackageManagerTest, SheetRegistersStraightFromARelocatedBank) {
    testsupport::BankImage bank(testsupport::CueSheetBankLists(BuildCueBlock(BuildCueSheet(ConstantCueSheet(4, 100, 64)))));
    // Relocation has to come first, since the entry is looked up in the relocated bank.
    ASSERT_NE(VoChunkArrayRelocate(bank.data(), nullptr), 0);
    VoChunk* entry = VoChunkArrayGetEntry(bank.data(), 0, 0);
    ASSERT_NE(entry, nullptr);
    // The cue block begins right after the chunk's header, whose length the chunk itself states.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(entry) + entry->headerSize;
    const int32_t id = ZoSe_LoadCueSheet(block);
    ASSERT_EQ(id, 256);
    ZoSePlayRequest request = Request(0, id, 0);
    EXPECT_EQ(ZoSe_Play(&request), 1);
    // The bank is a local and is destroyed before TearDown() deletes the manager, so the sheet
    // must not stay registered past this point.
    EXPECT_EQ(ZoSe_ReleaseCueSheet(id), 1);  // before the bank image goes
}

TEST_F(PackageManagerTest, UnprovidedSlotsAndAFailingStopAllTrap) {
    testsupport::TrapCatcher trap;
    ZoSePackageManager* manager = ZoSe_GetInstance();
    const std::vector<std::function<void()>> unprovided = {
        [&] { manager->Unprovided18(); }, [&] { manager->Unprovided20(); }, [&] { manager->Unprovided23(); },
        [&] { manager->Unprovided24(); }, [&] { manager->Unprovided25(); }};
    for (const auto& call : unprovided) EXPECT_THROW(call(), testsupport::TrapRaised);
    EXPECT_EQ(ZoSe_StopAll(), 1);
    ASSERT_EQ(ZoSe_Finalize(), 1);
    // A finalised manager traps here, while ZoSe_StopAll() with no instance at all simply returns
    // 0.
    EXPECT_THROW(ZoSe_StopAll(), testsupport::TrapRaised);
    // A second Finalize() returns 0 and does no harm, which TearDown() needs when it deletes this
    // manager.
    EXPECT_EQ(ZoSe_Finalize(), 0);
}

TEST_F(PackageManagerTest, FileSystemSetUpFromTheConfigurationWithDefaults) {
    ZoSe_SetupFileSystem();
    // A reference to the live state, not a copy, so fs.executions below shows the new count after
    // ZoSe_Server().
    const cri::FsState& fs = cri::GetFsState();
    ASSERT_TRUE(fs.up);
    EXPECT_TRUE(fs.adxAttached);
    // The configuration leaves all its file system words at zero, so each of these values is a
    // default filled in by the setup.
    const CriFsConfig expected = {0, 16, 16, 2, 16, 0, 16, 16, 256};
    EXPECT_EQ(std::memcmp(&fs.config, &expected, sizeof expected), 0);
    const uint64_t executions = fs.executions;
    const uint64_t main = cri::GetAudioCounters().mainExecutions;
    ZoSe_Server();
    // One ZoSe_Server() call runs the file system once and the audio library once.
    EXPECT_EQ(fs.executions, executions + 1);
    EXPECT_EQ(cri::GetAudioCounters().mainExecutions, main + 1);
    // The manager has to be finalised before it can be given another configuration. That also
    // shuts the file system down.
    ASSERT_EQ(ZoSe_Finalize(), 1);
    EXPECT_FALSE(cri::GetFsState().up);

    ZoSePackageManagerConfig custom = kConfig;
    // Word 10 sets the number of loaders and word 17 the longest path. A word left at zero, such
    // as the one for the binders, still gets its default of 16.
    custom.words[10] = 5;
    custom.words[17] = 64;
    ASSERT_EQ(ZoSe_Initialize(&custom), 1);
    ZoSe_SetupFileSystem();
    EXPECT_EQ(cri::GetFsState().config.numLoaders, 5);
    EXPECT_EQ(cri::GetFsState().config.maxPath, 64);
    EXPECT_EQ(cri::GetFsState().config.numBinders, 16);
}

TEST_F(PackageManagerTest, SmallQueriesAndTheKitHeapInTheArena) {
    EXPECT_EQ(ZoSe_GetMaxCueSheets(), 32);
    EXPECT_EQ(ZoSe_GetObjectCount(), 16);
    // 1.5 * 30 = 45: seconds are converted at 30 frames per second.
    EXPECT_EQ(ZoSe_ToFrames(1.5f), 45);
    EXPECT_NE(ZoSe_GetPlayer(16, 15), nullptr);
    // Port 15 exists, but the caller says it knows of only 14 objects, so the index is refused
    // against that count.
    EXPECT_EQ(ZoSe_GetPlayer(14, 15), nullptr) << "index above the caller's count";
    EXPECT_EQ(ZoSe_GetPlayer(16, 16), nullptr);
    EXPECT_EQ(ZoSe_SetErrorCallback(nullptr), 1);
    void* memory = ZoSe_Alloc(1000);
    ASSERT_NE(memory, nullptr);
    // The block must come from the arena and be aligned to 16 bytes.
    EXPECT_TRUE(arena::Contains(memory));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
    ZoSe_Free(memory);
    ZoSe_Free(nullptr);
}

TEST_F(PackageManagerTest, PlayStopAndVolumeWhileTheOutputThreadRenders) {
    // SetUp() has already initialised the manager, so it is taken down first and the thread
    // setting is in place before the next Initialize.
    ASSERT_EQ(ZoSe_Finalize(), 1);
    zo::SetOutputThreadsForTest(true);
    ASSERT_EQ(ZoSe_Initialize(&kConfig), 1);
    const int32_t sheet = Load(ConstantCueSheet(1, 1000, 300));
    std::atomic<bool> pulling{true};
    // Plays the part of the sound device: it keeps draining the queue so the output thread always
    // has a reason to render.
    testsupport::TestThread device([&] {
        while (pulling) {
            DeviceHarness::Pull(256);
            Sleep(0);
        }
    });
    const uint64_t rendersBefore = cri::GetAudioCounters().renders;
    // Goes round the 16 ports with volumes from 0.5 to 4.5 and stops every third request. The
    // results are ignored, because the test is about these calls overlapping with rendering.
    for (int round = 0; round < 3000; ++round) {
        ZoSePlayRequest request = Request(round % 16, sheet, 0, 0.5f + (round % 5));
        ZoSe_Play(&request);
        ZoSe_SetVolume(&request);
        ZoSe_Update(&request);
        ZoSe_GetStatus(&request);
        if (round % 3 == 0) ZoSe_Stop(&request);
    }
    // Waits up to 2000 sleeps of 1 ms for four more renders, so a slow machine gets time and a
    // stalled output thread still ends in a failure.
    for (int wait = 0; wait < 2000 && cri::GetAudioCounters().renders < rendersBefore + 4; ++wait) Sleep(1);
    EXPECT_GE(cri::GetAudioCounters().renders, rendersBefore + 4);
    // Must be cleared before Join(), or the device thread would never leave its loop.
    pulling = false;
    ASSERT_TRUE(device.Join());
}

// Runs without the fixture, whose SetUp() demands a successful Initialize.
TEST(PackageManagerFailures, FinalizeAfterAFailedStepReleasesWhatItMade) {
    DeviceHarness device;
    struct Case {
        const char* name;
        ZoSePackageManagerConfig config;
    };
    const Case cases[] = {
        {"no heap (no work buffer, no process heap)", {{32, 16, 0, 0, 0, 0, 0}}},
        {"objects do not fit a 256-byte kit heap", {{32, 16, 256, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        ZoSePackageManager30Win manager;
        testsupport::PrintCapture print;
        EXPECT_EQ(manager.Initialize(&c.config), 0) << c.name;
        EXPECT_NE(print.Text().find("[Zo]"), std::string::npos) << c.name;
        // A failed Initialize() does not clean up after itself: the audio library is still held
        // until Finalize() is called.
        EXPECT_TRUE(ZoAudio_IsAcquired()) << c.name;
        // Returns 0 because the manager was never fully initialised, yet it still releases what
        // the failed start had made, as the checks below show.
        EXPECT_EQ(manager.Finalize(), 0) << c.name;
        EXPECT_FALSE(ZoAudio_IsAcquired()) << c.name;
        EXPECT_EQ(manager.GetOutput(), nullptr) << c.name;
        EXPECT_FALSE(manager.IsServiceThreadRunning()) << c.name;
        EXPECT_EQ(cri::GetAudioCounters().liveObjects, 0) << c.name;
        EXPECT_FALSE(criAu_IsInitialized()) << c.name;
    }
}

TEST(PackageManagerWrappers, DoNothingWithoutAnInstance) {
    ASSERT_EQ(ZoSe_GetInstance(), nullptr);
    ZoSePlayRequest request = Request(0, 256, 0);
    // Even a valid configuration is refused: the function does not create a manager, it only
    // passes the call to an existing one.
    EXPECT_EQ(ZoSe_Initialize(&kConfig), 0);
    EXPECT_EQ(ZoSe_Finalize(), 0);
    EXPECT_EQ(ZoSe_LoadCueSheet(nullptr), 0);
    EXPECT_EQ(ZoSe_ReleaseCueSheet(256), 0);
    EXPECT_EQ(ZoSe_Alloc(16), nullptr);
    EXPECT_EQ(ZoSe_Play(&request), 0);
    EXPECT_EQ(ZoSe_StopAll(), 0);
    EXPECT_EQ(ZoSe_GetStatus(&request), 0);
    EXPECT_EQ(ZoSe_ToFrames(2.0f), 0);
    EXPECT_EQ(ZoSe_GetObjectCount(), 0);
    EXPECT_EQ(ZoSe_GetPlayer(16, 0), nullptr);
    // These three return nothing, so the test is simply that they come back without a crash.
    ZoSe_Server();
    ZoSe_SetupFileSystem();
    ZoSe_Free(nullptr);
}

// The sleep is 16 minus the elapsed whole milliseconds: 5000 us leave 11, 15999 us count as 15 and
// leave 1, and 16000 us leave 0. An elapsed time of 0x80000000 ms is negative as a signed 32-bit
// number and gives the full 16.
TEST(PackageManagerService, SleepRestsOfThe16MsPeriod) {
    struct Case {
        uint64_t last, now;
        uint32_t sleep;
    };
    const Case cases[] = {
        {0, 0, 16},          {0, 5000, 11},      {0, 15999, 1},   {0, 16000, 0},
        {0, 40000, 0},       {5000, 4000, 0},    // earlier than the last wake-up: no sleep
        {0, 0x80000000ull * 1000, 16},           // the elapsed low word reads negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoSePackageManager30Win::ServiceSleepMs(c.last, c.now), c.sleep) << c.last << " -> " << c.now;
}

std::atomic<int> g_Step{0};
// Not atomic: the service thread writes it only during its first three sleeps, and the test reads
// it after Finalize() has joined that thread.
std::vector<uint32_t> g_Slept;
std::atomic<int> g_SleepCalls{0};

TEST(PackageManagerService, ThreadPacesItselfByTheClockAndIsJoinedAtFinalize) {
    DeviceHarness device;
    g_Step = 0;
    g_Slept.clear();
    g_SleepCalls = 0;
    // The first reading is the starting point and each later one is compared with the one before
    // it. Static so that the lambda can use it without a capture.
    static const uint64_t script[] = {0, 0, 5000, 21000, 20000, 100000};
    ZoSePackageManager30Win::SetServiceClockForTest(
        [] {
            const int step = g_Step++;
            // When the script has run out the clock stands still at 100000, so each further round
            // asks for 16 ms again.
            return step < 6 ? script[step] : uint64_t{100000};
        },
        [](uint32_t ms) {
            // Only the first three sleeps are kept, because the number of later ones depends on
            // timing. Rounds that need no sleep do not get here, so they leave no entry.
            if (g_SleepCalls < 3) g_Slept.push_back(ms);
            ++g_SleepCalls;
            Sleep(1);
        });
    {
        ZoSePackageManager30Win manager;
        ASSERT_EQ(manager.Initialize(&kConfig), 1);
        EXPECT_TRUE(manager.IsServiceThreadRunning());
        // The fourth call can come only when the first three are recorded, so waiting for it
        // guarantees a complete list.
        for (int wait = 0; wait < 5000 && g_SleepCalls < 4; ++wait) Sleep(1);
        ASSERT_GE(g_SleepCalls, 4);
        ASSERT_EQ(manager.Finalize(), 1);
        EXPECT_FALSE(manager.IsServiceThreadRunning());
        const int calls = g_SleepCalls;
        // Each sleep of the service thread takes about 1 ms here, so a thread still running would
        // raise the count well within 20 ms.
        Sleep(20);
        EXPECT_EQ(g_SleepCalls, calls) << "the thread still runs after Finalize";
    }
    // 0 -> 0: 16; 0 -> 5 ms: 11; 5 -> 21 ms and 21 -> 20 ms and 20 -> 100 ms: none; then 16.
    EXPECT_EQ(g_Slept, (std::vector<uint32_t>{16, 11, 16}));
    ZoSePackageManager30Win::SetServiceClockForTest(nullptr, nullptr);
}

}  // namespace
