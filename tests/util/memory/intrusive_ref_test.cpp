/*
 * Checks a handle that keeps its count inside the object it points to. Retaining and releasing go
 * through the two free functions below, and a global counter shows when an object is destroyed.
 */
#include <gtest/gtest.h>

#include "util/memory/intrusive_ref.h"

namespace {

int g_deletions = 0;

class Base {
public:
    virtual ~Base() { ++g_deletions; }
    // Starts at 1 for the creator, who must either hand that reference over or release it.
    int32_t refcount = 1;
};

Base* ref_retain(Base* p) {
    if (p != nullptr) ++p->refcount;
    return p;
}
void ref_release(Base* p) {
    // The old value is compared, so 1 means that this was the last reference.
    if (p != nullptr && p->refcount-- == 1) delete p;
}

class IntrusiveRef : public ::testing::Test {
protected:
    void SetUp() override { g_deletions = 0; }
};

TEST_F(IntrusiveRef, HandOverFromTheCreator) {
    Base* object = new Base;
    EXPECT_EQ(object->refcount, 1);
    {
        // With true the handle adds its own reference, so the creator still has to release one.
        prj::intrusive_ref<Base> ref(object, true);
        EXPECT_EQ(object->refcount, 2);
        ref_release(object);
        EXPECT_EQ(object->refcount, 1);
        EXPECT_EQ(ref.get(), object);
    }
    EXPECT_EQ(g_deletions, 1);
}

TEST_F(IntrusiveRef, SelfAssignmentKeepsTheOnlyReference) {
    {
        // With false the handle adopts the creator's reference; true would leave the object
        // undeleted.
        prj::intrusive_ref<Base> ref(new Base, false);
        const auto& same = ref;
        // Releasing before retaining would drop the count from 1 to 0 and delete the object.
        ref = same;
        ASSERT_EQ(g_deletions, 0);
        EXPECT_EQ(ref->refcount, 1);
    }
    EXPECT_EQ(g_deletions, 1);
}

TEST_F(IntrusiveRef, CopiesAssignmentsAndSwap) {
    prj::intrusive_ref<Base> a(new Base, false);
    prj::intrusive_ref<Base> b(new Base, false);
    prj::intrusive_ref<Base> copy(a);
    EXPECT_EQ(a->refcount, 2);
    copy = b;  // releases a's second reference, takes one of b
    EXPECT_EQ(a->refcount, 1);
    EXPECT_EQ(b->refcount, 2);
    Base* pa = a.get();
    // Swapping exchanges pointers and leaves both counts alone.
    a.swap(b);
    EXPECT_EQ(b.get(), pa);
    EXPECT_EQ(pa->refcount, 1);
    copy = prj::intrusive_ref<Base>();
    EXPECT_EQ(a->refcount, 1);
    b = prj::intrusive_ref<Base>();
    EXPECT_EQ(g_deletions, 1);

    ref_release(nullptr);
    EXPECT_EQ(ref_retain(nullptr), nullptr);
    prj::intrusive_ref<Base> empty(nullptr, true);
    EXPECT_EQ(empty.get(), nullptr);
}

}  // namespace
