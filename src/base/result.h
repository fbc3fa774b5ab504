#pragma once
// Errors as values at the edges: a Result<T> holds a value or an Error {code, message}.
// The code says what kind of fault it is (a caller decides on it), the message says what
// happened in plain English (for a log line or the player), with the path or port in it.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace pc {

enum class Errc {
  Invalid,           // malformed input: a bad flag, a config line, a reply that is not JSON
  NotFound,          // no such file, key or host
  PermissionDenied,  // a read-only folder, a file we may not open
  NoSpace,           // the disk or a file-size limit is full
  Corrupt,           // a file that exists but is not what it should be
  AddressInUse,      // a port held by another process
  AlreadyServed,     // a port held by another instance of our own service (join it)
  Timeout,           // no answer in time
  Cancelled,         // abandoned on purpose (shutdown)
  Unavailable,       // a peer or service that refused or is down
  Io,                // any other failure of the environment
  Internal,          // a fault of our own (an exception where none was expected)
};

// The short name of a code ("no-space"), for logs and JSON.
const char* errcName(Errc c);

struct Error {
  Errc code = Errc::Internal;
  std::string message;

  // "message" (code name): the form a log line takes.
  std::string describe() const;
  // The code for an errno value (ENOSPC → NoSpace, EACCES/EROFS → PermissionDenied, …).
  static Errc codeFromErrno(int err);
  // `what`: strerror(err), with the code that errno maps to.
  static Error fromErrno(int err, const std::string& what);
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }
  const Error& error() const {
    assert(!ok());
    return std::get<1>(v_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

 private:
  std::variant<T, Error> v_;
};

// Success without a value, or an Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const {
    assert(!ok_);
    return error_;
  }

 private:
  Error error_;
  bool ok_ = true;
};

inline Error makeError(Errc code, std::string message) { return Error{code, std::move(message)}; }

}  // namespace pc
