// A pointer to an object that carries its own reference count. The pointer never sees the count:
// it calls the free functions ref_retain(p) and ref_release(p) that the pointee's type provides
// (found by argument-dependent lookup). Every non-null intrusive_ref owns one reference.
#pragma once

#include <utility>

namespace prj {

template <class T>
class intrusive_ref {
public:
    intrusive_ref() noexcept = default;
    // With add_ref false the pointer adopts a reference the caller already holds.
    intrusive_ref(T* p, bool add_ref) : ptr_(p) {
        if (ptr_ != nullptr && add_ref) ref_retain(ptr_);
    }
    intrusive_ref(const intrusive_ref& other) : ptr_(other.ptr_) {
        if (ptr_ != nullptr) ref_retain(ptr_);
    }
    ~intrusive_ref() {
        if (ptr_ != nullptr) ref_release(ptr_);
    }

    // Retains the new object before releasing the old one, so self-assignment is safe.
    intrusive_ref& operator=(const intrusive_ref& other) {
        T* old = ptr_;
        if (other.ptr_ != nullptr) ref_retain(other.ptr_);
        ptr_ = other.ptr_;
        if (old != nullptr) ref_release(old);
        return *this;
    }

    T* get() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    void swap(intrusive_ref& other) noexcept { std::swap(ptr_, other.ptr_); }

private:
    T* ptr_ = nullptr;
};

}  // namespace prj
