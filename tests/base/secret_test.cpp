/*
 * Draws 64 installation secrets and checks that each is 32 lowercase hex digits and that none
 * repeats.
 */
#include "base/secret.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SecretTest, InstallationSecretsAreFreshHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    std::string s = pc::makeInstallationSecret();
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
