// plumecross-backend: serves the game backend until SIGTERM or SIGINT.

#include "backend/server.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>

int main(int argc, char** argv) {
  backend::Config config;
  bool help = false;
  std::string error;
  if (!backend::parseArgs(config, argc, argv, help, error)) {
    std::fprintf(stderr, "plumecross-backend: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::printf("usage: plumecross-backend [--config FILE] [--SETTING VALUE]...\n"
                "Settings (also accepted as `SETTING = VALUE` lines in the config file):\n%s",
                backend::settingsHelp().c_str());
    return 0;
  }
  // Signals are taken by sigwait below; every thread started later inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit shows up as a failed write (and a degraded /healthz), not as a kill.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every idle connection holds a descriptor: take all the system allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  backend::Server server;
  auto started = server.start(config);
  if (!started.error.empty()) {
    std::fprintf(stderr, "plumecross-backend: %s\n", started.error.c_str());
    return 1;
  }
  if (started.metricsPort > 0)
    std::fprintf(stderr, "plumecross-backend: metrics on %s:%d\n", config.metricsBind.c_str(), started.metricsPort);
  std::fprintf(stderr, "plumecross-backend: listening on %s:%d (%s)\n", config.bind.c_str(), started.port,
               config.tlsCert.empty() ? "http" : "https");
  std::fflush(stderr);
  int signal = 0;
  sigwait(&signals, &signal);
  std::fprintf(stderr, "plumecross-backend: signal %d, finishing requests and writes\n", signal);
  server.stop();
  std::fprintf(stderr, "plumecross-backend: stopped\n");
  return 0;
}
