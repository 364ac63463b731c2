/*
 * Drives the control that loads cut files for arbiter essences and shares them by file name.
 * Acquire adds an entry or raises its use count, and repeated Update calls take the entry through
 * opening and reading to loaded or failed. A failed entry waits and tries again; an entry without
 * users counts down and is then removed. The tests steer this through LoadFixture, which writes
 * real files to a scratch folder, and check states, counters, handed-out controls and log lines.
 * Since file threads do the reading, waiting for a load is bounded by time, while the delays are
 * counted in Update calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_access.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"
#include "platform/win32/thread.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"
#include "support/effect/log_capture.h"
#include "support/ui2d/seeded_mutator.h"

namespace fs = std::filesystem;
using testsupport::ChunkBody;
using testsupport::EssenceScene;
using Entry = QmxQdtArbiterDataCtrl::LoadResList;

namespace {

// Items name the cut files; none of them is in the effect file.
const std::vector<testsupport::SceneResource> kCutFiles = {
    {"a", "Cut_A.pfc", {}}, {"a2", "cut_a.PFC", {}}, {"b", "broken.pfc", {}}, {"e", "empty.pfc", {}},
    {"t", "notes.txt", {}}, {"m", "missing.pfc", {}},
};

// One table with a single all-zero cut, shared by every essence of the fixture. The tests depend
// on the file names of the items, not on the contents of the cut.
void WriteCutTable(ChunkBody& b) {
    b.Label("cuts");
    b.Word(1), b.Pointer("cut0");
    b.Label("cut0");
    b.Word(0), b.Word(0), b.Float(0), b.Float(0), b.Float(0), b.Word(0);
}

// An environment with the disk handler, a scratch folder of cut files, the essence types
// registered and one arbiter essence per cut file (item 0 of essence i names file i).
struct LoadFixture {
    // Declared first, so it is constructed before the other members and destroyed after them.
    testsupport::EffectHeap heap{8u << 20};
    QmxEnv* env;
    fs::path dir;
    // A data set with one essence. Its bytes serve both as the contents of Cut_A.pfc and as the
    // data of the control under test, which is why a loaded cut file reports a node count of 1.
    std::vector<uint8_t> nested = testsupport::EssenceSceneBytes({{100, {}}}, nullptr);
    std::unique_ptr<EssenceScene> scene;
    std::vector<EscArbiterChunk*> essences;
    // The control is built directly on this memory, so the image has to outlive it. The destructor
    // body deletes the control before the members go.
    std::unique_ptr<testsupport::ArenaImage> ownImage;
    QmxQdtArbiterDataCtrl* control = nullptr;
    testsupport::LogCapture log;

    LoadFixture() {
        env = new QmxEnv();
        g_QmxEnv = env;
        env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
        // Each test gets its own folder, cleared first so that files left by an interrupted run
        // cannot affect it.
        dir = fs::path("arbiter_scratch") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write("Cut_A.pfc", std::string(nested.begin(), nested.end()));
        Write("broken.pfc", "FILS but nothing of a data set");
        // An empty file is a case of its own. The name missing.pfc from the list above is
        // deliberately never written.
        Write("empty.pfc", "");
        QmxCreateEscDispatcher();
        QmxRegisterEssenceTypes();
        std::vector<testsupport::SceneEssence> list;
        // Essence i refers to file i: 0 and 1 are the two spellings of the valid file, 2 is
        // broken, 3 empty, 4 the text file and 5 the absent one. The essence added after the loop
        // gets index 6.
        for (uint32_t i = 0; i < kCutFiles.size(); ++i) list.push_back({800, {{i, static_cast<int32_t>(i)}}, "cuts"});
        list.push_back({800, {{0, 0}, {1, 1}}, "cuts"});  // both spellings in one essence
        scene = std::make_unique<EssenceScene>(list, WriteCutTable, kCutFiles);
        for (size_t i = 0; i < list.size(); ++i) essences.push_back(new EscArbiterChunk(scene->Control(), scene->Record(i)));
        ownImage = std::make_unique<testsupport::ArenaImage>(nested);
        control = new QmxQdtArbiterDataCtrl(ownImage->at<QmxChunkHeader>(0), ownImage->size(), nullptr, 0, 32);
        control->SetFolder(dir.string().c_str());
    }
    ~LoadFixture() {
        // Teardown runs against the order of setup. The control goes first, while the essences it
        // handed data to still exist; then the essences, before the scene whose records they were
        // built from. A test that deleted the control itself leaves a null pointer here.
        if (control != nullptr) control->DeleteThis(1);
        for (EscArbiterChunk* e : essences) e->DeleteThis(1);
        scene.reset();
        QmxDestroyEscDispatcher();
        g_QmxEnv = nullptr;
        env->DeleteThis(1);
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a load can begin.
        std::ofstream((dir / name).string(), std::ios::binary) << bytes;
    }
    // Updates until the entry reaches the state; the file threads get a bounded time.
    bool UpdateUntil(const Entry* entry, int32_t state) {
        // The state moves on only through Update, so the loop must keep calling it, and the sleep
        // leaves the file threads time to work. It stops in the very call that reaches the state,
        // which lets the tests count later updates exactly.
        for (int i = 0; i < 5000 && entry->state != state; ++i) {
            control->Update();
            if (entry->state != state) Sleep(1);
        }
        return entry->state == state;
    }
    // Updates without sleeping. Use it for the countdowns, which depend on the number of calls and
    // not on elapsed time.
    void Updates(int n) {
        for (int i = 0; i < n; ++i) control->Update();
    }
    std::vector<std::string> ArbiterLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines())
            if (line.rfind("[Arbiter]", 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST(QmxQdtArbiterDataCtrl, NamesAreSharedWithoutRegardToCase) {
    LoadFixture f;
    EXPECT_EQ(f.control->GetTag(), VoMakeTag("QADC"));
    // Both essences name the same file in different case. The entry keeps the spelling that came
    // first and counts two users.
    f.control->Acquire(f.essences[0], 0);
    f.control->Acquire(f.essences[1], 0);
    f.control->Acquire(f.essences[4], 0);  // not a ".pfc" file: ignored
    Entry* entry = f.control->GetFirst();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->next, nullptr);
    EXPECT_STREQ(entry->name.CStr(), "Cut_A.pfc");
    EXPECT_EQ(entry->useCount, 2);
    EXPECT_EQ(f.control->Find("CUT_A.PFC"), entry);
    EXPECT_EQ(f.control->Find("notes.txt"), nullptr);
    EXPECT_EQ(f.control->GetControl(f.essences[4], 0), nullptr);

    ASSERT_TRUE(f.UpdateUntil(entry, QmxQdtArbiterDataCtrl::kLoaded));
    ASSERT_NE(entry->control, nullptr);
    EXPECT_FALSE(entry->control->IsFailed());
    EXPECT_EQ(entry->control->GetNodeCount(), 1u);
    EXPECT_STREQ(entry->control->GetFolder(), f.control->GetFolder());
    EXPECT_EQ(entry->file, nullptr);  // closed once loaded
    // A single line for two users shows that the file was read once.
    EXPECT_EQ(f.ArbiterLines(), std::vector<std::string>{"[Arbiter][LoadFile] Loaded: Cut_A.pfc.\n"});

    // The loaded control goes to the items that ask for it.
    EXPECT_EQ(f.essences[1]->GetCutDataControl(0), nullptr);
    // This item was acquired before the file was loaded, so it holds no control until GetControl
    // passes the finished one on.
    EXPECT_EQ(f.control->GetControl(f.essences[1], 0), entry->control);
    EXPECT_EQ(f.essences[1]->GetCutDataControl(0), entry->control);
    // Acquiring an entry that is already loaded hands its control over at once, without a
    // GetControl call.
    f.control->Acquire(f.essences[6], 1);
    EXPECT_EQ(entry->useCount, 3);
    EXPECT_EQ(f.essences[6]->GetCutDataControl(1), entry->control);
    f.control->DrawList(1, 2);  // no basic font: nothing drawn, nothing changed
    EXPECT_EQ(entry->useCount, 3);

    // Releasing one user leaves the set loaded; the essence with both spellings drops two.
    f.control->ReleaseItems(f.essences[0]);
    EXPECT_EQ(entry->useCount, 2);
    EXPECT_EQ(entry->state, QmxQdtArbiterDataCtrl::kLoaded);
    // Both items of this essence match the entry's name, so the count drops from 2 to 0 although
    // only item 1 was acquired above. Release goes by name and not by earlier calls.
    f.control->ReleaseItems(f.essences[6]);
    EXPECT_EQ(entry->useCount, 0);
    EXPECT_EQ(entry->state, QmxQdtArbiterDataCtrl::kReleasing);
    EXPECT_EQ(entry->countdown, 30);
    // The pointer held by the item is cleared as soon as it is released, well before the data set
    // is deleted.
    EXPECT_EQ(f.essences[6]->GetCutDataControl(1), nullptr);
}

TEST(QmxQdtArbiterDataCtrl, ReleaseAfterTheDelayUnlessAcquiredAgain) {
    LoadFixture f;
    f.control->Acquire(f.essences[0], 0);
    Entry* entry = f.control->GetFirst();
    ASSERT_TRUE(f.UpdateUntil(entry, QmxQdtArbiterDataCtrl::kLoaded));
    QmxQdtArbiterDataCtrl* loaded = entry->control;

    f.control->ReleaseItems(f.essences[0]);
    // The countdown starts at 30 and loses one per update, so 29 updates leave 1 and the entry is
    // still in the list.
    f.Updates(29);
    ASSERT_EQ(f.control->GetFirst(), entry);
    EXPECT_EQ(entry->countdown, 1);
    f.control->Acquire(f.essences[0], 0);  // within the delay: kept
    EXPECT_EQ(entry->state, QmxQdtArbiterDataCtrl::kLoaded);
    EXPECT_EQ(entry->countdown, 0);
    EXPECT_EQ(entry->useCount, 1);
    // The same pointer as before: acquiring in time cancels the release instead of loading the
    // file again.
    EXPECT_EQ(entry->control, loaded);
    EXPECT_EQ(f.essences[0]->GetCutDataControl(0), loaded);
    // Far more updates than the delay of 30, to show that the countdown has really stopped.
    f.Updates(100);
    EXPECT_EQ(f.control->GetFirst(), entry);

    f.log.Clear();
    f.control->ReleaseItems(f.essences[0]);
    // The second release starts again from the full 30. The thirtieth update deletes the entry, so
    // from then on the local pointer must not be followed; only the head of the list is checked.
    f.Updates(29);
    EXPECT_EQ(f.control->GetFirst(), entry);
    f.Updates(1);
    EXPECT_EQ(f.control->GetFirst(), nullptr);
    EXPECT_EQ(f.ArbiterLines(), std::vector<std::string>{"[Arbiter][LoadFile] Release Data Ctrl Del: Cut_A.pfc.\n"});
}

// An empty, an absent and a malformed file must all end in the same failed state with the same
// kind of message. Each one goes through three full retry cycles.
TEST(QmxQdtArbiterDataCtrl, FailedLoadsAreRetriedEveryInterval) {
    LoadFixture f;
    struct Case {
        size_t essence;
        const char* line;
    };
    const Case cases[] = {
        {3, "[Arbiter][LoadFile] Error: 2.Read File Error: empty.pfc.\n"},
        {5, "[Arbiter][LoadFile] Error: 2.Read File Error: missing.pfc.\n"},
        {2, "[Arbiter][LoadFile] Error: 2.Read File Error: broken.pfc.\n"},
    };
    for (const Case& c : cases) {
        f.log.Clear();
        f.control->Acquire(f.essences[c.essence], 0);
        Entry* entry = f.control->Find(f.essences[c.essence]->GetCutFileName(0));
        ASSERT_NE(entry, nullptr);
        for (int32_t retry = 0; retry < 3; ++retry) {
            ASSERT_TRUE(f.UpdateUntil(entry, QmxQdtArbiterDataCtrl::kFailed)) << c.line;
            // The retry counter rises when the wait ends and the entry returns to kToOpen, not at
            // the failure, so the first failure still shows 0.
            EXPECT_EQ(entry->retries, retry);
            // The update after a failure drops the file, the data and the control and sets the
            // wait of 180. A further 179 updates leave 1, and the next one reopens.
            f.Updates(1);
            EXPECT_EQ(entry->state, QmxQdtArbiterDataCtrl::kWaitingToRetry);
            EXPECT_EQ(entry->countdown, 180);
            EXPECT_EQ(entry->file, nullptr);
            EXPECT_EQ(entry->data, nullptr);
            EXPECT_EQ(entry->control, nullptr);
            f.Updates(179);
            EXPECT_EQ(entry->state, QmxQdtArbiterDataCtrl::kWaitingToRetry);
            f.Updates(1);
            EXPECT_EQ(entry->state, QmxQdtArbiterDataCtrl::kToOpen);
            EXPECT_EQ(entry->retries, retry + 1);
        }
        EXPECT_EQ(f.ArbiterLines(), std::vector<std::string>(3, c.line));
        // The entry is in kToOpen at this point. Releasing it removes it after the usual 30
        // updates, which leaves the list empty for the next case.
        f.control->ReleaseItems(f.essences[c.essence]);
        f.Updates(30);
        EXPECT_EQ(f.control->Find(f.essences[c.essence]->GetCutFileName(0)), nullptr);
    }
}

// Loads forty damaged versions of the valid file. Damage may leave a file that can still be read,
// so both outcomes are allowed, but a loaded entry must never hold a failed control.
TEST(QmxQdtArbiterDataCtrl, DamagedCutFilesAreRetriedNeverKept) {
    LoadFixture f;
    const std::string valid(f.nested.begin(), f.nested.end());
    // The fixed seed gives the same sequence of damage in every run, so a failing round can be
    // repeated.
    testsupport::SeededMutator mutator(5527);
    int refused = 0;
    for (int round = 0; round < 40; ++round) {
        f.Write("Cut_A.pfc", mutator.Damage(valid, 6, 0, round % 4 == 0));
        f.log.Clear();
        f.control->Acquire(f.essences[0], 0);
        Entry* entry = f.control->GetFirst();
        ASSERT_NE(entry, nullptr);
        // UpdateUntil waits for a single state; here either of two ends the wait.
        for (int i = 0; i < 5000 && entry->state != QmxQdtArbiterDataCtrl::kLoaded &&
                        entry->state != QmxQdtArbiterDataCtrl::kFailed;
             ++i) {
            f.control->Update();
            Sleep(1);
        }
        if (entry->state == QmxQdtArbiterDataCtrl::kLoaded) {
            ASSERT_NE(entry->control, nullptr);
            EXPECT_FALSE(entry->control->IsFailed());
        } else {
            ASSERT_EQ(entry->state, QmxQdtArbiterDataCtrl::kFailed);
            EXPECT_EQ(f.ArbiterLines(), std::vector<std::string>{"[Arbiter][LoadFile] Error: 2.Read File Error: Cut_A.pfc.\n"});
            ++refused;
        }
        f.control->ReleaseItems(f.essences[0]);
        f.Updates(30);
        // The entry has to be gone before the next round. Otherwise Acquire would find the old one
        // and the newly written file would not be read.
        ASSERT_EQ(f.control->GetFirst(), nullptr);
    }
    // Guards the test itself: if every file had loaded, the refusal branch would never have run.
    EXPECT_GT(refused, 0);
}

TEST(QmxQdtArbiterDataCtrl, FolderSeparatorsAreAppendedByThePathsOwnKind) {
    testsupport::EffectHeap heap;
    QmxQdtArbiterDataCtrl control(nullptr, nullptr, 32);
    EXPECT_TRUE(control.IsFailed());  // no tables of its own; the list works all the same
    struct Case {
        const char* path;
        const char* stored;
    };
    // A separator is appended only if the path contains one after its first character and does not
    // already end in it. Each kind is treated by itself, backslash first, so "fx\a/b" contains
    // both and receives both. A plain "data" stays as it is.
    const Case cases[] = {
        {"", ""},
        {"data", "data"},
        {"data/", "data/"},
        {"data\\", "data\\"},
        {"fx\\cuts", "fx\\cuts\\"},
        {"fx/cuts", "fx/cuts/"},
        {"\\cuts", "\\cuts"},  // a separator only at the first character
        {"fx\\a/b", "fx\\a/b\\/"},
    };
    for (const Case& c : cases) {
        control.SetFolder(c.path);
        EXPECT_STREQ(control.GetFolder(), c.stored) << c.path;
    }
    EXPECT_EQ(control.HasSecondPath(), 0);
    // The second path follows the same rule as the folder and also turns HasSecondPath from 0 to
    // 1.
    control.SetSecondPath("more/paths");
    EXPECT_STREQ(control.GetSecondPath(), "more/paths/");
    EXPECT_EQ(control.HasSecondPath(), 1);
    control.SetResourceServer(nullptr);
    EXPECT_EQ(control.GetResourceServer(), nullptr);
}

TEST(QmxQdtArbiterDataCtrl, TheDestructorReleasesEveryEntry) {
    LoadFixture f;
    f.control->Acquire(f.essences[0], 0);
    f.control->Acquire(f.essences[3], 0);
    // Only the first entry is waited for; the other one may be in any state of its failing load.
    // The destructor has to release both and names them in the order they were acquired.
    ASSERT_TRUE(f.UpdateUntil(f.control->GetFirst(), QmxQdtArbiterDataCtrl::kLoaded));
    f.log.Clear();
    const int32_t before = f.heap.BytesInUse();
    f.control->DeleteThis(1);
    // Keeps the fixture's destructor from deleting the control a second time.
    f.control = nullptr;
    EXPECT_EQ(f.ArbiterLines(), (std::vector<std::string>{"[Arbiter][LoadFile] Release DataCtrl D: Cut_A.pfc.\n",
                                                           "[Arbiter][LoadFile] Release DataCtrl D: empty.pfc.\n"}));
    EXPECT_LT(f.heap.BytesInUse(), before);
}

}  // namespace
