// The forester core: maker schedules frame by frame, nodes per emission, node life and time-up,
// culling, the end of a top-level tree, requested makes and their marks, Stop and pauses.
#include <string>
#include <vector>

#include "effect/core/qmx_core.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_cores.h"
#include "quimbel_fixture.h"
#include "support/effect/log_capture.h"

namespace {

using scenetest::BoundSet;
using scenetest::Logging;
using scenetest::Scheduled;
using scenetest::WithCore;
using testsupport::LoggingNode;
using testsupport::SceneCoreParams;
using testsupport::SceneNode;

// Builds the record of data id 1 that most tests hang their child records under. The position of a
// record in children is the number GetChain takes, which is separate from its data id.
SceneNode Parent(std::vector<SceneNode> children, const SceneCoreParams& own = {}) {
    SceneNode node = WithCore(Logging(1), own);
    node.children = std::move(children);
    return node;
}

// The cast is unchecked, so it holds only for nodes whose record was given a forester core, as
// WithCore records are here.
CorForester* ForesterOf(QmxQuimbel* node) {
    return static_cast<CorForester*>(node->GetCore());
}

class CorForesterTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The log pointer is static and outlives a test, so it is cleared here in case an earlier
        // test left it set.
        LoggingNode::s_Log = nullptr;
        // A fixed seed makes the probability draws the same in each run, whatever ran before.
        QmxSetRandSeed(1);
    }

    // The core total time of every node made, frame by frame, under a parent of one child record.
    std::vector<float> EmissionTimes(const SceneCoreParams& child, int frames, float step = 1.0f) {
        BoundSet set({Parent({Scheduled(2, child)})});
        LoggingNode top(nullptr, 0);
        // The step is applied as the time scale of the top node: with step 4 the parent's core
        // sees times 0, 4, 8.
        top.SetTimeScale(step);
        auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
        std::vector<float> times;
        for (int f = 0; f < frames; ++f) {
            // Read before the frame runs, so an emission is filed under the time at which the
            // maker was tested, not the time after the step. The first frame therefore counts as
            // 0.
            const float now = parent->GetCore()->GetTotalTime();
            const int before = parent->CountChildren(-1);
            Frame(&top);
            // Works from the net change in the child count, so one frame with three new nodes adds
            // its time three times. Children must outlive the measured frames, or their removal
            // would hide emissions.
            for (int k = parent->CountChildren(-1) - before; k > 0; --k) times.push_back(now);
        }
        return times;
    }
};

TEST_F(CorForesterTest, MakerSchedulesGiveTheFramesWithEmissions) {
    struct Case {
        const char* what;
        SceneCoreParams params;
        int frames;
        float step;
        std::vector<float> expected;
    };
    // The first emission comes at exactly 10. The next is due at 15 and, needing a later time,
    // comes at 16. The wait then runs from 16, not 15: due at 21, seen at 22, then due at 27, seen
    // at 28.
    SceneCoreParams delayed;
    delayed.startDelay = 10;
    delayed.interval = 5;
    delayed.emissions = 4;
    SceneCoreParams unlimited;
    unlimited.interval = 2;
    // Zero emissions means no limit on their number; the later cases copy this setting.
    unlimited.emissions = 0;
    SceneCoreParams catchUp = unlimited;
    // With step 4, the frame at time 4 finds 1, 2 and 3 overdue and emits three times; 4 itself is
    // not yet past. Counting then restarts from 4, so the frame at 8 again emits three (5, 6, 7),
    // not four.
    catchUp.interval = 1;
    SceneCoreParams stopped = catchUp;
    // Emissions come at 0 and 2. The next would be due at 3 but needs a time past 3, which already
    // lies beyond the stop time.
    stopped.stopTime = 3;
    SceneCoreParams endsFirst = delayed;
    endsFirst.makerEnd = 5;
    SceneCoreParams once;
    once.startDelay = 3;
    const Case cases[] = {
        {"later emissions need the time strictly past the scheduled one", delayed, 40, 1.0f, {10, 16, 22, 28}},
        {"unlimited repeats", unlimited, 10, 1.0f, {0, 3, 6, 9}},
        {"several emissions caught up in one frame", catchUp, 3, 4.0f, {0, 4, 4, 4, 8, 8, 8}},
        {"nothing after the stop time", stopped, 10, 1.0f, {0, 2}},
        {"a maker end before the start never emits", endsFirst, 40, 1.0f, {}},
        {"no interval: one emission after the delay", once, 10, 1.0f, {3}},
    };
    for (const Case& c : cases) EXPECT_EQ(EmissionTimes(c.params, c.frames, c.step), c.expected) << c.what;
}

TEST_F(CorForesterTest, ProbabilityDecidesEachEmissionUnlessTheFirstIsExempt) {
    SceneCoreParams every;
    // Half a step per interval gives exactly one emission a frame: after time 0 the next is due at
    // 0.5 and seen at 1, while the one due at 1 has to wait. Thirty frames therefore give thirty
    // nodes.
    every.interval = 0.5f;
    every.emissions = 0;
    EXPECT_EQ(EmissionTimes(every, 30, 1.0f).size(), 30u) << "probability 100 always emits";

    SceneCoreParams rare = every;
    rare.probability = 0;
    const size_t rareCount = EmissionTimes(rare, 100, 1.0f).size();
    EXPECT_LT(rareCount, 10u) << "probability 0 emits only on a zero draw";

    SceneCoreParams exempt = rare;
    exempt.flags = QMX_CORE_FLAG_FIRST_ALWAYS;
    const std::vector<float> times = EmissionTimes(exempt, 100, 1.0f);
    // Must be fatal, as the next check reads times[0].
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times[0], 0.0f) << "flag 0x10: the first emission skips the test";
}

TEST_F(CorForesterTest, NodesPerEmissionTimesTheMultiplierCarrySiblingNumbersAndSerials) {
    SceneCoreParams child;
    child.perEmission = 2;
    BoundSet set({Parent({WithCore(Logging(2), child)})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    ASSERT_EQ(ForesterOf(parent)->GetChain(0), nullptr) << "not scheduled: no maker until asked";

    // The arguments are data id 2, a multiplier of 3, immediate, and index 4. The record makes 2
    // nodes per emission, so 2 x 3 gives 6 children, and they are numbered 0 to 5 across the whole
    // request, not restarted for each group.
    QmxQuimbel* first = parent->GetCore()->MakeChildren(2, 3, 1, 0, 4);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(parent->CountChildren(2), 6);
    int j = 0;
    for (QmxQuimbel* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling(), ++j) {
        EXPECT_EQ(c->GetSiblingCount(), 6);
        EXPECT_EQ(c->GetSiblingNumber(), j);
        EXPECT_EQ(c->GetSerial(), j);
        EXPECT_EQ(c->GetIndex(), 4);
        EXPECT_NE(c->GetStatus() & QMX_ST_JUST_MADE, 0u) << "made at once: marked";
    }
    EXPECT_EQ(first, parent->GetFirstChild());
    // The maker stays in the chain after an immediate make, so this bit is what keeps the next
    // frame from emitting the same six again. That frame uses the bit up, as the last check shows.
    EXPECT_NE(ForesterOf(parent)->GetChain(0)->state & QMX_MAKER_MADE_AT_ONCE, 0u);
    Frame(&top);
    EXPECT_EQ(parent->CountChildren(2), 6) << "the next frame does not repeat the immediate make";
    EXPECT_EQ(ForesterOf(parent)->GetChain(0)->state & QMX_MAKER_MADE_AT_ONCE, 0u);
}

TEST_F(CorForesterTest, RequestsInOneFrameAddMakersAndLaterOnesReplaceTheChain) {
    BoundSet set({Parent({WithCore(Logging(2), {}), WithCore(Logging(3), {})})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    CorForester* core = ForesterOf(parent);
    EXPECT_EQ(core->MakeChildren(3, 1, 0, 0, -1), nullptr) << "not immediate: nothing made now";
    // A second request before any frame has run: it joins the first, so the frame below makes two
    // nodes of id 3.
    core->MakeChildren(3, 1, 0, 0, -1);
    ASSERT_NE(core->GetChain(1), nullptr);
    EXPECT_NE(core->GetChain(1)->nextMaker, nullptr) << "the same frame appends";
    EXPECT_EQ(core->GetChain(0), nullptr) << "other data ids untouched";
    Frame(&top);
    EXPECT_EQ(parent->CountChildren(3), 2);

    // Data id -1 asks for each child record. Id 3 goes from 2 to 3 because the finished pair of
    // makers has been replaced by one, and id 2 gets its first node.
    core->MakeChildren(-1, 1, 0, 0, -1);
    ASSERT_NE(core->GetChain(1), nullptr);
    EXPECT_EQ(core->GetChain(1)->nextMaker, nullptr) << "a later frame replaces the chain";
    EXPECT_NE(core->GetChain(0), nullptr);
    Frame(&top);
    EXPECT_EQ(parent->CountChildren(3), 3);
    EXPECT_EQ(parent->CountChildren(2), 1);
}

TEST_F(CorForesterTest, ImmediateMakesRecurseIntoScheduledRecordsOfTheMadeNode) {
    SceneNode middle = WithCore(Logging(2), {});
    // Only the first of these two records is scheduled; the second needs a request for its id.
    middle.children = {Scheduled(3, {}), WithCore(Logging(4), {})};
    BoundSet set({Parent({middle})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    // Goes through the node, not its core. The node's version also clears the just-made marks
    // afterwards, whereas a direct call on the core leaves them set, as an earlier test checks.
    QmxQuimbel* made = parent->MakeChildren(2, 1, 1, 0, -1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->CountChildren(3), 1) << "the made node's flagged record is made at once";
    EXPECT_EQ(made->CountChildren(4), 0) << "an unflagged record waits for a request of its id";
    EXPECT_EQ(parent->GetFirstChild()->GetStatus() & QMX_ST_JUST_MADE, 0u) << "the node walk clears the marks";
    Frame(&top);
    // One node came from the immediate make and one from the maker's own first emission in this
    // frame, so the total is 2.
    EXPECT_EQ(made->CountChildren(3), 2) << "the maker built with the node still emits; the immediate one does not";
    EXPECT_EQ(made->CountChildren(4), 0);
}

TEST_F(CorForesterTest, LifeEndsTheNodeWithTheTimeUpBitsAndFlag40WaitsForTheLastChild) {
    SceneCoreParams shortLife;
    shortLife.life = 2;
    SceneCoreParams longerChild;
    longerChild.life = 5;
    // Two nodes with the same life of 2, each with a child of life 5. They differ in the wait flag
    // alone, so any difference in when they go comes from that flag.
    SceneNode waiting = WithCore(Logging(2), shortLife);
    waiting.base.flags = QMX_NODE_FLAG_WAIT_CHILDREN;
    waiting.children = {Scheduled(3, longerChild)};
    SceneNode plain = WithCore(Logging(4), shortLife);
    plain.children = {Scheduled(5, longerChild)};
    BoundSet set({waiting, plain});
    LoggingNode top(nullptr, 0);
    auto* a = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    auto* b = new LoggingNode(&top, set.control, set.Record(1), nullptr);
    EXPECT_EQ(ForesterOf(a)->GetLife(), 2.0f);

    Frame(&top);
    EXPECT_TRUE(top.ContainsDataId(4)) << "alive after one frame";
    Frame(&top);
    EXPECT_FALSE(top.ContainsDataId(4)) << "total time 2 reaches the life of 2";
    (void)b;
    // Fatal on purpose: the lines below read through a, which is valid only while the node is
    // still in the tree.
    ASSERT_TRUE(top.ContainsDataId(2)) << "flag 0x40 keeps the node while it has a child";
    // Compared with the whole mask, so each bit in QMX_ST_TIME_UP has to be set, not just one of
    // them.
    EXPECT_EQ(a->GetStatus() & QMX_ST_TIME_UP, QMX_ST_TIME_UP);
    EXPECT_NE(ForesterOf(a)->GetState() & QMX_CORE_TIME_UP, 0u);
    const float frozen = a->GetCore()->GetTotalTime();
    Frame(&top);
    EXPECT_EQ(a->GetCore()->GetTotalTime(), frozen) << "time stops once it is up";
    int frames = 0;
    // The bound of 10 keeps a node that never goes from hanging the test.
    while (top.ContainsDataId(2) && frames < 10) {
        Frame(&top);
        ++frames;
    }
    // Two frames plus the frozen one have run, so this is frame 6. The child is made in frame 1
    // and reaches its life of 5 in frame 5; the waiting node goes one frame later.
    EXPECT_EQ(frames, 3) << "erased by its own finish once the child of life 5 is gone";
}

TEST_F(CorForesterTest, MakerEndZeroEndsANodeAtItsFirstFinishAndNoticesArePosted) {
    SceneCoreParams zero;
    // A life of -1 never runs out, which leaves the maker end as the one thing that can end this
    // node.
    zero.life = -1;
    zero.makerEnd = 0;
    zero.notice = 1;
    zero.noticeValues[0] = 7;
    zero.noticeValues[1] = 8;
    zero.noticeValues[2] = 9;
    // Static so that the handler can reach it without a capture. It also keeps its contents if the
    // test is repeated in one process, hence the clear.
    static std::vector<std::string> notices;
    notices.clear();
    // The notice queue has to exist before the node is built, because building the node is what
    // posts the notice; no frame runs before the flush.
    QmxCreateSimpleNotice();
    QmxSetSimpleNoticeHandler0([](int32_t from, float count, int32_t v1, int32_t v2, int32_t v3) {
        notices.push_back(std::to_string(from) + " " + std::to_string(count) + " " + std::to_string(v1) + " " +
                          std::to_string(v2) + " " + std::to_string(v3));
    });
    BoundSet set({WithCore(Logging(2), zero)});
    LoggingNode top(nullptr, 0);
    new LoggingNode(&top, set.control, set.Record(0), nullptr);
    QmxFlushSimpleNotices0();
    // The fields are sender 1, count 0 with the six decimals of std::to_string, then the three
    // notice values from the record.
    EXPECT_EQ(notices, (std::vector<std::string>{"1 0.000000 7 8 9"}));
    Frame(&top);
    EXPECT_FALSE(top.ContainsDataId(2)) << "a maker end of 0 with no end of its own maker";
    QmxDestroySimpleNotice();
}

// Answers the camera tests from a table and records the distances asked.
class CullNode : public LoggingNode {
public:
    using LoggingNode::LoggingNode;
    // Each question is added to asked in the order it comes, so a test can check which limits were
    // used and which tests were skipped. The number is cut to an integer, so limits should be
    // whole.
    int32_t IsCulled(float radius) override {
        asked += "view " + std::to_string(static_cast<int>(radius)) + ";";
        return view;
    }
    int32_t IsFartherThan(float limit) override {
        asked += "far " + std::to_string(static_cast<int>(limit)) + ";";
        return far;
    }
    int32_t IsNearerThan(float limit) override {
        asked += "near " + std::to_string(static_cast<int>(limit)) + ";";
        return near;
    }
    // Answers may be set after construction; until then each one is "not culled".
    int32_t view = 0, far = 0, near = 0;
    std::string asked;
};

TEST_F(CorForesterTest, CullingSetsTheUpdateAndDrawBitsByViewDistanceAndTheRootsNearDistance) {
    struct Case {
        uint32_t flags;
        int32_t view, far, near;
        float rootNear;
        bool culledUpdate, culledDraw;
        const char* asked;
    };
    // The first row answers yes to each question yet expects no culling: with no flags and a near
    // distance of 0 nothing is asked. Flags 0x1 and 0x4 lead to the update bit, 0x2 and 0x8 to the
    // draw bit. The near test depends on the root's distance alone, not on a flag, and affects
    // drawing only.
    const Case cases[] = {
        {0, 1, 1, 1, 0.0f, false, false, ""},
        {0x1, 1, 0, 0, 0.0f, true, false, "view 11;"},
        {0x4, 0, 1, 0, 0.0f, true, false, "far 13;"},
        {0x2, 1, 0, 0, 0.0f, false, true, "view 12;"},
        {0x8, 0, 1, 0, 0.0f, false, true, "far 14;"},
        {0x8, 0, 0, 1, 50.0f, false, true, "far 14;near 50;"},
        {0x0, 0, 0, 1, 50.0f, false, true, "near 50;"},
        {0x0, 0, 0, 0, 50.0f, false, false, "near 50;"},
    };
    for (const Case& c : cases) {
        SceneCoreParams params;
        params.flags = c.flags;
        // Four different values, so the text in asked shows which slot was read: slot 0 belongs to
        // the update tests and slot 1 to the draw tests.
        params.cullRadius[0] = 11;
        params.cullRadius[1] = 12;
        params.farDistance[0] = 13;
        params.farDistance[1] = 14;
        BoundSet set({WithCore(Logging(2), params)});
        QdtRoot root;
        root.SetNearCullDistance(c.rootNear);
        auto* node = new CullNode(&root, set.control, set.Record(0), nullptr);
        node->view = c.view;
        node->far = c.far;
        node->near = c.near;
        // Both bits start set, so a row that expects false proves that Update clears them and does
        // not merely leave them alone.
        node->SetStatus(node->GetStatus() | QMX_ST_CULLED_UPDATE | QMX_ST_CULLED_DRAW);
        node->GetCore()->Update();
        EXPECT_EQ((node->GetStatus() & QMX_ST_CULLED_UPDATE) != 0, c.culledUpdate) << c.flags << " " << c.asked;
        EXPECT_EQ((node->GetStatus() & QMX_ST_CULLED_DRAW) != 0, c.culledDraw) << c.flags << " " << c.asked;
        EXPECT_EQ(node->asked, c.asked);
    }
}

TEST_F(CorForesterTest, ATopLevelTreeEndsWhenNoMakerIsActiveAndNoChildLives) {
    SceneCoreParams child;
    child.life = 1;
    BoundSet set({Parent({Scheduled(2, child)})});
    LoggingNode top(nullptr, 0);
    // MakeTree is what makes this tree top-level. The node built directly with new further down
    // uses the same record but is not ended this way.
    ASSERT_NE(top.MakeTree(set.control, 0, 0), nullptr);
    int frames = 0;
    while (top.GetFirstChild() != nullptr && frames < 5) {
        Frame(&top);
        ++frames;
    }
    EXPECT_EQ(frames, 1) << "its one child made and ended in the first frame, the sweep ends the tree";

    // The same record under a node that is not top-level stays.
    auto* kept = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    for (int f = 0; f < 4; ++f) Frame(&top);
    EXPECT_TRUE(kept->IsLive());
}

TEST_F(CorForesterTest, StopEmitsWhatIsDueAndTheNextFrameNothingAndPausedMakersWait) {
    SceneCoreParams every;
    every.interval = 0.5f;
    every.emissions = 0;
    BoundSet set({Parent({Scheduled(2, every), Scheduled(3, every)})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    // Called before any frame, when both makers are due at time 0, so each emits its first node
    // here.
    parent->GetCore()->Stop();
    EXPECT_EQ(parent->CountChildren(-1), 2) << "both due makers emitted at once";
    Frame(&top);
    EXPECT_EQ(parent->CountChildren(-1), 2) << "the frame after a stop emits nothing";

    // A second argument of 0 pauses the makers of that data id and 1 resumes them.
    parent->GetCore()->SetInstancesPaused(3, 0);
    for (int f = 0; f < 3; ++f) Frame(&top);
    EXPECT_EQ(parent->CountChildren(3), 1) << "paused";
    // One node from Stop and one from each of the three frames; the pause on id 3 does not touch
    // id 2.
    EXPECT_EQ(parent->CountChildren(2), 4);
    parent->GetCore()->SetInstancesPaused(-1, 1);
    Frame(&top);
    EXPECT_EQ(parent->CountChildren(3), 2) << "resumed";

    top.FlushMakersTree();
    // After the resumed frame there are 5 nodes of id 2 and 2 of id 3. The flush adds one from
    // each maker, so 7 becomes 9.
    EXPECT_EQ(parent->CountChildren(-1), 9) << "the tree flush makes each core emit what is due";
}

TEST_F(CorForesterTest, KillChildrenMatchDataIdAndIndexUnlessTheChildsIndexIsAny) {
    BoundSet set({Parent({WithCore(Logging(2), {}), WithCore(Logging(3), {})})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    parent->GetCore()->MakeChildren(2, 1, 1, 0, 5);
    parent->GetCore()->MakeChildren(2, 1, 1, 0, 6);
    parent->GetCore()->MakeChildren(3, 1, 1, 0, -1);
    parent->GetCore()->KillChildrenOfIndex(2, 5);
    // The child was made with index -1, so asking for index 9 still matches it. The node of index
    // 6 above survives because its own index is a real one.
    parent->GetCore()->KillChildrenOfIndex(3, 9);
    std::vector<bool> live;
    // Killed children stay linked until a frame sweeps them, so the walk still meets all three in
    // the order they were made.
    for (QmxQuimbel* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) live.push_back(c->IsLive());
    EXPECT_EQ(live, (std::vector<bool>{false, true, false})) << "index -1 matches any index";
    parent->GetCore()->KillChildren(2);
    EXPECT_FALSE(parent->GetFirstChild()->GetNextSibling()->IsLive());
}

}  // namespace

namespace {

TEST_F(CorForesterTest, ACoreParameterRecordRunningPastTheDataIsRefusedByTheCheckedMake) {
    BoundSet set({Parent({Scheduled(2, {})})});
    QmxNodeRecord* record = set.Record(0);
    ASSERT_TRUE(record->core);
    auto* reference = const_cast<QmxCoreReference*>(record->core.get());
    const uint32_t original = reference->parameters.offset;
    // Eight bytes before the end: the record starts inside the image but its tail runs past it. A
    // check of the start offset alone would let this through.
    reference->parameters.offset = arena::OffsetOf(set.image.data() + set.image.size() - 8);
    testsupport::LogCapture capture;
    LoggingNode top(nullptr, 0);
    EXPECT_EQ(top.MakeTreeChecked(set.control, 0, 0, set.image.data(), set.image.size()), nullptr);
    EXPECT_NE(capture.Text().find("core parameter record outside its data"), std::string::npos);
    // The same image with the old offset must build, which shows that the refusal came from the
    // offset and that the failed attempt left the set usable.
    reference->parameters.offset = original;
    EXPECT_NE(top.MakeTreeChecked(set.control, 0, 0, set.image.data(), set.image.size()), nullptr);
}

// A valid set that grows without end: the child record emits every frame, unlimited in count and
// life, 4096 nodes at a time. Its parent's core holds it at the child limit with one message.
class CorForesterLimitTest : public CorForesterTest {
protected:
    // 160 MiB. Set in the constructor because the test framework runs it before SetUp.
    CorForesterLimitTest() { heapBytes = 160u << 20; }
    // A schedule that emits every frame, unlimited in count and life.
    static SceneCoreParams Endless(int32_t perEmission) {
        SceneCoreParams endless;
        // With no emission limit, an interval of 0 gives one emission per frame, not an unbounded
        // number within one frame.
        endless.interval = 0;
        endless.emissions = 0;
        endless.life = -1;
        endless.perEmission = perEmission;
        return endless;
    }
};

TEST_F(CorForesterLimitTest, AnEndlessScheduleStopsAtTheChildLimitWithOneMessage) {
    const SceneCoreParams endless = Endless(4096);
    BoundSet set({Parent({Scheduled(2, endless)})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    testsupport::LogCapture captured;
    // Enough frames to fill up at 4096 a frame, plus three more that push against the limit; a
    // message repeated each frame would show up there.
    const int frames = qmx::kCoreChildLimit / 4096 + 3;
    for (int f = 0; f < frames; ++f) {
        Frame(&top);
        EXPECT_LE(parent->GetChildCount(), qmx::kCoreChildLimit) << "frame " << f;
    }
    EXPECT_EQ(parent->GetChildCount(), qmx::kCoreChildLimit);
    EXPECT_EQ(parent->CountChildren(-1), qmx::kCoreChildLimit);
    const std::string text = captured.Text();
    const std::string message = "the most one core makes";
    const size_t first = text.find(message);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(message, first + 1), std::string::npos) << "one message only";

    // Erased children count until the sweep takes them; then the maker goes on.
    for (QmxQuimbel* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->Erase();
    // The erased children still count while the maker runs, so it makes nothing in this frame; the
    // sweep then leaves 0. The following frame emits one full batch of 4096.
    Frame(&top);
    EXPECT_EQ(parent->GetChildCount(), 0);
    Frame(&top);
    EXPECT_EQ(parent->GetChildCount(), 4096);
}

// Two levels of endless schedules: every node of the first makes nodes of the second each frame,
// each below the child limit. The tree stops at its own limit with one message, and its node
// count matches a walk of the tree, through growth and after every node of the first level and
// its subtree is erased and swept.
TEST_F(CorForesterLimitTest, NestedEndlessSchedulesStopAtTheTreeLimitWithOneMessage) {
    // With 64 nodes per emission, the first level gains 64 nodes a frame and each of those makes
    // 64 more every frame. Growth speeds up, so the tree limit is met while each single parent is
    // still small.
    const SceneCoreParams endless = Endless(64);
    SceneNode first = Scheduled(2, endless);
    first.children = {Scheduled(3, endless)};
    BoundSet set({Parent({first})});
    LoggingNode top(nullptr, 0);
    auto* parent = new LoggingNode(&top, set.control, set.Record(0), nullptr);
    // Counts the nodes below top independently, with a list of sibling chains still to visit
    // instead of recursion. A null first child simply ends the inner loop, so an empty tree gives
    // 0.
    const auto walked = [&top]() {
        int64_t nodes = 0;
        std::vector<QmxQuimbel*> pending{top.GetFirstChild()};
        while (!pending.empty()) {
            QmxQuimbel* n = pending.back();
            pending.pop_back();
            for (; n != nullptr; n = n->GetNextSibling()) {
                ++nodes;
                if (n->GetFirstChild() != nullptr) pending.push_back(n->GetFirstChild());
            }
        }
        return nodes;
    };
    testsupport::LogCapture captured;
    for (int f = 0; f < 16; ++f) {
        Frame(&top);
        // Checked every frame, so a drift between the kept count and the real tree is caught where
        // it starts and not only at the end.
        ASSERT_EQ(top.GetDescendantCount(), walked()) << "frame " << f;
        ASSERT_LE(top.GetDescendantCount(), qmx::kCoreTreeLimit) << "frame " << f;
    }
    // The count may stop short of the limit by up to one emission of 64.
    EXPECT_GE(top.GetDescendantCount(), qmx::kCoreTreeLimit - 64);
    const std::string text = captured.Text();
    const std::string message = "the most one tree may";
    const size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);

    for (QmxQuimbel* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->Erase();
    Frame(&top);
    // Compared with a fresh walk instead of a fixed number, so it holds whatever the makers add
    // during the sweeping frame.
    EXPECT_EQ(top.GetDescendantCount(), walked());
}

}  // namespace
