// MomScript: the script comes from the script or the chunk essence, runs on its own kernel with
// the node functions (or on the shared one), marks the frames in which it moved the node, and
// carries out its end commands once when it ends.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effect/behaviour/mom_script.h"
#include "effect/core/qmx_kernel.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"
#include "support/effect/behaviour_fixture.h"
#include "support/effect/node_test_doubles.h"
#include "support/effect/vxl_assembler.h"
#include "support/effect/tool_link_rig.h"
#include "effect/scene/qdt_root.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/vm/qmx_script_debug_server.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomPtr;
using testsupport::MomSetDesc;
using testsupport::SceneEssence;
using testsupport::VxlAssembler;
using testsupport::VxlNativeCallCode;

// Builds an image with the single module main, which is all a behaviour's script needs here.
std::vector<uint8_t> ImageOf(const std::string& code) {
    VxlAssembler a;
    a.Module("main", 0);
    a.Code(code);
    return a.Build();
}

// Moves the node once, then waits three runs and ends.
const std::string kMoveOnce = VxlNativeCallCode(QDT_FN_TRANSLATE, {"PUSH_FLOAT f=1", "PUSH_FLOAT f=2", "PUSH_FLOAT f=3"}) +
                              "; CLEAR; PUSH_IMM 1; WAIT; PUSH_IMM 1; WAIT; PUSH_IMM 1; WAIT; RETURN";

// One end command, with its fields in the order in which Commands writes them.
struct EndCommand {
    int32_t code, mode, valueType, id, value1, value2;
    float floatValue;
};

// The words are written in the record's order, which is not that of the parameters: command
// pointer, command count, shared, runEnd, item. A count above 0 makes the block point to one named
// cmds, so the caller must supply that block as well, with at least that many commands.
MomBlock ScriptParams(uint32_t shared, uint32_t runEnd, int32_t commands, uint32_t item = 0) {
    return MomBlock("ms").Ptr(commands > 0 ? "cmds" : "").Int(commands).Int(static_cast<int32_t>(shared))
        .Int(static_cast<int32_t>(runEnd)).Int(static_cast<int32_t>(item));
}

// Writes seven values per command and no count; the count travels in ScriptParams and has to agree
// with the list given here.
MomBlock Commands(const std::vector<EndCommand>& commands) {
    MomBlock block("cmds");
    for (const EndCommand& c : commands)
        block.Int(c.code).Int(c.mode).Int(c.valueType).Int(c.id).Int(c.value1).Int(c.value2).Float(c.floatValue);
    return block;
}

class MomScriptTest : public BehaviourTest {
protected:
    // A script behaviour whose image sits in the node's script essence.
    MomPtr MakeWithScript(const std::vector<uint8_t>& image, MomBlock params, std::vector<MomBlock> extra = {}) {
        // Blocks find each other by name: the behaviour refers to ms, the essence to scr, and scr
        // points to image. A test that needs more, such as cmds, passes it in extra.
        extra.push_back(std::move(params));
        extra.push_back(MomBlock("scr").Ptr("image"));
        extra.push_back(MomBlock("image").Bytes(image));
        return MakeAlone(MomScript::kTypeId, "ms", extra, {SceneEssence{900, {}, "scr"}});
    }
    // Compares exactly, without tolerance, because a frame without a move must give a true
    // identity and not the rest of some arithmetic.
    static bool IsIdentity(const QmxMatrix& m) {
        const QmxMatrix identity = testsupport::MomIdentity();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (m.m[r][c] != identity.m[r][c]) return false;
        return true;
    }
    void TearDown() override {
        // Runs after every test, also when no script system was created or when a failed assertion
        // ended the test early, so that no system carries over into the next one.
        QmxScriptSystem::Destroy();
        BehaviourTest::TearDown();
    }
};

// With shared at 0 the behaviour brings its own kernel. The script moves the node in its first run
// and then only waits, so flag and output matrix must show the move in frame 1 and go back to 0
// and identity in frames 2 and 3.
TEST_F(MomScriptTest, APrivateKernelServesTheNodeFunctionsAndTheFlagMarksTheMovingFrame) {
    MomPtr behaviour = MakeWithScript(ImageOf(kMoveOnce), ScriptParams(0, 0, 0));
    ASSERT_NE(behaviour, nullptr);
    ASSERT_FALSE(behaviour->IsFailed()) << Logged();
    EXPECT_EQ(behaviour->GetType(), 1100u);
    EXPECT_EQ(behaviour->GetTag(), VoMakeTag("MSCR"));
    auto* script = static_cast<MomScript*>(behaviour.get());
    ASSERT_NE(script->GetPrivateKernel(), nullptr);
    EXPECT_EQ(script->GetScript()->GetNode(), Node());

    const testsupport::MomApplied first = Step(behaviour.get());
    EXPECT_EQ(first.flag, 1);
    EXPECT_FLOAT_EQ(first.output.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(first.output.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(first.output.m[3][2], 3.0f);
    EXPECT_FLOAT_EQ(first.world.m[3][2], 3.0f) << "the world matrix moved too";
    // The behaviour's matrix is on the node only while the script runs. Afterwards pointer and
    // mark are both taken back, so a later frame cannot count an old move again.
    EXPECT_EQ(Node()->GetStatus() & QMX_ST_SCRIPT_MATRIX_WRITTEN, 0u);
    EXPECT_EQ(Node()->GetScriptMatrix(), nullptr);
    for (int frame = 2; frame <= 3; ++frame) {
        const testsupport::MomApplied later = Step(behaviour.get());
        EXPECT_EQ(later.flag, 0) << frame;
        EXPECT_TRUE(IsIdentity(later.output)) << frame;
        EXPECT_FALSE(behaviour->IsFinished());
    }
    // Each of the three waits ends one run, so the RETURN is reached in the fourth.
    Step(behaviour.get());
    EXPECT_TRUE(behaviour->IsFinished());
}

// The same script, but played through the node's own pass instead of single steps, to see the move
// arrive in the local matrix.
TEST_F(MomScriptTest, TheBehaviourPassMovesTheLocalMatrixOnlyInThatFrame) {
    MomSetDesc desc;
    desc.behaviours = {testsupport::MomRef(MomScript::kTypeId, "ms")};
    desc.essences = {SceneEssence{900, {}, "scr"}};
    desc.blocks = {ScriptParams(0, 0, 0), MomBlock("scr").Ptr("image"), MomBlock("image").Bytes(ImageOf(kMoveOnce))};
    ASSERT_TRUE(Play(desc)) << Logged();
    // Sampled before the first Frame too, since Play may already have run the frame with the move.
    std::vector<float> z = {Node()->GetLocalMatrix()->m[3][2]};
    for (int frame = 0; frame < 5; ++frame) {
        Frame();
        z.push_back(Node()->GetLocalMatrix()->m[3][2]);
    }
    int moved = 0;
    // A z of 3 counts 1 and 0 counts nothing, while any other value adds 100. A sum of 1 therefore
    // means one moved frame and no half-moved or doubled one.
    for (float value : z) moved += value == 3.0f ? 1 : value == 0.0f ? 0 : 100;
    EXPECT_EQ(moved, 1) << "one frame with the move, identity in the others";
}

// The script returns at once, so the first step is also the ending run. With runEnd at 1 both
// signals arrive in that step; with 0 the commands are in the record but are not carried out.
TEST_F(MomScriptTest, EndCommandsRunOnceInTheEndingRun) {
    testsupport::SignalTarget counter;
    ASSERT_NE(g_QmxKernelEnv, nullptr);
    g_QmxKernelEnv->Register(&counter);
    struct Case {
        uint32_t runEnd;
        std::vector<int32_t> received;
    };
    for (const Case& c : {Case{1, {31, 32}}, Case{0, {}}}) {
        counter.received.clear();
        MomPtr behaviour = MakeWithScript(ImageOf("RETURN"), ScriptParams(0, c.runEnd, 2),
                                          {Commands({{QMX_CMD_SIGNAL, 0, 0, 31, 0, 0, 0.0f},
                                                     {QMX_CMD_SIGNAL, 0, 0, 32, 0, 0, 0.0f}})});
        ASSERT_NE(behaviour, nullptr);
        ASSERT_FALSE(behaviour->IsFailed()) << Logged();
        Step(behaviour.get());
        EXPECT_EQ(counter.received, c.received) << "in the first frame, in order";
        EXPECT_TRUE(behaviour->IsFinished());
        // Steps after the end must not send the signals a second time.
        for (int i = 0; i < 3; ++i) Step(behaviour.get());
        EXPECT_EQ(counter.received, c.received) << "never again";
    }
    // counter is a local and must be off the environment's list before it is destroyed.
    g_QmxKernelEnv->Unregister(&counter);
}

// With shared at 1 the behaviour makes no kernel of its own. As long as no script system exists it
// waits: the program counter stays at 0 and the behaviour neither fails nor finishes.
TEST_F(MomScriptTest, TheSharedKernelRunsOnlyWithAScriptSystem) {
    const std::string code = VxlNativeCallCode(VXL_FN_PARAM_SET, {"PUSH_IMM 3", "PUSH_IMM 42"}) +
                             "; CLEAR; PUSH_IMM 1; WAIT; RETURN";
    MomPtr without = MakeWithScript(ImageOf(code), ScriptParams(1, 0, 0));
    ASSERT_NE(without, nullptr);
    ASSERT_FALSE(without->IsFailed()) << Logged();
    auto* script = static_cast<MomScript*>(without.get());
    EXPECT_EQ(script->GetPrivateKernel(), nullptr);
    for (int i = 0; i < 5; ++i) Step(without.get());
    EXPECT_FALSE(without->IsFinished()) << "without a system the script never runs";
    EXPECT_EQ(script->GetScript()->GetPc(), 0u);

    // Created only now, so that the first behaviour had its steps without a system.
    ASSERT_EQ(QmxScriptSystem::Create(), 1);
    MomPtr with = MakeWithScript(ImageOf(code), ScriptParams(1, 0, 0));
    ASSERT_NE(with, nullptr);
    Step(with.get());
    // The value is read from the system's kernel, which shows that the script ran there. Its one
    // wait puts the end into the second step.
    EXPECT_EQ(QmxScriptSystem::GetKernel()->GetParam(3)->GetInt(), 42) << "the shared kernel's parameters";
    EXPECT_FALSE(with->IsFinished());
    Step(with.get());
    EXPECT_TRUE(with->IsFinished());
}

// Here the image comes from a resource through the chunk essence, and the record's item number
// chooses among the essence's entries. There is one entry, so item 0 works and item 1 fails the
// construction.
TEST_F(MomScriptTest, TheChunkEssenceGivesTheImageOfTheRecordsItem) {
    const std::vector<uint8_t> image = ImageOf("PUSH_IMM 1; WAIT; RETURN");
    for (uint32_t item : {0u, 1u}) {
        MomSetDesc desc;
        desc.resources = {{"s", "s.vsc", image}};
        desc.behaviours = {testsupport::MomRef(MomScript::kTypeId, "ms")};
        // A start this far off keeps the set's own behaviour from running, so the one made by hand
        // below is the only one at work.
        desc.behaviours[0].start = 1e9f;
        desc.essences = {SceneEssence{700, {{0, 7}}, ""}};
        desc.blocks = {ScriptParams(0, 0, 0, item)};
        ASSERT_TRUE(Play(desc)) << Logged();
        MomPtr behaviour = Make(0);
        ASSERT_NE(behaviour, nullptr);
        if (item == 1) {
            EXPECT_TRUE(behaviour->IsFailed()) << "the chunk essence has one item";
            continue;
        }
        ASSERT_FALSE(behaviour->IsFailed()) << Logged();
        Step(behaviour.get());
        Step(behaviour.get());
        EXPECT_TRUE(behaviour->IsFinished());
    }
}

// Three ways to fail: no record, no essence that holds an image, and an image the script refuses.
// The last two must also say so in the log.
TEST_F(MomScriptTest, ConstructionFailsWithoutRecordOrImageOrWithARefusedImage) {
    // Made first for its side effect: it sets up the node, with a usable script essence, that the
    // next construction borrows. Only the record is then missing.
    MomPtr any = MakeWithScript(ImageOf("RETURN"), ScriptParams(0, 0, 0));
    ASSERT_NE(any, nullptr);
    MomScript noRecord(Node(), nullptr, Node()->GetEssences(), Node()->GetEssenceCount());
    EXPECT_TRUE(noRecord.IsFailed());

    MomPtr noImage = MakeAlone(MomScript::kTypeId, "ms", {ScriptParams(0, 0, 0)});
    ASSERT_NE(noImage, nullptr);
    EXPECT_TRUE(noImage->IsFailed());
    EXPECT_NE(Logged().find("script image"), std::string::npos) << Logged();

    VxlAssembler bad;
    bad.Module("main", 0);
    bad.Code("RETURN");
    bad.Damage(testsupport::VxlDamage::SectionPastEnd);
    MomPtr refused = MakeWithScript(bad.Build(), ScriptParams(0, 0, 0));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->IsFailed());
    EXPECT_NE(Logged().find("refused"), std::string::npos) << Logged();
    // The script is a bare RETURN and would finish in the first step if it were applied, so
    // staying unfinished shows that it is not run.
    for (int i = 0; i < 2; ++i) Step(refused.get());
    EXPECT_FALSE(refused->IsFinished()) << "a failed behaviour is never applied";
}

// The set contains a script, an end command and the pointers between their blocks, so that damage
// can strike any of them.
TEST_F(MomScriptTest, DamagedSetsAreRefusedOrPlayedWithoutHarm) {
    MomSetDesc desc;
    desc.behaviours = {testsupport::MomRef(MomScript::kTypeId, "ms")};
    desc.essences = {SceneEssence{900, {}, "scr"}};
    desc.blocks = {ScriptParams(0, 1, 1), Commands({{QMX_CMD_SIGNAL, 0, 0, 5, 0, 0, 0.0f}}),
                   MomBlock("scr").Ptr("image"), MomBlock("image").Bytes(ImageOf(kMoveOnce))};
    // The undamaged set must play first; otherwise refused copies would say nothing about the
    // damage.
    const std::vector<uint8_t> valid = testsupport::MomSetBytes(desc);
    ASSERT_TRUE(PlayBytes(valid));
    const int played = PlayDamagedCopies(valid, 0x5C41u);
    EXPECT_GT(played, 0);
    // Together with the line above this asks that some copies get through and that not all 300 do,
    // so that both outcomes are really exercised.
    EXPECT_LT(played, 300);
}

// Two trees named "alpha" and "beta" in the node table's name table, each a root whose scheduled
// node runs its image in a script behaviour on its own kernel.
std::vector<uint8_t> TwoNamedScriptTrees(const std::vector<uint8_t>& alphaImage, const std::vector<uint8_t>& betaImage) {
    using namespace testsupport;
    // Builds one tree. script is the name of the block its essence points to, which is how alpha
    // and beta run different images while sharing the parameter block ms.
    auto tree = [](const char* name, const std::string& script) {
        SceneNode node;
        node.type = kLoggingNodeType;
        node.base.dataId = 2;
        node.base.flags = QMX_NODE_FLAG_SCHEDULED;
        node.base.coreType = 2;
        node.base.coreParams = SceneCoreParams{}.Words();
        node.base.lists = {SceneMomList{}};
        node.base.lists[0].refs = {testsupport::MomRef(MomScript::kTypeId, "ms")};
        node.essences = {SceneEssence{900, {}, script}};
        SceneNode root;
        root.base.dataId = 1;
        root.base.coreType = 4;
        root.base.coreParams = SceneCoreParams{}.SetEndMode(0).Words();
        // The node is copied into the root here, so it has to be complete by now.
        root.children = {node};
        root.treeName = name;
        return root;
    };
    ChunkFileWriter writer(16);
    // table refers into the writer, so the blocks must be added to its body before Bytes() is
    // called.
    ChunkSpec& table = AddNodeTable(writer, {tree("alpha", "scrA"), tree("beta", "scrB")});
    for (const MomBlock& block : {ScriptParams(0, 0, 0), MomBlock("scrA").Ptr("imageA"), MomBlock("imageA").Bytes(alphaImage),
                                  MomBlock("scrB").Ptr("imageB"), MomBlock("imageB").Bytes(betaImage)})
        block.WriteTo(table.body);
    return MakeFils({{"nodes.pfn", writer.Bytes()}, {"res.pfr", ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
}

class NamedScriptTreesTest : public MomScriptTest {
protected:
    void PlayBoth(const std::vector<uint8_t>& alphaImage, const std::vector<uint8_t>& betaImage) {
        // The control is built on this memory and the trees on the control, so the image is kept
        // in the fixture and not in a local.
        image = std::make_unique<testsupport::ArenaImage>(TwoNamedScriptTrees(alphaImage, betaImage));
        control = new QmxQdtDataControl(image->at<QmxChunkHeader>(0), image->size(), nullptr, 0);
        ASSERT_FALSE(control->IsFailed());
        EXPECT_STREQ(control->GetTreeName(0), "alpha");
        EXPECT_STREQ(control->GetTreeName(1), "beta");
        top = std::make_unique<QdtRoot>();
        for (int32_t i = 0; i < 2; ++i)
            ASSERT_NE(top->MakeTreeChecked(control, i, -1, image->data(), image->size()), nullptr) << i;
        // Lets the scheduled nodes come to life and their scripts run before the test looks at log
        // or messages.
        Frames(2);
    }
};

// The image loops without waiting or returning, so its run fails. Both trees get the same image,
// which leaves the tree name as the only thing that can tell the two messages apart.
TEST_F(NamedScriptTreesTest, AScriptErrorNamesItsTree) {
    VxlAssembler spin;
    spin.Module("main", 0);
    spin.Code("top: LOOP @out; BREAK 2; out: RETURN");
    PlayBoth(spin.Build(), spin.Build());
    const std::string logged = Logged();
    EXPECT_NE(logged.find("[VXL]Script alpha failed"), std::string::npos) << logged;
    EXPECT_NE(logged.find("[VXL]Script beta failed"), std::string::npos) << logged;
}

TEST_F(NamedScriptTreesTest, TheDebugServerHearsWhichTreeStopped) {
    // The link has to stand before the debug server is created, and as a local it outlives the
    // Destroy call at the end.
    testsupport::ToolLinkRig link(64, 64);
    ASSERT_EQ(QmxScriptDebugServer::Create(), 1);
    // No source reference: a stop names the script's instance, which is its tree.
    auto stopper = [](const char* debugName) {
        VxlAssembler a;
        a.Module("main", 0);
        a.Code("LINE 1; PUSH_IMM 1; WAIT; RETURN");
        a.Debug().name = debugName;
        a.Debug().breakpoints = {1};
        return a.Build();
    };
    PlayBoth(stopper("probeA"), stopper("probeB"));
    std::vector<std::string> stopped;
    for (const testsupport::SentMessage& m : link.TakeSent())
        if (m.code == 2100) stopped.push_back(m.text[0] + " " + m.text[1]);
    // Sorted because the order in which the trees stop is not part of what is checked.
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<std::string>{"alpha probeA", "beta probeB"}));
    // The trees and their scripts go before the debug server does.
    top.reset();
    QmxScriptDebugServer::Destroy();
}

}  // namespace
