// The SOCKS negotiations against a scripted proxy, byte for byte: every
// request the client sends, every reply path with its result and message,
// the bounds of names and credentials, the waits (through the seam) and a
// stop that ends them, and the stream to the front right behind the reply.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channelprotocol/APISessionFactory.h"
#include "network/Channel.h"
#include "network/ClientBase.h"
#include "network/ConnectWait.h"
#include "network/NetworkFactory.h"
#include "network/ServiceName.h"
#include "socksnetwork/Socks.h"
#include "support/ScriptedSocksProxy.h"

namespace {

// Each int is cut to a char, so values such as 0x90 or 255 keep their byte value.
std::string B(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

// Step waits for the given number of client bytes and then sends the reply; Hold leaves the proxy
// silent, and CloseAfter closes it once the bytes have arrived.
TSocksStep Step(size_t expect, const std::string& reply) { return TSocksStep{expect, reply, false, false}; }
TSocksStep Hold() { return TSocksStep{0, "", true, false}; }
TSocksStep CloseAfter(size_t expect) { return TSocksStep{expect, "", false, true}; }

// SOCKS4 reply with 90 (request granted) in the second byte.
const std::string kGranted4 = B({0, 90, 0, 0, 0, 0, 0, 0});
const std::string kGranted5 = B({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90});
// 05 01 00 03, the length, "front.test", port 8080.
const std::string kConnect5 = B({5, 1, 0, 3, 10}) + "front.test" + B({0x1F, 0x90});

struct TCase {
  const char* what;
  // The tables show these results: 0 granted, 1 host not resolved, 2 negotiation failed or
  // refused, 3 host too long, 4 timed out.
  int version;  // 4, 41 (4a) or 5
  std::string user;
  std::string password;
  std::string host;
  std::vector<TSocksStep> script;
  int result;
  std::string info;
  std::string sent;  // every byte the proxy received
};

class SocksNegotiationThreaded : public testing::Test {
 protected:
  // Restores the default wait so that a shortened wait set in one test does not carry into the
  // next.
  void TearDown() override { SetSocksWaitTime(DEFAULT_SOCKS_WAIT_MS); }

  void Run(const TCase& c) {
    SCOPED_TRACE(c.what);
    CScriptedSocksProxy proxy(c.script);
    int fd = proxy.ConnectClient();
    ASSERT_GE(fd, 0);
    int result = c.version == 5 ? socks5_connect(fd, c.user.c_str(), c.password.c_str(), c.host.c_str(), 8080, false)
                                : socks4_connect(fd, c.user.c_str(), c.host.c_str(), 8080, c.version == 41);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(GetProxyInfo()), c.info);
    // Whatever the client sent after the script must have come by now.
    close(fd);
    // Waiting for the proxy to see the close makes Received hold every byte the client sent.
    proxy.WaitForClosed();
    EXPECT_EQ(proxy.Received(), c.sent);
  }
};

TEST_F(SocksNegotiationThreaded, Socks4AndSocks4aRequestsAndReplies) {
  const std::string request4 = B({4, 1, 0x1F, 0x90, 127, 0, 0, 1}) + "alice" + B({0});
  const std::string refused = B({0x1F, 0x90, 10, 0, 0, 1});
  const std::string longHost(250, 'h');
  const TCase cases[] = {
      {"granted", 4, "alice", "", "127.0.0.1", {Step(request4.size(), kGranted4)}, 0, "SOCKS4 request granted.\n",
       request4},
      {"code 91", 4, "alice", "", "127.0.0.1", {Step(request4.size(), B({0, 91}) + refused)}, 2,
       "Can't complete SOCKS4 connection to 10.0.0.1:8080. (91), request rejected or failed.", request4},
      {"code 92", 4, "alice", "", "127.0.0.1", {Step(request4.size(), B({0, 92}) + refused)}, 2,
       "Can't complete SOCKS4 connection to 10.0.0.1:8080. (92), request rejected because SOCKS server cannot "
       "connect to identd on the client.",
       request4},
      {"code 93", 4, "alice", "", "127.0.0.1", {Step(request4.size(), B({0, 93}) + refused)}, 2,
       "Can't complete SOCKS4 connection to 10.0.0.1:8080. (93), request rejected because the client program and "
       "identd report different user-ids.",
       request4},
      {"another code", 4, "alice", "", "127.0.0.1", {Step(request4.size(), B({0, 99}) + refused)}, 2,
       "Can't complete SOCKS4 connection to 10.0.0.1:8080. (99), Unknown.", request4},
      {"wrong version byte", 4, "alice", "", "127.0.0.1", {Step(request4.size(), B({4, 90, 0, 0, 0, 0, 0, 0}))}, 2,
       "", request4},
      {"user of 253 bytes goes whole", 4, std::string(253, 'u'), "", "127.0.0.1",
       {Step(9 + 253, kGranted4)}, 0, "SOCKS4 request granted.\n",
       B({4, 1, 0x1F, 0x90, 127, 0, 0, 1}) + std::string(253, 'u') + B({0})},
      // A cut user id would name another user: nothing goes to the proxy,
      // and nothing is looked up.
      {"user over 253 bytes", 4, std::string(254, 'u'), "", "127.0.0.256", {}, 2,
       "SOCKS4 user id is longer than 253 bytes.", ""},
      {"user of 300 bytes", 4, std::string(300, 'u'), "", "127.0.0.1", {}, 2,
       "SOCKS4 user id is longer than 253 bytes.", ""},
      {"4a user of 253 bytes goes whole, the host second", 41, std::string(253, 'u'), "", "front.test",
       {Step(9 + 253, ""), Step(11, kGranted4)}, 0, "SOCKS4a request granted.\n",
       B({4, 1, 0x1F, 0x90, 0, 0, 0, 1}) + std::string(253, 'u') + B({0}) + "front.test" + B({0})},
      {"4a user over 253 bytes", 41, std::string(254, 'u'), "", "front.test", {}, 2,
       "SOCKS4a user id is longer than 253 bytes.", ""},
      {"no host to resolve", 4, "alice", "", "", {}, 1, "Can not find host by name: empty host name", ""},
      {"a mistyped address is not sent", 4, "alice", "", "127.0.0.256", {}, 1,
       "Can not find host by name: Unknown host", ""},
      {"every form of an address is one", 4, "alice", "", "0x7f.1", {Step(request4.size(), kGranted4)}, 0,
       "SOCKS4 request granted.\n", request4},
      {"4a names the host", 41, "", "", "front.test", {Step(20, kGranted4)}, 0, "SOCKS4a request granted.\n",
       B({4, 1, 0x1F, 0x90, 0, 0, 0, 1, 0}) + "front.test" + B({0})},
      {"4a host beyond 262 bytes goes second", 41, "bob", "", longHost,
       {Step(12, ""), Step(251, kGranted4)}, 0, "SOCKS4a request granted.\n",
       B({4, 1, 0x1F, 0x90, 0, 0, 0, 1}) + "bob" + B({0}) + longHost + B({0})},
  };
  for (const TCase& c : cases) Run(c);
}

TEST_F(SocksNegotiationThreaded, Socks5MethodsAuthenticationAndConnect) {
  // Greetings: no-auth only when there is no user; with a user, both no-auth and username/password
  // are offered.
  const std::string noAuth = B({5, 1, 0});
  const std::string both = B({5, 2, 0, 2});
  const TCase cases[] = {
      {"no user: method 0", 5, "", "", "front.test", {Step(3, B({5, 0})), Step(kConnect5.size(), kGranted5)}, 0, "",
       noAuth + kConnect5},
      {"user and password", 5, "u", "secret",
       "front.test",
       {Step(4, B({5, 2})), Step(10, B({1, 0})), Step(kConnect5.size(), kGranted5)}, 0, "",
       both + B({1, 1}) + "u" + B({6}) + "secret" + kConnect5},
      {"empty password", 5, "user", "", "front.test",
       {Step(4, B({5, 2})), Step(7, B({1, 0})), Step(kConnect5.size(), kGranted5)}, 0, "",
       both + B({1, 4}) + "user" + B({0}) + kConnect5},
      {"user picked although not offered", 5, "", "", "front.test", {Step(3, B({5, 2}))}, 2,
       "SOCKS5 server chose the username/password method, which was not offered.", noAuth},
      {"user rejected", 5, "u", "pw", "front.test", {Step(4, B({5, 2})), Step(6, B({1, 1}))}, 2,
       "User was rejected by the SOCKS5 server (1 1).", both + B({1, 1}) + "u" + B({2}) + "pw"},
      {"GSSAPI", 5, "", "", "front.test", {Step(3, B({5, 1}))}, 2,
       "SOCKS5 GSSAPI per-message authentication is not supported.", noAuth},
      {"nothing acceptable with a user", 5, "u", "", "front.test", {Step(4, B({5, 255}))}, 2,
       "No authentication method was acceptable.", both},
      {"nothing acceptable without a user", 5, "", "", "front.test", {Step(3, B({5, 255}))}, 2,
       "No authentication method was acceptable. (It is quite likely that the SOCKS5 server wanted a "
       "username/password, since none was supplied to the server on this connection.)",
       noAuth},
      {"undocumented method", 5, "", "", "front.test", {Step(3, B({5, 0x80}))}, 2,
       "Undocumented SOCKS5 mode attempted to be used by server.", noAuth},
      {"greeting answered by another version", 5, "", "", "front.test", {Step(3, B({4, 0}))}, 2,
       "Received invalid version in initial SOCKS5 response.", noAuth},
      {"proxy closes after the greeting", 5, "", "", "front.test", {CloseAfter(3)}, 2,
       "Unable to receive initial SOCKS5 response.", noAuth},
      {"connect refused", 5, "", "", "front.test",
       {Step(3, B({5, 0})), Step(kConnect5.size(), B({5, 5, 0, 1, 10, 0, 0, 1, 0x1F, 0x90}))}, 2,
       "Can't complete SOCKS5 connection to 10.0.0.1:8080. (5)", noAuth + kConnect5},
      {"connect answered by another version", 5, "", "", "front.test",
       {Step(3, B({5, 0})), Step(kConnect5.size(), B({4, 0, 0, 1, 0, 0, 0, 0, 0, 0}))}, 2,
       "SOCKS5 reply has wrong version, version should be 5.", noAuth + kConnect5},
      {"user over 255 bytes", 5, std::string(256, 'u'), "pw", "front.test", {}, 2,
       "SOCKS5 user name or password is longer than 255 bytes.", ""},
      {"password over 255 bytes", 5, "u", std::string(256, 'p'), "front.test", {}, 2,
       "SOCKS5 user name or password is longer than 255 bytes.", ""},
      {"host over 255 bytes", 5, "", "", std::string(256, 'h'), {}, 3, "", ""},
  };
  for (const TCase& c : cases) Run(c);
}

TEST_F(SocksNegotiationThreaded, AnUnansweredGreetingTimesOut) {
  // Shortens the wait so that the silent proxy times out after 200 ms with result 4.
  SetSocksWaitTime(200);
  Run({"silent proxy", 5, "", "", "front.test", {Step(3, ""), Hold()}, 4, "SOCKS5 read timeout", B({5, 1, 0})});
}

TEST_F(SocksNegotiationThreaded, AStopEndsTheWaitForTheProxy) {
  // The long wait means only the stop can end this negotiation within the test.
  SetSocksWaitTime(60000);
  CScriptedSocksProxy proxy({Step(3, ""), Hold()});
  int fd = proxy.ConnectClient();
  ASSERT_GE(fd, 0);
  int stop = eventfd(0, EFD_CLOEXEC);
  int result = -1;
  std::string info;
  std::thread negotiation([&] {
    CConnectAbortScope scope(stop);
    result = socks5_connect(fd, "", "", "front.test", 8080, false);
    info = GetProxyInfo();
  });
  // Signals only after the greeting has arrived, so the client is already waiting for the reply.
  ASSERT_TRUE(proxy.WaitForReceived(3));
  uint64_t one = 1;
  ASSERT_EQ(write(stop, &one, sizeof(one)), 8);
  negotiation.join();
  EXPECT_EQ(result, 2);
  EXPECT_EQ(info, "SOCKS5 nothing to read");
  close(stop);
  close(fd);
}

// Once the connects are stopped no request goes out, whether the step would
// first look the front up (SOCKS 4: its address would never have been set)
// or not. The look-up of these hosts needs no name server.
TEST_F(SocksNegotiationThreaded, AStoppedStepSendsNothing) {
  int stop = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(stop, 0);
  uint64_t one = 1;
  ASSERT_EQ(write(stop, &one, sizeof(one)), 8);
  // The eventfd was signalled before these run, so each call sees the stop at once and sends
  // nothing.
  const TCase cases[] = {
      {"SOCKS 4", 4, "alice", "", "127.0.0.1", {}, 2, "", ""},
      {"SOCKS 4a", 41, "alice", "", "front.test", {}, 2, "", ""},
      {"SOCKS 5", 5, "u", "pw", "front.test", {}, 2, "", ""},
  };
  for (const TCase& c : cases) {
    CConnectAbortScope scope(stop);
    Run(c);
    // A stopped step leaves ECANCELED as the proxy error code.
    EXPECT_EQ(GetProxyErrorCode(), ECANCELED) << c.what;
  }
  close(stop);
}

// Through the transport chain: the reply is read to its last byte and not
// one further, so the front's first bytes stay in the channel.
TEST_F(SocksNegotiationThreaded, TheFrontStreamStartsRightBehindEachKindOfReply) {
  const struct {
    const char* what;
    std::string reply;
  } replies[] = {
      {"IPv4", B({5, 0, 0, 1, 10, 0, 0, 1, 0x1F, 0x90})},
      {"name of 3", B({5, 0, 0, 3, 3}) + "abc" + B({0x1F, 0x90})},
      {"name of 9", B({5, 0, 0, 3, 9}) + "front.box" + B({0x1F, 0x90})},
      {"name of 1", B({5, 0, 0, 3, 1}) + "a" + B({0x1F, 0x90})},
      {"IPv6", B({5, 0, 0, 4}) + std::string(16, '\x01') + B({0x1F, 0x90})},
  };
  for (const auto& r : replies) {
    SCOPED_TRACE(r.what);
    // Reply and "FRONT" arrive in one write, so over-reading the reply would swallow front bytes.
    CScriptedSocksProxy proxy({Step(3, B({5, 0})), Step(kConnect5.size(), r.reply + "FRONT")});
    std::string location = "socks5://front.test:8080/127.0.0.1:" + std::to_string(proxy.GetPort());
    CServiceName name(location.c_str());
    int fd = proxy.ConnectClient();
    ASSERT_GE(fd, 0);
    std::unique_ptr<CChannel> channel(CNetworkFactory::GetInstance()->CreateChannel(&name, fd));
    ASSERT_NE(channel, nullptr);
    std::string front;
    char buffer[64];
    // Reads until five bytes arrive, giving up when a poll of up to 10 s sees nothing or Read
    // fails.
    while (front.size() < 5) {
      struct pollfd wait = {fd, POLLIN, 0};
      if (poll(&wait, 1, 10000) <= 0) break;
      int n = channel->Read(sizeof(buffer), buffer);
      if (n < 0) break;
      front.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(front, "FRONT");
    channel->Disconnect();
  }
}

TEST_F(SocksNegotiationThreaded, AFailedNegotiationExplainsItselfWithoutTheCredentials) {
  // 1 + 1 + "alice" (5) + 1 + "pa55-w0rd!" (10) = 18 bytes of sub-negotiation.
  CScriptedSocksProxy proxy({Step(4, B({5, 2})), Step(3 + 5 + 10, B({1, 1}))});
  std::string location = "socks5://front.test:8080/alice:pa55-w0rd!@127.0.0.1:" + std::to_string(proxy.GetPort());
  CServiceName name(location.c_str());
  int fd = proxy.ConnectClient();
  ASSERT_GE(fd, 0);
  std::unique_ptr<CClientBase> client(CNetworkFactory::GetInstance()->CreateClient(&name));
  EXPECT_EQ(client->Connect(&name, fd), nullptr);
  ASSERT_NE(client->GetErrorText(), nullptr);
  EXPECT_STREQ(client->GetErrorText(),
               "Proxy connect failed, rtn=2, errno=0, msg=User was rejected by the SOCKS5 server (1 1).\n");
  // The socket stays the caller's: still open.
  EXPECT_GE(fcntl(fd, F_GETFD), 0);
  close(fd);
}

// Through the front's connecter: a user id the SOCKS 4 request cannot hold
// whole fails the connect with its reason, and the proxy gets no request
// for a cut user.
TEST_F(SocksNegotiationThreaded, AUserIdTooLongForTheSocks4RequestIsNotSent) {
  SetSocksWaitTime(200);
  for (const char* scheme : {"socks4", "socks4a"}) {
    SCOPED_TRACE(scheme);
    CScriptedSocksProxy proxy({Step(1, "")});
    std::string location = std::string(scheme) + "://10.0.0.7:8080/" + std::string(300, 'u') + "@127.0.0.1:" +
                           std::to_string(proxy.GetPort());
    CAPISessionConnecter connecter(location.c_str());
    int fd = proxy.ConnectClient();
    ASSERT_GE(fd, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(connecter.ConnectChannel(fd), nullptr);
    // The message names the front from the location, not the proxy.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connect to 10.0.0.7:8080 Error\n");
    EXPECT_EQ(std::string(GetProxyInfo()),
              std::string(strcmp(scheme, "socks4") == 0 ? "SOCKS4" : "SOCKS4a") + " user id is longer than 253 bytes.");
    close(fd);
    proxy.WaitForClosed();
    EXPECT_EQ(proxy.Received(), "");
  }
}

// The request has 16 bits for the front's port: one beyond them, or none,
// is refused before a byte goes to the proxy, never cut to another port.
TEST_F(SocksNegotiationThreaded, AFrontPortThatDoesNotFitTheRequestIsNotSent) {
  SetSocksWaitTime(200);
  // 70000 and 65536 exceed 16 bits, 0 is no port, and "8080x" carries trailing text; each is
  // refused with "Invalid port".
  for (const char* port : {"70000", "65536", "0", "8080x"}) {
    SCOPED_TRACE(port);
    CScriptedSocksProxy proxy({Step(1, "")});
    std::string location =
        std::string("socks4://127.0.0.1:") + port + "/127.0.0.1:" + std::to_string(proxy.GetPort());
    CServiceName name(location.c_str());
    int fd = proxy.ConnectClient();
    ASSERT_GE(fd, 0);
    std::unique_ptr<CClientBase> client(CNetworkFactory::GetInstance()->CreateClient(&name));
    EXPECT_EQ(client->Connect(&name, fd), nullptr);
    EXPECT_STREQ(client->GetErrorText(), "Invalid port");
    close(fd);
    proxy.WaitForClosed();
    EXPECT_EQ(proxy.Received(), "");
  }
  // The highest port fits them and is asked for whole.
  CScriptedSocksProxy proxy({Step(9, kGranted4)});
  std::string location = "socks4://127.0.0.1:65535/127.0.0.1:" + std::to_string(proxy.GetPort());
  CServiceName name(location.c_str());
  int fd = proxy.ConnectClient();
  ASSERT_GE(fd, 0);
  std::unique_ptr<CChannel> channel(CNetworkFactory::GetInstance()->CreateChannel(&name, fd));
  EXPECT_NE(channel, nullptr);
  if (channel != nullptr) {
    channel->Disconnect();
  } else {
    close(fd);
  }
  proxy.WaitForClosed();
  // 65535 goes out as 0xFF 0xFF; with the empty user the request is 8 + 1 = 9 bytes.
  EXPECT_EQ(proxy.Received(), B({4, 1, 0xFF, 0xFF, 127, 0, 0, 1, 0}));
}

}  // namespace
