#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effect/core/qmx_file.h"
#include "effect/scene/qmx_performance_analyzer.h"
#include "quimbel_fixture.h"

using namespace scenetest;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPerfTestBufferBytes = 0x40000;  // the smallest accepted size: 6553 records

// A node whose type word is the test's choice (the analyser skips some types).
class PerfTypedNode : public QmxQuimbel {
public:
    PerfTypedNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record, uint32_t type)
        : QmxQuimbel(parent, control, record, nullptr), m_Type(type) {}
    uint32_t GetType() override { return m_Type; }

private:
    uint32_t m_Type;
};

SceneNode PerfNode(uint32_t type, int32_t dataId) {
    SceneNode node;
    node.type = type;
    node.base.dataId = dataId;
    return node;
}

std::vector<uint8_t> PerfReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int32_t PerfWord(const std::vector<uint8_t>& bytes, size_t record, size_t offset) {
    const size_t at = record * 40 + offset;
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                static_cast<uint32_t>(bytes[at + 3]) << 24);
}

class PerformanceAnalyzer : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        g_QmxEnv->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::absolute(std::string("qmx_perf_scratch_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        buffer.assign(kPerfTestBufferBytes, 0);
    }
    void TearDown() override {
        QmxSetPerformanceAnalyzer(nullptr);
        SceneTest::TearDown();
        fs::remove_all(dir);
    }
    // The scratch folder written the way the game's tools write paths (backslashes, no final one).
    std::string BackslashDir() const {
        std::string text = dir.string();
        for (char& c : text) c = c == '/' ? '\\' : c;
        return text;
    }
    void StartInScratch(QmxPerformanceAnalyzer& analyzer) {
        analyzer.Start(dir.string().c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
        ASSERT_TRUE(analyzer.IsActive());
    }
    std::vector<uint8_t> Log(int32_t number) const {
        char name[32];
        std::snprintf(name, sizeof name, "palog%08d.bin", number);
        return PerfReadFile(dir / name);
    }

    fs::path dir;
    std::vector<uint8_t> buffer;
};

TEST_F(PerformanceAnalyzer, StartNeedsDirectoryBufferAndMoreThanTheSizeFloor) {
    struct Case {
        const char* name;
        bool directory;
        bool withBuffer;
        uint32_t size;
        bool active;
        int32_t capacity;
    };
    const Case cases[] = {
        {"smallest accepted size", true, true, 0x40000, true, 6553},
        {"larger buffer", true, true, 0x40000 + 79, true, 6555},
        {"at the floor", true, true, 0x3FFFF, false, 0},
        {"empty", true, true, 0, false, 0},
        {"no directory", false, true, 0x40000, false, 0},
        {"no buffer", true, false, 0x40000, false, 0},
    };
    std::vector<uint8_t> big(0x40000 + 79);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmxPerformanceAnalyzer analyzer;
        EXPECT_EQ(analyzer.GetTag(), QMX_TAG_PERFORMANCE_ANALYZER);
        analyzer.Start(c.directory ? "out" : nullptr, c.withBuffer ? big.data() : nullptr, c.size);
        EXPECT_EQ(analyzer.IsActive(), c.active);
        EXPECT_EQ(analyzer.GetCapacity(), c.capacity);
        if (!c.active) {
            EXPECT_STREQ(analyzer.GetDirectory(), "");
        }
    }
}

TEST_F(PerformanceAnalyzer, DirectoryGetsSlashesAndOneFinalSeparator) {
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\perf\\logs", "C:/perf/logs/"},
        {"C:\\perf\\logs\\", "C:/perf/logs/"},
        {"perf/logs/", "perf/logs/"},
        {"perf", "perf/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        QmxPerformanceAnalyzer analyzer;
        analyzer.Start(c.given, buffer.data(), kPerfTestBufferBytes);
        EXPECT_STREQ(analyzer.GetDirectory(), c.stored);
        EXPECT_EQ(std::string(analyzer.MakeFileName("palog", 0).CStr()), std::string(c.stored) + "palog00000000.bin");
        EXPECT_EQ(std::string(analyzer.MakeFileName("pafn", 12345678).CStr()), std::string(c.stored) + "pafn12345678.bin");
    }
}

TEST_F(PerformanceAnalyzer, NodeAndMarkerRecordsAreWrittenLittleEndianOnStop) {
    BoundSet set({PerfNode(1500, 7)});
    set.Record(0)->anchorArgument = 0x01020304;
    PerfTypedNode node(nullptr, set.control, set.Record(0), 1500);
    QmxPerformanceAnalyzer analyzer;
    // Backslashes and no final separator: the files still land in the folder.
    analyzer.Start(BackslashDir().c_str(), buffer.data(), kPerfTestBufferBytes);
    ASSERT_TRUE(analyzer.IsActive());
    analyzer.NextFrame();
    analyzer.NextFrame();
    EXPECT_EQ(analyzer.AddNodeTime(&node, 11, -22, 1), 1);
    analyzer.AddMarker(5, 6, 7, 8, 0);
    EXPECT_EQ(analyzer.GetCount(), 2);
    EXPECT_TRUE(Log(0).empty()) << "nothing is written before the buffer fills or recording stops";

    analyzer.Stop();
    EXPECT_FALSE(analyzer.IsActive());
    EXPECT_EQ(analyzer.GetCount(), 0);
    EXPECT_EQ(analyzer.GetLogCounter(), 0);
    EXPECT_EQ(analyzer.GetFrame(), 0);
    const std::vector<uint8_t> log = Log(0);
    ASSERT_EQ(log.size(), 80u);
    const int32_t nodeWords[] = {0, 0, 1, 0, 0x01020304, 1500, 2, 11, -22, 0};
    const int32_t markerWords[] = {0, 1, 0, 5, 6, 0, 2, 7, 8, 0};
    for (size_t w = 0; w < 10; ++w) {
        EXPECT_EQ(PerfWord(log, 0, w * 4), nodeWords[w]) << "node word at " << w * 4;
        EXPECT_EQ(PerfWord(log, 1, w * 4), markerWords[w]) << "marker word at " << w * 4;
    }
    EXPECT_EQ(log[16], 0x04) << "low byte first";
    EXPECT_EQ(node.GetTimingSlot(), 0);

    // Stopped: nothing more is recorded, and a second stop writes no empty file.
    EXPECT_EQ(analyzer.AddNodeTime(&node, 1, 1, 0), 0);
    analyzer.AddMarker(1, 2, 3, 4, 0);
    analyzer.NextFrame();
    EXPECT_EQ(analyzer.GetFrame(), 0);
    analyzer.Stop();
    EXPECT_FALSE(fs::exists(dir / "palog00000001.bin"));
}

TEST_F(PerformanceAnalyzer, FullBufferWritesNumberedLogsAndDeletionWritesTheRest) {
    BoundSet set({PerfNode(1500, 1)});
    PerfTypedNode node(nullptr, set.control, set.Record(0), 1500);
    auto* analyzer = new QmxPerformanceAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    StartInScratch(*analyzer);
    ASSERT_EQ(analyzer->GetCapacity(), 6553);
    for (int32_t i = 1; i < 6553; ++i) ASSERT_EQ(analyzer->AddNodeTime(&node, i, 0, 0), i);
    EXPECT_FALSE(fs::exists(dir / "palog00000000.bin"));
    EXPECT_EQ(analyzer->AddNodeTime(&node, 6553, 0, 0), 0) << "the 6553rd record fills the buffer";
    const std::vector<uint8_t> first = Log(0);
    ASSERT_EQ(first.size(), 6553u * 40u);
    EXPECT_EQ(PerfWord(first, 0, 28), 1);
    EXPECT_EQ(PerfWord(first, 6552, 28), 6553);
    EXPECT_EQ(analyzer->GetCount(), 0);
    EXPECT_EQ(analyzer->GetLogCounter(), 1);

    EXPECT_EQ(analyzer->AddNodeTime(&node, 99, 0, 0), 1);
    delete analyzer;
    const std::vector<uint8_t> second = Log(1);
    ASSERT_EQ(second.size(), 40u);
    EXPECT_EQ(PerfWord(second, 0, 28), 99);
}

TEST_F(PerformanceAnalyzer, LogThatCannotBeCreatedIsDroppedSilently) {
    BoundSet set({PerfNode(1500, 1)});
    PerfTypedNode node(nullptr, set.control, set.Record(0), 1500);
    QmxPerformanceAnalyzer analyzer;
    const std::string missing = (dir / "no" / "such" / "folder").string();
    analyzer.Start(missing.c_str(), buffer.data(), kPerfTestBufferBytes);
    ASSERT_TRUE(analyzer.IsActive());
    EXPECT_EQ(analyzer.AddNodeTime(&node, 1, 2, 0), 1);
    analyzer.WriteLog();
    EXPECT_EQ(analyzer.GetCount(), 0) << "the records go with the buffer reset";
    EXPECT_EQ(analyzer.GetLogCounter(), 1);
    EXPECT_TRUE(analyzer.IsActive());
    EXPECT_EQ(analyzer.AddNodeTime(&node, 1, 2, 0), 1) << "recording goes on";
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(PerformanceAnalyzer, TreesAreNumberedOnceWithOneNameFileEach) {
    // Two trees, each a root record (type 2) with one child; the second child reports first.
    BoundSet set({PerfNode(2, 1), PerfNode(1500, 2), PerfNode(2, 3), PerfNode(1500, 4)});
    PerfTypedNode rootA(nullptr, set.control, set.Record(0), 2);
    auto* childA = new PerfTypedNode(&rootA, set.control, set.Record(1), 1500);
    auto* grandchildA = new PerfTypedNode(childA, set.control, set.Record(1), 1500);
    PerfTypedNode rootB(nullptr, set.control, set.Record(2), 2);
    auto* childB = new PerfTypedNode(&rootB, set.control, set.Record(3), 1500);
    QmxPerformanceAnalyzer analyzer;
    StartInScratch(analyzer);

    analyzer.AddNodeTime(grandchildA, 0, 1, 0);
    analyzer.AddNodeTime(&rootA, 0, 1, 0);
    analyzer.AddNodeTime(childB, 0, 1, 0);
    analyzer.AddNodeTime(childA, 0, 1, 0);
    analyzer.AddNodeTime(&rootB, 0, 1, 0);
    EXPECT_EQ(grandchildA->GetTimingSlot(), 0);
    EXPECT_EQ(rootA.GetTimingSlot(), 0);
    EXPECT_EQ(childA->GetTimingSlot(), 0);
    EXPECT_EQ(childB->GetTimingSlot(), 1);
    EXPECT_EQ(rootB.GetTimingSlot(), 1);
    EXPECT_EQ(analyzer.GetNextTreeNumber(), 2);

    // A number a node already holds is used as it stands.
    childB->SetTimingSlot(40);
    analyzer.AddNodeTime(childB, 0, 1, 0);
    analyzer.Stop();
    const std::vector<uint8_t> log = Log(0);
    ASSERT_EQ(log.size(), 6u * 40u);
    const int32_t trees[] = {0, 0, 1, 0, 1, 40};
    for (size_t r = 0; r < 6; ++r) EXPECT_EQ(PerfWord(log, r, 12), trees[r]) << "record " << r;

    // Each name file holds the tree's name and its terminating zero.
    for (const char* name : {"pafn00000000.bin", "pafn00000001.bin"}) {
        const std::vector<uint8_t> bytes = PerfReadFile(dir / name);
        const std::string expected = rootA.GetTreeName();
        ASSERT_EQ(bytes.size(), expected.size() + 1) << name;
        EXPECT_EQ(bytes.back(), 0) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "pafn00000002.bin"));
}

TEST_F(PerformanceAnalyzer, SkippedTypesAndIncompleteNodesRecordNothing) {
    struct Case {
        uint32_t type;
        bool recorded;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true},   {3, true},    {4, false},
                          {5, false}, {6, false}, {7, false}, {8, true}, {1500, true}};
    BoundSet set({PerfNode(1500, 1)});
    QmxPerformanceAnalyzer analyzer;
    StartInScratch(analyzer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PerfTypedNode node(nullptr, set.control, set.Record(0), c.type);
        const int32_t before = analyzer.GetCount();
        EXPECT_EQ(analyzer.AddNodeTime(&node, 1, 1, 0), c.recorded ? before + 1 : 0);
        EXPECT_EQ(analyzer.GetCount(), c.recorded ? before + 1 : before);
        EXPECT_EQ(node.GetTimingSlot() >= 0, c.recorded) << "skipped nodes get no tree number";
    }

    const int32_t before = analyzer.GetCount();
    PerfTypedNode noRecord(nullptr, set.control, nullptr, 1500);
    PerfTypedNode noControl(nullptr, nullptr, set.Record(0), 1500);
    EXPECT_EQ(analyzer.AddNodeTime(nullptr, 1, 1, 0), 0);
    EXPECT_EQ(analyzer.AddNodeTime(&noRecord, 1, 1, 0), 0);
    EXPECT_EQ(analyzer.AddNodeTime(&noControl, 1, 1, 0), 0);
    EXPECT_EQ(analyzer.GetCount(), before);
    EXPECT_FALSE(fs::exists(dir / "pafn00000004.bin")) << "no tree number was handed out for them";
}

TEST_F(PerformanceAnalyzer, PassesReportDrawsAndFinishSummariesOnlyWhileRecording) {
    BoundSet set({PerfNode(2, 1), PerfNode(1500, 2)});
    PerfTypedNode root(nullptr, set.control, set.Record(0), 2);
    auto* child = new PerfTypedNode(&root, set.control, set.Record(1), 1500);

    // Without an analyser the finish pass clears the nodes' tree numbers.
    child->SetTimingSlot(9);
    Frame(&root);
    EXPECT_EQ(child->GetTimingSlot(), -1);

    ASSERT_TRUE(QmxPerformanceAnalyzer_CreateGlobal());
    QmxPerformanceAnalyzer* analyzer = QmxGetPerformanceAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_EQ(QmxGetActivePerformanceAnalyzer(), nullptr) << "made, never started";
    child->SetTimingSlot(9);
    Frame(&root);
    EXPECT_EQ(child->GetTimingSlot(), -1);
    EXPECT_EQ(analyzer->GetCount(), 0);

    StartInScratch(*analyzer);
    EXPECT_EQ(QmxGetActivePerformanceAnalyzer(), analyzer);
    Frame(&root);
    EXPECT_EQ(analyzer->GetCount(), 4);
    analyzer->Stop();
    const std::vector<uint8_t> log = Log(0);
    ASSERT_EQ(log.size(), 4u * 40u);
    struct Expected {
        int32_t flag;
        int32_t type;
    };
    // The draw pass reports each node, then the finish pass sums each node up.
    const Expected expected[] = {{0, 2}, {0, 1500}, {1, 2}, {1, 1500}};
    for (size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(PerfWord(log, r, 4), QMX_PERF_KIND_NODE);
        EXPECT_EQ(PerfWord(log, r, 8), expected[r].flag);
        EXPECT_EQ(PerfWord(log, r, 12), 0) << "one tree";
        EXPECT_EQ(PerfWord(log, r, 20), expected[r].type);
        EXPECT_GE(PerfWord(log, r, 32), 0);
    }
    EXPECT_EQ(PerfWord(log, 0, 28), 0) << "draw reports carry no update time";
    EXPECT_EQ(PerfWord(log, 2, 28), root.GetUpdateTime());
    EXPECT_EQ(PerfWord(log, 3, 32), child->GetDrawTime());

    QmxPerformanceAnalyzer_DestroyGlobal();
    EXPECT_EQ(QmxGetPerformanceAnalyzer(), nullptr);
    QmxPerformanceAnalyzer_DestroyGlobal();  // nothing left to delete
}

}  // namespace
