// A type-erased callable of one call signature: holds a plain function, a function object or a
// pointer to a member function (whose object pointer is the signature's first argument). Each
// non-empty function owns one heap handler; calling it is one virtual call. An empty function has
// no handler and must not be called.
#pragma once

#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace prj {

template <class Signature>
class FunctionInterface;

template <class R, class... Args>
class FunctionInterface<R(Args...)> {
public:
    virtual R invoke(Args... args) = 0;
    virtual FunctionInterface* clone() const = 0;
    virtual ~FunctionInterface() = default;
};

template <class Signature, class F>
class FunctionHandler;

template <class R, class... Args, class F>
class FunctionHandler<R(Args...), F> final : public FunctionInterface<R(Args...)> {
public:
    explicit FunctionHandler(const F& callable) : callable_(callable) {}
    // std::invoke covers member function pointers: the first argument is the object pointer.
    R invoke(Args... args) override { return std::invoke(callable_, std::forward<Args>(args)...); }
    FunctionInterface<R(Args...)>* clone() const override {
        return new (std::nothrow) FunctionHandler(callable_);
    }

private:
    F callable_;
};

template <class Signature>
class function;

template <class R, class... Args>
class function<R(Args...)> {
public:
    function() noexcept = default;

    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, function>)
        function(F callable)  // NOLINT: converting, like the standard's function
        : handler_(new (std::nothrow) FunctionHandler<R(Args...), F>(callable)) {}

    function(const function& other) : handler_(other.handler_ ? other.handler_->clone() : nullptr) {}
    function(function&& other) noexcept : handler_(std::exchange(other.handler_, nullptr)) {}
    ~function() { delete handler_; }

    function& operator=(function other) noexcept {
        std::swap(handler_, other.handler_);
        return *this;
    }

    R operator()(Args... args) const { return handler_->invoke(std::forward<Args>(args)...); }

    bool empty() const noexcept { return handler_ == nullptr; }
    explicit operator bool() const noexcept { return handler_ != nullptr; }

private:
    FunctionInterface<R(Args...)>* handler_ = nullptr;
};

}  // namespace prj
