// A small result type: a value, or an error that carries the exact text a caller passes on.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace pennon {

struct Error {
    std::string text;

    friend bool operator==(const Error&, const Error&) = default;
};

// Builds the error alternative of any Result: `return fail("empty host");`
inline Error fail(std::string text) { return Error{std::move(text)}; }

// Holds exactly one of a T or an Error in a variant: index 0 is the value and index 1 the error,
// so ok() only checks the index.
template <typename T>
class [[nodiscard]] Result {
public:
    // Both constructors are implicit, so a function returning Result<T> can return a plain T or
    // the Error built by fail().
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    // On an rvalue Result the value is moved out of the variant, as in std::move(version).value().
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only for a failed Result; debug builds assert it.
    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, Error> state_;
};

// With no value to hold, a default-constructed Result<void> is a success, and only the Error
// constructor sets failed_.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        assert(failed_);
        return error_;
    }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace pennon
