/*
 * Tests the TCP channel and client that the network factory makes, against loopback sockets. The
 * fixture connects a channel to a listener and keeps the accepted socket as the peer, so each test
 * can move bytes from either end. The tests cover non-blocking reads and writes that return 0 when
 * nothing can move, a peer close reported as -1 without SIGPIPE, wrapping a socket that is already
 * connected, host name lookup, the error text of each failed connect, a connect timeout that
 * signals cannot stretch, and death on ports that are out of range.
 */
#include "tcpnetwork/TcpChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "network/NetworkFactory.h"
#include "network/ServiceName.h"
#include "support/Loopback.h"
#include "tcpnetwork/TcpClient.h"

namespace {

// Waits until the socket has input (or an error) to report.
void WaitReadable(int fd) {
  // The poll result is ignored: after 10 s the test goes on, and the Read assertion that follows
  // fails instead of the test hanging.
  struct pollfd wait = {fd, POLLIN, 0};
  poll(&wait, 1, 10000);
}

class TcpChannelTest : public testing::Test {
 protected:
  // The channel is made before Accept is called: the kernel completes the handshake from the
  // listen queue, so Accept then returns the peer end of this same connection.
  void SetUp() override {
    CServiceName name(m_listener.Location().c_str());
    m_channel.reset(CNetworkFactory::GetInstance()->CreateChannel(&name));
    ASSERT_NE(m_channel, nullptr);
    m_peer = m_listener.Accept();
    ASSERT_GE(m_peer, 0);
  }
  void TearDown() override {
    if (m_channel) m_channel->Disconnect();
    // m_peer is -1 once a test has closed it itself, so it is not closed twice.
    if (m_peer >= 0) close(m_peer);
  }

  CLoopbackListener m_listener;
  std::unique_ptr<CChannel> m_channel;
  int m_peer = -1;
};

TEST_F(TcpChannelTest, ConnectsNonBlockingStreamToThePeer) {
  EXPECT_EQ(m_channel->GetType(), CT_STREAM);
  EXPECT_TRUE(m_channel->IsConnected());
  EXPECT_TRUE(m_channel->Available());
  // Non-blocking is why Read and Write below can return 0 instead of waiting.
  EXPECT_TRUE(fcntl(m_channel->GetId(), F_GETFL) & O_NONBLOCK);
  EXPECT_STREQ(m_channel->GetRemoteName(), "127.0.0.1");
}

TEST_F(TcpChannelTest, ReadsWhatArrivedInPiecesAndZeroWhenNothingWaits) {
  char buffer[64];
  // Nothing has been sent yet, so the read gets 0, which means nothing waits; a closed peer reads
  // as -1 instead.
  EXPECT_EQ(m_channel->Read(sizeof(buffer), buffer), 0);
  ASSERT_TRUE(WriteAll(m_peer, "hello world", 11));
  WaitReadable(m_channel->GetId());
  // Read takes at most the 5 bytes asked for, and the other 6 of the 11 stay queued for the next
  // call.
  ASSERT_EQ(m_channel->Read(5, buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  ASSERT_EQ(m_channel->Read(sizeof(buffer), buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), " world");
  EXPECT_EQ(m_channel->Read(sizeof(buffer), buffer), 0);
}

TEST_F(TcpChannelTest, WritesPartiallyThenZeroWhenTheSocketIsFull) {
  int small = 4096;
  // Small buffers on both ends make the socket fill after a few writes; the kernel may round the
  // 4096 it is given.
  setsockopt(m_channel->GetId(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  setsockopt(m_peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  std::vector<char> chunk(64 * 1024, 'x');
  long written = 0;
  bool sawShort = false;
  int n;
  // The loop stops at the first Write that returns 0 (socket full), or after 1000 writes; 64 KiB
  // chunks against buffers of a few KiB make a short write come before that.
  for (int i = 0; i < 1000 && (n = m_channel->Write(static_cast<int>(chunk.size()), chunk.data())) != 0; i++) {
    ASSERT_GT(n, 0);
    if (n < static_cast<int>(chunk.size())) sawShort = true;
    written += n;
  }
  EXPECT_EQ(m_channel->Write(static_cast<int>(chunk.size()), chunk.data()), 0);
  EXPECT_TRUE(sawShort);
  EXPECT_TRUE(m_channel->IsConnected());
  // Every byte taken reaches the peer.
  std::vector<char> received(written);
  // written counts only what Write reported as taken, so the peer must receive exactly that many
  // bytes.
  ASSERT_TRUE(ReadExactly(m_peer, received.data(), received.size()));
  EXPECT_EQ(received, std::vector<char>(written, 'x'));
}

TEST_F(TcpChannelTest, PeerCloseReadsAsErrorAndWritesFailWithoutSignal) {
  close(m_peer);
  m_peer = -1;
  char buffer[16];
  WaitReadable(m_channel->GetId());
  // The peer's close makes the socket readable with end of stream, which the channel reports as -1
  // rather than 0.
  EXPECT_EQ(m_channel->Read(sizeof(buffer), buffer), -1);
  // The first write may still be taken; the reset that answers it makes a
  // later one fail, reported as -1 rather than by SIGPIPE.
  int result = 0;
  // Each retry waits 1 ms, so the reset has up to about a second to arrive.
  for (int i = 0; i < 1000 && result >= 0; i++) {
    result = m_channel->Write(4, const_cast<char*>("ping"));
    if (result >= 0) usleep(1000);
  }
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(m_channel->Disconnect());
  EXPECT_EQ(m_channel->Read(sizeof(buffer), buffer), -1);
}

TEST(TcpClientTest, WrapsAnAlreadyConnectedSocket) {
  TLoopbackPair pair = MakeLoopbackPair();
  CServiceName name("tcp://127.0.0.1:1");
  // The name's port 1 is never dialled: the channel wraps pair.client, and what it writes arrives
  // at pair.server.
  std::unique_ptr<CChannel> channel(CNetworkFactory::GetInstance()->CreateChannel(&name, pair.client));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetId(), pair.client);
  EXPECT_TRUE(fcntl(pair.client, F_GETFL) & O_NONBLOCK);
  ASSERT_EQ(channel->Write(3, const_cast<char*>("abc")), 3);
  char buffer[3];
  ASSERT_TRUE(ReadExactly(pair.server, buffer, 3));
  EXPECT_EQ(std::string(buffer, 3), "abc");
  channel->Disconnect();
  close(pair.server);
}

TEST(TcpClientTest, ResolvesHostNames) {
  CLoopbackListener listener;
  // localhost is a name, not a dotted address, so it has to be looked up.
  CServiceName name(("tcp://localhost:" + std::to_string(listener.GetPort())).c_str());
  CTcpClient client;
  std::unique_ptr<CChannel> channel(client.Connect(&name));
  ASSERT_NE(channel, nullptr) << client.GetErrorText();
  EXPECT_EQ(client.GetErrorText(), nullptr);
  channel->Disconnect();
}

TEST(TcpClientTest, FailedConnectsGiveNullWithTheReason) {
  int port = UnusedLoopbackPort();
  const struct {
    std::string location;
    const char* reason;
  } cases[] = {
      {"tcp://127.0.0.1:" + std::to_string(port), "Can not connect to CServer"},
      // Neither is an address: no connect is tried (never towards
      // 255.255.255.255, which inet_addr gives for them).
      {"tcp://:" + std::to_string(port), "Can not find host by name"},
      {"tcp://127.0.0.256:" + std::to_string(port), "Can not find host by name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    CServiceName name(c.location.c_str());
    CTcpClient client;
    // stderr is captured because only the lookup failures are expected to print their reason
    // there.
    testing::internal::CaptureStderr();
    EXPECT_EQ(client.Connect(&name), nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(client.GetErrorText(), nullptr);
    EXPECT_STREQ(client.GetErrorText(), c.reason);
    EXPECT_EQ(said.find("Can not find host by name") != std::string::npos,
              strcmp(c.reason, "Can not find host by name") == 0)
        << said;
  }
}

// An empty handler, so that SIGUSR2 interrupts the wait instead of ending the process.
void IgnoreSignal(int) {}

// Signals that reach the connecting thread (an application's interval
// timer, say) must not stretch the five-second wait without end.
TEST(TcpClientThreaded, AConnectInterruptedBySignalsStillTimesOut) {
  // A listener that accepts nobody, with its queue full after one
  // connection: the kernel drops further handshakes, so a connect waits.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);
  socklen_t length = sizeof(address);
  getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length);
  ASSERT_EQ(listen(listener, 0), 0);
  int queued = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(queued, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);

  struct sigaction action, previous;
  memset(&action, 0, sizeof(action));
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: poll sees EINTR
  sigaction(SIGUSR2, &action, &previous);
  pthread_t self = pthread_self();
  std::atomic<bool> done(false);
  // One signal every 100 ms interrupts the five-second wait about 50 times.
  std::thread signaller([self, &done] {
    while (!done.load()) {
      pthread_kill(self, SIGUSR2);
      usleep(100000);
    }
  });
  CServiceName name(("tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str());
  CTcpClient client;
  // Connect blocks here; the test passes only if it still returns with the timeout reason.
  CChannel* channel = client.Connect(&name);
  done = true;
  signaller.join();
  // The previous handler comes back only after the signaller has joined, so no SIGUSR2 arrives
  // without a handler.
  sigaction(SIGUSR2, &previous, nullptr);
  EXPECT_EQ(channel, nullptr);
  EXPECT_STREQ(client.GetErrorText(), "Can not connect to CServer due to timeout");
  close(queued);
  close(listener);
}

// Runs in the death test's child: stdout is flushed and then pointed at stderr, so EXPECT_DEATH
// matches the message on whichever of the two streams it is printed.
void Connect(const char* location) {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  CServiceName name(location);
  CNetworkFactory::GetInstance()->CreateChannel(&name);
}

TEST(TcpClientDeathTest, RefusesPortsThatNameNoPort) {
  // The threadsafe style runs each death statement in a fresh run of the test binary, so the child
  // does not inherit the threads of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* message = "DesignError:Invalid port in line 83 of file tcpnetwork/TcpClient";
  // The locations lack a port, give port 0, give ports above 65535, and give a negative port.
  EXPECT_DEATH(Connect("tcp"), message);
  EXPECT_DEATH(Connect("tcp://unresolvable.invalid:0"), message);
  EXPECT_DEATH(Connect("tcp://127.0.0.1:70001"), message);
  EXPECT_DEATH(Connect("tcp://127.0.0.1:65536"), message);
  EXPECT_DEATH(Connect("tcp://127.0.0.1:-1"), message);
}

}  // namespace
