// plumecross-match: plays one online match with real processes. Starts one plumecross-rooms
// on a free 127.0.0.1 port and one headless game client per script, each with its own fresh
// profile, prints every line a client writes prefixed by its number, and fails when any client
// fails (a non-zero exit, a failed expectation, a refused input) or hangs past the timeout.
//
//   plumecross-match --game build/src/app/plumecross --rooms build/server/rooms/plumecross-rooms
//       --timeout 120 host.script guest.script
//
// The clients share values through a folder (PLUMECROSS_SHARE_DIR): a script's `share KEY`
// writes KEY's value there, and another reads it as `shared:KEY` (e.g. the room number to type).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string game = "build/src/app/plumecross";
  std::string rooms = "build/server/rooms/plumecross-rooms";
  double timeout = 180;
  unsigned seed = 1;
  bool verbose = false;                 // the room service's own lines too
  bool keep = false;                    // keep the work folder
  std::vector<std::string> extra;       // more arguments for every client
  std::vector<std::string> roomsExtra;  // more arguments for the room service
  int serverPort = 0;                   // a room service already running on 127.0.0.1 (none started)
  bool windowed = false;                // clients open a window instead of running headless
  std::vector<std::string> displays;    // client N's X display, when given
  std::vector<std::string> scripts;
};

const char* kUsage =
    "usage: plumecross-match [--game PATH] [--rooms PATH] [--timeout SECONDS] [--seed N]\n"
    "                        [--arg ARG]... [--rooms-arg ARG]... [--server-port P]\n"
    "                        [--windowed [--display D]...]\n"
    "                        [--verbose] [--keep] SCRIPT...\n"
    "Starts plumecross-rooms on a free 127.0.0.1 port and one headless client per script (client\n"
    "N runs script N with its own profile and seed N+SEED), prints every client line as\n"
    "\"[N] line\", and exits 0 only when every client ended well within the timeout.\n"
    "--arg passes one more argument to every client, --rooms-arg one to the room service;\n"
    "--windowed runs the clients in windows, client N on the Nth --display (e.g. its own Xvfb);\n"
    "--server-port P uses a room service already listening on 127.0.0.1:P instead of starting one.\n";

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--game") {
      if (!value(o.game)) return false;
    } else if (a == "--rooms") {
      if (!value(o.rooms)) return false;
    } else if (a == "--timeout") {
      if (!value(v)) return false;
      o.timeout = std::atof(v.c_str());
    } else if (a == "--seed") {
      if (!value(v)) return false;
      o.seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    } else if (a == "--arg") {
      if (!value(v)) return false;
      o.extra.push_back(v);
    } else if (a == "--rooms-arg") {
      if (!value(v)) return false;
      o.roomsExtra.push_back(v);
    } else if (a == "--server-port") {
      if (!value(v)) return false;
      o.serverPort = std::atoi(v.c_str());
      if (o.serverPort <= 0 || o.serverPort > 65535) return false;
    } else if (a == "--windowed") {
      o.windowed = true;
    } else if (a == "--display") {
      if (!value(v)) return false;
      o.displays.push_back(v);
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      o.scripts.push_back(a);
    }
  }
  return !o.scripts.empty() && o.timeout > 0;
}

struct Child {
  std::string tag;
  pid_t pid = -1;
  int fd = -1;  // its stdout and stderr
  std::string partial;
  bool exited = false;
  int status = 0;
  bool failedLine = false;
};

// Starts `args` with stdout and stderr into one pipe; its own process group, so a kill takes
// anything it started.
bool spawn(Child& c, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int p[2];
  if (pipe(p) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setpgid(0, 0);
    dup2(p[1], 1);
    dup2(p[1], 2);
    close(p[0]);
    close(p[1]);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);
  close(p[1]);
  fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  c.pid = pid;
  c.fd = p[0];
  return true;
}

// Reads what is there; calls `line` for each whole line. False at the end of the output.
template <class F>
bool drain(Child& c, F&& line) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(c.fd, buf, sizeof buf);
    if (n > 0) {
      c.partial.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = c.partial.find('\n')) != std::string::npos) {
        line(c.partial.substr(0, nl));
        c.partial.erase(0, nl + 1);
      }
      continue;
    }
    if (n == 0) {
      if (!c.partial.empty()) line(c.partial);
      c.partial.clear();
      close(c.fd);
      c.fd = -1;
      return false;
    }
    return errno == EAGAIN || errno == EINTR;
  }
}

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void removeTree(const std::string& dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "match: could not remove %s\n", dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char tmpl[] = "/tmp/plumecross-match-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("match: mkdtemp");
    return 2;
  }
  const std::string work = tmpl;
  const std::string shareDir = work + "/share";
  mkdir(shareDir.c_str(), 0700);

  // The room service, on a port it picks and logs (or the one already running).
  Child rooms;
  rooms.tag = "rooms";
  int port = o.serverPort;
  const auto started = std::chrono::steady_clock::now();
  if (port == 0) {
    std::vector<std::string> roomsArgs = {o.rooms, "--bind", "127.0.0.1", "--port", "0", "--stats-interval", "3600"};
    roomsArgs.insert(roomsArgs.end(), o.roomsExtra.begin(), o.roomsExtra.end());
    if (!spawn(rooms, roomsArgs, {})) {
      std::perror("match: cannot start the room service");
      return 2;
    }
    while (port == 0 && secondsSince(started) < 10) {
      pollfd pf{rooms.fd, POLLIN, 0};
      poll(&pf, 1, 100);
      bool open = drain(rooms, [&](const std::string& l) {
        if (o.verbose) std::printf("[rooms] %s\n", l.c_str());
        auto at = l.find("listening on 127.0.0.1:");
        if (at != std::string::npos) port = std::atoi(l.c_str() + at + std::strlen("listening on 127.0.0.1:"));
      });
      if (!open) break;
    }
    if (port == 0) {
      std::fprintf(stderr, "match: the room service did not say where it listens\n");
      kill(-rooms.pid, SIGKILL);
      waitpid(rooms.pid, nullptr, 0);
      return 2;
    }
  }
  std::printf("[match] room service on 127.0.0.1:%d, %zu clients\n", port, o.scripts.size());
  std::fflush(stdout);

  std::vector<Child> clients(o.scripts.size());
  for (size_t i = 0; i < clients.size(); ++i) {
    Child& c = clients[i];
    c.tag = std::to_string(i + 1);
    const std::string profile = work + "/client" + c.tag;
    mkdir(profile.c_str(), 0700);
    std::vector<std::string> args = {o.game,      "--headless",
                                     "--scene",   "0",
                                     "--seed",    std::to_string(o.seed + i + 1),
                                     "--profile", profile,
                                     "--script",  o.scripts[i],
                                     "--set",     "roomsHost=127.0.0.1",
                                     "--set",     "roomsPort=" + std::to_string(port)};
    if (o.windowed) args.erase(args.begin() + 1);  // "--headless"
    args.insert(args.end(), o.extra.begin(), o.extra.end());
    std::vector<std::string> env = {"PLUMECROSS_SHARE_DIR=" + shareDir};
    if (i < o.displays.size()) env.push_back("DISPLAY=" + o.displays[i]);
    if (!spawn(c, args, env)) {
      std::perror("match: cannot start a client");
      return 2;
    }
  }

  // Every line, prefixed; a failed expectation or a refused input marks its client failed.
  bool hung = false;
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Child*> owners;
    for (Child& c : clients)
      if (c.fd >= 0) {
        fds.push_back({c.fd, POLLIN, 0});
        owners.push_back(&c);
      }
    if (rooms.fd >= 0) {
      fds.push_back({rooms.fd, POLLIN, 0});
      owners.push_back(&rooms);
    }
    bool clientsOpen = false;
    for (Child& c : clients) clientsOpen |= c.fd >= 0;
    if (!clientsOpen) break;
    if (secondsSince(started) > o.timeout) {
      hung = true;
      break;
    }
    poll(fds.data(), fds.size(), 200);
    for (Child* c : owners)
      drain(*c, [&](const std::string& l) {
        if (c == &rooms) {
          if (o.verbose) std::printf("[rooms] %s\n", l.c_str());
          return;
        }
        if (l.find("\"ok\":false") != std::string::npos || l.find("\"refused\"") != std::string::npos)
          c->failedLine = true;
        std::printf("[%s] %s\n", c->tag.c_str(), l.c_str());
      });
    std::fflush(stdout);
  }

  int failed = 0;
  for (Child& c : clients) {
    if (hung && c.fd >= 0) {
      kill(-c.pid, SIGKILL);
      std::printf("[%s] HUNG: still running after %.0f s\n", c.tag.c_str(), o.timeout);
    }
    waitpid(c.pid, &c.status, 0);
    const bool ok = !hung && WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0 && !c.failedLine;
    if (!ok) ++failed;
    std::printf("[%s] %s (%s)\n", c.tag.c_str(), ok ? "ok" : "FAILED",
                WIFEXITED(c.status) ? ("exit " + std::to_string(WEXITSTATUS(c.status))).c_str() : "killed");
  }
  if (rooms.pid > 0) {
    kill(rooms.pid, SIGTERM);
    waitpid(rooms.pid, nullptr, 0);
  }
  if (!o.keep)
    removeTree(work);
  else
    std::printf("[match] kept %s\n", work.c_str());
  std::printf("[match] %s\n", failed == 0 ? "every client ended well" : "FAILED");
  return failed == 0 ? 0 : 1;
}
