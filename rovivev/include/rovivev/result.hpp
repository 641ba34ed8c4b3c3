#pragma once

// A value or the reason there is none. Operations that can fail return one of
// these instead of throwing.

#include <type_traits>
#include <utility>
#include <variant>

namespace rovivev {

template <class E> struct Failure { E error; };

template <class E> Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E> class Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class F> Result(Failure<F> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// Success without a value, or the reason for failure.
template <class E> class Result<void, E> {
public:
    Result() = default;
    template <class F> Result(Failure<F> f) : error_(std::move(f.error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const E& error() const { return error_; }

private:
    E error_{};
    bool ok_ = true;
};

} // namespace rovivev
