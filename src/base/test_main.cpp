// GoogleTest's main with the logs quiet: a test run prints only what fails, unless
// PLUMECROSS_LOG names a level to see the lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/log.h"

int main(int argc, char** argv) {
  const char* env = std::getenv("PLUMECROSS_LOG");
  if (!env || !*env) pc::Log::setDefaultLevel(pc::LogLevel::Off);
  pc::processLog().setLevel(pc::Log::defaultLevel());
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
