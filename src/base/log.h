#pragma once
// Logs tagged by component and filtered by level, the one logger of every plumecross process
// (game, tools and both servers). A Log is safe to write from several threads. The level of
// a new Log comes from Log::defaultLevel(): Warn, or what PLUMECROSS_LOG names; the test main
// turns it off unless PLUMECROSS_LOG asks for lines. Tests capture lines to check the game's
// fixed messages whatever the level.
#include <functional>
#include <mutex>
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

  Log();

  void setLevel(LogLevel l);
  LogLevel level() const;
  bool enabled(LogLevel l) const { return l >= level(); }
  // Replaces the output (default: one line on stderr).
  void setSink(Sink s);
  // Prefixes lines on stderr with the UTC time (servers, whose logs outlive a terminal).
  void setTimestamps(bool on);
  // Keeps every line, whatever the level, for tests to read.
  void setCapture(bool on);
  std::vector<LogLine> captured() const;
  bool contains(std::string_view text) const;
  void clearCaptured();

  void write(LogLevel l, std::string_view tag, std::string_view text);
  void debug(std::string_view tag, std::string_view text) { write(LogLevel::Debug, tag, text); }
  void info(std::string_view tag, std::string_view text) { write(LogLevel::Info, tag, text); }
  void warn(std::string_view tag, std::string_view text) { write(LogLevel::Warn, tag, text); }
  void error(std::string_view tag, std::string_view text) { write(LogLevel::Error, tag, text); }

  // "debug", "info", "warn", "error" or "off"; `fallback` for anything else.
  static LogLevel parseLevel(std::string_view s, LogLevel fallback);
  static const char* levelName(LogLevel l);
  // The level new logs start at.
  static LogLevel defaultLevel();
  static void setDefaultLevel(LogLevel l);
  // "[warn] Tag: text", as the default sink prints it (without the time).
  static std::string format(const LogLine& line);

 private:
  mutable std::mutex mu_;
  LogLevel level_;
  Sink sink_;
  bool timestamps_ = false;
  bool capture_ = false;
  std::vector<LogLine> captured_;
};

// The process-wide log for code that has no engine at hand (servers, tools, the app's start).
Log& processLog();

}  // namespace pc
