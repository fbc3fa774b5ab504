/*
 * Keeps the game's profile in localStorage behind the ProfileStore interface. Opening probes the
 * storage and falls back to memory if the probe throws. Otherwise the constructor fetches the
 * entries under the prefix as one text block, splits it into lines and fills values_. Later writes
 * go through persist, one storage entry per key. Values travel as tagged text, so encode and
 * decode must agree on the tags.
 */
#include "platform/web/web_profile_store.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>

namespace pc::web {
namespace {

// clang-format off
EM_JS(int, js_storage_available, (), {
  try {
    // A real write is tried because a storage object can exist and still refuse setItem; a throw
    // at any step counts as no storage.
    var k = '__plumecross_probe__';
    window.localStorage.setItem(k, '1');
    window.localStorage.removeItem(k);
    return 1;
  } catch (e) { return 0; }
});

// Every entry under the prefix as "key=value\n" lines, both percent-encoded.
EM_JS(int, js_storage_dump_length, (const char* prefix), {
  var p = UTF8ToString(prefix), ls = window.localStorage, out = "";
  for (var i = 0; i < ls.length; ++i) {
    var k = ls.key(i);
    if (k.indexOf(p) !== 0) continue;
    // Encoding escapes '=' and newlines inside keys and values, so the raw ones can only be
    // separators: the key "a=b" travels as "a%3Db".
    out += encodeURIComponent(k.substring(p.length)) + '=' + encodeURIComponent(ls.getItem(k)) + '\n';
  }
  Module.pcStorageDump = out;
  return lengthBytesUTF8(out);
});
EM_JS(void, js_storage_dump_copy, (char* out, int size), {
  stringToUTF8(Module.pcStorageDump || "", out, size);
  Module.pcStorageDump = "";
});

EM_JS(int, js_storage_set, (const char* key, const char* value), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands; "%3D" gives 3 * 16 + 13 = 61,
    // which is '='.
    if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A value keeps its type: "i:42", "f:0.5", "s:text".
std::string encode(const ProfileStore::Value& v) {
  if (auto* i = std::get_if<int>(&v)) return "i:" + std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    char buf[32];
    // Nine significant digits are enough to read the same float back: 0.1f is written as
    // "f:0.100000001".
    std::snprintf(buf, sizeof buf, "f:%.9g", static_cast<double>(*f));
    return buf;
  }
  return "s:" + std::get<std::string>(v);
}

bool decode(const std::string& text, ProfileStore::Value& v) {
  if (text.size() < 2 || text[1] != ':') return false;
  std::string body = text.substr(2);
  char* end = nullptr;
  switch (text[0]) {
    case 'i': {
      long n = std::strtol(body.c_str(), &end, 10);
      // The number must fill the whole body: "i:42x" stops at 'x' and is rejected, and the empty
      // check catches "i:", where the end pointer already sits on the terminator.
      if (body.empty() || *end) return false;
      v = static_cast<int>(n);
      return true;
    }
    case 'f': {
      float f = std::strtof(body.c_str(), &end);
      if (body.empty() || *end) return false;
      v = f;
      return true;
    }
    case 's': v = body; return true;
    default: return false;
  }
}

class BrowserProfileStore final : public ProfileStore {
 public:
  explicit BrowserProfileStore(std::string prefix) : prefix_(std::move(prefix)) {
    // The length call must come first: it builds the text and parks it in Module, and the copy
    // call takes it from there and clears it. The extra byte holds the terminator that
    // stringToUTF8 writes.
    int n = js_storage_dump_length(prefix_.c_str());
    std::string dump(static_cast<size_t>(n) + 1, '\0');
    js_storage_dump_copy(dump.data(), n + 1);
    dump.resize(static_cast<size_t>(n));
    size_t pos = 0;
    while (pos < dump.size()) {
      size_t nl = dump.find('\n', pos);
      if (nl == std::string::npos) nl = dump.size();
      std::string line = dump.substr(pos, nl - pos);
      pos = nl + 1;
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      Value v;
      // An entry that does not decode is left out of values_, but stays in the browser's storage.
      if (decode(percentDecode(line.substr(eq + 1)), v)) values_[percentDecode(line.substr(0, eq))] = std::move(v);
    }
  }

 protected:
  // A full storage quota refuses the write: the store keeps the value and retries it.
  Result<void> persist(const std::string& key, const Value& v) override {
    if (js_storage_set((prefix_ + key).c_str(), encode(v).c_str())) return {};
    return makeError(Errc::NoSpace, "the browser refused to store the profile (storage full or blocked)");
  }

 public:
  std::string location() const override { return "the browser's local storage"; }

 private:
 private:
  std::string prefix_;
};

}  // namespace

std::unique_ptr<ProfileStore> openBrowserProfileStore(const std::string& prefix) {
  if (!js_storage_available()) {
    std::fprintf(stderr, "plumecross: this page has no storage; the profile is kept in memory only\n");
    return std::make_unique<MemoryProfileStore>();
  }
  return std::make_unique<BrowserProfileStore>(prefix);
}

}  // namespace pc::web
