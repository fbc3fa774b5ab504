/*
 * Turns error codes into short names and errno values into codes, so that callers can decide on
 * the kind of fault while the message keeps the system's own text.
 */
#include "base/result.h"

#include <cerrno>
#include <cstring>

namespace pc {

const char* errcName(Errc c) {
  switch (c) {
    case Errc::Invalid: return "invalid";
    case Errc::NotFound: return "not-found";
    case Errc::PermissionDenied: return "permission-denied";
    case Errc::NoSpace: return "no-space";
    case Errc::Corrupt: return "corrupt";
    case Errc::AddressInUse: return "address-in-use";
    case Errc::AlreadyServed: return "already-served";
    case Errc::Timeout: return "timeout";
    case Errc::Cancelled: return "cancelled";
    case Errc::Unavailable: return "unavailable";
    case Errc::Io: return "io";
    case Errc::Internal: return "internal";
  }
  // The switch has no default, which lets a compiler warn about a code without a name; a value
  // outside the enum ends here.
  return "internal";
}

std::string Error::describe() const { return message + " (" + errcName(code) + ")"; }

Errc Error::codeFromErrno(int err) {
  switch (err) {
    case ENOENT: return Errc::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return Errc::PermissionDenied;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard.
    case EDQUOT:
#endif
      return Errc::NoSpace;
    case EADDRINUSE: return Errc::AddressInUse;
    case ETIMEDOUT: return Errc::Timeout;
    case ECANCELED: return Errc::Cancelled;
    case ECONNREFUSED: return Errc::Unavailable;
    case EINVAL: return Errc::Invalid;
    default: return Errc::Io;
  }
}

// For ENOENT and "a.txt" this gives NotFound with strerror's text after "a.txt: ".
Error Error::fromErrno(int err, const std::string& what) {
  return Error{codeFromErrno(err), what + ": " + std::strerror(err)};
}

}  // namespace pc
