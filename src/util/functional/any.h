// One value of any copyable type, handed back only to a request for exactly that type (compared
// by run-time type information).
#pragma once

#include <new>
#include <typeinfo>
#include <utility>

namespace prj {

class bad_any_cast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "bad_any_cast"; }
};

class any {
public:
    class HolderInterface {
    public:
        virtual ~HolderInterface() = default;
        virtual HolderInterface* clone() const = 0;
        virtual const std::type_info& type() const = 0;
    };

    template <class T>
    class Holder final : public HolderInterface {
    public:
        explicit Holder(const T& value) : held(value) {}
        HolderInterface* clone() const override { return new (std::nothrow) Holder(held); }
        const std::type_info& type() const override { return typeid(T); }

        T held;
    };

    any() noexcept = default;
    template <class T>
    any(const T& value) : content(new (std::nothrow) Holder<T>(value)) {}  // NOLINT: converting
    any(const any& other) : content(other.content ? other.content->clone() : nullptr) {}
    any(any&& other) noexcept : content(std::exchange(other.content, nullptr)) {}
    ~any() { delete content; }

    any& operator=(any other) noexcept {
        std::swap(content, other.content);
        return *this;
    }

    bool empty() const noexcept { return content == nullptr; }
    const std::type_info& type() const noexcept { return content ? content->type() : typeid(void); }

    HolderInterface* content = nullptr;
};

// The held value when a holds exactly a T; null otherwise (also for a null a).
template <class T>
T* any_cast(any* a) noexcept {
    if (a == nullptr || a->content == nullptr || a->content->type() != typeid(T)) return nullptr;
    return &static_cast<any::Holder<T>*>(a->content)->held;
}
template <class T>
const T* any_cast(const any* a) noexcept {
    return any_cast<T>(const_cast<any*>(a));
}

// A copy of the held value; throws bad_any_cast on a wrong type or an empty any.
template <class T>
T any_cast(const any& a) {
    const T* value = any_cast<T>(&a);
    if (value == nullptr) throw bad_any_cast();
    return *value;
}

}  // namespace prj
