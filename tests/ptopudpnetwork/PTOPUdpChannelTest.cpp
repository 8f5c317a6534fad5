/*
 * Exercises the point-to-point UDP channel that the network factory builds for a "udpp" location.
 * It reads only datagrams from its peer, one per call, and a read returns 0 for a foreign or
 * overlong datagram and -1 for an empty one from the peer. It also writes whole datagrams. The
 * fixture binds two loopback sockets, builds the channel toward one of them, and uses the
 * channel's first write to learn its own port, which later sends target. A death test checks that
 * the client's Connect fails with an error text once no file descriptor can be opened.
 */
#include "ptopudpnetwork/PTOPUdpChannel.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "network/NetworkFactory.h"
#include "network/ServiceName.h"
#include "ptopudpnetwork/PTOPUdpClient.h"
#include "support/Loopback.h"
#include "utility/Logger.h"

namespace {

// Port 0 lets the system pick a free loopback port; failures of socket and bind are not checked
// here.
int BoundSocket() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = LoopbackAddress(0);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  return fd;
}

// Returns the port the system assigned, converted to host order.
int PortOf(int fd) {
  sockaddr_in address;
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A channel from the transport chain to a bound peer socket, and a second
// socket that plays a foreign source. The channel's socket is bound
// through its first write, so that datagrams can be sent to it.
class PTOPUdpChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_nPeer = BoundSocket();
    m_nForeign = BoundSocket();
    // The channel's location names the peer's port, so the channel's writes go to the peer.
    std::string location = "udpp://127.0.0.1:" + std::to_string(PortOf(m_nPeer));
    CServiceName name(location.c_str());
    m_pChannel.reset(CNetworkFactory::GetInstance()->CreateChannel(&name));
    ASSERT_NE(m_pChannel, nullptr);
    EXPECT_EQ(m_pChannel->GetType(), CT_DATAGRAM);
  }
  void TearDown() override {
    if (m_pChannel) m_pChannel->Disconnect();
    close(m_nPeer);
    close(m_nForeign);
  }
  // Writes "hi" to the peer and gives the channel's own port.
  int BindByWriting() {
    char hi[] = "hi";
    // The channel's socket gets its port only through this write, and recvfrom's source address is
    // the only way to learn that port.
    EXPECT_EQ(m_pChannel->Write(2, hi), 2);
    char buffer[8];
    sockaddr_in source;
    socklen_t length = sizeof(source);
    EXPECT_EQ(recvfrom(m_nPeer, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &length), 2);
    return ntohs(source.sin_port);
  }
  void SendFrom(int fd, int port, const std::string& bytes) {
    sockaddr_in to = LoopbackAddress(port);
    // The whole string must leave as one datagram, which is why the byte count is compared.
    ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
  }
  // Until the channel's socket holds a datagram, so a read of 0 means
  // refused rather than not yet arrived.
  void WaitReadable() {
    pollfd wait{m_pChannel->GetId(), POLLIN, 0};
    // Waits at most 5000 ms, and exactly one descriptor must be ready.
    ASSERT_EQ(poll(&wait, 1, 5000), 1);
  }
  int Read(char* buffer, int size) {
    WaitReadable();
    return m_pChannel->Read(size, buffer);
  }

  int m_nPeer = -1;
  int m_nForeign = -1;
  std::unique_ptr<CChannel> m_pChannel;
};

TEST_F(PTOPUdpChannelTest, ReadsOnlyThePeersDatagramsOneAtATime) {
  char buffer[1024];
  // Called directly rather than through Read, because nothing can be waiting yet and a poll would
  // only time out.
  EXPECT_EQ(m_pChannel->Read(sizeof(buffer), buffer), 0);  // nothing can have arrived
  int own = BindByWriting();

  SendFrom(m_nForeign, own, "foreign");
  SendFrom(m_nPeer, own, "one");
  SendFrom(m_nPeer, own, "two");
  // The foreign datagram is queued first, so this read consumes it and returns 0 rather than
  // skipping ahead to the peer's "one".
  EXPECT_EQ(Read(buffer, sizeof(buffer)), 0);  // the foreign one, dropped
  ASSERT_EQ(Read(buffer, sizeof(buffer)), 3);
  EXPECT_EQ(std::string(buffer, 3), "one");
  ASSERT_EQ(Read(buffer, sizeof(buffer)), 3);
  EXPECT_EQ(std::string(buffer, 3), "two");
  // Called without waiting, so a 0 here means the queue is empty.
  EXPECT_EQ(m_pChannel->Read(sizeof(buffer), buffer), 0);
}

TEST_F(PTOPUdpChannelTest, OverlongDatagramIsDroppedWholeAndTheNextOneRead) {
  int own = BindByWriting();
  // 2000 bytes exceed the 1024-byte buffer, and the datagram yields a read of 0 instead of being
  // cut short.
  SendFrom(m_nPeer, own, std::string(2000, 'L'));
  SendFrom(m_nPeer, own, "next");
  char buffer[1024];
  EXPECT_EQ(Read(buffer, sizeof(buffer)), 0);
  ASSERT_EQ(Read(buffer, sizeof(buffer)), 4);
  EXPECT_EQ(std::string(buffer, 4), "next");
}

TEST_F(PTOPUdpChannelTest, EmptyDatagramEndsTheChannelOnlyFromThePeer) {
  int own = BindByWriting();
  char buffer[64];
  SendFrom(m_nForeign, own, "");
  EXPECT_EQ(Read(buffer, sizeof(buffer)), 0);
  SendFrom(m_nPeer, own, "");
  // The same empty datagram that was ignored from the foreign socket ends the channel with -1 when
  // the peer sends it.
  EXPECT_EQ(Read(buffer, sizeof(buffer)), -1);
}

TEST_F(PTOPUdpChannelTest, WritesWholeDatagramsToThePeer) {
  BindByWriting();
  std::string record(1000, 'R');
  EXPECT_EQ(m_pChannel->Write(static_cast<int>(record.size()), &record[0]), 1000);
  char buffer[2048];
  // A single recv returning 1000 shows the write left as one datagram.
  EXPECT_EQ(recv(m_nPeer, buffer, sizeof(buffer), 0), 1000);
}

TEST(PTOPUdpClientDeathTest, WithoutDescriptorsTheClientRefusesAndLogs) {
  // The threadsafe style starts a fresh process for the child, so the lowered descriptor limit
  // never reaches the test runner.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto connectWithoutDescriptors = [] {
    CServiceName name("udpp://127.0.0.1:5000");
    CPTOPUdpClient client;
    // Once with descriptors, so that nothing but the socket needs one later.
    CChannel* first = client.Connect(&name);
    // Exit code 2 separates a failed first connect from the refusal this test expects.
    if (first == nullptr) exit(2);
    first->Disconnect();
    delete first;
    CLogger::GetInstance()->output(7, "%s", "");
    struct rlimit none = {0, 0};
    // With soft and hard limits of 0, every new descriptor fails, including the second Connect's
    // socket.
    setrlimit(RLIMIT_NOFILE, &none);
    CChannel* channel = client.Connect(&name);
    // Exits 0 only when Connect returned null and left an error text; _exit skips destructors in
    // the child.
    _exit(channel == nullptr && client.GetErrorText() != nullptr ? 0 : 1);
  };
  EXPECT_EXIT(connectWithoutDescriptors(), testing::ExitedWithCode(0), "");
}

}  // namespace
