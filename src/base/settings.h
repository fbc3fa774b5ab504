#pragma once
// Settings and command-line flags, each declared once with its type, default, range and one
// line of doc; the config-file reader, the flag parser, help texts and the README's tables are
// all derived from those declarations. Code reads a setting through its typed handle, so a
// misspelt name does not compile:
//
//   pc::SettingCatalog& gameCatalog();                        // one catalog per program part
//   const pc::Setting<int> roomsPort{gameCatalog(), "roomsPort", 47800, "Room service UDP port",
//                                    {.min = 1, .max = 65535}};
//   pc::SettingValues values(gameCatalog());
//   values.loadConfig(text);  values.get(roomsPort);         // an int, range-checked on the way in
//
// A catalog lists its declarations in the order they were made (the order help texts and
// tables show). A declaration may be a config setting (`key = value` lines and --set), a
// command-line flag (`--flag VALUE`, `--flag=VALUE`, a bare `--flag` for a bool), or both.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/result.h"

namespace pc {

enum class SettingKind { Bool, Int, Real, Text, List };

// What a declaration adds to type, default and doc. Use designated initializers:
// {.flag = "--scene", .arg = "N", .min = 0, .max = 1}.
struct SettingOptions {
  const char* flag = nullptr;   // command-line spelling ("--scene"); null: none, or --KEY where
                                // the catalog makes a flag of every key
  const char* alias = nullptr;  // a second spelling of the flag ("-h")
  const char* arg = nullptr;    // the flag's value in help texts ("N", "FILE")
  double min = -HUGE_VAL;       // inclusive range of an Int or Real
  double max = HUGE_VAL;
  std::vector<std::string> choices = {};  // the only values a Text may take (empty: any)
  bool secret = false;                    // never printed: config listings show "<set>"
  bool config = true;                     // false: a command-line flag only, not in config files
};

// One declaration, as the catalog keeps it.
struct SettingInfo {
  using Value = std::variant<bool, long long, double, std::string, std::vector<std::string>>;
  std::string key;
  SettingKind kind = SettingKind::Text;
  Value defaultValue;
  std::string doc;
  std::string flag, alias, arg;
  double min = -HUGE_VAL, max = HUGE_VAL;
  std::vector<std::string> choices;
  bool secret = false;
  bool config = true;

  bool hasRange() const { return min != -HUGE_VAL || max != HUGE_VAL; }
  // "1 to 65535", "at least 0", "debug, info or off"; "" when anything goes.
  std::string rangeText() const;
  std::string defaultText() const;
  // Reads `text` as this declaration's type and checks its range; `label` names it in errors.
  Result<Value> parse(std::string_view text, std::string_view label) const;
};

// The text of a value ("true", "47800", "0.5", the string, the list joined by commas).
std::string settingValueText(const SettingInfo::Value& v);

class SettingCatalog {
 public:
  // `flagsFromKeys`: every declaration without its own flag is also the flag --KEY (the
  // servers, whose config names are their flag names).
  explicit SettingCatalog(bool flagsFromKeys = false) : flagsFromKeys_(flagsFromKeys) {}
  SettingCatalog(const SettingCatalog&) = delete;
  SettingCatalog& operator=(const SettingCatalog&) = delete;

  // Adds a declaration; its index. Throws std::logic_error on a key or flag declared twice.
  size_t add(SettingInfo info);
  const std::vector<SettingInfo>& all() const { return decls_; }
  std::optional<size_t> indexOfKey(std::string_view key) const;
  std::optional<size_t> indexOfFlag(std::string_view flag) const;

  // The config settings as a Markdown table: | setting | default | meaning |.
  std::string markdownTable() const;
  // The flags as a Markdown table: | flag | default | meaning |.
  std::string flagsMarkdownTable() const;
  // One aligned line per flag: "  --scene N             doc (0 to 1)".
  std::string flagHelp() const;

 private:
  std::vector<SettingInfo> decls_;
  bool flagsFromKeys_;
};

namespace detail {
template <class T>
struct SettingTraits;
template <>
struct SettingTraits<bool> {
  static constexpr SettingKind kind = SettingKind::Bool;
  using Stored = bool;
};
template <>
struct SettingTraits<int> {
  static constexpr SettingKind kind = SettingKind::Int;
  using Stored = long long;
};
template <>
struct SettingTraits<long long> {
  static constexpr SettingKind kind = SettingKind::Int;
  using Stored = long long;
};
template <>
struct SettingTraits<double> {
  static constexpr SettingKind kind = SettingKind::Real;
  using Stored = double;
};
template <>
struct SettingTraits<std::string> {
  static constexpr SettingKind kind = SettingKind::Text;
  using Stored = std::string;
};
template <>
struct SettingTraits<std::vector<std::string>> {
  static constexpr SettingKind kind = SettingKind::List;
  using Stored = std::vector<std::string>;
};
}  // namespace detail

// The typed handle of one declaration. T is bool, int, long long, double, std::string or
// std::vector<std::string> (a flag or key that may be given several times).
template <class T>
class Setting {
 public:
  using Traits = detail::SettingTraits<T>;
  Setting(SettingCatalog& catalog, const char* key, T defaultValue, const char* doc, SettingOptions o = {})
      : catalog_(&catalog) {
    SettingInfo info;
    info.key = key;
    info.kind = Traits::kind;
    info.defaultValue = typename Traits::Stored(std::move(defaultValue));
    info.doc = doc;
    info.flag = o.flag ? o.flag : "";
    info.alias = o.alias ? o.alias : "";
    info.arg = o.arg ? o.arg : "";
    info.min = o.min;
    info.max = o.max;
    info.choices = std::move(o.choices);
    info.secret = o.secret;
    info.config = o.config;
    index_ = catalog.add(std::move(info));
  }
  const SettingCatalog& catalog() const { return *catalog_; }
  size_t index() const { return index_; }
  const SettingInfo& info() const { return catalog_->all()[index_]; }
  const std::string& key() const { return info().key; }

 private:
  const SettingCatalog* catalog_;
  size_t index_;
};

// Values of one catalog's declarations: the defaults until set from a config text, flags or
// code.
class SettingValues {
 public:
  using Value = SettingInfo::Value;
  explicit SettingValues(const SettingCatalog& catalog) : catalog_(&catalog) {}

  template <class T>
  T get(const Setting<T>& s) const {
    using Stored = typename detail::SettingTraits<T>::Stored;
    return static_cast<T>(std::get<Stored>(valueAt(check(s))));
  }
  template <class T>
  bool isSet(const Setting<T>& s) const {
    size_t i = check(s);
    return i < values_.size() && values_[i].has_value();
  }
  // Sets a value from code, with the same range check as a config line.
  template <class T>
  Result<void> set(const Setting<T>& s, T v) {
    using Stored = typename detail::SettingTraits<T>::Stored;
    Value value = Stored(std::move(v));
    size_t i = check(s);
    if (auto bad = checkRange(catalog_->all()[i], value, catalog_->all()[i].key); !bad.ok()) return bad;
    store(i, std::move(value));
    return {};
  }
  // Sets the config setting `key` from text (--set NAME=VALUE).
  Result<void> setText(std::string_view key, std::string_view text);
  // Reads `key = value` lines (# comments, blank lines); each problem (malformed line, unknown
  // key, value out of range) is returned as "line N: ..." and that line is skipped.
  std::vector<Error> loadConfig(std::string_view text);
  // Reads the catalog's flags from argv[1..]; the arguments that are not flags, in order.
  Result<std::vector<std::string>> parseFlags(int argc, const char* const* argv);

  // The text of a declaration's current value ("" for an unset secret, "<set>" for a set one).
  std::string displayText(size_t index) const;
  // Every config setting as a config file: "# doc" then "key = value", in declaration order.
  std::string configText() const;
  const SettingCatalog& catalog() const { return *catalog_; }

 private:
  template <class T>
  size_t check(const Setting<T>& s) const {
    // A handle of another catalog is a programming error, not an input error.
    if (&s.catalog() != catalog_) wrongCatalog(s.key());
    return s.index();
  }
  [[noreturn]] static void wrongCatalog(const std::string& key);
  static Result<void> checkRange(const SettingInfo& d, const Value& v, std::string_view label);
  const Value& valueAt(size_t i) const;
  void store(size_t i, Value v);
  Result<void> setFrom(size_t i, std::string_view text, std::string_view label);

  const SettingCatalog* catalog_;
  std::vector<std::optional<Value>> values_;
};

}  // namespace pc
