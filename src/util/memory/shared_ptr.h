// Reference-counted ownership with a separately allocated control block.
//
// The counts are plain integers: pointers that share a control block must be used from one thread
// at a time. The use count is the number of shared_ptr owners; the weak count is the number of
// weak_ptr holders plus one for all owners together, so the pointee dies with the last owner and
// the control block with the last of the owners-as-a-group and the weak holders.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

namespace prj {

class bad_weak_ptr : public std::exception {
public:
    const char* what() const noexcept override { return "prj::bad_weak_ptr"; }
};

template <class T>
class shared_ptr;
template <class T>
class weak_ptr;
template <class T>
class enable_shared_from_this;

namespace detail {

struct ControlBlock {
    int32_t use_count;
    int32_t weak_count;
    void* pointee;
    void (*destroy)(ControlBlock* block);
    void (*dispose)(ControlBlock* block, void* pointee);
};

template <class D>
struct DeleterControlBlock : ControlBlock {
    explicit DeleterControlBlock(D d) : deleter(std::move(d)) {}
    D deleter;
};

// Gives up one weak reference; the last one frees the block.
inline void release_weak(ControlBlock* block) {
    if (block != nullptr && block->weak_count-- == 1) block->destroy(block);
}

// Gives up one owning reference; the last owner ends the pointee and the owners' weak reference.
inline void release_use(ControlBlock* block) {
    if (block == nullptr) return;
    if (block->use_count-- == 1) {
        block->dispose(block, block->pointee);
        release_weak(block);
    }
}

// Overloads chosen by whether Y derives from enable_shared_from_this: the embedded weak pointer is
// attached when ownership begins and released before the object is deleted.
template <class X, class Y>
void attach_weak_this(ControlBlock* block, const enable_shared_from_this<X>* base, Y* object);
inline void attach_weak_this(ControlBlock*, const volatile void*, const volatile void*) {}
template <class X>
void release_weak_this(const enable_shared_from_this<X>* base);
inline void release_weak_this(const volatile void*) {}

template <class Y>
void dispose_delete(ControlBlock*, void* pointee) {
    Y* object = static_cast<Y*>(pointee);
    release_weak_this(object);
    delete object;
}

template <class Y, class D>
void dispose_deleter(ControlBlock* block, void* pointee) {
    static_cast<DeleterControlBlock<D>*>(block)->deleter(static_cast<Y*>(pointee));
}

inline void destroy_plain(ControlBlock* block) {
    delete block;
}

template <class D>
void destroy_with_deleter(ControlBlock* block) {
    delete static_cast<DeleterControlBlock<D>*>(block);
}

}  // namespace detail

template <class T>
class shared_ptr {
public:
    shared_ptr() noexcept = default;
    shared_ptr(std::nullptr_t) noexcept {}

    template <class Y>
    explicit shared_ptr(Y* p) : ptr_(p) {
        try {
            block_ = new detail::ControlBlock{1, 1, p, &detail::destroy_plain, &detail::dispose_delete<Y>};
        } catch (...) {
            detail::dispose_delete<Y>(nullptr, p);
            throw;
        }
        detail::attach_weak_this(block_, p, p);
    }

    template <class Y, class D>
    shared_ptr(Y* p, D deleter) : ptr_(p) {
        detail::DeleterControlBlock<D>* block = nullptr;
        try {
            block = new detail::DeleterControlBlock<D>(deleter);
        } catch (...) {
            deleter(p);
            throw;
        }
        block->use_count = 1;
        block->weak_count = 1;
        block->pointee = p;
        block->destroy = &detail::destroy_with_deleter<D>;
        block->dispose = &detail::dispose_deleter<Y, D>;
        block_ = block;
        detail::attach_weak_this(block_, p, p);
    }

    shared_ptr(const shared_ptr& other) noexcept : ptr_(other.ptr_), block_(other.block_) { retain(); }
    template <class Y>
    shared_ptr(const shared_ptr<Y>& other) noexcept : ptr_(other.ptr_), block_(other.block_) {
        retain();
    }

    // Throws bad_weak_ptr when the weak pointer is empty or its object has gone.
    template <class Y>
    explicit shared_ptr(const weak_ptr<Y>& weak) {
        if (weak.block_ == nullptr || weak.block_->use_count == 0) throw bad_weak_ptr();
        ptr_ = weak.ptr_;
        block_ = weak.block_;
        ++block_->use_count;
    }

    ~shared_ptr() { detail::release_use(block_); }

    shared_ptr& operator=(const shared_ptr& other) noexcept { return assign(other.ptr_, other.block_); }
    template <class Y>
    shared_ptr& operator=(const shared_ptr<Y>& other) noexcept {
        return assign(other.ptr_, other.block_);
    }

    void reset() noexcept {
        detail::release_use(block_);
        block_ = nullptr;
        ptr_ = nullptr;
    }
    template <class Y>
    void reset(Y* p) {
        shared_ptr(p).swap(*this);
    }
    template <class Y, class D>
    void reset(Y* p, D deleter) {
        shared_ptr(p, deleter).swap(*this);
    }

    void swap(shared_ptr& other) noexcept {
        std::swap(ptr_, other.ptr_);
        std::swap(block_, other.block_);
    }

    T* get() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }
    int32_t use_count() const noexcept { return block_ != nullptr ? block_->use_count : 0; }
    // Weak holders plus one while any owner exists; 0 when empty.
    int32_t weak_count() const noexcept { return block_ != nullptr ? block_->weak_count : 0; }
    bool unique() const noexcept { return use_count() == 1; }

    template <class Y>
    bool shares_owner_with(const shared_ptr<Y>& other) const noexcept {
        return block_ == other.block_;
    }

private:
    template <class Y>
    friend class shared_ptr;
    template <class Y>
    friend class weak_ptr;

    shared_ptr(T* p, detail::ControlBlock* block) noexcept : ptr_(p), block_(block) {}

    void retain() noexcept {
        if (block_ != nullptr) ++block_->use_count;
    }

    shared_ptr& assign(T* p, detail::ControlBlock* block) noexcept {
        if (block == block_) {
            ptr_ = p;
            return *this;
        }
        if (block != nullptr) ++block->use_count;
        detail::release_use(block_);
        ptr_ = p;
        block_ = block;
        return *this;
    }

    T* ptr_ = nullptr;
    detail::ControlBlock* block_ = nullptr;
};

template <class T, class U>
bool operator==(const shared_ptr<T>& a, const shared_ptr<U>& b) noexcept {
    return a.get() == b.get();
}
template <class T>
bool operator==(const shared_ptr<T>& a, std::nullptr_t) noexcept {
    return a.get() == nullptr;
}

template <class T>
class weak_ptr {
public:
    weak_ptr() noexcept = default;
    weak_ptr(const weak_ptr& other) noexcept : ptr_(other.ptr_), block_(other.block_) { retain(); }
    template <class Y>
    weak_ptr(const weak_ptr<Y>& other) noexcept : ptr_(other.ptr_), block_(other.block_) {
        retain();
    }
    template <class Y>
    weak_ptr(const shared_ptr<Y>& owner) noexcept : ptr_(owner.ptr_), block_(owner.block_) {
        retain();
    }
    ~weak_ptr() { detail::release_weak(block_); }

    weak_ptr& operator=(const weak_ptr& other) noexcept { return assign(other.ptr_, other.block_); }
    template <class Y>
    weak_ptr& operator=(const weak_ptr<Y>& other) noexcept {
        return assign(other.ptr_, other.block_);
    }
    template <class Y>
    weak_ptr& operator=(const shared_ptr<Y>& owner) noexcept {
        return assign(owner.ptr_, owner.block_);
    }

    // An owner of the object, or an empty pointer when it has gone.
    shared_ptr<T> lock() const noexcept {
        if (expired()) return shared_ptr<T>();
        ++block_->use_count;
        return shared_ptr<T>(ptr_, block_);
    }

    bool expired() const noexcept { return block_ == nullptr || block_->use_count == 0; }
    int32_t use_count() const noexcept { return block_ != nullptr ? block_->use_count : 0; }
    int32_t weak_count() const noexcept { return block_ != nullptr ? block_->weak_count : 0; }

    void reset() noexcept {
        detail::release_weak(block_);
        block_ = nullptr;
        ptr_ = nullptr;
    }
    void swap(weak_ptr& other) noexcept {
        std::swap(ptr_, other.ptr_);
        std::swap(block_, other.block_);
    }

private:
    template <class Y>
    friend class shared_ptr;
    template <class Y>
    friend class weak_ptr;
    template <class X, class Y>
    friend void detail::attach_weak_this(detail::ControlBlock*, const enable_shared_from_this<X>*, Y*);

    void retain() noexcept {
        if (block_ != nullptr) ++block_->weak_count;
    }

    weak_ptr& assign(T* p, detail::ControlBlock* block) noexcept {
        if (block != block_) {
            if (block != nullptr) ++block->weak_count;
            detail::release_weak(block_);
            block_ = block;
        }
        ptr_ = p;
        return *this;
    }

    T* ptr_ = nullptr;
    detail::ControlBlock* block_ = nullptr;
};

// Base of objects that hand out owners of themselves. The embedded weak pointer stays empty until a
// shared_ptr takes ownership of the object.
template <class T>
class enable_shared_from_this {
public:
    // Throws bad_weak_ptr when no shared_ptr owns the object (any more).
    shared_ptr<T> shared_from_this() { return shared_ptr<T>(weak_this_); }
    shared_ptr<const T> shared_from_this() const { return shared_ptr<const T>(weak_this_); }

protected:
    enable_shared_from_this() noexcept = default;
    enable_shared_from_this(const enable_shared_from_this&) noexcept {}
    enable_shared_from_this& operator=(const enable_shared_from_this&) noexcept { return *this; }
    ~enable_shared_from_this() = default;

private:
    template <class X, class Y>
    friend void detail::attach_weak_this(detail::ControlBlock*, const enable_shared_from_this<X>*, Y*);
    template <class X>
    friend void detail::release_weak_this(const enable_shared_from_this<X>*);

    mutable weak_ptr<T> weak_this_;
};

namespace detail {

template <class X, class Y>
void attach_weak_this(ControlBlock* block, const enable_shared_from_this<X>* base, Y* object) {
    if (base == nullptr) return;
    weak_ptr<X>& weak = base->weak_this_;
    if (weak.block_ != block) {
        ++block->weak_count;
        release_weak(weak.block_);
        weak.block_ = block;
    }
    weak.ptr_ = static_cast<X*>(object);
}

template <class X>
void release_weak_this(const enable_shared_from_this<X>* base) {
    if (base != nullptr) base->weak_this_.reset();
}

}  // namespace detail

template <class T>
void swap(shared_ptr<T>& a, shared_ptr<T>& b) noexcept {
    a.swap(b);
}
template <class T>
void swap(weak_ptr<T>& a, weak_ptr<T>& b) noexcept {
    a.swap(b);
}

}  // namespace prj
