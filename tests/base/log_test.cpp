/*
 * Exercises the two outputs of a log: a sink that the level filters and a capture that keeps lines
 * whatever the level. It also covers parsing and formatting levels, the quiet default under test,
 * and several threads writing to one log.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LogTest, LevelFiltersTheSinkButCaptureKeepsEveryLine) {
  pc::Log log;
  std::vector<pc::LogLine> out;
  log.setSink([&](const pc::LogLine& l) { out.push_back(l); });
  log.setCapture(true);
  // Warn lets only the warn and error lines reach the sink, so it gets 2 while the capture holds
  // all 4.
  log.setLevel(pc::LogLevel::Warn);
  log.debug("Engine", "d");
  log.info("Engine", "i");
  log.warn("Store", "w");
  log.error("App", "e");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].tag, "Store");
  EXPECT_EQ(out[1].level, pc::LogLevel::Error);
  EXPECT_EQ(log.captured().size(), 4u);
  EXPECT_TRUE(log.contains("i"));
  log.setLevel(pc::LogLevel::Off);
  log.error("App", "gone");
  EXPECT_EQ(out.size(), 2u);
  log.clearCaptured();
  EXPECT_FALSE(log.contains("e"));
}

TEST(LogTest, LevelsParseAndFormat) {
  struct Case {
    const char* text;
    pc::LogLevel level;
  } cases[] = {{"debug", pc::LogLevel::Debug}, {"info", pc::LogLevel::Info}, {"warn", pc::LogLevel::Warn},
               {"error", pc::LogLevel::Error}, {"off", pc::LogLevel::Off},   {"loud", pc::LogLevel::Info},
               {"", pc::LogLevel::Info}};
  // The second argument is the fallback, which is why the unknown "loud" comes back as Info.
  for (auto& c : cases) EXPECT_EQ(pc::Log::parseLevel(c.text, pc::LogLevel::Info), c.level) << c.text;
  EXPECT_EQ(pc::Log::format({pc::LogLevel::Warn, "Profile", "cannot save"}), "[warn] Profile: cannot save");
}

TEST(LogTest, TestsStartQuiet) {
  // The test main turns logs off unless PLUMECROSS_LOG asks for them.
  if (std::getenv("PLUMECROSS_LOG")) GTEST_SKIP() << "PLUMECROSS_LOG is set";
  pc::Log log;
  EXPECT_EQ(log.level(), pc::LogLevel::Off);
  EXPECT_EQ(pc::processLog().level(), pc::LogLevel::Off);
}

TEST(LogTest, ThreadsWriteWholeLines) {
  pc::Log log;
  log.setCapture(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 500; ++i) log.warn("T" + std::to_string(t), "line");
    });
  // Join before reading the capture, so that all 4 x 500 = 2000 lines are in. The level is never
  // set here because capture does not depend on it.
  for (auto& t : threads) t.join();
  auto lines = log.captured();
  EXPECT_EQ(lines.size(), 2000u);
  for (auto& l : lines) EXPECT_EQ(l.text, "line");
}

}  // namespace
