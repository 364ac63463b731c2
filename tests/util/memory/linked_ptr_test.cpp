/*
 * Exercises a smart pointer whose copies form a ring around one object, which is deleted when the
 * last copy leaves. The tests read the ring size through use_count and see deletions through an
 * integer that each object increments as it dies.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/memory/linked_ptr.h"

namespace {

struct Counted {
    // The integer belongs to the test and must outlive the object, so the tests declare it before
    // their pointers.
    explicit Counted(int* deaths) : deaths(deaths) {}
    virtual ~Counted() { ++*deaths; }
    int* deaths;
};
struct CountedChild : Counted {
    using Counted::Counted;
};

TEST(LinkedPtr, AloneOwnerDeletesAtOnce) {
    int deaths = 0;
    { prj::linked_ptr<Counted> p(new CountedChild(&deaths)); }
    EXPECT_EQ(deaths, 1);

    prj::linked_ptr<Counted> null;
    // An empty pointer owns nothing, so it counts 0 and is not unique, yet it is alone because no
    // other pointer shares its ring.
    EXPECT_EQ(null.use_count(), 0);
    EXPECT_FALSE(null.unique());
    EXPECT_TRUE(null.alone());
}

TEST(LinkedPtr, CopiesInAVectorKeepTheObject) {
    int deaths = 0;
    {
        std::vector<prj::linked_ptr<Counted>> copies;
        prj::linked_ptr<Counted> p(new Counted(&deaths));
        EXPECT_TRUE(p.unique());
        copies.push_back(p);
        copies.push_back(p);
        copies.reserve(16);  // moving the vector's storage relinks every element
        EXPECT_EQ(p.use_count(), 3);
        // The ring shrinks from 3 to 2, and the copies in the vector keep the object.
        p.reset();
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(copies[0].use_count(), 2);
        copies.pop_back();
        EXPECT_EQ(copies[0].use_count(), 1);
        EXPECT_TRUE(copies[0].unique());
    }
    EXPECT_EQ(deaths, 1);
}

TEST(LinkedPtr, AssignmentLeavesTheOldRingAndJoinsTheNew) {
    int deaths_a = 0;
    int deaths_b = 0;
    prj::linked_ptr<Counted> a(new Counted(&deaths_a));
    prj::linked_ptr<Counted> b(new Counted(&deaths_b));
    prj::linked_ptr<Counted> b2(b);
    // b2 leaves b's ring, which falls to 1, and joins a's, which rises to 2.
    b2 = a;
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(b.use_count(), 1);
    b = a;  // b was alone: its object goes
    EXPECT_EQ(deaths_b, 1);
    EXPECT_EQ(a.use_count(), 3);
    const auto& same = a;
    a = same;
    EXPECT_EQ(a.use_count(), 3);
    EXPECT_EQ(deaths_a, 0);
}

TEST(LinkedPtr, SwapExchangesRingPlaces) {
    int deaths = 0;
    Counted* shared = new Counted(&deaths);
    Counted* single = new Counted(&deaths);
    prj::linked_ptr<Counted> a(shared);
    prj::linked_ptr<Counted> a2(a);
    prj::linked_ptr<Counted> a3(a);
    prj::linked_ptr<Counted> lone(single);

    // The pointers trade places: lone now stands in the ring with a2 and a3, so that ring still
    // counts 3.
    a.swap(lone);
    EXPECT_TRUE(a.alone());
    EXPECT_EQ(a.get(), single);
    EXPECT_EQ(lone.get(), shared);
    EXPECT_EQ(lone.use_count(), 3);
    EXPECT_EQ(a2.use_count(), 3);

    // Both in rings of their own.
    prj::linked_ptr<Counted> b(a);
    // Before this, lone is in the ring of three and b shares the other object with a. Afterwards
    // lone is in the ring of two.
    lone.swap(b);
    EXPECT_EQ(lone.get(), single);
    EXPECT_EQ(lone.use_count(), 2);
    EXPECT_EQ(b.get(), shared);
    EXPECT_EQ(a3.use_count(), 3);

    // Both alone.
    prj::linked_ptr<Counted> x(new Counted(&deaths));
    prj::linked_ptr<Counted> y;
    x.swap(y);
    EXPECT_EQ(x.get(), nullptr);
    EXPECT_TRUE(y.unique());
    // All three objects still have an owner here.
    EXPECT_EQ(deaths, 0);
}

}  // namespace
