/*
 * Checks a thunk that ties a value or an object pointer to a target function and hands back a
 * plain function pointer, which passes the bound argument first. A thunk must be allocated before
 * either of its two bindings is built. A callback stays tied to its slot, so rebuilding the
 * binding changes what the old pointer does, and freeing the thunk stops it from reaching the
 * target. The tests go from separate thunks, to both bindings of one thunk, to a full pool and
 * wrong use.
 */
#include "game/callback_thunk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/framework/print_capture.h"

namespace {

using DrawThunk = CallbackThunk<int32_t(int32_t, int32_t)>;

int32_t EncodeBound(uintptr_t value, int32_t a, int32_t b) {
    // With a and b from 0 to 99 each argument keeps its own digits, so a swapped or lost one
    // shows: 42, 11, 99 gives 421199.
    return static_cast<int32_t>(value) * 10000 + a * 100 + b;
}

struct Form {
    int32_t id;
    std::vector<int32_t> seen;
};

int32_t RecordOnForm(void* form, int32_t a, int32_t b) {
    Form* f = static_cast<Form*>(form);
    // Subtraction shows the argument order: 9 and 4 store 5, the reverse would store -5.
    f->seen.push_back(a - b);
    return f->id;
}

TEST(CallbackThunk, EachThunkDeliversItsOwnBoundValueBeforeTheCallersArguments) {
    struct Case {
        uintptr_t value;
        int32_t a, b;
    } cases[] = {{1, 2, 3}, {7, 0, 0}, {42, 11, 99}, {0, 5, 6}};
    DrawThunk thunks[std::size(cases)];
    DrawThunk::Callback callbacks[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(thunks[i].Allocate());
        callbacks[i] = thunks[i].BuildWithArgument(cases[i].value, &EncodeBound);
        ASSERT_NE(callbacks[i], nullptr);
    }
    // All built before any is called: no binding may overwrite another's.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(callbacks[i](c.a, c.b), EncodeBound(c.value, c.a, c.b)) << i;
    }
    for (size_t i = 1; i < std::size(cases); ++i) EXPECT_NE(callbacks[i], callbacks[0]);
}

TEST(CallbackThunk, BothBindingsOfOneThunkLiveSideBySideAndCanBeRebound) {
    DrawThunk thunk;
    ASSERT_TRUE(thunk.Allocate());
    Form soldier{5, {}};
    const DrawThunk::Callback bound = thunk.BuildWithArgument(3, &EncodeBound);
    const DrawThunk::Callback humanoid = thunk.BuildForHumanoid(&soldier, &RecordOnForm);
    ASSERT_NE(humanoid, nullptr);
    EXPECT_NE(bound, humanoid);
    EXPECT_EQ(humanoid(9, 4), 5);
    EXPECT_EQ(bound(1, 2), 30102);
    EXPECT_EQ(humanoid(1, 1), 5);
    EXPECT_EQ(soldier.seen, (std::vector<int32_t>{5, 0}));
    // The callback handed out earlier follows a rebuild of its slot.
    EXPECT_EQ(thunk.BuildWithArgument(8, &EncodeBound), bound);
    EXPECT_EQ(bound(0, 0), 80000);
    // A callback may call through its own thunk again (nothing is saved per call).
    static DrawThunk::Callback s_inner;
    static DrawThunk s_outerThunk;
    ASSERT_TRUE(s_outerThunk.Allocate());
    s_inner = bound;
    // Only a lambda without captures converts to a plain function pointer, so it reaches the first
    // callback through a static. With a = 0 and b = 7 it calls s_inner(7, 7): 8 * 10000 + 7 * 100
    // + 7 = 80707.
    const DrawThunk::Callback outer = s_outerThunk.BuildWithArgument(
        0, [](uintptr_t, int32_t a, int32_t b) { return a == 0 ? s_inner(b, b) : s_inner(a, b) + 1; });
    EXPECT_EQ(outer(0, 7), 80707);
    // A static thunk outlives the test, so its slot is given back by hand.
    s_outerThunk.Free();
}

TEST(CallbackThunk, ExhaustionAndMisuseAreReportedAndNeverJumpAnywhere) {
    using Hook = CallbackThunk<void(int32_t*)>;
    testsupport::PrintCapture capture;
    std::vector<std::unique_ptr<Hook>> pool;
    for (size_t i = 0; i < CALLBACK_THUNK_POOL_SIZE; ++i) {
        pool.push_back(std::make_unique<Hook>());
        ASSERT_TRUE(pool.back()->Allocate()) << i;
    }
    EXPECT_TRUE(capture.Text().empty());
    Hook extra;
    EXPECT_FALSE(extra.Allocate());
    EXPECT_FALSE(extra.IsAllocated());
    EXPECT_NE(capture.Text().find("all " + std::to_string(CALLBACK_THUNK_POOL_SIZE) + " thunks"), std::string::npos) << capture.Text();
    capture.Clear();
    EXPECT_EQ(extra.BuildWithArgument(1, [](uintptr_t, int32_t*) {}), nullptr);
    EXPECT_NE(capture.Text().find("not allocated"), std::string::npos);

    // A freed slot is handed out again; a callback kept from it is reported, not followed.
    int32_t hits = 0;
    const Hook::Callback stale = pool[17]->BuildWithArgument(1, [](uintptr_t, int32_t* n) { ++*n; });
    stale(&hits);
    EXPECT_EQ(hits, 1);
    // Destroying the thunk must release its slot, or extra could not allocate below.
    pool[17].reset();
    capture.Clear();
    stale(&hits);
    EXPECT_EQ(hits, 1);
    EXPECT_NE(capture.Text().find("freed or unbuilt"), std::string::npos);
    ASSERT_TRUE(extra.Allocate());
    capture.Clear();
    EXPECT_EQ(extra.BuildForHumanoid(&hits, nullptr), nullptr);
    EXPECT_NE(capture.Text().find("null target"), std::string::npos);
    // An unbuilt binding of a live slot answers with a value-initialised result.
    DrawThunk answer;
    // The Hook pool is full again here, so this succeeds only if another signature has slots of
    // its own.
    ASSERT_TRUE(answer.Allocate());
    // hits is no Form, so RecordOnForm must not be reached through this callback once the slot has
    // been freed and taken again.
    const DrawThunk::Callback humanoid = answer.BuildForHumanoid(&hits, &RecordOnForm);
    answer.Free();
    ASSERT_TRUE(answer.Allocate());
    EXPECT_EQ(humanoid(1, 2), 0);
}

}  // namespace
