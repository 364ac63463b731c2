/*
 * Drives bank loading from end to end through the global job queue. A request packs its arguments
 * into one word and queues it, each frame steps the current job, and a load reads the file, checks
 * the image, builds its entries and counts a reference, which later frees take back. The queue and
 * the bank states are shared by the whole program, so the tests create a BankFolder first and rely
 * on starting with an empty queue and no bank loaded. The folder also supplies the bank files and
 * collects the printed messages, which many tests compare with the state left behind.
 */
#include "game/data_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/chunk/vo_chunk.h"
#include "framework/memory/vo_memory.h"
#include "game/bank_image_check.h"
#include "game/bank_names.h"
#include "game/job_mgr.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/ka_bank_services.h"
#include "support/game/bank_fixture.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::BankEntry;
using testsupport::BankFolder;
using testsupport::BankImage;
using testsupport::BankLists;
using testsupport::Bytes;
using testsupport::ModelPayload;
using testsupport::PlainPayload;
using testsupport::SoundBankLog;
using testsupport::TablePayload;

namespace {

// The class decides how a bank may be freed: classes 0 and 1 are resident and refuse it, while
// banks of classes 3, 4 and 5 are loaded and freed below.
constexpr int32_t kVask = 8;     // class 3
constexpr int32_t kPlayer = 11;  // class 1
constexpr int32_t kBg8 = 88;     // class 4
constexpr int32_t kRanking = 127;  // class 5

size_t CountOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// One list with two entries, numbered 0 (motion) and 1 (KCCL); several tests rely on this order
// and on the 64 and 32 payload bytes.
BankLists SmallBank() {
    return {{BankEntry("KMOT", PlainPayload(64)), BankEntry("KCCL", PlainPayload(32))}};
}

// Queues a load with sub index 0 and load flag 1, then runs frames until no job is left. The
// result is the number of frames used, which lets a caller put a bound on a load that fails.
int32_t LoadNow(BankFolder& folder, int32_t bank) {
    JobMgr_RequestLoadBank(bank, 0, 1);
    return folder.RunUntilIdle();
}

}  // namespace

TEST(BankTable, ColumnsBesideTheNames) {
    int32_t perClass[6] = {};
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        // Must stop the test on failure, because the next line uses the value as an array index
        // and -1 would write before the array.
        ASSERT_GE(Bank_GetResidency(bank), 0);
        ++perClass[Bank_GetResidency(bank)];
        EXPECT_EQ(Bank_GetLoadFlag(bank), 1);
        EXPECT_EQ(Bank_GetShaderOptions(bank), bank == 3 ? 0 : 1) << bank;
    }
    // The six counts add up to 1 + 75 + 0 + 68 + 2 + 4 = 150, which fits 150 being the first
    // number refused below. Moving a bank to another class changes two of them.
    EXPECT_EQ(perClass[0], 1);
    EXPECT_EQ(perClass[1], 75);
    EXPECT_EQ(perClass[2], 0);
    EXPECT_EQ(perClass[3], 68);
    EXPECT_EQ(perClass[4], 2);
    EXPECT_EQ(perClass[5], 4);
    const struct {
        int32_t bank, residency;
    } rows[] = {{3, 0}, {4, 5}, {11, 1}, {15, 5}, {19, 3}, {84, 4}, {88, 4}, {89, 1}, {121, 3}, {126, 5}, {148, 1}, {149, 3}};
    for (const auto& row : rows) EXPECT_EQ(Bank_GetResidency(row.bank), row.residency) << row.bank;
    EXPECT_EQ(Bank_GetResidency(150), -1);
    EXPECT_EQ(Bank_GetResidency(-1), -1);
    EXPECT_EQ(DataMgr_GetBankName(150), nullptr);
}

TEST(JobQueue, RequestsEncodeTheirArguments) {
    BankFolder folder;
    struct Case {
        const char* name;
        int32_t (*request)();
        int32_t type;
        uint32_t argument;
    };
    // A load word holds the bank in the low 16 bits, the sub index in the 12 bits above and the
    // load flag at bit 30: bank 8, sub index 5, flag 1 gives 0x40050008. A free word holds the
    // force value in bits 28 and 29. Wider values are cut: 0x1234 becomes 0x234, and force 6
    // (binary 110) becomes 2, hence 0x20000008.
    const Case cases[] = {
        {"load with flag", [] { return JobMgr_RequestLoadBank(kVask, 5, 1); }, JOB_BANK_LOAD, 0x40050008u},
        {"load sub index keeps 12 bits", [] { return JobMgr_RequestLoadBank(kVask, 0x1234, 0); }, JOB_BANK_LOAD,
         0x02340008u},
        {"second entry point", [] { return JobMgr_ReqLoadBank(kBg8, 0, 0); }, JOB_BANK_LOAD, 88u},
        {"free", [] { return JobMgr_RequestFreeBank(kVask, 0); }, JOB_BANK_FREE, 8u},
        {"forced free", [] { return JobMgr_RequestFreeBank(kVask, 3); }, JOB_BANK_FREE, 0x30000008u},
        {"force keeps two bits", [] { return JobMgr_RequestFreeBank(kVask, 6); }, JOB_BANK_FREE, 0x20000008u},
    };
    for (const Case& c : cases) {
        // Empties the queue for each case, so that the word read back is the one just queued and a
        // free cannot meet the load of an earlier case.
        JobMgr_Init();
        EXPECT_EQ(c.request(), 0) << c.name;
        JobView queued[2];
        ASSERT_EQ(JobMgr_GetQueued(queued, 2), 1) << c.name;
        EXPECT_EQ(queued[0].kind, JOB_KIND_BANK) << c.name;
        EXPECT_EQ(queued[0].type, c.type) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(queued[0].argument), c.argument) << c.name;
    }
    JobMgr_Init();
    // A negative argument is handed back as the result and nothing is queued.
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_LOAD, -5, false), -5);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
}

TEST(JobQueue, OppositeJobsCancelOnlyOnEqualArguments) {
    BankFolder folder;
    // Equal words cancel: nothing stays queued.
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_LOAD, kVask, false), 0);
    // The result tells the two outcomes apart: 0 means the job was queued, 1 means it cancelled an
    // opposite one and both are gone.
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_FREE, kVask, false), 1);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_FREE, kVask, false), 0);
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_LOAD, kVask, false), 1);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
    // A load with the model flag never equals a free.
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_LOAD, 0x40000000 | kVask, false), 0);
    EXPECT_EQ(JobMgr_Request(JOB_KIND_BANK, JOB_BANK_FREE, kVask, false), 0);
    EXPECT_EQ(JobMgr_GetPendingCount(), 2);
    // A free request first removes the queued loads of its bank, then queues the free.
    JobMgr_Init();
    JobMgr_RequestLoadBank(kVask, 0, 1);
    JobMgr_RequestLoadBank(kBg8, 0, 1);
    JobMgr_RequestLoadBank(kVask, 2, 0);
    // Both loads of bank 8 go although their words differ (0x40000008 and 0x00020008), so here the
    // match is on the bank number alone. Only the load of bank 88 and the new free remain.
    EXPECT_EQ(JobMgr_RequestFreeBank(kVask, 0), 0);
    JobView queued[4];
    ASSERT_EQ(JobMgr_GetQueued(queued, 4), 2);
    EXPECT_EQ(queued[0].argument & 0xFFFF, kBg8);
    EXPECT_EQ(queued[1].type, JOB_BANK_FREE);
    // The front flag queues at the head.
    JobMgr_Request(JOB_KIND_FLAG, 1, 0x00070003, true);
    ASSERT_EQ(JobMgr_GetQueued(queued, 4), 3);
    EXPECT_EQ(queued[0].kind, JOB_KIND_FLAG);
}

TEST(JobQueue, StepResultsAndFlagSlots) {
    BankFolder folder;
    EXPECT_EQ(JobMgr_Step(), 0);  // nothing queued
    JobMgr_Request(JOB_KIND_FLAG, 1, 0x00070003, false);  // slot 3 = 7
    JobMgr_Request(JOB_KIND_FLAG, 1, 0x00090028, false);  // slot 40 means slot 0
    JobMgr_Request(JOB_KIND_GC, 1, 0, false);
    // Five jobs are queued but four steps empty the queue, because a step that meets the unknown
    // kind goes on to the next job.
    JobMgr_Request(9, 1, 0, false);  // unknown kind: done at once, the next one runs
    JobMgr_Request(JOB_KIND_FLAG, 1, 0x00010001, false);
    EXPECT_EQ(JobMgr_GetPendingCount(), 5);
    EXPECT_EQ(JobMgr_Step(), 1);
    EXPECT_EQ(JobMgr_GetFlag(3), 7);
    EXPECT_EQ(JobMgr_Step(), 1);
    EXPECT_EQ(JobMgr_GetFlag(0), 9);
    EXPECT_EQ(JobMgr_Step(), 1);  // garbage collection
    EXPECT_EQ(JobMgr_GetPendingCount(), 2);
    EXPECT_EQ(JobMgr_Step(), 1);  // the unknown kind ended with 0 and the flag job ran after it
    EXPECT_EQ(JobMgr_GetFlag(1), 1);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);

    // A running bank load answers 2 and stays current.
    folder.Write(kVask, SmallBank());
    JobMgr_RequestLoadBank(kVask, 0, 1);
    EXPECT_EQ(JobMgr_Step(), 2);
    // The current job still counts as pending, so a count of zero means that no load is in
    // progress either.
    EXPECT_EQ(JobMgr_GetPendingCount(), 1);
}

TEST(JobQueue, AFullQueueRefusesWithAMessage) {
    BankFolder folder;
    // Identical requests are neither merged nor cancelled, so each one takes a node until none is
    // left.
    for (int32_t i = 0; i < JOB_NODE_COUNT; ++i) ASSERT_EQ(JobMgr_Request(JOB_KIND_GC, 1, 0, false), 0);
    folder.ClearText();
    EXPECT_EQ(JobMgr_Request(JOB_KIND_GC, 1, 0, false), JOB_REQUEST_QUEUE_FULL);
    EXPECT_NE(folder.Text().find("job queue full"), std::string::npos);
    EXPECT_EQ(JobMgr_GetPendingCount(), JOB_NODE_COUNT);
    // Finished jobs must give their nodes back, or the next request would be refused as well.
    folder.RunUntilIdle();
    EXPECT_EQ(JobMgr_Request(JOB_KIND_GC, 1, 0, false), 0);
}

TEST(JobQueue, ResidentBanksAreNotFreed) {
    BankFolder folder;
    folder.ClearText();
    // The refusal shows only in the message and the empty queue, since the call returns 0 just as
    // for a queued free. The force value 1 on the next line does not override it.
    EXPECT_EQ(JobMgr_RequestFreeBank(kPlayer, 0), 0);
    EXPECT_EQ(JobMgr_RequestFreeBank(3, 1), 0);
    EXPECT_NE(folder.Text().find("Attempt to free resident bank(No.11) !\n"), std::string::npos);
    EXPECT_NE(folder.Text().find("Attempt to free resident bank(No.3) !\n"), std::string::npos);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
}

TEST(BankLoad, StepsThroughTheQueueWithItsMessages) {
    BankFolder folder;
    folder.Write(kVask, SmallBank());
    folder.ClearText();
    JobMgr_RequestLoadBank(kVask, 0, 1);
    EXPECT_EQ(folder.Frame(), 2);  // opened, read requested
    EXPECT_EQ(DataMgr_GetBankState(kVask), BANK_STATE_LOADING);
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the message.
    EXPECT_EQ(folder.Text().rfind("entry : Vask\n", 0), 0u);
    EXPECT_FALSE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(DataMgr_GetEntryCount(kVask), 0);
    // Starts at 1 because one frame has already run above. The limit of 100 keeps a stuck load
    // from hanging the test.
    int32_t frames = 1;
    while (JobMgr_GetPendingCount() > 0 && frames < 100) {
        EXPECT_FALSE(DataMgr_IsBankLoaded(kVask));
        folder.Frame();
        ++frames;
    }
    // open, read poll, prepare, build, finish: one step per frame.
    EXPECT_GE(frames, 5);
    ASSERT_TRUE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 1);
    EXPECT_EQ(DataMgr_GetEntryCount(kVask), 2);
    EXPECT_EQ(DataMgr_GetEntryKind(kVask, 0), BANK_ENTRY_MOTION);
    EXPECT_EQ(DataMgr_GetEntryKind(kVask, 1), BANK_ENTRY_KCCL);
    EXPECT_EQ(DataMgr_GetEntryKind(kVask, 2), BANK_ENTRY_NONE);
    // Packed ids have the bank in the high half and the entry in the low half, the other way round
    // from a job word: 0x00080001 is entry 1 of bank 8.
    EXPECT_EQ(DataMgr_GetEntryKind(0x00080001u), BANK_ENTRY_KCCL);  // packed id
    // Entry 1 is a KCCL entry, so this getter returns an entry's container whatever its kind.
    // Later tests use it to reach models and file lists.
    EXPECT_NE(DataMgr_GetCameraMotion(kVask, 1), nullptr);
    EXPECT_EQ(DataMgr_GetCameraMotion(kVask, -1), nullptr);
    EXPECT_EQ(DataMgr_CountLoadedBanks(), 1);
    EXPECT_EQ(DataMgr_GetBankShaderOptions(kVask), KaGetModelShaderOptions(1));
    EXPECT_EQ(DataMgr_GetBankShaderOptions(3), KaGetModelShaderOptions(0));
}

// The soak report reads the bank heap: a loaded bank's image is counted until the bank is freed.
TEST(BankLoad, TheBankHeapCountsABankUntilItIsFreed) {
    VoHeapStats stats{};
    EXPECT_EQ(DataMgr_GetHeapStats(nullptr), 0);
    BankFolder folder;
    ASSERT_EQ(DataMgr_GetHeapStats(&stats), 1);
    // The heap need not be empty at the start, so later figures are compared with this snapshot
    // and not with zero.
    const VoHeapStats empty = stats;
    folder.Write(kVask, SmallBank());
    LoadNow(folder, kVask);
    ASSERT_TRUE(DataMgr_IsBankLoaded(kVask));
    ASSERT_EQ(DataMgr_GetHeapStats(&stats), 1);
    EXPECT_GT(stats.usedCount, empty.usedCount);
    EXPECT_GT(stats.usedBytes, empty.usedBytes + 64 + 32) << "the image holds both entries' payloads";
    JobMgr_RequestFreeBank(kVask, 0);
    folder.RunUntilIdle();
    ASSERT_FALSE(DataMgr_IsBankLoaded(kVask));
    ASSERT_EQ(DataMgr_GetHeapStats(&stats), 1);
    // Exact equality is wanted here: one block or byte left over after the free would be a leak
    // that grows with every load.
    EXPECT_EQ(stats.usedCount, empty.usedCount);
    EXPECT_EQ(stats.usedBytes, empty.usedBytes);
}

TEST(BankLoad, ModelsPairWithTextureTables) {
    BankFolder folder;
    // Entries are numbered straight through both lists, so the second list starts at entry 2.
    // Models have a numbering of their own: entries 0, 2 and 3 become models 0, 1 and 2.
    folder.Write(kVask, {{BankEntry("KMDL", ModelPayload({"a"})), BankEntry("KTTB", TablePayload({}))},
                         {BankEntry("VMDL", ModelPayload({})), BankEntry("KMDL", ModelPayload({"b"})),
                          BankEntry("KMOT", PlainPayload(40))}});
    LoadNow(folder, kVask);
    ASSERT_TRUE(DataMgr_IsBankLoaded(kVask));
    const int32_t kinds[] = {BANK_ENTRY_MODEL, BANK_ENTRY_TEXTURE_TABLE, BANK_ENTRY_VIEW_MODEL, BANK_ENTRY_MODEL,
                             BANK_ENTRY_MOTION};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(DataMgr_GetEntryKind(kVask, i), kinds[i]) << i;
    // A table with no textures is released: its slot holds no object.
    EXPECT_EQ(DataMgr_GetCameraMotion(kVask, 1), nullptr);
    ASSERT_EQ(DataMgr_GetModelCount(kVask), 3);
    const struct {
        bool object;
        int32_t modelEntry, tableEntry;
    } instances[] = {{true, 0, 1}, {false, -1, -1}, {true, 3, -1}};
    // Model 0 pairs with the table right after it, entry 1. The view model takes a number but has
    // no object and answers -1 for both indices. Model 2 is entry 3, which is followed by a
    // motion, so it has no table.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(DataMgr_GetModel(kVask, i) != nullptr, instances[i].object) << i;
        EXPECT_EQ(DataMgr_GetModelEntryIndex(kVask, i), instances[i].modelEntry) << i;
        EXPECT_EQ(DataMgr_GetModelTextureTableIndex(kVask, i), instances[i].tableEntry) << i;
    }
    EXPECT_EQ(DataMgr_GetModelEntryIndex(kVask, 3), -1);
    EXPECT_EQ(DataMgr_GetModel(0x00080003u), nullptr);
    KaObject3D* model = DataMgr_GetModel(kVask, 0);
    ASSERT_NE(model, nullptr);
    // The object refers to the model held in the bank entry itself and not to a copy.
    EXPECT_EQ(model->GetModel(), static_cast<KaModel*>(DataMgr_GetCameraMotion(kVask, 0)));
    EXPECT_EQ(model->GetModel()->GetLoadFlag(), 1);  // the load flag sets the model flag
    // Creates a separate object that shares the bank's model. The caller owns it and has to
    // release it.
    KaObject3D* copy = DataMgr_CreateObject3D(0x00080000u);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, model);
    EXPECT_EQ(copy->GetModel(), model->GetModel());
    copy->Release();
    EXPECT_EQ(DataMgr_CreateObject3D(kVask, 1), nullptr);
}

TEST(BankLoad, UnresolvedTextureReferencesAreNamed) {
    BankFolder folder;
    // Names and table references go together by position: rock has 0 and moss has 0x01000000.
    folder.Write(kVask, {{BankEntry("KMDL", ModelPayload({"rock", "moss"})),
                          BankEntry("KTTB", TablePayload({0, 0x01000000}))}});
    LoadNow(folder, kVask);
    EXPECT_NE(folder.Text().find("No Texture: moss (in Vask.bnk)"), std::string::npos);
    // Exactly one report shows that rock with reference 0 is not complained about.
    EXPECT_EQ(CountOf(folder.Text(), "No Texture:"), 1u);
    EXPECT_TRUE(DataMgr_IsBankLoaded(kVask));  // the test does not stop the load
}

TEST(BankLoad, SoundEntryHandsOverTheFirstEntry) {
    BankFolder folder;
    SoundBankLog sound;
    const Bytes first = PlainPayload(48);
    // The payload sizes differ, 48 and 24 bytes, so the log shows which entry's data was handed
    // over.
    folder.Write(kVask, {{BankEntry("KMOT", first), BankEntry("KSND", PlainPayload(24))}});
    LoadNow(folder, kVask);
    ASSERT_EQ(sound.loads.size(), 1u);
    EXPECT_EQ(sound.loads[0].bank, kVask);
    EXPECT_EQ(sound.loads[0].data, first);  // the first entry's payload, not the sound entry's
    EXPECT_EQ(sound.loads[0].flag, 0);
    JobMgr_RequestFreeBank(kVask, 0);
    folder.RunUntilIdle();
    EXPECT_TRUE(sound.unloads.empty());  // only a bank whose first entry is sound data unloads

    const Bytes own = PlainPayload(28);
    folder.Write(kBg8, {{BankEntry("KSND", own)}});
    LoadNow(folder, kBg8);
    // The log runs on from the first half of the test, so this bank's load is the second record.
    // Here the sound entry is also the first entry, so its own payload arrives and the free is
    // followed by one unload.
    ASSERT_EQ(sound.loads.size(), 2u);
    EXPECT_EQ(sound.loads[1].data, own);
    JobMgr_RequestFreeBank(kBg8, 0);
    folder.RunUntilIdle();
    ASSERT_EQ(sound.unloads.size(), 1u);
    EXPECT_EQ(sound.unloads[0], std::make_pair(kBg8, 0));
}

TEST(BankLoad, FileListSizeIsRaised) {
    BankFolder folder;
    folder.Write(kVask, {{BankEntry("FILS", PlainPayload(32)), BankEntry("KMOT", PlainPayload(16))}});
    LoadNow(folder, kVask);
    KaContainer* list = DataMgr_GetCameraMotion(kVask, 0);
    ASSERT_NE(list, nullptr);
    uint32_t size;
    // The size word sits 4 bytes into the data block and is copied out bytewise, which needs no
    // alignment. It grows by DATA_MGR_FILE_LIST_EXTRA, while the 32 payload bytes stay as written.
    std::memcpy(&size, static_cast<uint8_t*>(list->GetDataBlock()) + 4, 4);
    EXPECT_EQ(size, 32u + DATA_MGR_FILE_LIST_EXTRA);
    EXPECT_EQ(std::memcmp(KaContainer_GetPayload(list), PlainPayload(32).data(), 32), 0);
}

TEST(BankLoad, BuildingIsSlicedByAMegabyte) {
    BankFolder folder;
    // One such entry stays below 1 MiB and two pass it (1200 KiB against 1024 KiB), so the four
    // entries of the first list are built two per frame.
    const uint32_t big = 600 * 1024;
    folder.Write(kVask, {{BankEntry("KCCL", PlainPayload(big)), BankEntry("KCCL", PlainPayload(big)),
                          BankEntry("KCCL", PlainPayload(big)), BankEntry("KCCL", PlainPayload(big))},
                         {BankEntry("KCCL", PlainPayload(16))}});
    JobMgr_RequestLoadBank(kVask, 0, 1);
    int32_t frames = 0;
    while (JobMgr_GetPendingCount() > 0 && frames < 100) {
        folder.Frame();
        ++frames;
    }
    ASSERT_TRUE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(DataMgr_GetEntryCount(kVask), 5);

    // The same bank with small entries builds in one frame: two frames fewer.
    BankFolder small;
    small.Write(kVask, {{BankEntry("KCCL", PlainPayload(64)), BankEntry("KCCL", PlainPayload(64)),
                         BankEntry("KCCL", PlainPayload(64)), BankEntry("KCCL", PlainPayload(64))},
                        {BankEntry("KCCL", PlainPayload(16))}});
    // The bank has to count as not loaded again at this point. A request for a loaded bank only
    // raises its count, and the frame numbers could not be compared.
    JobMgr_RequestLoadBank(kVask, 0, 1);
    int32_t smallFrames = 0;
    while (JobMgr_GetPendingCount() > 0 && smallFrames < 100) {
        small.Frame();
        ++smallFrames;
    }
    ASSERT_TRUE(DataMgr_IsBankLoaded(kVask));
    // Two entries reach 1 MiB: the first list takes two frames; the last entry of a list never waits.
    EXPECT_EQ(frames, smallFrames + 1);
}

TEST(BankLoad, ReferenceCountedLoadAndFree) {
    BankFolder folder;
    folder.Write(kVask, SmallBank());
    LoadNow(folder, kVask);
    LoadNow(folder, kVask);  // already loaded: counted, no second read
    EXPECT_EQ(CountOf(folder.Text(), "entry : Vask\n"), 1u);
    EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 2);
    // Takes back one of the two references, so the bank stays; only the second free, which brings
    // the count to 0, unloads it and prints the message.
    JobMgr_RequestFreeBank(kVask, 0);
    folder.RunUntilIdle();
    EXPECT_TRUE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 1);
    folder.ClearText();
    JobMgr_RequestFreeBank(kVask, 0);
    folder.RunUntilIdle();
    EXPECT_FALSE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(folder.Text(), "free : Vask\n");
    EXPECT_EQ(DataMgr_GetEntryCount(kVask), 0);
    EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 0);

    // A force bit frees whatever the count.
    LoadNow(folder, kVask);
    LoadNow(folder, kVask);
    JobMgr_RequestFreeBank(kVask, 1);
    folder.RunUntilIdle();
    EXPECT_FALSE(DataMgr_IsBankLoaded(kVask));

    // A free of a bank that is not loaded does nothing.
    folder.ClearText();
    JobMgr_RequestFreeBank(kVask, 0);
    folder.RunUntilIdle();
    EXPECT_EQ(folder.Text(), "");
}

TEST(BankLoad, ClassesAndAllAreFreedInBankOrder) {
    BankFolder folder;
    for (int32_t bank : {kVask, 9, kBg8, kRanking}) folder.Write(bank, SmallBank());
    // Loads in descending order, so that the ascending order of the messages below can come only
    // from the bank numbers and not from the order of loading.
    for (int32_t bank : {kRanking, kBg8, 9, kVask}) JobMgr_RequestLoadBank(bank, 0, 1);
    folder.RunUntilIdle();
    ASSERT_EQ(DataMgr_CountLoadedBanks(), 4);
    folder.ClearText();
    // Frees at once, without a queued job: the messages are there before any further frame runs.
    // Banks 8 and 9 are of class 3, while 88 and 127 stay loaded.
    JobMgr_FreeBanksOfResidency(3);
    EXPECT_EQ(folder.Text(), "free : Vask\nfree : Truck\n");
    EXPECT_EQ(DataMgr_CountLoadedBanks(), 2);
    folder.ClearText();
    JobMgr_FreeAllBanks();
    EXPECT_EQ(folder.Text(), "free : Stage4_BG8\nfree : Ranking\n");
    EXPECT_EQ(DataMgr_CountLoadedBanks(), 0);

    // Queued loads of the class are dropped before the class is freed.
    JobMgr_RequestLoadBank(kVask, 0, 1);
    JobMgr_RequestLoadBank(kRanking, 0, 1);
    // The call also finishes what is left in the queue: the load of bank 127, of another class, is
    // complete on return although the test runs no frame itself.
    JobMgr_FreeBanksOfResidency(3);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
    EXPECT_FALSE(DataMgr_IsBankLoaded(kVask));
    EXPECT_TRUE(DataMgr_IsBankLoaded(kRanking));
}

TEST(BankLoad, RequestClassQueuesTheBanksNotLoaded) {
    BankFolder folder;
    DataMgr_RequestClass(4);
    JobView queued[4];
    // The array has room for four, so a bank queued by mistake would show in the count. Class 4
    // consists of banks 84 and 88, queued in that order with the load flag set.
    ASSERT_EQ(JobMgr_GetQueued(queued, 4), 2);
    EXPECT_EQ(static_cast<uint32_t>(queued[0].argument), 0x40000000u | 84u);
    EXPECT_EQ(static_cast<uint32_t>(queued[1].argument), 0x40000000u | 88u);
}

TEST(BankLoad, AMissingFileEndsTheJobAndMayBeRetried) {
    BankFolder folder;
    folder.ClearText();
    // No file has been written for this bank, so the job must fail and end by itself, with one
    // message and without leaving the bank in the loading state.
    const int32_t frames = LoadNow(folder, kVask);
    EXPECT_LT(frames, 20);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
    EXPECT_EQ(CountOf(folder.Text(), "m_CurJob.file->GetLastError() = "), 1u);
    EXPECT_EQ(DataMgr_GetBankState(kVask), BANK_STATE_NOT_LOADED);
    EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 0);
    folder.Write(kVask, SmallBank());
    LoadNow(folder, kVask);
    EXPECT_TRUE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 1);
}

TEST(BankLoad, AnEntryThatFailsLeavesTheBankNotLoaded) {
    BankFolder folder;
    // The motion's size words claim more than its payload holds.
    Bytes broken = PlainPayload(24);
    const uint32_t claim = 4096;
    std::memcpy(&broken[4], &claim, 4);
    // The broken entry comes second, so entry 0 has been built when entry 1 fails. The message
    // names bank and entry, and the whole bank is dropped, including the good entry.
    folder.Write(kVask, {{BankEntry("KCCL", PlainPayload(16)), BankEntry("KMOT", broken)}});
    folder.ClearText();
    LoadNow(folder, kVask);
    EXPECT_NE(folder.Text().find("couldn't init databank (Vask,1)\n"), std::string::npos);
    EXPECT_FALSE(DataMgr_IsBankLoaded(kVask));
    EXPECT_EQ(DataMgr_GetBankState(kVask), BANK_STATE_NOT_LOADED);
    EXPECT_EQ(DataMgr_GetEntryCount(kVask), 0);
    EXPECT_EQ(JobMgr_GetPendingCount(), 0);
}

TEST(BankLoad, DamagedBanksAreRefusedBeforeRelocation) {
    const BankLists good = {{BankEntry("KMDL", ModelPayload({"a"})), BankEntry("KTTB", TablePayload({1, 2}))}};
    struct Case {
        const char* name;
        void (*damage)(BankImage& image, VoChunk* model, VoChunk* table);
        const char* message;
    };
    const Case cases[] = {
        {"entry offset outside the chunks",
         [](BankImage& image, VoChunk*, VoChunk*) {
             // Lies 64 bytes past the end of the image, so no chunk can start there.
             const uint32_t bad = image.size() + 64;
             uint8_t* words = image.data() + 16 + 8 + 8;  // first entry word of list 0
             std::memcpy(words, &bad, 4);
         },
         "damaged container"},
        {"texture table count too large",
         [](BankImage&, VoChunk*, VoChunk* table) {
             // The table holds two references; the count is the first word after the chunk header.
             const uint32_t count = 1000;
             std::memcpy(reinterpret_cast<uint8_t*>(table) + table->headerSize, &count, 4);
         },
         "counts more references"},
        {"model walk leaves its data",
         [](BankImage&, VoChunk* model, VoChunk*) {
             // Close to the largest signed 32-bit value, so a walk that trusts this size steps far
             // outside the model's data.
             const uint32_t size = 0x7FFFFFF0;
             std::memcpy(reinterpret_cast<uint8_t*>(model) + model->headerSize + 4, &size, 4);
         },
         "no texture-list or end chunk"},
    };
    for (const Case& c : cases) {
        BankImage image(good);
        // Both chunks are looked up while the image is intact, since the first case overwrites an
        // entry word that such a lookup depends on.
        VoChunk* model = VoChunkArrayGetEntry(image.data(), 0, 0);
        VoChunk* table = VoChunkArrayGetEntry(image.data(), 0, 1);
        // The undamaged image has to pass first; otherwise a refusal below would not prove that
        // the damage was noticed.
        ASSERT_EQ(BankImage_Check(image.data(), image.size(), "Vask"), 1) << c.name;
        c.damage(image, model, table);
        const Bytes before = image.bytes();
        // Created before the second check so that its message is captured.
        BankFolder folder;
        EXPECT_EQ(BankImage_Check(image.data(), image.size(), "Vask"), 0) << c.name;
        EXPECT_EQ(image.bytes(), before) << c.name;  // nothing relocated
        EXPECT_NE(folder.Text().find(c.message), std::string::npos) << c.name << ": " << folder.Text();
        // Sends the same damaged bytes through a real load, which must be refused too and must end
        // its job.
        folder.WriteRaw(kVask, before);
        folder.ClearText();
        LoadNow(folder, kVask);
        EXPECT_NE(folder.Text().find("DataMgr: bank Vask refused"), std::string::npos) << c.name;
        EXPECT_EQ(DataMgr_GetBankState(kVask), BANK_STATE_NOT_LOADED) << c.name;
        EXPECT_EQ(JobMgr_GetPendingCount(), 0) << c.name;
    }
}

TEST(BankLoad, DamagedAndTruncatedCopiesNeverCrash) {
    const BankLists lists = {{BankEntry("KMDL", ModelPayload({"a", "b"})), BankEntry("KTTB", TablePayload({0, 0x2000000})),
                              BankEntry("FILS", PlainPayload(20))},
                             {BankEntry("KSND", PlainPayload(32)), BankEntry("VMDL", ModelPayload({})),
                              BankEntry("KHSL", PlainPayload(24))}};
    BankImage image(lists);
    const std::string valid(reinterpret_cast<const char*>(image.data()), image.size());
    // A fixed seed gives the same damage on every run, so a failing round number can be
    // reproduced.
    testsupport::SeededMutator mutator(43);
    BankFolder folder;
    int32_t refused = 0;
    for (int round = 0; round < 200; ++round) {
        // Each round starts from the intact image, so damage does not pile up. The last argument
        // is true in rounds 0, 3, 6 and so on.
        const std::string damaged = mutator.Damage(valid, 6, 0, round % 3 == 0);
        folder.WriteRaw(kVask, Bytes(damaged.begin(), damaged.end()));
        folder.ClearText();
        JobMgr_RequestLoadBank(kVask, 0, 1);
        // Reaching the limit of 200 frames would mean a job that never ends.
        ASSERT_LT(folder.RunUntilIdle(200), 200) << round;
        // Damage may miss everything that is checked, so a loaded bank is a valid outcome. Its
        // entries must then be readable, and the forced free clears it for the next round whatever
        // its count.
        if (DataMgr_IsBankLoaded(kVask)) {
            for (int32_t i = 0; i < DataMgr_GetEntryCount(kVask); ++i) DataMgr_GetEntryKind(kVask, i);
            JobMgr_RequestFreeBank(kVask, 1);
            folder.RunUntilIdle();
        } else {
            ++refused;
            EXPECT_FALSE(folder.Text().empty()) << round;
            EXPECT_EQ(DataMgr_GetBankRefCount(kVask), 0) << round;
        }
        EXPECT_EQ(DataMgr_GetBankState(kVask), BANK_STATE_NOT_LOADED) << round;
    }
    // Without a single refusal the branch above would never have been exercised, and the test
    // would pass without proving anything about it.
    EXPECT_GT(refused, 0);
}
