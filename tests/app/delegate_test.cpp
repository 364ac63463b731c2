#include "app/delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/grabable.h"

using namespace K::UTILITY;

namespace {

std::vector<std::string> g_calls;

struct Listener {
    std::string name;
    void OnA() { g_calls.push_back(name + ".A"); }
    void OnB() { g_calls.push_back(name + ".B"); }
    int Add(int x) { return x + static_cast<int>(name.size()); }
};

void FreeListener() {
    g_calls.push_back("free");
}

TEST(Signal0, CallsInKeyOrderAndKeepsOneOfEqualListeners) {
    g_calls.clear();
    Listener pair[2] = {{"first"}, {"second"}};
    Signal0 signal;
    // Connected in reverse; called in the order of the object addresses.
    EXPECT_TRUE(signal.Connect(Delegate0Void_FromMember(&pair[1], &Listener::OnA)).second);
    EXPECT_TRUE(signal.Connect(Delegate0Void_FromMember(&pair[0], &Listener::OnA)).second);
    EXPECT_FALSE(signal.Connect(Delegate0Void_FromMember(&pair[0], &Listener::OnA)).second);
    // Another member of the same object is a different listener.
    EXPECT_TRUE(signal.Connect(Delegate0Void_FromMember(&pair[0], &Listener::OnB)).second);
    // A plain function has no object and sorts before every member listener.
    EXPECT_TRUE(signal.Connect(Delegate0Void_FromFunction(&FreeListener)).second);
    signal.Emit();
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0], "free");
    EXPECT_TRUE((g_calls[1] == "first.A" && g_calls[2] == "first.B") ||
                (g_calls[1] == "first.B" && g_calls[2] == "first.A"));
    EXPECT_EQ(g_calls[3], "second.A");

    g_calls.clear();
    signal.Disconnect(Delegate0Void_FromMember(&pair[0], &Listener::OnA));
    signal.Emit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"free", "first.B", "second.A"}));
}

TEST(Delegate, CopiesAreIndependentAndEmptyDestroyIsHarmless) {
    g_calls.clear();
    Listener listener{"x"};
    Delegate0<void> original = Delegate0Void_FromMember(&listener, &Listener::OnA);
    {
        Delegate0<void> copy = original;
        EXPECT_NE(copy.Proxy(), original.Proxy());
        Delegate0Void_Destroy(&copy);
        EXPECT_TRUE(copy.IsEmpty());
        Delegate0Void_Destroy(&copy);
    }
    original();
    EXPECT_EQ(g_calls, std::vector<std::string>{"x.A"});

    Delegate0<void> empty;
    Delegate0Void_Destroy(&empty);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(Delegate, ArgumentsResultsAndThisAdjustment) {
    struct Base {
        int64_t pad = 0;
    };
    struct Inner {
        int value = 7;
        int Get(int x) { return value * x; }
    };
    struct Outer : Base {
        Inner inner;
    } outer;
    Listener abc{"abc"};
    Delegate1<int, int> member(&abc, &Listener::Add);
    EXPECT_EQ(member(10), 13);
    // The object pointer plus 8 is the Inner part.
    Delegate1<int, int> adjusted(static_cast<void*>(&outer), &Inner::Get, 8);
    ASSERT_EQ(reinterpret_cast<char*>(&outer.inner) - reinterpret_cast<char*>(&outer), 8);
    EXPECT_EQ(adjusted(3), 21);
    Delegate3<int, int, int, int> plain(+[](int a, int b, int c) { return a * 100 + b * 10 + c; });
    EXPECT_EQ(plain(1, 2, 3), 123);
}

struct Counted : Grabable {
    explicit Counted(int* deleted) : m_Deleted(deleted) {}
    ~Counted() override { ++*m_Deleted; }
    int* m_Deleted;
};

TEST(Grabable, LastReleaseDeletesOnce) {
    int deleted = 0;
    (new Counted(&deleted))->Release();
    EXPECT_EQ(deleted, 1);

    deleted = 0;
    Counted* object = new Counted(&deleted);
    object->Grab();
    object->Release();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(deleted, 1);
}

}  // namespace
