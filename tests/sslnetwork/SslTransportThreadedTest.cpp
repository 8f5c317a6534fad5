// The TLS channel against an in-process SSL_accept end: SNI, 64 KiB bursts
// both ways, bytes held inside OpenSSL, the close notification before the
// socket closes and nothing written once it may be reused, a write retried
// from a moved buffer, and a handshake that a stop ends.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <string>
#include <thread>

#include "network/ConnectWait.h"
#include "sslnetwork/SslChannel.h"
#include "sslnetwork/SslNetworkFactory.h"
#include "support/Loopback.h"
#include "support/TestCertificates.h"
#include "support/TlsPeer.h"
#include "support/TlsTestHelpers.h"

namespace {

using namespace tlstest;

// The fixture points the process-wide factory at the test CA and puts back the default trust
// afterwards.
class SslTransportThreaded : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_certs.Ok());
    ASSERT_TRUE(CSslNetworkFactory::m_instance.SetTrustFile(m_certs.CaFile().c_str()));
  }
  void TearDown() override { CSslNetworkFactory::m_instance.SetTrustFile(nullptr); }

  // A handshake of the library's client with the server end over a fresh
  // loopback pair.
  THandshake Connect(CTlsServerEnd& server, const char* host = "localhost") {
    TLoopbackPair pair = MakeLoopbackPair();
    // The server end gets its socket before the client handshake starts, because that handshake
    // needs the other side answering.
    server.Accept(pair.server);
    fcntl(pair.client, F_SETFL, fcntl(pair.client, F_GETFL) | O_NONBLOCK);
    // The pair is already connected, so the port in the location is never dialled; only the host
    // matters, for SNI and for verification.
    THandshake handshake = Handshake("ssl://" + std::string(host) + ":1", pair.client);
    // On success the channel keeps the client descriptor; on failure nothing holds it, so it is
    // closed here.
    if (handshake.channel == nullptr) close(pair.client);
    return handshake;
  }

  CTestCertificates m_certs;
};

TEST_F(SslTransportThreaded, SendsTheHostNameAsSniButNoAddress) {
  const struct {
    const char* host;
    const char* sni;
  } cases[] = {{"localhost", "localhost"}, {"front.test", "front.test"}, {"127.0.0.1", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    CTlsServerEnd server(m_certs.Trusted());
    THandshake handshake = Connect(server, c.host);
    ASSERT_NE(handshake.channel, nullptr) << handshake.error;
    ASSERT_TRUE(server.Handshaken());
    EXPECT_EQ(server.ServerName(), c.sni);
    handshake.channel->Disconnect();
  }
}

TEST_F(SslTransportThreaded, Carries64KiBBurstsBothWays) {
  CTlsServerEnd server(m_certs.Trusted());
  THandshake handshake = Connect(server);
  ASSERT_NE(handshake.channel, nullptr) << handshake.error;
  ASSERT_TRUE(server.Handshaken());
  // Different seeds make a mix-up of directions or an offset show as a mismatch.
  const std::string down = Pattern(65536, 1);
  const std::string up = Pattern(65536, 2);

  bool written = false;
  // 64 KiB can exceed the socket buffers, so the server's Write may block until the client reads;
  // it therefore runs on its own thread, as does the reader below.
  std::thread writer([&] { written = server.Write(down); });
  std::string received = ReadChannel(handshake.channel.get(), down.size());
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == down) << received.size() << " bytes came";

  std::string serverGot;
  bool read = false;
  std::thread reader([&] { read = server.Read(up.size(), &serverGot); });
  EXPECT_TRUE(WriteChannel(handshake.channel.get(), up));
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_TRUE(serverGot == up) << serverGot.size() << " bytes came";
  handshake.channel->Disconnect();
}

TEST_F(SslTransportThreaded, ReadsBytesHeldInsideTlsWithoutTheSocketBecomingReadable) {
  CTlsServerEnd server(m_certs.Trusted());
  THandshake handshake = Connect(server);
  ASSERT_NE(handshake.channel, nullptr) << handshake.error;
  ASSERT_TRUE(server.Handshaken());
  // One record of the largest size.
  const std::string record = Pattern(16384, 3);
  ASSERT_TRUE(server.Write(record));
  CChannel* channel = handshake.channel.get();
  // Reading 100 bytes makes OpenSSL decrypt the whole 16384-byte record, which leaves 16284 bytes
  // inside OpenSSL.
  EXPECT_EQ(ReadChannel(channel, 100), record.substr(0, 100));

  // The rest is decrypted and waiting inside OpenSSL; the socket is empty.
  struct pollfd fd = {channel->GetId(), POLLIN, 0};
  // A zero-timeout poll returning 0 shows that a reader waiting only on the socket would stall;
  // HasPendingInput is what reports the held bytes.
  EXPECT_EQ(poll(&fd, 1, 0), 0);
  EXPECT_TRUE(channel->HasPendingInput());
  char buffer[20000];
  EXPECT_EQ(channel->Read(sizeof(buffer), buffer), 16284);
  EXPECT_EQ(std::string(buffer, 16284), record.substr(100));
  EXPECT_FALSE(channel->HasPendingInput());
  channel->Disconnect();
}

TEST_F(SslTransportThreaded, DisconnectSaysGoodbyeFirstAndDeletingLaterTouchesNoReusedSocket) {
  CTlsServerEnd server(m_certs.Trusted());
  THandshake handshake = Connect(server);
  ASSERT_NE(handshake.channel, nullptr) << handshake.error;
  ASSERT_TRUE(server.Handshaken());
  // The number is saved before Disconnect so that the test can make it name another socket
  // afterwards.
  int number = handshake.channel->GetId();
  EXPECT_FALSE(handshake.channel->Disconnect());
  // The server must see the TLS close notification, which shows it was sent before the socket
  // closed.
  EXPECT_TRUE(server.ReadUntilCloseNotify());

  // The descriptor number now names another connection.
  int other[2];
  // Number ends up naming one end of a fresh pair. If the system already reused it for other[1],
  // the peer is other[0]; if it reused it for other[0], nothing is needed. Otherwise dup2 copies
  // other[0] onto it: with number 7 and a pair of 8 and 9, 7 becomes a copy of 8 and the peer is
  // 9.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  int peer = other[1];
  if (other[1] == number) {
    peer = other[0];
  } else if (other[0] != number) {
    ASSERT_EQ(dup2(other[0], number), number);
  }
  // A byte waits there for its own reader.
  ASSERT_EQ(send(peer, "x", 1, 0), 1);
  // Deleting the channel must neither send on number, which would leave a byte for the peer, nor
  // read the waiting byte from it.
  handshake.channel.reset();
  char byte;
  EXPECT_EQ(recv(peer, &byte, 1, MSG_DONTWAIT), -1) << "the deleted channel wrote to the reused socket";
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(recv(number, &byte, 1, MSG_DONTWAIT), 1) << "the deleted channel read from the reused socket";
  for (int fd : {number, other[0], other[1]}) close(fd);
}

TEST_F(SslTransportThreaded, RetriesAWriteFromAMovedBufferOnceTheSocketFilled) {
  CTlsServerEnd server(m_certs.Trusted());
  THandshake handshake = Connect(server);
  ASSERT_NE(handshake.channel, nullptr) << handshake.error;
  ASSERT_TRUE(server.Handshaken());
  CChannel* channel = handshake.channel.get();
  int small = 4096;
  // Shrinking both buffers to 4096 bytes makes the socket fill after a few chunks instead of
  // megabytes.
  setsockopt(channel->GetId(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  setsockopt(server.GetSocket(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));

  // The server reads nothing yet: write until the socket takes no more.
  const size_t chunkSize = 16384;
  std::string sent;
  std::string chunk;
  size_t done = 0;
  // The 4096 chunks are only a bound; the loop ends at the first Write that returns 0, with that
  // chunk partly written.
  for (int k = 0; k < 4096; k++) {
    chunk = Pattern(chunkSize, k);
    done = 0;
    int n = 0;
    while (done < chunk.size() && (n = channel->Write(static_cast<int>(chunk.size() - done), &chunk[done])) > 0) {
      done += static_cast<size_t>(n);
    }
    ASSERT_GE(n, 0);
    // The whole chunk counts as sent even when only part of it went out, because the retry loop
    // below finishes it.
    sent += chunk;
    if (n == 0) break;
  }
  ASSERT_LT(done, chunk.size()) << "the socket never filled";

  std::string serverGot;
  bool read = false;
  std::thread reader([&] { read = server.Read(sent.size(), &serverGot); });
  // Each retry comes from a fresh copy at another address, as the channel
  // layer's buffer may have moved its bytes.
  while (done < chunk.size()) {
    std::string moved = chunk.substr(done);
    // A write that would block leaves OpenSSL expecting, by default, a retry from the same buffer
    // address; this retry checks that the channel accepts the same bytes at a new address.
    int n = channel->Write(static_cast<int>(moved.size()), &moved[0]);
    ASSERT_GE(n, 0) << "a retry from a moved buffer failed";
    if (n == 0) {
      struct pollfd fd = {channel->GetId(), POLLOUT, 0};
      // The poll result is ignored: the loop simply tries again, and a 0 return only leads to
      // another wait of up to 10 s.
      poll(&fd, 1, 10000);
    }
    done += static_cast<size_t>(n);
  }
  reader.join();
  EXPECT_TRUE(read);
  EXPECT_TRUE(serverGot == sent) << serverGot.size() << " of " << sent.size() << " bytes came";
  channel->Disconnect();
}

TEST_F(SslTransportThreaded, AStopEndsAHandshakeWaitingOnASilentServer) {
  CLoopbackListener silent;
  int fd = ConnectTo(silent.GetPort());
  ASSERT_GE(fd, 0);
  // The 60 s handshake limit is far longer than the test, so only the stop through this eventfd
  // can end the handshake in time.
  int stop = eventfd(0, EFD_CLOEXEC);
  CSslClient::SetHandshakeTimeout(60000);
  THandshake handshake;
  std::thread connect([&] {
    // The scope ties the eventfd to the handshake made on this thread.
    CConnectAbortScope scope(stop);
    handshake = Handshake(silent.Location("ssl"), fd);
  });
  uint64_t one = 1;
  // An eventfd takes 8-byte writes; adding 1 to its counter makes it readable, which is the stop.
  ASSERT_EQ(write(stop, &one, sizeof(one)), 8);
  connect.join();
  CSslClient::SetHandshakeTimeout(DEFAULT_SSL_HANDSHAKE_MS);
  EXPECT_EQ(handshake.channel, nullptr);
  EXPECT_EQ(handshake.error, "Connect to SSL server aborted");
  close(stop);
  close(fd);
}

}  // namespace
