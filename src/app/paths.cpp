/*
 * Finds the per-user paths from the environment and reads and writes whole files, reporting disk
 * errors as false.
 */
#include "app/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {

namespace fs = std::filesystem;

namespace {
// An empty variable counts as unset. With HOME=/home/u and no XDG_DATA_HOME the data base is
// /home/u/.local/share; without HOME it is relative to the working directory.
std::string base(const char* xdg, const char* fallback) {
  if (const char* v = std::getenv(xdg); v && *v) return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback;
}
}  // namespace

std::string userDataDir() { return base("XDG_DATA_HOME", ".local/share") + "/plumecross"; }
std::string userConfigFile() { return base("XDG_CONFIG_HOME", ".config") + "/plumecross/plumecross.conf"; }

bool makeDirs(const std::string& dir, std::string& error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create '" + dir + "': " + ec.message();
    return false;
  }
  return true;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool writeFileAtomic(const std::string& path, const std::string& text, std::string& error) {
  std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
      error = "cannot write '" + tmp + "'";
      return false;
    }
  }
  std::error_code ec;
  // The temporary file sits beside the target, so the rename replaces it in one step and a failed
  // write leaves the old file whole.
  fs::rename(tmp, path, ec);
  if (ec) {
    error = "cannot write '" + path + "': " + ec.message();
    return false;
  }
  return true;
}

}  // namespace app
