/*
 * Filters lines by level and sends those that pass to a replaceable sink or to stderr, with an
 * optional copy in memory taken before the filter. A new Log starts at a process-wide default,
 * read from the environment on first use and open to change for logs made afterwards. A Log's
 * mutex guards its settings and captured lines, while the default is a separate atomic.
 */
#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace pc {

namespace {
LogLevel levelFromEnvironment() {
  const char* env = std::getenv("PLUMECROSS_LOG");
  return Log::parseLevel(env ? env : "", LogLevel::Warn);
}

// Built on the first call, so a Log constructed during static initialisation still finds the
// default ready.
std::atomic<int>& defaultLevelStore() {
  static std::atomic<int> level{static_cast<int>(levelFromEnvironment())};
  return level;
}
}  // namespace

Log::Log() : level_(defaultLevel()) {}

LogLevel Log::defaultLevel() { return static_cast<LogLevel>(defaultLevelStore().load()); }
void Log::setDefaultLevel(LogLevel l) { defaultLevelStore().store(static_cast<int>(l)); }

void Log::setLevel(LogLevel l) {
  std::lock_guard<std::mutex> lock(mu_);
  level_ = l;
}
LogLevel Log::level() const {
  std::lock_guard<std::mutex> lock(mu_);
  return level_;
}
void Log::setSink(Sink s) {
  std::lock_guard<std::mutex> lock(mu_);
  sink_ = std::move(s);
}
void Log::setTimestamps(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  timestamps_ = on;
}
void Log::setCapture(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  capture_ = on;
}
std::vector<LogLine> Log::captured() const {
  std::lock_guard<std::mutex> lock(mu_);
  return captured_;
}
void Log::clearCaptured() {
  std::lock_guard<std::mutex> lock(mu_);
  captured_.clear();
}

const char* Log::levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
    default: return "off";
  }
}

std::string Log::format(const LogLine& line) {
  std::string out = "[";
  out += levelName(line.level);
  out += "] ";
  out += line.tag;
  out += ": ";
  out += line.text;
  return out;
}

void Log::write(LogLevel l, std::string_view tag, std::string_view text) {
  // Off is a threshold and no level for a line: as the highest value it would pass the filter of
  // any Log.
  if (l >= LogLevel::Off) return;
  std::unique_lock<std::mutex> lock(mu_);
  if (capture_) captured_.push_back({l, std::string(tag), std::string(text)});
  if (l < level_) return;
  LogLine line{l, std::string(tag), std::string(text)};
  if (sink_) {
    // The mutex is not recursive, so calling the sink with it held would deadlock on a nested
    // write or setSink. The copy keeps the callable alive if it is replaced meanwhile. Two threads
    // can therefore be inside one sink together.
    Sink sink = sink_;  // a sink may log again or replace itself
    lock.unlock();
    sink(line);
    return;
  }
  std::string out;
  if (timestamps_) {
    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
    out = stamp;
  }
  out += format(line);
  out += '\n';
  // One fputs under the lock keeps lines of the same Log from mixing.
  std::fputs(out.c_str(), stderr);
}

bool Log::contains(std::string_view text) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& l : captured_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

LogLevel Log::parseLevel(std::string_view s, LogLevel fallback) {
  if (s == "debug") return LogLevel::Debug;
  if (s == "info") return LogLevel::Info;
  if (s == "warn") return LogLevel::Warn;
  if (s == "error") return LogLevel::Error;
  if (s == "off") return LogLevel::Off;
  return fallback;
}

Log& processLog() {
  static Log log;
  return log;
}

}  // namespace pc
