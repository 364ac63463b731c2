/*
 * Checks prj::function with a member function, a plain function, a stateful function object and a
 * capturing lambda. Since the wrapper keeps its callable between calls, results depend on call
 * order, and a copy starts from the state reached when it was made.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/functional/function.h"

namespace {

// The library's own four cases run in its self-check test; these cover state and arguments.
struct Counter {
    int step = 1;
    int Advance(int by) { return step += by; }
};

int Negate(int value) {
    return -value;
}

TEST(Function, CallsMembersOnTheObjectArgumentAndKeepsFunctionObjectState) {
    prj::function<int(Counter*, int)> advance(&Counter::Advance);
    Counter counter;
    EXPECT_EQ(advance(&counter, 4), 5);
    EXPECT_EQ(advance(&counter, 2), 7);
    EXPECT_EQ(counter.step, 7);

    struct Accumulate {
        int total = 0;
        int operator()(int value) { return total += value; }
    };
    prj::function<int(int)> sum = Accumulate();
    sum(3);
    EXPECT_EQ(sum(4), 7);
    // The sum stands at 0 + 3 + 4 = 7 here. Both wrappers then reach 8 separately; a shared total
    // would make the second call return 9.
    prj::function<int(int)> snapshot(sum);  // the copy carries the state so far
    EXPECT_EQ(snapshot(1), 8);
    EXPECT_EQ(sum(1), 8);

    prj::function<int(int)> plain(&Negate);
    EXPECT_EQ(plain(5), -5);
}

TEST(Function, CopiesOwnTheirCallable) {
    int calls = 0;
    prj::function<std::string(const std::string&)> f = [&calls,
                                                        suffix = std::string("!")](const std::string& s) {
        ++calls;
        return s + suffix;
    };
    prj::function<std::string(const std::string&)> copy(f);
    f = prj::function<std::string(const std::string&)>();
    EXPECT_TRUE(f.empty());
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy("hi"), "hi!");
    EXPECT_EQ(calls, 1);
    prj::function<int()> empty;
    EXPECT_FALSE(empty);
}

}  // namespace
