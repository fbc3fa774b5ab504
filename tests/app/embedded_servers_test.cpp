// What the embedded servers report when they cannot start: a port another program holds, a
// port another plumecross instance serves (join it), and other failures.
#include "app/embedded_servers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

// A socket bound to a free port on 127.0.0.1 (a TCP one is bound, not listening: it answers
// nothing, as a foreign program's port would).
struct HeldPort {
  int fd = -1;
  int port = 0;
  explicit HeldPort(bool udp) {
    fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~HeldPort() { close(fd); }
};

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/pc_embedded_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(EmbeddedServersTest, ARoomsPortHeldByAnotherProgramIsSaidSo) {
  HeldPort held(true);
  EXPECT_EQ(app::localPortBindError(held.port, true), EADDRINUSE);
  auto r = app::startEmbeddedRooms(static_cast<uint16_t>(held.port));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, pc::Errc::AddressInUse) << r.error().message;
  EXPECT_NE(r.error().message.find("port " + std::to_string(held.port) + " is taken by another program"),
            std::string::npos)
      << r.error().message;
}

TEST(EmbeddedServersTest, ARoomsPortAnotherInstanceServesIsJoined) {
  auto first = app::startEmbeddedRooms(0);
  ASSERT_TRUE(first.ok()) << first.error().message;
  int port = (*first)->port();
  auto second = app::startEmbeddedRooms(static_cast<uint16_t>(port));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().code, pc::Errc::AlreadyServed) << second.error().message;
  (*first)->stop();
}

TEST(EmbeddedServersTest, ABackendPortHeldByAnotherProgramIsSaidSo) {
  TempDir d;
  HeldPort held(false);
  auto r = app::startEmbeddedBackend(held.port, (d.path / "backend.sqlite").string());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, pc::Errc::AddressInUse) << r.error().message;
  EXPECT_NE(r.error().message.find("not a game backend"), std::string::npos) << r.error().message;
}

TEST(EmbeddedServersTest, ABackendPortAnotherInstanceServesIsJoined) {
  TempDir d;
  auto first = app::startEmbeddedBackend(0, (d.path / "a.sqlite").string());
  ASSERT_TRUE(first.ok()) << first.error().message;
  auto second = app::startEmbeddedBackend((*first)->port(), (d.path / "b.sqlite").string());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().code, pc::Errc::AlreadyServed) << second.error().message;
  (*first)->stop();
}

TEST(EmbeddedServersTest, ABackendThatFailsForAnotherReasonSaysWhy) {
  // A free port, but a database the backend cannot create.
  HeldPort probe(false);
  int port = probe.port;
  close(probe.fd);
  probe.fd = -1;
  auto r = app::startEmbeddedBackend(port, "/proc/no-such-folder/backend.sqlite");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, pc::Errc::Io) << r.error().message;
  EXPECT_NE(r.error().message.find("did not start"), std::string::npos) << r.error().message;
}

}  // namespace
