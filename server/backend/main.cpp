// plumecross-backend: serves the game backend until SIGTERM or SIGINT.

#include "backend/server.h"
#include "base/log.h"

#include <fmt/format.h>
#include <cstdlib>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>

int main(int argc, char** argv) {
  pc::Log& log = pc::processLog();
  log.setTimestamps(true);
  backend::Config config;
  backend::CommandLine command;
  std::string error;
  if (!backend::parseArgs(config, argc, argv, command, error)) {
    log.error("plumecross-backend", error + " (see --help)");
    return 2;
  }
  // PLUMECROSS_LOG, when set, wins over the setting (as in every plumecross program).
  const char* env = std::getenv("PLUMECROSS_LOG");
  log.setLevel(pc::Log::parseLevel(env && *env ? env : config.logLevel, pc::LogLevel::Info));
  if (command.help) {
    std::printf(
        "usage: plumecross-backend [--config FILE] [--SETTING VALUE]...\n"
        "Settings (also accepted as `SETTING = VALUE` lines in the config file):\n%s",
        backend::settingsHelp().c_str());
    return 0;
  }
  if (command.printSettingsTable) {
    std::fputs(backend::settingCatalog().markdownTable().c_str(), stdout);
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
    log.error("plumecross-backend", started.error);
    return 1;
  }
  if (started.metricsPort > 0)
    log.info("plumecross-backend", fmt::format("metrics on {}:{}", config.metricsBind, started.metricsPort));
  std::string listening =
      fmt::format("listening on {}:{} ({})", config.bind, started.port, config.tlsCert.empty() ? "http" : "https");
  // Scripts and tests read the port from this line, so it appears whatever the level.
  if (log.enabled(pc::LogLevel::Info))
    log.info("plumecross-backend", listening);
  else
    std::fprintf(stderr, "plumecross-backend: %s\n", listening.c_str());
  int signal = 0;
  sigwait(&signals, &signal);
  log.info("plumecross-backend", fmt::format("signal {}, finishing requests and writes", signal));
  server.stop();
  log.info("plumecross-backend", "stopped");
  return 0;
}
