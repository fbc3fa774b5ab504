/*
 * Keeps declarations of settings in a catalog, parses text into typed values for them, and prints
 * them as tables, help and config text. A setting's position in the catalog links the two classes:
 * SettingValues holds an optional value at the same position, and an empty slot reads as the
 * declared default. Config lines and flags both end in setFrom, which parses before it stores, so
 * they accept the same texts. A later value replaces an earlier one, except in a list, which
 * grows.
 */
#include "base/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/strings.h"

namespace pc {

namespace {
std::string numberText(double v) {
  char buf[32];
  // Fifteen significant digits bring back short decimals as they were typed: 0.1 prints as "0.1",
  // where 17 digits would give 0.10000000000000001. Whole values lose the point, so 64.0 prints as
  // "64".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

const char* kindNoun(SettingKind k) {
  switch (k) {
    case SettingKind::Bool: return "true or false";
    case SettingKind::Int: return "a whole number";
    case SettingKind::Real: return "a number";
    default: return "a text";
  }
}

// Matches lower-case words exactly; nullopt tells a bad text apart from a valid false.
std::optional<bool> parseBool(std::string_view t) {
  if (t == "1" || t == "true" || t == "yes" || t == "on") return true;
  if (t == "0" || t == "false" || t == "no" || t == "off") return false;
  return std::nullopt;
}

std::string flagColumn(const SettingInfo& d) {
  std::string col = d.flag;
  // A Bool flag shows no argument because parseFlags takes it as true when it stands alone.
  if (d.kind != SettingKind::Bool) col += " " + (d.arg.empty() ? std::string("VALUE") : d.arg);
  return col;
}

std::string meaning(const SettingInfo& d) {
  std::string text = d.doc;
  std::string range = d.rangeText();
  if (!range.empty()) text += " (" + range + ")";
  return text;
}
}  // namespace

std::string settingValueText(const SettingInfo::Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return numberText(*d);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  std::string out;
  // The joined form is for reading: an item with a comma in it could not be split out again, so
  // configText writes lists item by item.
  for (auto& item : std::get<std::vector<std::string>>(v)) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string SettingInfo::defaultText() const { return settingValueText(defaultValue); }

std::string SettingInfo::rangeText() const {
  if (!choices.empty()) {
    std::string out;
    // Choices a, b and c become "a, b or c". The first item is tested before the last, so a single
    // choice gets no " or ".
    for (size_t i = 0; i < choices.size(); ++i)
      out += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    return out;
  }
  if (kind != SettingKind::Int && kind != SettingKind::Real) return "";
  // An infinite bound means no limit on that side. Limits of 1 and 10 give "1 to 10", and a lower
  // limit of 1 alone gives "at least 1".
  if (min != -HUGE_VAL && max != HUGE_VAL) return numberText(min) + " to " + numberText(max);
  if (min != -HUGE_VAL) return "at least " + numberText(min);
  if (max != HUGE_VAL) return "at most " + numberText(max);
  return "";
}

Result<SettingInfo::Value> SettingInfo::parse(std::string_view text, std::string_view label) const {
  std::string t(text);
  // Words the refusal from the kind and range. For an Int from 1 to 10 with label "count" and text
  // "x" it reads "count: 'x' is not a whole number from 1 to 10". Text can fail on its choices
  // alone, so there the range is the list of choices.
  auto bad = [&]() -> Error {
    std::string range = rangeText();
    std::string want = kindNoun(kind);
    if (kind == SettingKind::Text)
      want = "one of " + range;
    else if (min != -HUGE_VAL && max != HUGE_VAL)
      want += " from " + range;
    else if (!range.empty())
      want += ", " + range;
    return makeError(Errc::Invalid, std::string(label) + ": '" + t + "' is not " + want);
  };
  switch (kind) {
    case SettingKind::Bool: {
      auto b = parseBool(t);
      if (!b) return bad();
      return Value(*b);
    }
    case SettingKind::Int: {
      // strtoll would turn an empty text into 0 with end at the terminator, which passes the check
      // below.
      if (t.empty()) return bad();
      char* end = nullptr;
      // strtoll sets errno on overflow but does not clear it on success, so an old error would
      // otherwise refuse a good number.
      errno = 0;
      long long v = std::strtoll(t.c_str(), &end, 10);
      // A character left at end means the text was not all number, as in "12x" or "abc".
      if (errno || !end || *end || static_cast<double>(v) < min || static_cast<double>(v) > max) return bad();
      return Value(v);
    }
    case SettingKind::Real: {
      if (t.empty()) return bad();
      char* end = nullptr;
      double v = std::strtod(t.c_str(), &end);
      // strtod accepts "inf" and "nan". A NaN would slip through both range tests, since
      // comparisons with it are false, so isfinite has to catch it; it also refuses an overflow
      // such as "1e999".
      if (!end || *end || !std::isfinite(v) || v < min || v > max) return bad();
      return Value(v);
    }
    case SettingKind::Text:
      if (!choices.empty()) {
        bool found = false;
        for (auto& c : choices) found = found || c == t;
        if (!found) return bad();
      }
      return Value(t);
    // One text is one item, commas included; setFrom does the appending.
    case SettingKind::List: return Value(std::vector<std::string>{t});
  }
  return bad();
}

size_t SettingCatalog::add(SettingInfo info) {
  // The derived flag is filled in before the loop, so it is checked for duplicates like a written
  // one.
  if (info.flag.empty() && flagsFromKeys_) info.flag = "--" + info.key;
  for (auto& d : decls_) {
    // Keys clash just between two config settings, so a flag kept out of config files may share a
    // key with one. Flags and aliases form one namespace and are compared both ways.
    if (!info.key.empty() && info.config && d.config && d.key == info.key)
      throw std::logic_error("setting '" + info.key + "' declared twice");
    if (!info.flag.empty() && (d.flag == info.flag || d.alias == info.flag))
      throw std::logic_error("flag '" + info.flag + "' declared twice");
    if (!info.alias.empty() && (d.flag == info.alias || d.alias == info.alias))
      throw std::logic_error("flag '" + info.alias + "' declared twice");
  }
  decls_.push_back(std::move(info));
  return decls_.size() - 1;
}

std::optional<size_t> SettingCatalog::indexOfKey(std::string_view key) const {
  for (size_t i = 0; i < decls_.size(); ++i)
    if (decls_[i].config && decls_[i].key == key) return i;
  return std::nullopt;
}

std::optional<size_t> SettingCatalog::indexOfFlag(std::string_view flag) const {
  // A declaration without a flag or alias holds an empty string there, which an empty name would
  // match.
  if (flag.empty()) return std::nullopt;
  for (size_t i = 0; i < decls_.size(); ++i)
    if (decls_[i].flag == flag || decls_[i].alias == flag) return i;
  return std::nullopt;
}

std::string SettingCatalog::markdownTable() const {
  std::string out = "| setting | default | meaning |\n|---|---|---|\n";
  for (auto& d : decls_) {
    if (!d.config) continue;
    std::string def = d.defaultText();
    out +=
        "| `" + d.key + "` | " + (def.empty() ? std::string("(empty)") : "`" + def + "`") + " | " + meaning(d) + " |\n";
  }
  return out;
}

std::string SettingCatalog::flagsMarkdownTable() const {
  std::string out = "| flag | default | meaning |\n|---|---|---|\n";
  for (auto& d : decls_) {
    if (d.flag.empty()) continue;
    // A flag whose default is false, zero or empty is simply absent by default.
    std::string def = d.defaultText();
    // A secret's default is hidden here as well, so it cannot end up in the printed table.
    bool absent = def.empty() || def == "0" || def == "false" || d.secret;
    out += "| `" + flagColumn(d) + "` | " + (absent ? std::string("(none)") : "`" + def + "`") + " | " + meaning(d) +
           " |\n";
  }
  return out;
}

std::string SettingCatalog::flagHelp() const {
  std::string out;
  for (auto& d : decls_) {
    if (d.flag.empty()) continue;
    std::string col = flagColumn(d);
    if (!d.alias.empty()) col = d.alias + ", " + col;
    std::string line = "  " + col;
    // Starts the meaning at a common column: "-h, --help" has 10 characters and gets 12 spaces. A
    // column of 22 or more gets two spaces, so the texts do not run together.
    line += col.size() < 22 ? std::string(22 - col.size(), ' ') : std::string("  ");
    line += meaning(d);
    std::string def = d.defaultText();
    bool plain = def.empty() || def == "0" || def == "false";
    if (!plain && !d.secret) line += "; default " + def;
    out += line + "\n";
  }
  return out;
}

void SettingValues::wrongCatalog(const std::string& key) {
  throw std::logic_error("setting '" + key + "' read through the values of another catalog");
}

const SettingValues::Value& SettingValues::valueAt(size_t i) const {
  // The slots may be fewer than the declarations, as none exist until the first store. The result
  // is a reference, so do not hold it across a store, which can resize the slots.
  if (i < values_.size() && values_[i]) return *values_[i];
  return catalog_->all()[i].defaultValue;
}

void SettingValues::store(size_t i, Value v) {
  // Grows to the whole catalog at once; the new slots are empty and still read as defaults.
  if (values_.size() <= i) values_.resize(catalog_->all().size());
  values_[i] = std::move(v);
}

Result<void> SettingValues::checkRange(const SettingInfo& d, const Value& v, std::string_view label) {
  // Code sets values through the same parser, so both paths accept the same set.
  std::string text = d.kind == SettingKind::List ? std::string() : settingValueText(v);
  if (d.kind == SettingKind::List) return {};
  // The value goes through its text form, so a Real is checked as rounded to 15 digits.
  auto parsed = d.parse(text, label);
  if (!parsed.ok()) return parsed.error();
  return {};
}

Result<void> SettingValues::setFrom(size_t i, std::string_view text, std::string_view label) {
  const SettingInfo& d = catalog_->all()[i];
  auto parsed = d.parse(text, label);
  // Returning before the store leaves the previous value in place when the text is bad.
  if (!parsed.ok()) return parsed.error();
  if (d.kind == SettingKind::List) {
    std::vector<std::string> list;
    // The list starts from the items already set, not from the default, so the first item given
    // replaces a default list. After that "a" and then "b" give a, b, and flags add to what a
    // config file listed.
    if (i < values_.size() && values_[i]) list = std::get<std::vector<std::string>>(*values_[i]);
    list.push_back(std::string(text));
    store(i, std::move(list));
  } else {
    store(i, std::move(parsed).value());
  }
  return {};
}

Result<void> SettingValues::setText(std::string_view key, std::string_view text) {
  auto i = catalog_->indexOfKey(key);
  if (!i) return makeError(Errc::NotFound, "unknown setting '" + std::string(key) + "'");
  return setFrom(*i, text, key);
}

// Goes on past a bad line and collects the problems, so the good lines take effect even when the
// result is not empty.
std::vector<Error> SettingValues::loadConfig(std::string_view text) {
  std::vector<Error> problems;
  size_t pos = 0;
  int n = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // Going one past the end stops the loop after a last line without a newline: for "a=1" pos
    // becomes 4, beyond size 3. A final newline gives one more empty line, which is skipped.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++n;
    std::string line = trim(raw);
    // A '#' starts a comment just at the head of a line; further on it belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    std::string where = "line " + std::to_string(n) + ": ";
    auto eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(makeError(Errc::Invalid, where + "expected 'name = value'"));
      continue;
    }
    // Splits at the first '=', so "k = a=b" sets k to "a=b".
    auto r = setText(trim(std::string_view(line).substr(0, eq)), trim(std::string_view(line).substr(eq + 1)));
    if (!r.ok()) problems.push_back(Error{r.error().code, where + r.error().message});
  }
  return problems;
}

// Stops at the first bad flag, with the flags before it already stored. Arguments that are no
// flags come back in their order.
Result<std::vector<std::string>> SettingValues::parseFlags(int argc, const char* const* argv) {
  std::vector<std::string> rest;
  for (int a = 1; a < argc; ++a) {
    std::string_view arg = argv[a];
    // A lone "-" or "--" counts as a plain argument, and flags after "--" are still parsed.
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
      rest.emplace_back(arg);
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    // The "=value" form needs two dashes; "-x=1" is looked up whole as a name. The optional keeps
    // "--name=", an empty value, apart from no value at all.
    if (auto eq = arg.find('='); eq != std::string_view::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto i = catalog_->indexOfFlag(name);
    if (!i) return makeError(Errc::Invalid, "unknown option '" + std::string(name) + "'");
    const SettingInfo& d = catalog_->all()[*i];
    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (d.kind == SettingKind::Bool) {
      // A Bool flag does not consume the next argument: "--flag false" sets true and leaves
      // "false" over, while "--flag=false" turns it off.
      value = "true";
    } else if (a + 1 < argc) {
      // Taken even if it begins with a dash, so negative numbers work as values.
      value = argv[++a];
    } else {
      return makeError(Errc::Invalid, std::string(name) + " needs " + (d.arg.empty() ? "a value" : d.arg));
    }
    // The label is the declared flag, so an error names it even when the alias was typed.
    if (auto r = setFrom(*i, value, d.flag); !r.ok()) return r.error();
  }
  return rest;
}

std::string SettingValues::displayText(size_t i) const {
  const SettingInfo& d = catalog_->all()[i];
  bool set = i < values_.size() && values_[i].has_value();
  // Shows whether a secret was set, without its value or its default.
  if (d.secret) return set ? "<set>" : "";
  return settingValueText(valueAt(i));
}

std::string SettingValues::configText() const {
  std::string out;
  const auto& decls = catalog_->all();
  for (size_t i = 0; i < decls.size(); ++i) {
    if (!decls[i].config) continue;
    out += "# " + meaning(decls[i]) + "\n";
    if (decls[i].kind == SettingKind::List && !decls[i].secret) {
      // One line per item: each line adds one.
      const auto& items = std::get<std::vector<std::string>>(valueAt(i));
      // Commented out because "key = " read back would add an empty item to the list.
      if (items.empty()) out += "# " + decls[i].key + " = \n";
      for (auto& item : items) out += decls[i].key + " = " + item + "\n";
      out += "\n";
      continue;
    }
    // A set secret is shown commented out, so the listing read back as a config file keeps it.
    bool hidden = decls[i].secret && i < values_.size() && values_[i].has_value();
    out += (hidden ? "# " : "") + decls[i].key + " = " + displayText(i) + "\n\n";
  }
  return out;
}

}  // namespace pc
