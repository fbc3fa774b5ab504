#pragma once
// Logs tagged by component and filtered by level. Silent below the chosen level; tests can
// capture lines to check the game's fixed messages.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

struct LogLine {
  LogLevel level;
  std::string tag;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  void setLevel(LogLevel l) { level_ = l; }
  LogLevel level() const { return level_; }
  // Replaces the output (default: stderr).
  void setSink(Sink s) { sink_ = std::move(s); }
  // Keeps every line, whatever the level, for tests to read.
  void setCapture(bool on) { capture_ = on; }
  const std::vector<LogLine>& captured() const { return captured_; }
  bool contains(std::string_view text) const;
  void clearCaptured() { captured_.clear(); }

  void write(LogLevel l, std::string_view tag, std::string_view text);
  void debug(std::string_view tag, std::string_view text) { write(LogLevel::Debug, tag, text); }
  void info(std::string_view tag, std::string_view text) { write(LogLevel::Info, tag, text); }
  void warn(std::string_view tag, std::string_view text) { write(LogLevel::Warn, tag, text); }
  void error(std::string_view tag, std::string_view text) { write(LogLevel::Error, tag, text); }

  static LogLevel parseLevel(std::string_view s, LogLevel fallback);

 private:
  LogLevel level_ = LogLevel::Warn;
  Sink sink_;
  bool capture_ = false;
  std::vector<LogLine> captured_;
};

}  // namespace pc
