// Delegates: a value that owns one heap proxy calling either a plain function or a member
// function of an object. Signal0 is an ordered set of Delegate0<void> listeners, all called on
// Emit in the order of their (object, function) key, not in the order of connection. HitSignal is
// the same scheme over the three-argument hit listeners of collision objects.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

namespace K::UTILITY {

namespace DELEGATE {

// Identity of a proxy: the object address, then the function. A plain function is its address.
// A member function is the address of the proxy class's invoker (one per class and signature)
// and then the member within that class: two delegates of one object and one member always
// compare equal, different members never do.
struct ProxyKey {
    uintptr_t object = 0;
    uintptr_t function = 0;
    unsigned char member[16] = {};

    friend bool operator<(const ProxyKey& a, const ProxyKey& b) {
        if (a.object != b.object) return a.object < b.object;
        if (a.function != b.function) return a.function < b.function;
        return std::memcmp(a.member, b.member, sizeof(a.member)) < 0;
    }
};

template <typename M>
void StoreMember(unsigned char (&out)[16], M member) {
    static_assert(sizeof(M) <= sizeof(out), "member-function pointer wider than the key");
    std::memcpy(out, &member, sizeof(M));
}

}  // namespace DELEGATE

template <typename R, typename... Args>
class DelegateN {
public:
    class ProxyBase {
    public:
        virtual ~ProxyBase() = default;
        virtual R Invoke(Args... args) const = 0;
        virtual ProxyBase* Clone() const = 0;
        virtual DELEGATE::ProxyKey Key() const = 0;
    };

    class ProxyStaticFunc : public ProxyBase {
    public:
        using Function = R (*)(Args...);
        explicit ProxyStaticFunc(Function function) : m_Function(function) {}
        R Invoke(Args... args) const override { return m_Function(std::forward<Args>(args)...); }
        ProxyBase* Clone() const override { return new ProxyStaticFunc(m_Function); }
        DELEGATE::ProxyKey Key() const override {
            DELEGATE::ProxyKey key;
            key.function = reinterpret_cast<uintptr_t>(m_Function);
            return key;
        }

    private:
        Function m_Function;
    };

    template <typename C, typename M>
    class ProxyMemberFunc : public ProxyBase {
    public:
        ProxyMemberFunc(C* object, M member) : m_Object(object), m_Member(member) {}
        R Invoke(Args... args) const override { return (m_Object->*m_Member)(std::forward<Args>(args)...); }
        ProxyBase* Clone() const override { return new ProxyMemberFunc(m_Object, m_Member); }
        DELEGATE::ProxyKey Key() const override {
            DELEGATE::ProxyKey key;
            key.object = reinterpret_cast<uintptr_t>(m_Object);
            key.function = reinterpret_cast<uintptr_t>(&Invoker);
            DELEGATE::StoreMember(key.member, m_Member);
            return key;
        }

    private:
        static void Invoker() {}
        C* m_Object;
        M m_Member;
    };

    DelegateN() = default;
    explicit DelegateN(R (*function)(Args...)) : m_Proxy(new ProxyStaticFunc(function)) {}
    template <typename C>
    DelegateN(C* object, R (C::*member)(Args...)) : m_Proxy(new ProxyMemberFunc<C, R (C::*)(Args...)>(object, member)) {}
    template <typename C>
    DelegateN(C* object, R (C::*member)(Args...) const)
        : m_Proxy(new ProxyMemberFunc<const C, R (C::*)(Args...) const>(object, member)) {}
    // Members of a base at an offset: the adjustment is added to the object pointer before it is
    // stored.
    template <typename C>
    DelegateN(void* object, R (C::*member)(Args...), intptr_t thisAdjustment)
        : m_Proxy(new ProxyMemberFunc<C, R (C::*)(Args...)>(
              reinterpret_cast<C*>(static_cast<char*>(object) + thisAdjustment), member)) {}

    DelegateN(const DelegateN& other) : m_Proxy(other.m_Proxy != nullptr ? other.m_Proxy->Clone() : nullptr) {}
    DelegateN(DelegateN&& other) noexcept : m_Proxy(std::exchange(other.m_Proxy, nullptr)) {}
    DelegateN& operator=(DelegateN other) noexcept {
        std::swap(m_Proxy, other.m_Proxy);
        return *this;
    }
    ~DelegateN() { Destroy(); }

    void Destroy() {
        delete m_Proxy;
        m_Proxy = nullptr;
    }
    bool IsEmpty() const { return m_Proxy == nullptr; }
    const ProxyBase* Proxy() const { return m_Proxy; }
    R operator()(Args... args) const { return m_Proxy->Invoke(std::forward<Args>(args)...); }

    // A delegate without a proxy sorts first.
    friend bool operator<(const DelegateN& a, const DelegateN& b) {
        if (a.m_Proxy == nullptr || b.m_Proxy == nullptr) return a.m_Proxy == nullptr && b.m_Proxy != nullptr;
        return a.m_Proxy->Key() < b.m_Proxy->Key();
    }

private:
    ProxyBase* m_Proxy = nullptr;
};

template <typename R>
using Delegate0 = DelegateN<R>;
template <typename A1, typename R = void>
using Delegate1 = DelegateN<R, A1>;
template <typename A1, typename A2, typename R = void>
using Delegate2 = DelegateN<R, A1, A2>;
template <typename A1, typename A2, typename A3, typename R = void>
using Delegate3 = DelegateN<R, A1, A2, A3>;
template <typename A1, typename A2, typename A3, typename A4, typename R = void>
using Delegate4 = DelegateN<R, A1, A2, A3, A4>;

inline Delegate0<void> Delegate0Void_FromFunction(void (*function)()) {
    return Delegate0<void>(function);
}

template <typename C>
Delegate0<void> Delegate0Void_FromMember(C* object, void (C::*member)()) {
    return Delegate0<void>(object, member);
}

template <typename D>
void Delegate0Void_Destroy(D* delegate) {
    delegate->Destroy();
}

class Signal0 {
public:
    using Listeners = std::set<Delegate0<void>>;

    // Inserts a copy unless an equal listener is connected.
    std::pair<Listeners::iterator, bool> Connect(const Delegate0<void>& delegate) { return m_Listeners.insert(delegate); }
    std::pair<Listeners::iterator, Listeners::iterator> EqualRange(const Delegate0<void>& delegate) {
        return m_Listeners.equal_range(delegate);
    }
    void Disconnect(const Delegate0<void>& delegate) {
        auto range = EqualRange(delegate);
        m_Listeners.erase(range.first, range.second);
    }
    void Emit() const {
        for (const Delegate0<void>& listener : m_Listeners) {
            if (!listener.IsEmpty()) listener();
        }
    }
    size_t Size() const { return m_Listeners.size(); }

private:
    Listeners m_Listeners;
};

// Ordered hit listeners (ray-cast kind, hit record, shooter's data); the kind and record types
// are the caller's, so the set is generic over them.
template <typename Kind, typename Record>
class HitSignalN {
public:
    using Listener = Delegate3<Kind, const Record&, void*>;
    using Listeners = std::set<Listener>;

    static std::pair<typename Listeners::iterator, bool> Connect(Listeners& set, const Listener& listener) {
        return set.insert(listener);
    }
    static void Emit(const Listeners& set, Kind kind, const Record& record, void* data) {
        for (const Listener& listener : set) {
            if (!listener.IsEmpty()) listener(kind, record, data);
        }
    }
};

}  // namespace K::UTILITY
