// Contact delegates bound to member functions: the adjusted object address, one live proxy per
// body across replacements, and a copy that fails leaving the body without callback.
#include <gtest/gtest.h>

#include <new>

#include <BulletCollision/NarrowPhaseCollision/btManifoldPoint.h>

#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "support/physics/world_rig.h"

namespace contact_delegate_test {

// The members only count and never read the contact, so a test may call them with a null pointer.
struct Listener {
    void OnFirst(const Contact*) { ++first; }
    void OnSecond(const Contact*) { ++second; }
    int first = 0;
    int second = 0;
};

// Raised by each counting constructor and lowered by the destructor, so it shows both a proxy that
// was leaked and one deleted too early.
int g_LiveProxies = 0;
bool g_CloneThrows = false;

}  // namespace contact_delegate_test

// The proxy of Listener's members counts its live instances and can fail to copy itself.
template <>
template <>
class K::UTILITY::DelegateN<void, const Contact*>::ProxyMemberFunc<
    contact_delegate_test::Listener, void (contact_delegate_test::Listener::*)(const Contact*)>
    : public K::UTILITY::DelegateN<void, const Contact*>::ProxyBase {
public:
    using Member = void (contact_delegate_test::Listener::*)(const Contact*);
    // C++ wants an explicit specialization declared before the first use that would instantiate
    // the general template for the same arguments, so it stands between Listener and the tests.
    ProxyMemberFunc(contact_delegate_test::Listener* object, Member member) : m_Object(object), m_Member(member) {
        ++contact_delegate_test::g_LiveProxies;
    }
    ~ProxyMemberFunc() override { --contact_delegate_test::g_LiveProxies; }
    void Invoke(const Contact* contact) const override { (m_Object->*m_Member)(contact); }
    ProxyBase* Clone() const override {
        // Thrown before anything is allocated, so a failed copy leaves the count as it was.
        if (contact_delegate_test::g_CloneThrows) throw std::bad_alloc();
        // Copies go through the counting constructor; the implicit copy constructor would leave
        // the count short.
        return new ProxyMemberFunc(m_Object, m_Member);
    }
    DELEGATE::ProxyKey Key() const override {
        DELEGATE::ProxyKey key;
        key.object = reinterpret_cast<uintptr_t>(m_Object);
        DELEGATE::StoreMember(key.member, m_Member);
        return key;
    }

private:
    contact_delegate_test::Listener* m_Object;
    Member m_Member;
};

namespace contact_delegate_test {

// Its data keeps the Listener base that follows from sharing the address of the whole object.
struct Padding {
    int words[5] = {};
};
// A listener that is not the object's first base.
struct Composite : Padding, Listener {};

class ContactDelegateTest : public ::testing::Test {
protected:
    // The world rig is a member, so it exists before these bodies are made and goes only after the
    // destructor has released them.
    ContactDelegateTest() {
        // The globals outlive each test, so every test starts by resetting them.
        g_LiveProxies = 0;
        g_CloneThrows = false;
        body = new RigidBody(0.0f, new BoxShape(1, 1, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        // Drops the reference that came with new; the body keeps the shape alive with its own.
        body->GetShape()->Release();
        other = new RigidBody(0.0f, new BoxShape(1, 1, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        other->GetShape()->Release();
    }
    ~ContactDelegateTest() override {
        body->Release();
        other->Release();
        g_CloneThrows = false;
    }
    // Delivers a contact directly, so no simulation step is needed to reach the callback.
    void Touch() { body->HandleContact(btManifoldPoint(), body, 0, other, 0); }

    testsupport::WorldRig world;
    RigidBody* body;
    RigidBody* other;
};

TEST_F(ContactDelegateTest, OneLiveProxyBoundToTheLastMember) {
    Listener listener;
    body->SetContactDelegate(&listener, &Listener::OnFirst, 0);
    EXPECT_EQ(g_LiveProxies, 1) << "the body's own copy; the temporary is gone";
    Touch();
    EXPECT_EQ(listener.first, 1);

    body->SetContactDelegate(&listener, &Listener::OnSecond, 0);
    EXPECT_EQ(g_LiveProxies, 1) << "the first proxy was deleted";
    Touch();
    EXPECT_EQ(listener.first, 1);
    EXPECT_EQ(listener.second, 1);

    body->SetContactCallback(ContactCallback());
    EXPECT_EQ(g_LiveProxies, 0);
    EXPECT_FALSE(body->HasContactCallback());
}

TEST_F(ContactDelegateTest, TheAdjustmentMovesTheObjectTheMemberIsCalledOn) {
    Composite composite;
    Listener* inside = &composite;
    // The distance in bytes from the whole object to its Listener part.
    const intptr_t adjustment = reinterpret_cast<char*>(inside) - reinterpret_cast<char*>(&composite);
    ASSERT_NE(adjustment, 0);
    // Through void* the compiler no longer knows to move the pointer to the base, so the
    // adjustment has to do it. Without it the member would count inside Padding's words.
    body->SetContactDelegate(static_cast<void*>(&composite), &Listener::OnFirst, adjustment);
    Touch();
    EXPECT_EQ(composite.first, 1);

    ContactCallback made;
    Delegate1Contact_FromMemberAdj2(made, static_cast<void*>(&composite), &Listener::OnSecond, adjustment);
    ASSERT_FALSE(made.IsEmpty());
    made(nullptr);
    EXPECT_EQ(composite.second, 1);
    // This pointer already is the Listener, so nothing is added, and assigning to a delegate that
    // is in use must delete its old proxy.
    Delegate1Contact_FromMemberAdj2(made, inside, &Listener::OnFirst, 0);
    made(nullptr);
    EXPECT_EQ(composite.first, 2) << "adjustment 0 calls the object itself";
    EXPECT_EQ(g_LiveProxies, 2) << "the body's and `made`'s; the replaced one is gone";
}

TEST_F(ContactDelegateTest, ACopyThatThrowsLeavesTheBodyWithoutCallback) {
    Listener listener;
    body->SetContactDelegate(&listener, &Listener::OnFirst, 0);
    g_CloneThrows = true;
    // The old proxy is deleted before the new one is copied, so a failed copy does not bring back
    // the old callback: the body ends with none.
    EXPECT_THROW(body->SetContactDelegate(&listener, &Listener::OnSecond, 0), std::bad_alloc);
    EXPECT_FALSE(body->HasContactCallback());
    EXPECT_EQ(g_LiveProxies, 0) << "the old proxy and the temporary are both gone";
    // A body without callback must take a contact quietly.
    Touch();
    EXPECT_EQ(listener.first + listener.second, 0);
    g_CloneThrows = false;
    body->SetContactDelegate(&listener, &Listener::OnSecond, 0);
    Touch();
    EXPECT_EQ(listener.second, 1) << "the body takes a delegate again";
}

}  // namespace contact_delegate_test
