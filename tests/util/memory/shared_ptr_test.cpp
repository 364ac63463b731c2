/*
 * Exercises shared and weak pointers that meet in one control block, which counts owners and weak
 * holders separately. Owners keep the object alive, weak holders keep just the block, and a weak
 * pointer yields an owner only while the object exists. Destruction is observed through letters
 * written to a fixed-size text stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/memory/shared_ptr.h"
#include "util/stream/snstream.h"

namespace {

// Records destructor order in a log, the way the library's own check does.
struct LoggedBase {
    // Holds a reference, so the stream must outlive the object; the tests declare it before the
    // pointers.
    explicit LoggedBase(std::ostream& log) : log(log) {}
    virtual ~LoggedBase() { log << "B"; }
    std::ostream& log;
};
struct LoggedDerived : LoggedBase {
    using LoggedBase::LoggedBase;
    ~LoggedDerived() override { log << "D"; }
};

struct Self : prj::enable_shared_from_this<Self> {
    int value = 5;
};

TEST(SharedPtr, CountsOwnersAndWeakHolders) {
    prj::shared_ptr<int> first(new int(12));
    EXPECT_EQ(first.use_count(), 1);
    // There is no weak pointer yet: the owners together count as one weak holder, which keeps the
    // block alive until the last of them has gone.
    EXPECT_EQ(first.weak_count(), 1);
    prj::shared_ptr<int> second = first;
    EXPECT_EQ(first.use_count(), 2);
    prj::weak_ptr<int> weak(second);
    EXPECT_EQ(first.weak_count(), 2);
    EXPECT_EQ(weak.use_count(), 2);

    *first = 120;
    EXPECT_EQ(*second, 120);
    prj::shared_ptr<int> locked = weak.lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ(*locked, 120);
    EXPECT_EQ(first.use_count(), 3);

    second = first;  // same control block: nothing changes
    EXPECT_EQ(first.use_count(), 3);
    prj::shared_ptr<int> other(new int(1));
    // second moves to the other block, so first drops from 3 to 2 and other rises from 1 to 2.
    second = other;
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(other.use_count(), 2);
    second.reset();
    EXPECT_FALSE(second);
    EXPECT_EQ(second.use_count(), 0);
    EXPECT_EQ(other.use_count(), 1);

    first.swap(other);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*other, 120);
}

TEST(SharedPtr, LastOwnerDestroysThroughTheOwnedType) {
    char buffer[16] = {};
    prj::osnstream log(buffer, sizeof buffer);
    {
        prj::shared_ptr<LoggedBase> base(new LoggedDerived(log));
        prj::shared_ptr<LoggedBase> copy = base;
        base.reset();
        EXPECT_STREQ(log.str(), "");
    }
    // The derived destructor writes D before the base writes B, although the pointer type is the
    // base.
    EXPECT_STREQ(log.str(), "DB");
}

TEST(SharedPtr, CustomDeleterRunsOnceWithTheLastOwner) {
    char buffer[16] = {};
    prj::osnstream log(buffer, sizeof buffer);
    int deletions = 0;
    {
        // The deleter captures the log and the counter by reference; both live outside the block
        // in which the last owner ends.
        prj::shared_ptr<int> owner(new int(3), [&](int* p) {
            log << "dtor";
            ++deletions;
            delete p;
        });
        prj::shared_ptr<int> copy = owner;
        owner.reset();
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
    EXPECT_STREQ(log.str(), "dtor");
}

TEST(SharedPtr, WeakPointerOutlivesItsObject) {
    prj::weak_ptr<int> weak;
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
    // On an expired weak pointer the constructor throws, where lock() gives an empty owner.
    EXPECT_THROW(prj::shared_ptr<int>{weak}, prj::bad_weak_ptr);
    {
        prj::shared_ptr<int> owner(new int(7));
        weak = owner;
        EXPECT_FALSE(weak.expired());
        // The temporary owner ends with this statement, so the count is back to 1 before the block
        // closes.
        EXPECT_EQ(*prj::shared_ptr<int>(weak), 7);
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.use_count(), 0);
    // The control block stays for the weak holder alone.
    EXPECT_EQ(weak.weak_count(), 1);
    EXPECT_FALSE(weak.lock());
    try {
        prj::shared_ptr<int> owner(weak);
        FAIL() << "expected bad_weak_ptr";
    } catch (const prj::bad_weak_ptr& e) {
        EXPECT_STREQ(e.what(), "prj::bad_weak_ptr");
    }
    weak.reset();
    // After the reset the weak pointer refers to no block, so it reports 0 and not the 1 seen
    // above.
    EXPECT_EQ(weak.weak_count(), 0);
}

TEST(SharedPtr, SharedFromThisJoinsTheOwningBlock) {
    prj::shared_ptr<Self> owner(new Self);
    EXPECT_EQ(owner.weak_count(), 2);  // the owners plus the embedded weak pointer
    // Joins the existing block through the embedded weak pointer; a second shared_ptr made from
    // the raw pointer would delete the object twice.
    prj::shared_ptr<Self> again = owner->shared_from_this();
    EXPECT_TRUE(again.shares_owner_with(owner));
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_EQ(again->value, 5);

    // No shared_ptr has ever owned this object, so its embedded weak pointer is empty.
    Self unowned;
    EXPECT_THROW(unowned.shared_from_this(), prj::bad_weak_ptr);
    // Copying must leave the embedded weak pointer behind, or the new object would hand out owners
    // of a different one. Without an owner it needs the delete below.
    Self* stack_copy = new Self(*owner);  // a copy is not owned by the original's owners
    EXPECT_THROW(stack_copy->shared_from_this(), prj::bad_weak_ptr);
    delete stack_copy;
}

TEST(SharedPtr, ConvertsToABaseAndKeepsOneBlock) {
    char buffer[16] = {};
    prj::osnstream log(buffer, sizeof buffer);
    prj::shared_ptr<LoggedDerived> derived(new LoggedDerived(log));
    prj::shared_ptr<LoggedBase> base(derived);
    prj::weak_ptr<LoggedBase> weak(derived);
    // The converted pointer counts as a second owner; the weak one does not.
    EXPECT_EQ(derived.use_count(), 2);
    EXPECT_EQ(base.get(), derived.get());
    derived.reset();
    base.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_STREQ(log.str(), "DB");
}

}  // namespace
