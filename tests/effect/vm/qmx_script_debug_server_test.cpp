// The script debugger: the server's entries, breakpoints and write queue, the tool's messages
// through an in-memory link, and the machine's LINE hook (stops, steps, variable reports, writes).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/vm/qmx_script_debug_server.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"
#include "framework/memory/arena.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"
#include "support/effect/tool_link_rig.h"
#include "support/effect/vxl_assembler.h"

namespace {

using testsupport::SentMessage;
using testsupport::ToolLinkRig;
using testsupport::VxlAssembler;

constexpr const char* kName = "stepper";

// main: lines 1, (call sub: lines 10, 11), 2, 3. Globals v[3] and n; locals m (main), s (sub).
VxlAssembler StepperScript(const std::string& name = kName) {
    VxlAssembler a;
    a.Globals(4);
    a.Module("main", 1);
    a.Code("LINE 1; BEGIN; LOCALS 1; CALL m=sub; LINE 2; LINE 3; RETURN");
    a.Module("sub", 1);
    a.Code("LINE 10; LINE 11; RETURN");
    // Globals 0 to 3 start as 1 to 4, so the report has a different value for each: v[0] = 1, v[1]
    // = 2, v[2] = 3 and n = 4.
    for (uint16_t g = 0; g < 4; ++g) a.Init(g, 31, static_cast<uint16_t>(g + 1));
    auto& debug = a.Debug();
    debug.name = name;
    debug.breakpoints = {3};
    debug.source = "stepper.vsc";
    // Each pair is an element count and a name, laid over the globals in order. The counts 3 + 1
    // add up to the four globals declared above, so n lands on global 3.
    debug.globalNames = {{3, "v"}, {1, "n"}};
    debug.moduleNames = {{{1, "m"}}, {{1, "s"}}};
    return a;
}

// A script loaded with the checked form from an exact-size copy of its image.
struct LoadedScript {
    // The image member is declared before the script, so it is built first and destroyed last. The
    // bytes handed to VxlScript by raw pointer therefore outlive it, and swapping the two members
    // would break that.
    explicit LoadedScript(const VxlAssembler& a) : image(a.Build()) {
        script = std::make_unique<VxlScript>(image.data(), image.size(), "instance", nullptr, 0);
    }
    std::vector<uint8_t> image;
    std::unique_ptr<VxlScript> script;
};

// Keeps the order of sending, so a comparison with an expected list checks the sequence of
// messages as well as their presence.
std::vector<int32_t> Codes(const std::vector<SentMessage>& sent) {
    std::vector<int32_t> codes;
    for (const SentMessage& m : sent) codes.push_back(m.code);
    return codes;
}

// Every test runs with a live link, kernel and server. Loading a script registers its debug name
// with the server, Tool() plays the tool's side, and Run() drives the script up to its next stop
// or its end.
class ScriptDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arena::Init());
        heap = std::make_unique<testsupport::EffectHeap>(8u << 20);
        QmxEffectSystem_Start();
        ASSERT_NE(g_QmxEnv, nullptr);
        // One stop of the stepper sends seven messages, which must all fit here.
        // AFullSendBufferEndsTheReport swaps in a smaller rig to see the report cut short.
        link = std::make_unique<ToolLinkRig>(64, 128);
        kernel = std::make_unique<VxlKernel>(8);
        ASSERT_EQ(QmxScriptDebugServer::Create(), 1);
        server = QmxScriptDebugServer::Get();
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        // The scripts go first, because destroying one lowers the registration count of its name
        // and the server should still be there for that.
        loaded.clear();
        QmxScriptDebugServer::Destroy();
        kernel.reset();
        link.reset();
        QmxEffectSystem_End();
        heap.reset();
    }
    VxlScript& Load(const VxlAssembler& a) {
        // Each LoadedScript sits behind its own pointer, so the returned reference stays valid
        // when the vector grows. It ends when loaded is cleared or its slot is reset.
        loaded.push_back(std::make_unique<LoadedScript>(a));
        return *loaded.back()->script;
    }
    int32_t Run(VxlScript& script) { return kernel->Run(&script); }
    // The tool's message for the name, carried out at once.
    void Tool(int32_t code, std::vector<QmVariant> values) {
        // A failed ASSERT leaves only this helper, not the calling test. Post just queues the
        // message; the server acts on it in Update, so both calls are needed before a test can
        // look at the effect.
        ASSERT_TRUE(link->Post(QMX_SDBG_TO_RUNTIME, code, values));
        ASSERT_EQ(QmxScriptDebugServer::Update(), 1);
    }
    void Tool(int32_t code) { Tool(code, {QmVariant(kName)}); }
    int32_t State() const { return server->GetState(kName); }

    std::unique_ptr<testsupport::EffectHeap> heap;
    std::unique_ptr<ToolLinkRig> link;
    std::unique_ptr<VxlKernel> kernel;
    std::vector<std::unique_ptr<LoadedScript>> loaded;
    // A plain copy of what Get() returned in SetUp. A test that destroys or recreates the server
    // has to fetch it again before using this pointer.
    QmxScriptDebugServer* server = nullptr;
};

// Follows the count of one name through its whole life: three Register calls, the third after the
// state change, then three Unregister calls. Only the last of those returns 1 and removes the
// entry, and a further one on the now unknown name returns 0.
TEST_F(ScriptDebugTest, RegistrationCountsNewFlagsAndCutNames) {
    EXPECT_EQ(server->Register("a"), 1);
    EXPECT_EQ(server->Register("a"), 0) << "a known name";
    EXPECT_EQ(server->Find("a")->registrations, 2);
    EXPECT_EQ(server->TakeNewFlag("a"), 1);
    EXPECT_EQ(server->TakeNewFlag("a"), 0);
    Tool(QMX_SDBG_SET_NEW_FLAG, {QmVariant("a")});
    EXPECT_EQ(server->TakeNewFlag("a"), 1);
    // Moves the entry out of its running state first, so that the reset made by the next Register
    // can be seen.
    server->SetState("a", "", QMX_SDBG_CONTINUE, -1);
    EXPECT_EQ(server->Register("a"), 0);
    EXPECT_EQ(server->GetState("a"), QMX_SDBG_RUNNING) << "a new registration runs again";
    EXPECT_EQ(server->Unregister("a"), 0);
    EXPECT_EQ(server->IsRegistered("a"), 1);
    EXPECT_EQ(server->Unregister("a"), 0);
    EXPECT_EQ(server->Unregister("a"), 1);
    EXPECT_EQ(server->IsRegistered("a"), 0);
    EXPECT_EQ(server->GetState("a"), -1);
    EXPECT_EQ(server->Unregister("a"), 0);
    EXPECT_EQ(server->Find(nullptr), nullptr);
    EXPECT_EQ(server->IsRegistered("A"), 0) << "names compare case-sensitively";

    const std::string longName(60, 'q');
    ASSERT_EQ(server->Register(longName.c_str()), 1);
    const QmxScriptDebugServer::Entry* entry = server->Find(std::string(47, 'q').c_str());
    ASSERT_NE(entry, nullptr) << "kept as its first 47 characters";
    EXPECT_EQ(std::string(entry->name), std::string(47, 'q'));
    // Find cuts its argument just as Register does, so the full 60 characters lead to the entry
    // stored under 47.
    EXPECT_EQ(server->Find(longName.c_str()), entry);

    // Two scripts of one debug name share an entry until both are gone; a full-width image name
    // registers as its first 47 characters.
    VxlScript& one = Load(StepperScript());
    Load(StepperScript());
    EXPECT_EQ(server->Find(kName)->registrations, 2);
    // Resetting the pointer destroys the script but keeps its slot in the vector, so loaded.back()
    // below is still the second script.
    loaded.front().reset();
    EXPECT_EQ(server->Find(kName)->registrations, 1);
    (void)one;
    loaded.back().reset();
    EXPECT_EQ(server->IsRegistered(kName), 0);
    Load(StepperScript(std::string(48, 'd')));
    EXPECT_EQ(server->IsRegistered(std::string(47, 'd').c_str()), 1);
}

// Runs the image's own breakpoint from stop to end: the stop and its report, a second run while
// paused, a position request, and the continue that lets the script finish.
TEST_F(ScriptDebugTest, ABreakpointStopsTheScriptAndReportsItsVariables) {
    VxlScript& script = Load(StepperScript());
    ASSERT_TRUE(script.IsReady());
    EXPECT_EQ(server->Find(kName)->registrations, 1);
    EXPECT_EQ(server->CountBreakpoints(kName), 1) << "the image's breakpoint at line 3";

    EXPECT_EQ(Run(script), VXL_STATE_STOPPED);
    EXPECT_EQ(script.GetCurrentLine(), 3u);
    EXPECT_EQ(State(), QMX_SDBG_PAUSED);
    EXPECT_EQ(server->Find(kName)->stopLine, 3);
    const std::vector<SentMessage> sent = link->TakeSent();
    // A stop sends 2100 with the source and script name, 1205 with the line, then one 1213 for
    // each variable. Five variables are the four globals and main's m; sub's s is missing because
    // sub has returned.
    ASSERT_EQ(Codes(sent), (std::vector<int32_t>{2100, 1205, 1213, 1213, 1213, 1213, 1213}));
    for (const SentMessage& m : sent) {
        EXPECT_EQ(m.destination, 3);
        EXPECT_EQ(m.source, 6);
    }
    EXPECT_EQ(sent[0].text[0], "stepper.vsc");
    EXPECT_EQ(sent[0].text[1], kName);
    EXPECT_EQ(sent[1].text[0], kName);
    EXPECT_EQ(sent[1].number[1], 3);
    const char* names[] = {"v[0]", "v[1]", "v[2]", "n", "m"};
    const char* values[] = {"1", "2", "3", "4", "0"};
    for (int i = 0; i < 5; ++i) {
        // The variable messages start at index 2, after the source and position messages.
        EXPECT_EQ(sent[2 + i].text[0], kName);
        EXPECT_EQ(sent[2 + i].text[1], names[i]);
        EXPECT_EQ(sent[2 + i].number[2], QM_VARIANT_SINT);
        EXPECT_EQ(sent[2 + i].text[3], values[i]) << names[i];
    }

    EXPECT_EQ(Run(script), VXL_STATE_STOPPED) << "paused: the run returns at once";
    EXPECT_TRUE(link->TakeSent().empty());
    Tool(QMX_SDBG_ASK_POSITION);
    const std::vector<SentMessage> position = link->TakeSent();
    // Asking for the position brings back the 1205 message alone, without the source or the
    // variables.
    ASSERT_EQ(Codes(position), (std::vector<int32_t>{1205}));
    EXPECT_EQ(position[0].number[1], 3);

    Tool(QMX_SDBG_DO_CONTINUE);
    EXPECT_EQ(State(), QMX_SDBG_CONTINUE);
    // The stop line is cleared as soon as the continue message is handled, before the script runs
    // again.
    EXPECT_EQ(server->Find(kName)->stopLine, -1);
    EXPECT_EQ(Run(script), VXL_STATE_ENDED);
}

TEST_F(ScriptDebugTest, AFullSendBufferEndsTheReport) {
    // The old rig is destroyed before the new one is built. A plain assignment from make_unique
    // would construct the second while the first still existed.
    link.reset();
    link = std::make_unique<ToolLinkRig>(4, 8);
    VxlScript& script = Load(StepperScript());
    EXPECT_EQ(Run(script), VXL_STATE_STOPPED);
    const std::vector<SentMessage> sent = link->TakeSent();
    // Only four messages get out: source, position, v[0] and v[1]. The remaining variables are
    // left out, yet the script has stopped as usual.
    ASSERT_EQ(Codes(sent), (std::vector<int32_t>{2100, 1205, 1213, 1213}));
    EXPECT_EQ(sent[3].text[1], "v[1]");

    // Without a link the script still pauses.
    link.reset();
    // A second name gives this script an entry of its own, since the entry of the first script is
    // still paused and scripts of one name share it.
    VxlScript& other = Load(StepperScript("quiet"));
    EXPECT_EQ(Run(other), VXL_STATE_STOPPED);
    EXPECT_EQ(server->GetState("quiet"), QMX_SDBG_PAUSED);
}

// A breakpoint message for an unknown name creates an entry with no registrations. When the script
// then loads, it joins that entry, and the tool's list wins over the one stored in the image.
TEST_F(ScriptDebugTest, ABreakpointSentBeforeLoadingKeepsTheImagesOnesOut) {
    Tool(QMX_SDBG_ADD_BREAKPOINT, {QmVariant(kName), QmVariant(2)});
    ASSERT_EQ(server->IsRegistered(kName), 1);
    EXPECT_EQ(server->Find(kName)->registrations, 0);
    // Set by hand so that the return to running on the first registration is visible below.
    server->Find(kName)->state = QMX_SDBG_CONTINUE;
    VxlScript& script = Load(StepperScript());
    EXPECT_EQ(server->Find(kName)->registrations, 1);
    EXPECT_EQ(State(), QMX_SDBG_RUNNING);
    EXPECT_EQ(server->CountBreakpoints(kName), 1) << "line 3 of the image is not added";
    EXPECT_EQ(Run(script), VXL_STATE_STOPPED);
    EXPECT_EQ(script.GetCurrentLine(), 2u);
    Tool(QMX_SDBG_DO_CONTINUE);
    EXPECT_EQ(Run(script), VXL_STATE_ENDED);
    Tool(QMX_SDBG_ADD_BREAKPOINT, {QmVariant(kName), QmVariant(2)});
    EXPECT_EQ(server->CountBreakpoints(kName), 1) << "a line is kept once";
}

TEST_F(ScriptDebugTest, StepOverStaysInTheModuleAndStepIntoFollowsTheCall) {
    struct Case {
        const char* what;
        std::vector<int32_t> steps;  // tool codes, one per run after the first stop at line 1
        std::vector<uint32_t> stops;
    };
    const Case cases[] = {
        {"over the call", {QMX_SDBG_DO_STEP_OVER, QMX_SDBG_DO_STEP_OVER}, {2, 3}},
        {"into the call", {QMX_SDBG_DO_STEP_INTO, QMX_SDBG_DO_STEP_OVER, QMX_SDBG_DO_STEP_OVER}, {10, 11, 2}},
        {"into, then on", {QMX_SDBG_DO_STEP_INTO, QMX_SDBG_DO_STEP_INTO, QMX_SDBG_DO_STEP_INTO}, {10, 11, 2}},
    };
    for (const Case& c : cases) {
        // Dropping the only script of this name removes its entry, so each case begins without the
        // state or breakpoints of the one before.
        loaded.clear();
        VxlScript& script = Load(StepperScript());
        server->RemoveBreakpoint(kName, -1);
        server->AddBreakpoint(kName, 1);
        ASSERT_EQ(Run(script), VXL_STATE_STOPPED) << c.what;
        ASSERT_EQ(script.GetCurrentLine(), 1u);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Tool(c.steps[i]);
            // Throws away what earlier stops sent, so that index 1 below is the position message
            // of this step's stop.
            link->TakeSent();
            ASSERT_EQ(Run(script), VXL_STATE_STOPPED) << c.what << " step " << i;
            EXPECT_EQ(script.GetCurrentLine(), c.stops[i]) << c.what << " step " << i;
            const std::vector<SentMessage> sent = link->TakeSent();
            ASSERT_GE(sent.size(), 2u);
            EXPECT_EQ(sent[1].code, 1205);
            EXPECT_EQ(sent[1].number[1], static_cast<int32_t>(c.stops[i]));
        }
        Tool(QMX_SDBG_DO_CONTINUE);
        EXPECT_EQ(Run(script), VXL_STATE_ENDED) << c.what;
    }
}

// Steps need a paused script and are ignored while it runs, but resume is accepted in the running
// state and changes it.
TEST_F(ScriptDebugTest, StepMessagesWhileRunningAreIgnoredAndResumeTestsBreakpointsAgain) {
    VxlScript& script = Load(StepperScript());
    Tool(QMX_SDBG_DO_STEP_INTO);
    Tool(QMX_SDBG_DO_STEP_OVER);
    EXPECT_EQ(State(), QMX_SDBG_RUNNING);
    Tool(QMX_SDBG_DO_CONTINUE, {QmVariant("ghost")});
    EXPECT_EQ(server->IsRegistered("ghost"), 0) << "messages for unknown names are dropped";
    // Posted directly because Tool() always addresses the runtime. This message stays in the link
    // for the rest of the test and does not hold up the later ones.
    ASSERT_TRUE(link->Post(9, QMX_SDBG_DO_CONTINUE, {QmVariant(kName)}));
    QmxScriptDebugServer::Update();
    EXPECT_EQ(link->Waiting(), 1) << "other destinations stay for their readers";

    server->AddBreakpoint(kName, 10);
    Tool(QMX_SDBG_DO_RESUME);
    EXPECT_EQ(State(), QMX_SDBG_RESUME);
    EXPECT_EQ(Run(script), VXL_STATE_STOPPED);
    EXPECT_EQ(script.GetCurrentLine(), 10u) << "resume runs again at the next line and stops at a breakpoint";
    Tool(QMX_SDBG_DO_RESUME);
    EXPECT_EQ(Run(script), VXL_STATE_STOPPED);
    EXPECT_EQ(script.GetCurrentLine(), 3u);
}

TEST_F(ScriptDebugTest, RemovingTheLastBreakpointClearsTheStopLine) {
    VxlScript& script = Load(StepperScript());
    ASSERT_EQ(Run(script), VXL_STATE_STOPPED);
    EXPECT_EQ(server->Find(kName)->stopLine, 3);
    server->AddBreakpoint(kName, 7);
    Tool(QMX_SDBG_REMOVE_BREAKPOINT, {QmVariant(kName), QmVariant(3)});
    EXPECT_EQ(server->Find(kName)->stopLine, 3) << "one breakpoint is left";
    Tool(QMX_SDBG_REMOVE_BREAKPOINT, {QmVariant(kName), QmVariant(7)});
    EXPECT_EQ(server->CountBreakpoints(kName), 0);
    // Discards the report of the stop, so the answer to the position request is the only message
    // left.
    link->TakeSent();
    Tool(QMX_SDBG_ASK_POSITION);
    const std::vector<SentMessage> sent = link->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number[1], -1);

    for (int32_t line : {4, 5, 6}) server->AddBreakpoint(kName, line);
    Tool(QMX_SDBG_REMOVE_BREAKPOINT, {QmVariant(kName), QmVariant(-1)});
    EXPECT_EQ(server->CountBreakpoints(kName), 0) << "a negative line removes them all";
}

TEST_F(ScriptDebugTest, QueuedWritesApplyAtTheNextLineNewestFirst) {
    testsupport::LogCapture log;
    VxlScript& script = Load(StepperScript());
    server->RemoveBreakpoint(kName, -1);
    server->AddBreakpoint(kName, 1);
    auto write = [this](const char* name, int32_t index, int32_t type, const char* text) {
        Tool(QMX_SDBG_WRITE_VARIABLE, {QmVariant(name), QmVariant(index), QmVariant(type), QmVariant(text)});
    };
    // Both writes go to global 0. The queue is emptied from its newest end, so 7 is stored first
    // and 5 then replaces it.
    write(kName, 0, QM_VARIANT_SINT, "5");
    write(kName, 0, QM_VARIANT_SINT, "7");
    write(kName, 1, QM_VARIANT_FLOAT, "2.5");
    // Indexes run over the globals first and then the locals: with four globals, index 4 is local
    // 4 - 4 = 0.
    write(kName, 4, QM_VARIANT_SINT, "9");  // local 0 of the current module
    // An index beyond all variables is still queued. It is taken out with the others at the next
    // line and changes nothing.
    write(kName, 99, QM_VARIANT_SINT, "1");
    write("other", 0, QM_VARIANT_SINT, "8");
    EXPECT_EQ(server->CountWrites(), 6);
    // A type that is refused never enters the queue; it is logged with its type code instead.
    // Global 2 therefore keeps its initial 3 further down.
    write(kName, 2, QM_VARIANT_BUF, "xyz");
    write(kName, 2, 7, "16");
    EXPECT_EQ(server->CountWrites(), 6) << "only value types a variable can take from text";
    EXPECT_NE(log.Text().find("type code 4"), std::string::npos);
    EXPECT_NE(log.Text().find("type code 7"), std::string::npos);

    ASSERT_EQ(Run(script), VXL_STATE_STOPPED);
    EXPECT_EQ(script.GetGlobal(0)->GetInt(), 5) << "the first write sent is applied last";
    // The write replaces the type too: this global started as an integer.
    EXPECT_EQ(script.GetGlobal(1)->GetType(), QM_VARIANT_FLOAT);
    EXPECT_FLOAT_EQ(script.GetGlobal(1)->GetFloat(), 2.5f);
    EXPECT_EQ(script.GetGlobal(2)->GetInt(), 3);
    EXPECT_EQ(script.GetLocal(0)->GetInt(), 9);
    EXPECT_EQ(server->CountWrites(), 1) << "another script's write waits";
    const std::vector<SentMessage> sent = link->TakeSent();
    ASSERT_GE(sent.size(), 3u);
    // Index 2 is the first variable, v[0]. It shows 5 because the writes are applied before the
    // stop is reported.
    EXPECT_EQ(sent[2].text[3], "5") << "the report shows the written value";
}

TEST_F(ScriptDebugTest, TheWriteQueueIsBounded) {
    testsupport::LogCapture log;
    // No script called flood is registered, so the queue accepts writes for names without an
    // entry. The last ten find it full and are dropped, which leaves the index one below the limit
    // as the newest kept.
    for (int i = 0; i < QMX_SCRIPT_DEBUG_MAX_WRITES + 10; ++i)
        server->AddWrite("flood", i, QM_VARIANT_SINT, "1");
    EXPECT_EQ(server->CountWrites(), QMX_SCRIPT_DEBUG_MAX_WRITES);
    size_t reported = 0;
    for (const std::string& line : log.Lines()) reported += line.find("dropped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reported, 1u) << "one message for the dropped writes";
    QmxScriptParamWriteList taken;
    EXPECT_EQ(server->TakeWrite("flood", &taken), 1);
    EXPECT_EQ(taken.index, QMX_SCRIPT_DEBUG_MAX_WRITES - 1) << "the newest first";
    EXPECT_EQ(server->TakeWrite("nobody", &taken), 0);
}

// Mixes known and unknown codes, names and value types from a fixed seed, so a failing round can
// be repeated. What must hold is a valid run state, a bounded write queue and a server that has
// not failed.
TEST_F(ScriptDebugTest, SeededRandomToolMessagesNeverHarmTheScripts) {
    const int32_t codes[] = {1202, 1204, 1206, 1207, 1208, 1209, 1211, 1212, 1214, 1205, 2100, 7};
    const char* names[] = {kName, "", "other", "stepperx"};
    uint32_t seed = 0x98u;
    auto next = [&seed](uint32_t range) {
        // The arithmetic wraps at 32 bits. The low bits of such a generator repeat quickly, so the
        // result is taken from bit 8 upwards.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    VxlScript* script = &Load(StepperScript());
    for (int round = 0; round < 600; ++round) {
        std::vector<QmVariant> values = {QmVariant(names[next(4)])};
        for (int v = 0; v < 4; ++v) {
            switch (next(3)) {
                case 0: values.emplace_back(static_cast<int32_t>(next(40)) - 20); break;
                case 1: values.emplace_back(static_cast<int32_t>(seed)); break;
                default: values.emplace_back(round % 2 == 0 ? "12" : "x\x01"); break;
            }
        }
        // The result is ignored on purpose of the mix: Update runs in about one round of three, so
        // messages can pile up in the link and arrive several at a time.
        link->Post(QMX_SDBG_TO_RUNTIME, codes[next(12)], values);
        if (next(3) == 0) QmxScriptDebugServer::Update();
        const int32_t state = Run(*script);
        ASSERT_TRUE(state == VXL_STATE_STOPPED || state == VXL_STATE_ENDED || state == VXL_STATE_FAILED) << round;
        // A script that has ended or failed cannot be stopped again, so a new one takes its place.
        // The pointer must be renewed, since clearing destroys the old script.
        if (state != VXL_STATE_STOPPED) {
            loaded.clear();
            script = &Load(StepperScript());
        }
        if (round % 50 == 0) link->TakeSent();
        ASSERT_LE(server->CountWrites(), QMX_SCRIPT_DEBUG_MAX_WRITES);
    }
    EXPECT_FALSE(server->IsFailed());
}

TEST_F(ScriptDebugTest, WithoutAServerTheHooksDoNothing) {
    QmxScriptDebugServer::Destroy();
    EXPECT_EQ(QmxScriptDebugServer::Get(), nullptr);
    EXPECT_EQ(QmxScriptDebugServer::Update(), 0);
    VxlScript& script = Load(StepperScript());
    EXPECT_EQ(Run(script), VXL_STATE_ENDED) << "no breakpoint stops it";
    EXPECT_TRUE(link->TakeSent().empty());
    ASSERT_EQ(QmxScriptDebugServer::Create(), 1);
    // This script was loaded while no server existed. Destroying it now must neither upset the new
    // server nor create an entry there.
    loaded.clear();
    EXPECT_EQ(QmxScriptDebugServer::Get()->IsRegistered(kName), 0) << "a script loaded before counts nowhere";

    // A new server replaces the old one and its entries.
    QmxScriptDebugServer::Get()->Register("x");
    ASSERT_EQ(QmxScriptDebugServer::Create(), 1);
    // The pointer from before refers to the replaced server, so it is fetched again.
    server = QmxScriptDebugServer::Get();
    EXPECT_EQ(server->IsRegistered("x"), 0);
}

}  // namespace
