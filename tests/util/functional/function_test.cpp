#include <gtest/gtest.h>

#include <string>

#include "util/functional/function.h"

namespace {

int TestFunc0() { return 0; }
int TestFunc1(short value) { return value + 10; }
struct TestFunc2 {
    int operator()(short value) const { return value + 20; }
};
struct TestObj3 {
    int Member30() { return 30; }
    int Member31() { return 31; }
};

TEST(Function, CallsFunctionsFunctionObjectsAndMembers) {
    prj::function<int()> f0(&TestFunc0);
    prj::function<int(short)> f1(&TestFunc1);
    prj::function<int(short)> f2 = TestFunc2();
    prj::function<int(TestObj3*)> f30(&TestObj3::Member30);
    prj::function<int(TestObj3*)> f31(&TestObj3::Member31);
    TestObj3 object;
    EXPECT_EQ(f0(), 0);
    EXPECT_EQ(f1(1), 11);
    EXPECT_EQ(f2(2), 22);
    EXPECT_EQ(f30(&object), 30);
    EXPECT_EQ(f31(&object), 31);
}

TEST(Function, CopiesOwnTheirCallable) {
    int calls = 0;
    prj::function<std::string(const std::string&)> f = [&calls, suffix = std::string("!")](const std::string& s) {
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
