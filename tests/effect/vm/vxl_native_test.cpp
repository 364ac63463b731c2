/*
 * Tests how native functions reach a script: sources with function tables are registered with the
 * kernel's dispatch manager, an id is looked up through a small cache and the registered ranges,
 * and the resulting instruction runs with its arguments and may set a result. The test functions
 * report through one global record, which the fixture clears before each test. Scripts are
 * assembled from text, loaded into a harness and run, with their state inspected between runs. The
 * last two tests use the string pool and a bare instruction directly.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_dispatch.h"
#include "effect/vm/vxl_opcodes.h"
#include "support/effect/vxl_harness.h"

using testsupport::VxlAssembler;
using testsupport::VxlHarness;
using testsupport::VxlNativeCallCode;

namespace {

// A source of test functions; each table's functions record what they saw.
struct Seen {
    int calls = 0;
    std::vector<int32_t> args;
    int32_t argCount = 0;
    const char* source = nullptr;
};
Seen g_Seen;

void Record(VxlInstBase& inst, const char* source) {
    ++g_Seen.calls;
    g_Seen.source = source;
    g_Seen.argCount = inst.GetArgCount();
    // Cleared so that a repeated call shows its own arguments, not those of earlier calls appended
    // together.
    g_Seen.args.clear();
    for (int32_t i = 0; i < inst.GetArgCount(); ++i) g_Seen.args.push_back(inst.Arg(i).GetInt());
}

void FromA(VxlInstBase& inst) {
    Record(inst, "A");
    inst.SetResult(QmVariant(1));
}
void FromB(VxlInstBase& inst) {
    Record(inst, "B");
    inst.SetResult(QmVariant(2));
}
void FromC(VxlInstBase& inst) {
    Record(inst, "C");
    inst.SetResult(QmVariant(3));
}
// Completes on its third call.
void Slow(VxlInstBase& inst) {
    Record(inst, "slow");
    // The first two calls leave the result unset, which makes the script block and call again. The
    // sum needs two arguments: 5 and 6 give 11, and none at all gives -1.
    if (g_Seen.calls == 3) inst.SetResult(QmVariant(g_Seen.args.empty() ? -1 : g_Seen.args[0] + g_Seen.args[1]));
}
void Named(VxlInstBase& inst) {
    Record(inst, "named");
    inst.SetResult(QmVariant("a text"));
}
void Buffer(VxlInstBase& inst) {
    Record(inst, "buffer");
    inst.SetResult(QmVariant("xyz", 3u));
}

// Ids ascend and leave gaps, such as 0x2002 to 0x2004, and the end marker closes the table. All
// three tables hold 0x2000, so the name found for it tells which source answered.
VxlFunctionRecord g_TableA[] = {
    {0x2000, 0, 0, FromA, "A0", nullptr},
    {0x2001, 0, 0, FromA, "A1", nullptr},
    {0x2005, 0, 2, Slow, "Slow", nullptr},
    {0x2006, 0, 0, Named, "Named", nullptr},
    {0x2007, 0, 0, Buffer, nullptr, nullptr},
    {VXL_FUNCTION_TABLE_END, 0, 0, nullptr, nullptr, nullptr},
};
VxlFunctionRecord g_TableB[] = {
    {0x2000, 0, 0, FromB, "B0", nullptr},
    {0x2011, 0, 0, FromB, "B11", nullptr},
    {VXL_FUNCTION_TABLE_END, 0, 0, nullptr, nullptr, nullptr},
};
VxlFunctionRecord g_TableC[] = {
    {0x2000, 0, 0, FromC, "C0", nullptr},
    {VXL_FUNCTION_TABLE_END, 0, 0, nullptr, nullptr, nullptr},
};

class TestSource : public VxlDispatchBase {
public:
    TestSource(VxlFunctionRecord* table, int* deleted = nullptr) : m_Table(table), m_Deleted(deleted) {}
    // Counts the deletion, which shows when the kernel destroys a source it was given.
    ~TestSource() override {
        if (m_Deleted != nullptr) ++*m_Deleted;
    }
    VxlFunctionRecord* GetFunctionTable() override { return m_Table; }
    VxlInstBase* CreateInstance(VxlKernel* owner) override {
        return owner != nullptr ? new VxlInstBase(owner) : nullptr;
    }

private:
    VxlFunctionRecord* m_Table;
    int* m_Deleted;
};

// Looks an id up by creating its instruction, which also goes through the manager's cache and may
// fill it. The name is still used after the instruction is deleted, so it must not live inside the
// instance.
const char* NameOf(VxlKernel& kernel, uint16_t id) {
    VxlInstBase* inst = kernel.CreateInstruction(id);
    if (inst == nullptr) return nullptr;
    const char* name = inst->GetName();
    delete inst;
    return name;
}

class VxlNativeTest : public testing::Test {
protected:
    void SetUp() override { g_Seen = Seen{}; }
};

TEST_F(VxlNativeTest, RegistrationRangesAndPrecedence) {
    int deleted = 0;  // outlives the harness, whose kernel deletes the sources left
    VxlHarness h;
    VxlKernel& kernel = h.Kernel();
    VxlDispatchManager& manager = *kernel.GetDispatchManager();
    // The table's own range, a narrowed range, then later sources serving the same id.
    int32_t a = kernel.AddDispatch(new TestSource(g_TableA, &deleted), 1);
    // Only 0x2011 is served from B here, although its table also holds 0x2000.
    int32_t b = manager.AddDispatch(new TestSource(g_TableB, &deleted), 1, 0x2011, 0x2011);
    int32_t c = kernel.AddDispatch(new TestSource(g_TableC, &deleted), 1);
    ASSERT_NE(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    // A and C both serve 0x2000; the source registered first wins.
    EXPECT_STREQ(NameOf(kernel, 0x2000), "A0");
    EXPECT_STREQ(NameOf(kernel, 0x2001), "A1");
    EXPECT_STREQ(NameOf(kernel, 0x2011), "B11");
    EXPECT_EQ(NameOf(kernel, 0x2003), nullptr);  // inside A's range, absent from its buckets
    EXPECT_EQ(NameOf(kernel, 0x2010), nullptr);
    EXPECT_STREQ(NameOf(kernel, VXL_FN_SIN), "VxlSin");

    // Removing A moves the last registration (C) into its place: C now precedes B.
    kernel.RemoveDispatch(a);
    EXPECT_EQ(deleted, 1);
    EXPECT_STREQ(NameOf(kernel, 0x2000), "C0");
    kernel.RemoveDispatch(c);
    EXPECT_STREQ(NameOf(kernel, 0x2000), nullptr);  // B serves 0x2011 only
    // An unknown handle is ignored, so two entries remain: B and the one that was there before and
    // serves the built-ins.
    kernel.RemoveDispatch(9999);
    EXPECT_EQ(manager.GetEntryCount(), 2);
    // Zero is the handle of a failed registration, as the check on a above assumes.
    EXPECT_EQ(kernel.AddDispatch(nullptr, 1), 0);
}

TEST_F(VxlNativeTest, CacheIsRoundRobinAndEmptiedOnRemoval) {
    VxlHarness h;
    VxlKernel& kernel = h.Kernel();
    VxlDispatchManager& manager = *kernel.GetDispatchManager();
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(manager.GetCachedId(slot), VXL_FUNCTION_TABLE_END);
    // The ids must all be known built-ins, because a failed lookup would not take a slot.
    for (uint16_t id = VXL_FN_SCRIPT_END; id <= VXL_FN_SCRIPT_END + 8; ++id) NameOf(kernel, id);
    // Nine distinct ids: the ninth overwrote slot 0.
    EXPECT_EQ(manager.GetCachedId(0), VXL_FN_SCRIPT_END + 8);
    EXPECT_EQ(manager.GetCachedId(1), VXL_FN_SCRIPT_END + 1);
    // Nine writes into eight slots leave the index at 9 - 8 = 1.
    EXPECT_EQ(manager.GetCacheWriteIndex(), 1);
    // A hit does not write.
    NameOf(kernel, VXL_FN_SCRIPT_END + 3);
    EXPECT_EQ(manager.GetCacheWriteIndex(), 1);
    // A miss is not cached.
    NameOf(kernel, 0x7777);
    EXPECT_EQ(manager.GetCacheWriteIndex(), 1);

    int32_t handle = kernel.AddDispatch(new TestSource(g_TableA), 1);
    // Growing the registry past its 8 entries keeps the cache valid.
    for (int i = 0; i < 9; ++i) kernel.AddDispatch(new TestSource(g_TableC), 1);
    EXPECT_STREQ(NameOf(kernel, VXL_FN_SCRIPT_END + 3), "VxlSetConstRandom");
    // A removal empties every slot and rewinds the index, so the next lookup, of VXL_FN_COS, lands
    // in slot 0. Otherwise a cached id could still lead to a deleted source.
    kernel.RemoveDispatch(handle);
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(manager.GetCachedId(slot), VXL_FUNCTION_TABLE_END);
    EXPECT_EQ(manager.GetCacheWriteIndex(), 0);
    EXPECT_STREQ(NameOf(kernel, VXL_FN_COS), "VxlCos");
    EXPECT_EQ(manager.GetCachedId(0), VXL_FN_COS);
}

TEST_F(VxlNativeTest, UnknownIdFailsTheScript) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Code(VxlNativeCallCode(0x7777, {}) + "; RETURN");
    VxlScript& script = h.Load(a);
    EXPECT_EQ(h.Run(), VXL_STATE_FAILED);
    EXPECT_TRUE(script.IsFailed());
    EXPECT_EQ(h.Messages().size(), 1u);
    // Failure is lasting: another run returns the failed state again.
    EXPECT_EQ(h.Run(), VXL_STATE_FAILED);
}

TEST_F(VxlNativeTest, IncompleteNativeRunsAgainWithTheSameArguments) {
    VxlHarness h;
    h.Kernel().AddDispatch(new TestSource(g_TableA), 1);
    VxlAssembler a;
    a.Module("main", 0);
    a.Code(VxlNativeCallCode(0x2005, {"PUSH_IMM 5", "PUSH_IMM 6"}) + "; RETURN");
    VxlScript& script = h.Load(a);
    // One unit for BEGIN, two for LOCALS n and four for each push and store pair make 1 + 2 + 2 *
    // 4 = 11.
    const uint32_t nativeAt = 11;  // BEGIN, LOCALS n, 2 x (PUSH_IMM v, STORE_ARG i)
    EXPECT_EQ(h.Run(), VXL_STATE_BLOCKED);
    // The program counter stays on the native call, so the next run calls it again without pushing
    // its arguments anew.
    EXPECT_EQ(script.GetPc(), nativeAt);
    EXPECT_EQ(h.Run(), VXL_STATE_BLOCKED);
    EXPECT_EQ(g_Seen.calls, 2);
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(g_Seen.calls, 3);
    EXPECT_EQ(g_Seen.argCount, 2);
    EXPECT_EQ(g_Seen.args, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(h.Top().value, 11u);
    // Once complete, the instruction is no longer pending and the argument frame is gone.
    EXPECT_EQ(script.GetPendingInstruction(), nullptr);
    EXPECT_EQ(script.GetLocalFrameDepth(), 0u);
}

TEST_F(VxlNativeTest, EndRequestTakesEffectAfterTheRun) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Globals(1);
    a.Code(VxlNativeCallCode(VXL_FN_SCRIPT_END, {"PUSH_IMM 1"}) +
           "; CLEAR; PUSH_GLOBAL 0; PUSH_IMM 5; ASSIGN; PUSH_IMM 1; WAIT; PUSH_IMM 6; RETURN");
    VxlScript& script = h.Load(a);
    // The end request only raises a flag: the code after it still assigns 5 and reaches WAIT, so
    // this run reports waiting and the next one ends the script.
    EXPECT_EQ(h.Run(), VXL_STATE_WAITING);
    EXPECT_EQ(script.GetGlobal(0)->GetInt(), 5);
    EXPECT_NE(script.IsRunFlagSet(VXL_RUN_ENDED), 0u);
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(script.GetGlobal(0)->GetInt(), 5);
}

TEST_F(VxlNativeTest, ResultsArePushedByType) {
    VxlHarness h;
    h.Kernel().AddDispatch(new TestSource(g_TableA), 1);
    VxlAssembler a;
    a.Module("main", 1);
    // A string result is interned once however often it comes back; a data block pushes nothing.
    a.Code(VxlNativeCallCode(0x2006, {}) + "; " + VxlNativeCallCode(0x2006, {}) + "; " + VxlNativeCallCode(0x2007, {}) +
           "; CLEAR; PUSH_LOCAL 0; " + VxlNativeCallCode(0x2006, {}) + "; ASSIGN; RETURN");
    VxlScript& script = h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    // Three calls return the same six characters, stored once with the terminator: 7 bytes.
    EXPECT_EQ(script.GetPoolUsed(), std::strlen("a text") + 1);
    EXPECT_STREQ(script.GetPoolText(0), "a text");
    VxlOperand top = h.Top();
    EXPECT_EQ(top.type, VXL_TYPE_POOLSTR);
    EXPECT_EQ(top.value, 0u);
    // CLEAR dropped the earlier results; after it the local and the text are pushed, and ASSIGN
    // leaves one operand.
    EXPECT_EQ(script.GetOperandCount(), 1);
}

TEST_F(VxlNativeTest, PoolTextsAreInternedByContent) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("RETURN");
    VxlScript& script = h.Load(a);
    EXPECT_EQ(script.InternString("one"), 0u);
    // Offsets count terminators: "one" fills bytes 0 to 3 and "two" 4 to 7, so the long text
    // starts at 8.
    EXPECT_EQ(script.InternString("two"), 4u);
    EXPECT_EQ(script.InternString("one"), 0u);
    std::string big(300, 'z');
    EXPECT_EQ(script.InternString(big.c_str()), 8u);
    EXPECT_EQ(script.InternString("two"), 4u);
    EXPECT_STREQ(script.GetPoolText(8), big.c_str());
    // The used size is the first offset past the last text, where no text begins.
    EXPECT_EQ(script.GetPoolText(script.GetPoolUsed()), nullptr);
}

TEST_F(VxlNativeTest, InstructionArgumentsAndResults) {
    VxlHarness h;
    VxlInstBase inst(&h.Kernel());
    QmVariant number(7), text("word"), block("abc", 4u), pooled;
    // A pooled value carries both its text and a raw number; SetArg must keep the two.
    pooled.SetTextAs("pool", VXL_TYPE_POOLSTR);
    pooled.SetRaw(12);
    inst.SetArg(number, 0);
    inst.SetArg(text, 1);
    inst.SetArg(block, 2);
    inst.SetArg(pooled, 3);
    inst.SetArg(number, 20);  // past the slots: only counted
    // Five SetArg calls count as five arguments, although the last index was 20.
    EXPECT_EQ(inst.GetArgCount(), 5);
    EXPECT_EQ(inst.Arg(0).GetInt(), 7);
    EXPECT_STREQ(inst.Arg(1).GetString(), "word");
    EXPECT_EQ(inst.Arg(2).GetDataSize(), 4u);
    EXPECT_NE(inst.Arg(2).GetDataPtr(), block.GetDataPtr());
    EXPECT_EQ(inst.Arg(3).GetType(), VXL_TYPE_POOLSTR);
    EXPECT_EQ(inst.Arg(3).GetRaw(), 12u);
    EXPECT_STREQ(inst.Arg(3).GetString(), "pool");
    EXPECT_EQ(inst.ArgOr(3, QmVariant(-1)).GetRaw(), 12u);
    // Index 6 lies past the five arguments, so the fallback is returned.
    EXPECT_EQ(inst.ArgOr(6, QmVariant(-1)).GetInt(), -1);
    EXPECT_EQ(inst.GetInstFlags() & VXL_INST_RESULT_SET, 0);
    inst.SetResult(text);
    EXPECT_NE(inst.GetInstFlags() & VXL_INST_RESULT_SET, 0);
    EXPECT_STREQ(inst.GetResult().GetString(), "word");
}

}  // namespace
