#pragma once
// Minimal JSON text building for the one-object-per-line output of scripted runs.
#include <cmath>
#include <cstdio>
#include <string>

#include "base/strings.h"

namespace game::json {

inline std::string quote(const std::string& s) { return pc::jsonQuote(s); }

// Shortest text that reads back as the same float.
inline std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  for (int prec = 6; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (static_cast<float>(std::strtod(buf, nullptr)) == static_cast<float>(v)) break;
  }
  return buf;
}

// A value as JSON: numbers and booleans stay bare, everything else is quoted.
inline std::string value(const std::string& text) {
  if (text == "true" || text == "false") return text;
  if (!text.empty()) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    if (end && *end == '\0' && text.find_first_of("nNiI") == std::string::npos) return text;
  }
  return quote(text);
}

}  // namespace game::json
