// Shared ownership without a counter: every copy owning one object is a member of a circular
// doubly linked ring, and the last member to let go deletes the object. Needs no allocation of its
// own; the ring is changed without locking, so its members are used from one thread at a time.
#pragma once

#include <cstdint>
#include <utility>

namespace prj {

template <class T>
class linked_ptr {
public:
    explicit linked_ptr(T* p = nullptr) noexcept : next_(this), prev_(this), ptr_(p) {}
    linked_ptr(const linked_ptr& other) noexcept : ptr_(other.ptr_) { join_before(other); }
    ~linked_ptr() { release(); }

    linked_ptr& operator=(const linked_ptr& other) noexcept {
        if (this != &other) {
            release();
            ptr_ = other.ptr_;
            join_before(other);
        }
        return *this;
    }

    void reset(T* p = nullptr) noexcept {
        release();
        ptr_ = p;
    }

    T* get() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    T* operator->() const noexcept { return ptr_; }

    bool alone() const noexcept { return next_ == this; }
    bool unique() const noexcept { return ptr_ != nullptr && alone(); }
    int32_t use_count() const noexcept {
        if (ptr_ == nullptr) return 0;
        int32_t count = 1;
        for (const linked_ptr* p = next_; p != this; p = p->next_) ++count;
        return count;
    }

    // Each pointer takes over the other's place in its ring and its object.
    void swap(linked_ptr& other) noexcept {
        if (this == &other) return;
        const bool this_alone = alone();
        const bool other_alone = other.alone();
        if (this_alone && other_alone) {
            // Nothing to relink.
        } else if (this_alone) {
            other.take_place_of(*this, other);
        } else if (other_alone) {
            take_place_of(other, *this);
        } else {
            std::swap(next_, other.next_);
            std::swap(prev_, other.prev_);
            repoint_neighbours();
            other.repoint_neighbours();
        }
        std::swap(ptr_, other.ptr_);
    }

private:
    void join_before(const linked_ptr& other) noexcept {
        linked_ptr* member = const_cast<linked_ptr*>(&other);
        next_ = member;
        prev_ = member->prev_;
        prev_->next_ = this;
        member->prev_ = this;
    }

    void release() noexcept {
        if (ptr_ != nullptr && alone()) {
            delete ptr_;
        } else {
            prev_->next_ = next_;
            next_->prev_ = prev_;
        }
        next_ = prev_ = this;
        ptr_ = nullptr;
    }

    // `taker` is alone and `giver` is in a ring: taker moves into giver's place, giver is left alone.
    void take_place_of(linked_ptr& taker, linked_ptr& giver) noexcept {
        taker.next_ = giver.next_;
        taker.prev_ = giver.prev_;
        taker.repoint_neighbours();
        giver.next_ = giver.prev_ = &giver;
    }

    void repoint_neighbours() noexcept {
        next_->prev_ = this;
        prev_->next_ = this;
    }

    linked_ptr* next_;
    linked_ptr* prev_;
    T* ptr_;
};

}  // namespace prj
