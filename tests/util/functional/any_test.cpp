/*
 * Checks that prj::any hands its value back only for the exact type stored, through a pointer form
 * that signals mismatch with null and a value form that throws. A write through the pointer
 * changes the held object, which the copy test uses to show that copies are separate.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "util/functional/any.h"

namespace {

TEST(Any, HandsBackOnlyTheHeldType) {
    prj::any value(123);
    EXPECT_FALSE(value.empty());
    EXPECT_TRUE(value.type() == typeid(int));
    EXPECT_EQ(prj::any_cast<int>(value), 123);
    ASSERT_NE(prj::any_cast<int>(&value), nullptr);
    *prj::any_cast<int>(&value) = 5;
    EXPECT_EQ(prj::any_cast<int>(value), 5);

    EXPECT_EQ(prj::any_cast<short>(&value), nullptr);
    try {
        prj::any_cast<short>(value);
        FAIL() << "expected bad_any_cast";
    } catch (const std::bad_cast& e) {
        EXPECT_STREQ(e.what(), "bad_any_cast");
    }
    EXPECT_EQ(prj::any_cast<int>(value), 5);  // unchanged by the failed request
}

TEST(Any, EmptyAndNullFail) {
    prj::any empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.type() == typeid(void));
    EXPECT_EQ(prj::any_cast<int>(&empty), nullptr);
    EXPECT_THROW(prj::any_cast<int>(empty), prj::bad_any_cast);
    // The cast gives the null a type, so the pointer overload is chosen and must return null
    // without touching an object.
    EXPECT_EQ(prj::any_cast<int>(static_cast<prj::any*>(nullptr)), nullptr);
}

TEST(Any, CopiesAreIndependent) {
    prj::any text(std::string("abc"));
    prj::any copy(text);
    *prj::any_cast<std::string>(&text) = "changed";
    EXPECT_EQ(prj::any_cast<std::string>(copy), "abc");
    copy = prj::any(2.5);
    EXPECT_EQ(prj::any_cast<double>(copy), 2.5);
}

}  // namespace
