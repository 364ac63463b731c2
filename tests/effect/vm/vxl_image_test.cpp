/*
 * Tests how a script image is laid out, loaded and refused. RichScript builds one image that uses
 * most sections of the format, and several tests either load it as it is or damage a copy of its
 * bytes first. Build can also fill a VxlImagePlacement with the offsets of the sections, which is
 * how the damage finds its target. A refused image leaves a failed script and a message, whereas
 * an image without a "main" module is merely not ready.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effect/vm/vxl_image_format.h"
#include "effect/vm/vxl_opcodes.h"
#include "support/effect/vxl_harness.h"

using testsupport::VxlAssembler;
using testsupport::VxlGet32;
using testsupport::VxlHarness;
using testsupport::VxlImagePlacement;
using testsupport::VxlPut16;
using testsupport::VxlPut32;

namespace {

// Two modules, globals with names, constants, strings and a debug chunk behind a fix-up chunk.
VxlAssembler RichScript() {
    // Other tests rely on details of this script: two globals make index 2 the first missing one,
    // two modules let the entry order be broken, and the chunk order puts the debug data behind
    // the fix-up chunk. Changing any of these can make a damage entry below miss its target.
    VxlAssembler a;
    a.Alignment(8);
    a.Globals(2);
    a.Module("main", 2);
    a.Code("LINE 3; BEGIN; LOCALS 1; PUSH_INT i=12; STORE_ARG 0; CALL m=helper;"
           "CLEAR; PUSH_LOCAL 0; PUSH_STR s=text; ASSIGN;"
           "top: LOOP @out; PUSH_IMM 1; WAIT; CLEAR; PUSH_GLOBAL 1; INC; PUSH_INT i=3; GE;"
           "IF @else @endif; BREAK 3; else: BREAK 1; endif: BREAK 2; out: RETURN");
    a.Module("helper", 1);
    a.Code("CLEAR; PUSH_LOCAL 0; PUSH_FLOAT f=0.5; MUL; BEGIN; LOCALS 1; PUSH_FLOAT f=-4; STORE_ARG 0;"
           "NATIVE 0x100a; ADD; RETURN");
    // Global 0 starts as the string "hello". Global 1 gets the 16-bit word 0xFFFF, which is read
    // with its sign and makes the loop counter start at -1.
    a.Init(0, 35, a.String("hello"));
    a.Init(1, 31, 0xFFFF);
    a.FixupChunk(true);
    auto& debug = a.Debug();
    debug.name = "rich";
    debug.breakpoints = {3, 9};
    debug.source = "rich.vsc";
    debug.globalNames = {{1, "greeting"}, {1, "counter"}};
    // The number in front of each name is its element count. "pair" covers both locals of "main",
    // and "x" the single one of "helper".
    debug.moduleNames = {{{2, "pair"}}, {{1, "x"}}};
    return a;
}

TEST(VxlImage, SectionPlacement) {
    VxlAssembler a;
    a.Alignment(8);
    a.Globals(1);
    a.Module("main", 0);
    a.Code("PUSH_GLOBAL 0; RETURN");
    a.RawConstant(5);
    a.Init(0, 35, a.String("hello"));
    VxlHarness h;
    VxlScript& script = h.Load(a);
    ASSERT_TRUE(script.IsReady());
    // Sections start at multiples of 8, apart from the string data. The module table at 72 has one
    // entry of 8 bytes, so the names start at 80; "main" with its terminator ends at 85, which
    // moves the constants to 88. "hello" runs from 100 to 106 and the initialisers follow at 112.
    // Their single entry of three 16-bit words ends at 118, which puts the code at 120.
    const VxlImageLayout& l = script.GetLayout();
    EXPECT_EQ(l.moduleTable, 72u);
    EXPECT_EQ(l.moduleNames, 80u);
    EXPECT_EQ(l.constants, 88u);
    EXPECT_EQ(l.stringOffsets, 96u);
    // The string data follows the offsets directly, although 100 is no multiple of 8.
    EXPECT_EQ(l.stringData, 100u);
    EXPECT_EQ(l.initialisers, 112u);
    EXPECT_EQ(l.code, 120u);
    EXPECT_STREQ(script.GetGlobal(0)->GetString(), "hello");
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(h.Top().type, QM_VARIANT_STRING);
    // The operand holds the index of the string, and "hello" is the first one in the image.
    EXPECT_EQ(h.Top().value, 0u);
}

TEST(VxlImage, InitialiserKinds) {
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("RETURN");
    a.Globals(7);
    // Kind 31 carries its value in the entry itself, with its sign, so 0xFFFF becomes -1. Kinds 32
    // to 34 carry an index into the constant pool, which is how -70000, too large for 16 bits, can
    // be stored. Kind 35 carries a string index.
    a.Init(0, 31, 0xFFFF);
    a.Init(1, 32, a.IntConstant(-70000));
    a.Init(2, 33, a.FloatConstant(2.5f));
    a.Init(3, 34, a.FixedConstant(6144));
    a.Init(4, 35, a.String("name"));
    a.Init(5, 36, 0);  // no such kind: unchanged
    a.Init(6, 31, 5);
    a.Init(6, 31, 9);  // the later entry wins
    VxlHarness h;
    VxlScript& script = h.Load(a);
    ASSERT_TRUE(script.IsReady());
    struct Expect {
        int32_t type;
        uint32_t raw;
    };
    const Expect expected[] = {
        {QM_VARIANT_SINT, 0xFFFFFFFFu},
        {QM_VARIANT_SINT, static_cast<uint32_t>(-70000)},
        {QM_VARIANT_FLOAT, std::bit_cast<uint32_t>(2.5f)},
        {QM_VARIANT_FIXED, 6144},
        {QM_VARIANT_STRING, 0},
        {QM_VARIANT_SINT, 0},
        {QM_VARIANT_SINT, 9},
    };
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(script.GetGlobal(i)->GetType(), expected[i].type) << i;
        EXPECT_EQ(script.GetGlobal(i)->GetRaw(), expected[i].raw) << i;
    }
    EXPECT_STREQ(script.GetGlobal(4)->GetString(), "name");
}

TEST(VxlImage, DebugChunkBehindAFixupChunk) {
    VxlHarness h;
    VxlScript& script = h.Load(RichScript(), "instance");
    ASSERT_TRUE(script.IsReady());
    EXPECT_NE(script.IsRunFlagSet(VXL_RUN_HAS_DEBUG), 0u);
    EXPECT_STREQ(script.GetDebugName(), "rich");
    EXPECT_STREQ(script.GetDebugText(), "rich.vsc");
    ASSERT_EQ(script.GetBreakpointCount(), 2u);
    EXPECT_EQ(script.GetBreakpoint(1), 9u);
    // Index -1 selects the names of the globals; 0 and up select those of a module.
    ASSERT_EQ(script.GetVariableNameCount(-1), 2);
    EXPECT_STREQ(script.GetVariableNames(-1)[1].name, "counter");
    ASSERT_EQ(script.GetVariableNameCount(0), 1);
    EXPECT_STREQ(script.GetVariableNames(0)[0].name, "pair");
    EXPECT_EQ(script.GetVariableNames(0)[0].elements, 2);
    EXPECT_STREQ(script.GetVariableNames(1)[0].name, "x");
    EXPECT_TRUE(h.Messages().empty());

    // The script runs: helper gives 12 * 0.5 + abs(-4) = 10, then "main" waits every frame.
    EXPECT_EQ(h.Run(), VXL_STATE_WAITING);
    EXPECT_EQ(script.GetCurrentLine(), 3u);
    EXPECT_STREQ(script.GetLocal(0)->GetString(), "text");
    // The counter goes from -1 to 3 in four rounds with one wait each, and then BREAK 3 leaves the
    // loop.
    EXPECT_EQ(h.RunToEnd(), VXL_STATE_ENDED);
}

TEST(VxlImage, DebugNameTablesWithEmptyModules) {
    // Module 0 has no names: module 1's count follows at once, without alignment.
    VxlAssembler a;
    a.Alignment(16);
    a.Module("first", 0);
    a.Code("RETURN");
    a.Module("main", 3);
    a.Code("RETURN");
    // The third number is the stored length of the name. With 8 bytes "beta" has room for its
    // terminator and some padding, and the text read back must still end after four letters.
    a.Debug().moduleNames = {{}, {{1, "alpha"}, {2, "beta", 8}}};
    VxlHarness h;
    VxlScript& script = h.Load(a, "plain");
    ASSERT_TRUE(script.IsReady());
    EXPECT_EQ(script.GetVariableNameCount(0), 0);
    ASSERT_EQ(script.GetVariableNameCount(1), 2);
    EXPECT_STREQ(script.GetVariableNames(1)[0].name, "alpha");
    EXPECT_STREQ(script.GetVariableNames(1)[1].name, "beta");
    EXPECT_EQ(script.GetVariableNames(1)[1].elements, 2);
    // No source reference: the debug text stays the instance name.
    EXPECT_STREQ(script.GetDebugText(), "plain");
    // "main" is where a script starts, even when it is not the first module in the image.
    EXPECT_EQ(script.GetCurrentModule(), 1);
}

TEST(VxlImage, DebugNameFillingItsFieldIsCut) {
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("RETURN");
    // 48 characters fill the name field and leave no terminator. The loader gives up the last
    // character to end the text, so 47 remain.
    a.Debug().name = std::string(48, 'd');
    VxlHarness h;
    VxlScript& script = h.Load(a);
    ASSERT_TRUE(script.IsReady());
    EXPECT_EQ(std::strlen(script.GetDebugName()), 47u);
}

TEST(VxlImage, SecondChunkOfAnotherKind) {
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("RETURN");
    a.OtherChunk("FILS");
    VxlHarness h;
    VxlScript& script = h.Load(a);
    // A chunk of a kind the loader has no use for is no error; it just brings no debug data.
    EXPECT_TRUE(script.IsReady());
    EXPECT_FALSE(script.IsFailed());
    EXPECT_EQ(script.IsRunFlagSet(VXL_RUN_HAS_DEBUG), 0u);
}

TEST(VxlImage, MissingMainIsNeverReadyButNotFailed) {
    VxlAssembler a;
    // Module names are compared with their case, so "Main" does not count as "main". Nothing is
    // started on loading, but the script can still be started by its exact name.
    a.Module("Main", 0);
    a.Code("RETURN");
    VxlHarness h;
    VxlScript& script = h.Load(a);
    EXPECT_FALSE(script.IsReady());
    EXPECT_FALSE(script.IsFailed());
    EXPECT_EQ(h.Run(), VXL_STATE_NOT_READY);
    EXPECT_TRUE(h.Messages().empty());
    EXPECT_EQ(script.StartModule("Main"), 1);
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(script.StartModule("nothing"), 0);
}

TEST(VxlImage, TrustedFormLoadsWhatTheProgramBuilt) {
    std::vector<uint8_t> bytes = RichScript().Build();
    VxlHarness h;
    // The script is built directly on the bytes instead of through the harness, and the size of
    // the image is not passed.
    VxlScript script(bytes.data(), "trusted", nullptr, 0);
    EXPECT_TRUE(script.IsReady());
    EXPECT_NE(script.IsRunFlagSet(VXL_RUN_HAS_DEBUG), 0u);
    EXPECT_EQ(h.Kernel().Run(&script), VXL_STATE_WAITING);
    // Running a script also makes it the kernel's current one.
    EXPECT_EQ(h.Kernel().GetScript(), &script);
    EXPECT_EQ(h.Kernel().Run(nullptr), VXL_STATE_FAILED);
}

// One damage applied to the rich image, and a word of the message it must give.
struct Damage {
    // Searched for in the loader's message, so it has to follow that wording.
    const char* reason;
    // A plain function pointer is enough, because the lambdas capture nothing. The offsets in
    // place belong to the undamaged image, so an edit must look up its position before it moves or
    // cuts anything.
    void (*apply)(std::vector<uint8_t>& image, const VxlImagePlacement& place);
};

// Numeric offsets such as 48 or 66 are fixed fields of the script header; the others come from the
// placement. Many entries write a count or size far too large, but some sit right on a limit. The
// unterminated string gets an offset equal to the size of the string data, so it starts where no
// byte is left, and the last entry cuts the image 6 bytes into the debug chunk's header.
const Damage kDamages[] = {
    {"not a script image", [](auto& b, auto&) { b[0] = 'X'; }},
    {"unknown version", [](auto& b, auto&) { VxlPut32(b, 48, 2001); }},
    {"alignment 0", [](auto& b, auto&) { VxlPut16(b, 66, 0); }},
    {"script chunk past the end", [](auto& b, auto&) { VxlPut32(b, 4, VxlGet32(b, 4) + 0x10000); }},
    {"shorter than the script header", [](auto& b, auto&) { VxlPut32(b, 4, 8); }},
    {"module table past", [](auto& b, auto&) { VxlPut16(b, 56, 0xFFFF); }},
    {"module name past", [](auto& b, auto& p) { std::memset(&b[p.moduleNames], 'a', p.chunkEnd - p.moduleNames); }},
    {"constant pool past", [](auto& b, auto&) { VxlPut16(b, 60, 0xFFFF); }},
    {"string offsets past", [](auto& b, auto&) { VxlPut16(b, 62, 0xFFFF); }},
    {"string data past", [](auto& b, auto&) { VxlPut32(b, 52, 0xFFFFFF00u); }},
    {"string not terminated", [](auto& b, auto& p) { VxlPut32(b, p.stringOffsets, VxlGet32(b, 52)); }},
    {"initialisers past", [](auto& b, auto&) { VxlPut16(b, 64, 0xFFFF); }},
    {"initialiser of a missing global", [](auto& b, auto& p) { VxlPut16(b, p.initialisers, 2); }},
    {"initialiser string out of range", [](auto& b, auto& p) { VxlPut16(b, p.initialisers + 4, 40); }},
    {"initialiser constant out of range",
     [](auto& b, auto& p) { VxlPut16(b, p.initialisers + 2, 32); VxlPut16(b, p.initialisers + 4, 900); }},
    {"module entry outside the code", [](auto& b, auto& p) { VxlPut32(b, p.moduleTable, 0x10000); }},
    {"not ascending", [](auto& b, auto& p) { VxlPut32(b, p.moduleTable + 8, 0); VxlPut32(b, p.moduleTable, 1); }},
    {"breakpoints past", [](auto& b, auto& p) { VxlPut32(b, p.debugChunk + 32 + 48, 0x40000000u); }},
    {"source reference past", [](auto& b, auto& p) { VxlPut32(b, p.debugChunk + 32 + 52, 0xFFFFFFF0u); }},
    {"variable names past", [](auto& b, auto& p) { VxlPut16(b, p.debugNames + 4, 0xFFFF); }},
    {"variable names past", [](auto& b, auto& p) { VxlPut16(b, p.debugNames, 0xFFFF); }},
    {"debug chunk shorter", [](auto& b, auto& p) { VxlPut32(b, p.debugChunk + 4, 16); }},
    {"chunk past the end of the image", [](auto& b, auto& p) { VxlPut32(b, p.debugChunk + 4, 0x7FFFFFFF); }},
    {"empty fix-up chunk", [](auto& b, auto& p) { VxlPut32(b, p.chunkEnd + 4, 0); VxlPut32(b, p.chunkEnd + 8, 0); }},
    {"chunk chain runs past", [](auto& b, auto& p) { b.resize(p.debugChunk + 6); }},
};

TEST(VxlImage, DamagedImagesAreRefusedWithAMessage) {
    VxlImagePlacement place;
    const std::vector<uint8_t> good = RichScript().Build(&place);
    // Without a debug chunk its offset would be 0, and the damage meant for it would hit the
    // script chunk instead.
    ASSERT_NE(place.debugChunk, 0u);
    for (const Damage& d : kDamages) {
        // Each entry works on its own copy, so that the damages do not add up and the message can
        // be tied to one cause.
        std::vector<uint8_t> bytes = good;
        d.apply(bytes, place);
        VxlHarness h;
        VxlScript& script = h.LoadBytes(bytes, "damaged");
        EXPECT_TRUE(script.IsFailed()) << d.reason;
        EXPECT_FALSE(script.IsReady()) << d.reason;
        ASSERT_EQ(h.Messages().size(), 1u) << d.reason;
        EXPECT_NE(h.Messages()[0].find(d.reason), std::string::npos) << h.Messages()[0];
        EXPECT_NE(h.Messages()[0].find("damaged"), std::string::npos) << h.Messages()[0];
        // A script refused while loading reports that it is not ready, unlike one that fails while
        // running, which reports VXL_STATE_FAILED.
        EXPECT_EQ(h.Run(), VXL_STATE_NOT_READY) << d.reason;
    }
}

TEST(VxlImage, AssemblerDamageOptions) {
    struct Case {
        testsupport::VxlDamage damage;
        const char* reason;
    };
    const Case cases[] = {
        {testsupport::VxlDamage::ZeroAlignment, "alignment 0"},
        {testsupport::VxlDamage::SectionPastEnd, "string data past"},
        {testsupport::VxlDamage::ModuleNamePastEnd, "module name past"},
        {testsupport::VxlDamage::DebugNamePastEnd, "variable names past"},
    };
    for (const Case& c : cases) {
        VxlAssembler a = RichScript();
        // Here the assembler writes the damage while it builds the image, so no offsets are
        // needed.
        a.Damage(c.damage);
        VxlHarness h;
        VxlScript& script = h.Load(a);
        EXPECT_TRUE(script.IsFailed()) << c.reason;
        ASSERT_EQ(h.Messages().size(), 1u) << c.reason;
        EXPECT_NE(h.Messages()[0].find(c.reason), std::string::npos) << h.Messages()[0];
    }
}

TEST(VxlImage, DebugNameNotTerminatedInsideItsLength) {
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("RETURN");
    // Four bytes hold "abcd" but not its terminator. The loader refuses the image instead of
    // cutting the name, as it does for the debug name of 48 characters.
    a.Debug().moduleNames = {{{1, "abcd", 4}}};
    VxlHarness h;
    VxlScript& script = h.Load(a);
    EXPECT_TRUE(script.IsFailed());
    EXPECT_EQ(h.Messages().size(), 1u);
}

TEST(VxlImage, MutatedAndTruncatedCopiesNeverReadPastTheImage) {
    VxlImagePlacement place;
    const std::vector<uint8_t> good = RichScript().Build(&place);
    // The loader stops at the debug chunk: a cut inside the end chunk behind it is never read.
    const size_t endChunk = place.size - 32;
    // The fixed seed makes each run of the test produce the same copies, so a failing round can be
    // repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good;
        const bool truncate = round % 4 == 0;
        if (truncate) {
            // The remainder is below the full size, so at least one byte is lost, and an empty
            // image is possible too.
            bytes.resize(random() % bytes.size());
        } else {
            int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                size_t at = random() % bytes.size();
                // About a third of the edits write 0xFF, which tends to turn counts and offsets
                // into very large numbers.
                bytes[at] = random() % 3 == 0 ? 0xFF : static_cast<uint8_t>(random());
            }
        }
        VxlHarness h;
        VxlScript& script = h.LoadBytes(bytes, "mutant");
        // Only a cut in front of the end chunk must be refused. An edited byte may keep its value
        // or hit something harmless, so for those copies either outcome is accepted.
        if (truncate && bytes.size() < endChunk) {
            EXPECT_TRUE(script.IsFailed()) << "truncated to " << bytes.size();
            EXPECT_EQ(h.Messages().size(), 1u) << "truncated to " << bytes.size();
        }
        // Whatever the cause, a failure must not be silent.
        if (script.IsFailed()) {
            EXPECT_FALSE(h.Messages().empty()) << round;
        }
        // Whatever loaded runs a few frames without reading outside the image.
        for (int frame = 0; frame < 6; ++frame) {
            // A negative state ends the loop early, and the limit of six frames covers scripts
            // that would wait for ever.
            int32_t state = h.Run();
            if (state < 0) break;
        }
    }
}

}  // namespace
