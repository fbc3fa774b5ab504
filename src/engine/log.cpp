/*
 * Sends each log line through capture, level filter and output, in that order. Output goes to the
 * sink if one is set, otherwise to stderr.
 */
#include "engine/log.h"

#include <cstdio>

namespace pc {

namespace {
const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
    default: return "";
  }
}
}  // namespace

void Log::write(LogLevel l, std::string_view tag, std::string_view text) {
  // Stored before the level check, so tests can also see lines that the filter drops.
  if (capture_) captured_.push_back({l, std::string(tag), std::string(text)});
  if (l < level_) return;
  LogLine line{l, std::string(tag), std::string(text)};
  if (sink_) {
    sink_(line);
  } else {
    std::fprintf(stderr, "[%s] %s: %s\n", levelName(l), line.tag.c_str(), line.text.c_str());
  }
}

bool Log::contains(std::string_view text) const {
  for (auto& l : captured_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

// The match is exact and case-sensitive: "warn" gives Warn, while "WARN" or an empty string gives
// the fallback.
LogLevel Log::parseLevel(std::string_view s, LogLevel fallback) {
  if (s == "debug") return LogLevel::Debug;
  if (s == "info") return LogLevel::Info;
  if (s == "warn") return LogLevel::Warn;
  if (s == "error") return LogLevel::Error;
  if (s == "off") return LogLevel::Off;
  return fallback;
}

}  // namespace pc
