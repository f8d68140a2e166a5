#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// Why a fallible operation failed: a kind the caller can act on, the errno or
// protocol status when there is one, and a message for the log or the user.
struct Error {
    enum class Kind {
        Invalid,    // the request itself was refused before anything was tried
        Network,    // no answer, a broken or refused connection, TLS
        Timeout,    // a stall or the total deadline
        Cancelled,  // the caller cancelled
        Status,     // an answer with a status that is not success
        TooLarge,   // a size cap was reached
        BadData,    // an answer or file that does not parse or is incomplete
        File,       // a local file could not be read or written
    };
    Kind kind = Kind::Invalid;
    long code = 0;  // errno, HTTP status or a library code; 0 when none
    std::string message;

    static Error make(Kind kind, std::string message, long code = 0) {
        return Error{kind, code, std::move(message)};
    }
};

// A value or the error that kept it from being made (std::expected is not in
// every compiler this builds with).
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const {
        assert(ok());
        return std::get<0>(state_);
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }
    // The value, or nothing when there is an error.
    std::optional<T> asOptional() const { return ok() ? std::optional<T>(value()) : std::nullopt; }

  private:
    std::variant<T, Error> state_;
};

// An operation that gives nothing but may fail.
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

}  // namespace platform
