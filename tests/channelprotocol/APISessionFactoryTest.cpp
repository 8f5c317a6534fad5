#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "channelprotocol/APISessionFactory.h"
#include "event/SelectReactor.h"
#include "network/Channel.h"
#include "network/NetworkFactory.h"
#include "support/Loopback.h"

namespace {

int IntOption(int fd, int level, int name) {
  int value = 0;
  socklen_t length = sizeof(value);
  getsockopt(fd, level, name, &value, &length);
  return value;
}

// Waits for the connect started on fd to finish; true when it did.
bool Completes(int fd) {
  struct pollfd wait = {fd, POLLOUT, 0};
  if (poll(&wait, 1, 5000) != 1) return false;
  struct sockaddr_in peer;
  socklen_t length = sizeof(peer);
  return getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) == 0;
}

// A transport whose handshake always fails.
class CRefusingFactory : public CNetworkFactory {
 public:
  using CNetworkFactory::CreateChannel;
  CChannel* CreateChannel(CServiceName*, int) override { return nullptr; }
};

class APISessionFactory : public ::testing::Test {
 protected:
  APISessionFactory() : manager(&reactor, nullptr) {}
  CSelectReactor reactor;  // never started
  CAPIConnecterManager manager;
};

// The connect goes to the front, or to its proxy when the location names
// one; an empty host is the local host.
TEST_F(APISessionFactory, TryConnectReachesTheFrontOrItsProxy) {
  CLoopbackListener front;
  CLoopbackListener proxy;
  struct TCase {
    std::string location;
    CLoopbackListener* expected;
  } cases[] = {
      {front.Location(), &front},
      {"tcp://:" + std::to_string(front.GetPort()), &front},
      {"socks5://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/user:pw@127.0.0.1:" +
           std::to_string(proxy.GetPort()),
       &proxy},
      // The highest port is a front's port like any other.
      {"socks4://127.0.0.1:65535/127.0.0.1:" + std::to_string(proxy.GetPort()), &proxy},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.location);
    CServiceName name(c.location.c_str());
    int fd = manager.Try_Connect(&name);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_REUSEADDR), 1);
    // The kernel reports at least what was asked, or its own ceiling.
    EXPECT_GE(IntOption(fd, SOL_SOCKET, SO_RCVBUF), 200000);
    EXPECT_TRUE(Completes(fd));
    int accepted = c.expected->Accept();
    EXPECT_GE(accepted, 0);
    if (accepted >= 0) close(accepted);
    close(fd);
  }
}

// A port that is not its digits alone is no port, never the port its first
// digits make; an IPv6 address text leaves none either.
TEST_F(APISessionFactory, TryConnectRefusesAnInvalidPort) {
  CLoopbackListener front;
  const std::string port = std::to_string(front.GetPort());
  const std::string locations[] = {
      "tcp://127.0.0.1:0",
      "tcp://127.0.0.1:" + port + "l",
      "tcp://127.0.0.1:" + port + "x/path",
      "tcp://127.0.0.1:+" + port,
      "tcp://127.0.0.1:" + port.substr(0, 1) + " " + port.substr(1),
      "tcp://::1:" + port,
      "tcp://[::1]:" + port,
      "socks5://127.0.0.1:" + port + "x/127.0.0.1:" + port,
      "socks4://127.0.0.1:70000/127.0.0.1:" + port,
      // htons would make these ports 0.
      "tcp://127.0.0.1:65536",
      "socks5://127.0.0.1:65536/127.0.0.1:" + port,
  };
  for (const std::string& location : locations) {
    SCOPED_TRACE(location);
    CServiceName name(location.c_str());
    testing::internal::CaptureStderr();
    int fd = manager.Try_Connect(&name);
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(text, "Invalid port: Invalid argument\n");
  }
}

// A host that is not an address is looked up by name, and one that does not
// resolve is said so with the resolver's reason: no connect is started
// (inet_addr would have made it 255.255.255.255). None of these reaches a
// name server: the look-up refuses texts of digits and dots by itself.
TEST_F(APISessionFactory, TryConnectRefusesAHostThatDoesNotResolve) {
  const struct {
    const char* location;
    const char* said;
  } cases[] = {
      {"tcp://127.0.0.256:17001", "Can not find host by name: 127.0.0.256: Unknown host\n"},
      {"ssl://1.2.3.4.5:17001", "Can not find host by name: 1.2.3.4.5: Unknown host\n"},
      {"socks5://127.0.0.1:17001/999.1.1.1:1080", "Can not find host by name: 999.1.1.1: Unknown host\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    CServiceName name(c.location);
    testing::internal::CaptureStderr();
    int fd = manager.Try_Connect(&name);
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(text, c.said);
  }
}

TEST_F(APISessionFactory, ConnecterHoldsItsChannelUntilThatChannelIsReset) {
  CAPISessionConnecter proxied("socks4://10.0.0.1:7000/127.0.0.1:1080");
  EXPECT_TRUE(proxied.IsProxy());

  TLoopbackPair pair = MakeLoopbackPair();
  std::string location = "tcp://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  CAPISessionConnecter connecter(location.c_str());
  EXPECT_FALSE(connecter.IsProxy());
  EXPECT_FALSE(connecter.IsConnected());
  // The log names the front, never the proxy.
  CRefusingFactory refusing;
  testing::internal::CaptureStdout();
  EXPECT_EQ(proxied.ConnectChannel(pair.client, &refusing), nullptr);
  CChannel* channel = connecter.ConnectChannel(pair.client);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "Connect to 10.0.0.1:7000 Error\nConnect to 127.0.0.1:" + std::to_string(connecter.GetServerPort()) + "\n");
  EXPECT_FALSE(proxied.IsConnected());
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(connecter.IsConnected());
  // A connecter that holds a channel gives that one back.
  EXPECT_EQ(connecter.ConnectChannel(-1), channel);
  int other = 0;
  connecter.ResetChannel(reinterpret_cast<CChannel*>(&other));
  EXPECT_EQ(connecter.GetChannel(), channel);
  connecter.ResetChannel(channel);
  EXPECT_FALSE(connecter.IsConnected());
  channel->Disconnect();
  delete channel;
  close(pair.server);
}

// A pass without candidates of its kind opens nothing and fails.
TEST_F(APISessionFactory, PassWithoutCandidatesFails) {
  CLoopbackListener front;
  manager.AppendConnecter(new CAPISessionConnecter(front.Location().c_str()));
  unsigned int wanted = 1;
  EXPECT_FALSE(manager.Connect_Server(wanted, true));
  EXPECT_EQ(wanted, 1u);
  EXPECT_EQ(manager.GetConnectedServiceName(), nullptr);
}

}  // namespace
