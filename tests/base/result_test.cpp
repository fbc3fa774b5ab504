/*
 * Checks that a Result carries either a value or an error, and that errno values become the
 * matching error codes.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Returns a value or an error through the same type, both by implicit conversion: 8 gives 4, 3
// gives "3 is odd".
pc::Result<int> half(int v) {
  if (v % 2) return pc::makeError(pc::Errc::Invalid, std::to_string(v) + " is odd");
  return v / 2;
}

TEST(ResultTest, HoldsAValueOrAnError) {
  auto a = half(8);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(*a, 4);
  auto b = half(3);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().code, pc::Errc::Invalid);
  EXPECT_EQ(b.error().describe(), "3 is odd (invalid)");
  EXPECT_EQ(b.valueOr(-1), -1);
  // A default-built void result means success.
  pc::Result<void> done;
  EXPECT_TRUE(done.ok());
  pc::Result<void> failed = pc::makeError(pc::Errc::Io, "x");
  EXPECT_FALSE(failed.ok());
}

TEST(ResultTest, ErrnoMapsToTheKindOfFault) {
  struct Case {
    int err;
    pc::Errc code;
  } cases[] = {{ENOSPC, pc::Errc::NoSpace},          {EFBIG, pc::Errc::NoSpace},   {EROFS, pc::Errc::PermissionDenied},
               {EACCES, pc::Errc::PermissionDenied}, {ENOENT, pc::Errc::NotFound}, {EADDRINUSE, pc::Errc::AddressInUse},
               {ETIMEDOUT, pc::Errc::Timeout},       {EIO, pc::Errc::Io}};
  // Several errno values share a code: ENOSPC and EFBIG are both NoSpace, EROFS and EACCES both
  // PermissionDenied.
  for (auto& c : cases) EXPECT_EQ(pc::Error::codeFromErrno(c.err), c.code) << c.err;
  auto e = pc::Error::fromErrno(ENOSPC, "cannot write '/p/profile.sqlite'");
  EXPECT_EQ(e.code, pc::Errc::NoSpace);
  // The message keeps both the caller's context and the system's own text.
  EXPECT_NE(e.message.find("/p/profile.sqlite"), std::string::npos);
  EXPECT_NE(e.message.find("No space"), std::string::npos);
}

}  // namespace
